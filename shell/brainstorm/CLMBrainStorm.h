#pragma once
// The right-hand pane of a document window: it always holds the map view and, while
// brainstorming, a strip above it with the theme of the session (the main topic's text), the
// field ideas are typed into, a countdown and the button that ends the session. Ideas become
// topics through the page's controller.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CLMCountdown;
class ILMSoundPlayer;
class ILMViewController;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class CLMBrainStorm : public QWidget {
 public:
  // Control ids of the strip (those of its dialog template).
  enum Control : int32_t {
    kFinish = 2,
    kLabelTheme = 1027,
    kLabelTimer = 1028,
    kLabelIdeas = 1029,
    kLabelFinish = 1030,
    kColon1 = 1031,
    kColon2 = 1032,
    kLineHorizontal = 1033,
    kLineVertical = 1034,
    kAdd = 1141,
    kIconTheme = 1159,
    kIconTimer = 1160,
    kIconIdeas = 1161,
    kIconFinish = 1162,
    kThemeEdit = 1163,
    kIdeaEdit = 1164,
    kHours = 1165,
    kMinutes = 1166,
    kSeconds = 1167,
    kTimerButton = 1168,
  };
  static constexpr int kMapTop = 130;       // the map's top while the strip shows
  static constexpr int kMinIdeaWidth = 20;  // narrower and the strip stops following the width
  static constexpr const char* kThemeHint = "Theme of BrainStorm";
  static constexpr const char* kIdeaHint = "Click to enter next idea";

  explicit CLMBrainStorm(QWidget* parent = nullptr);
  ~CLMBrainStorm() override;

  // The map view the pane hosts (made by the document window).
  void SetMapView(QWidget* mapView);
  QWidget* GetMapView() const { return mapView_; }
  // The controller of the shown page (null while none).
  std::function<ILMViewController*()> controller;
  // Runs the document window's Brainstorming command (Finish and Escape end the session).
  std::function<void()> onFinish;

  bool IsPanelShown() const { return shown_; }
  void TogglePanel();
  void FocusTheme();
  void FocusIdea();

  QWidget* Control(int32_t id) const;
  QLineEdit* ThemeEdit() const { return themeEdit_; }
  QLineEdit* IdeaEdit() const { return ideaEdit_; }
  CLMCountdown* Countdown() const { return countdown_.get(); }
  void SetSound(ILMSoundPlayer* sound);
  int ReferenceWidth() const { return referenceWidth_; }

  // A session asked for from the start-up dialog keeps the theme hint instead of the main
  // topic's text; the panel clears the request when it shows.
  static bool& StartupRequest();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place(int32_t id, QWidget* widget, int x, int y, int w, int h);
  void Layout();
  void AddIdea();
  void Finish();
  void ThemeEntered();

  QWidget* mapView_ = nullptr;
  std::map<int32_t, QWidget*> controls_;
  QLineEdit* themeEdit_ = nullptr;
  QLineEdit* ideaEdit_ = nullptr;
  QPushButton* add_ = nullptr;
  QToolButton* timerButton_ = nullptr;
  std::unique_ptr<CLMCountdown> countdown_;
  bool shown_ = false;
  int referenceWidth_ = 0;
  QString themeText_;
};
