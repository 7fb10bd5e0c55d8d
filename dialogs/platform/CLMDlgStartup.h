#pragma once
// The start-up screen, the splash and the about box, over Qt widgets. The start-up screen is a
// borderless picture painted with QPainter whose spots answer the mouse only inside their ellipses.

#include <QDialog>
#include <QPointer>
#include <QRect>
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

// The splash: a borderless picture that goes at the first key or mouse press (which it takes),
// or after 1.5 s when it closes by itself. At most one exists. It never takes the focus, and it
// stays above its owner when the owner is shown after it.
class CLMDlgSplash {
 public:
  // The start-up picture (504 x 404) or the about box's (600 x 398).
  enum class Picture { kStartup, kAbout };
  static constexpr int kAutoCloseMs = 1500;
  // The window's title, by which the window tests know it.
  static constexpr const char* kTitle = "Ideora splash";

  static void Enable(bool on);
  static bool IsEnabled();
  // Nothing when splashing is off or one is shown.
  static void Show(QWidget* owner, bool autoClose, Picture picture = Picture::kStartup);
  static void Hide();
  static bool IsShown();
  // The splash window, null when none.
  static QWidget* Window();
};

// "About Quorvane IDEORA 5": the product picture, the version, the maker's page and the credits,
// which scroll up after a pause.
class CLMDlgAbout : public QDialog {
 public:
  explicit CLMDlgAbout(const QString& version, QWidget* parent = nullptr);

  int ScrollOffset() const { return offset_; }
  // Where a click in the client area shows the about box's splash.
  static QRect SplashSpot() { return QRect(QPoint(200, 14), QPoint(247, 37)); }
  // One tick of the credits' timer.
  void Tick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* product_;
  QWidget* credits_;
  QTimer* timer_;
  int pause_ = 0;
  int offset_ = 0;
};
