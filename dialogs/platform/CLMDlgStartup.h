#pragma once
// The start-up screen, the splash and the about box, over Qt widgets. The start-up screen is a
// borderless picture painted with QPainter whose spots answer the mouse only inside their ellipses.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

#include "dialogs/framework/CSXDialogController.h"

class QTimer;

class CLMDlgStartup : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgStartup(QWidget* parent = nullptr);

  int HoveredId() const { return hovered_; }
  bool IsDontShowChecked() const { return dontShow_; }
  // The tutorial spot: the dialog stays open.
  std::function<void()> onTutorial;

  // A press at a point of the client area, as a click there does.
  void ClickAt(const QPoint& point);

  // CSXDialog.
  bool ApplyToData() override;
  bool RunModal() override;
  void EnableControls(bool) override {}
  void FillFromData(CSXDlgData*) override {}

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Choose(int32_t choice);

  int hovered_ = -1;
  bool dontShow_ = false;
  int32_t choice_ = 0;
};

// The splash: a borderless picture over the main window that goes after 1.5 s or at the first key
// or mouse press. At most one exists.
class CLMDlgSplash {
 public:
  static void Enable(bool on);
  // Nothing when splashing is off or one is shown.
  static void Show(QWidget* owner, bool autoClose);
  static void Hide();
  static bool IsShown();
};

// "About Quorvane IDEORA 5": the product picture, the version, the maker's page and the credits,
// which scroll up after a pause.
class CLMDlgAbout : public QDialog {
 public:
  explicit CLMDlgAbout(const QString& version, QWidget* parent = nullptr);

  int ScrollOffset() const { return offset_; }
  // One tick of the credits' timer.
  void Tick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* credits_;
  QTimer* timer_;
  int pause_ = 0;
  int offset_ = 0;
};
