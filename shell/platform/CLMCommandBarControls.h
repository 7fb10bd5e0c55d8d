#pragma once
// The special controls of the main window's toolbars (font boxes, zoom box, colour popups, the
// line and fill preset drop-downs, the Timer fields, the palettes and the theme button) and the
// main window's commands behind them: the Timer countdown, the Line & Fill values set from the
// Format toolbar, the panes the Format menu opens, and the Help menu's web and About entries.

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "framework/notify/CSXResponder.h"
#include "view/platform/QtSwapIcon.h"

class CChildFrame;
class CLMActionBinder;
class CLMCommandRouter;
class CLMCountdown;
class CMainFrame;
class ILMSoundPlayer;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

class CLMCommandBarControls : public QObject, public CSXResponder {
  SX_DECLARE_COMMAND_TABLE()

 public:
  static constexpr const char* kWebsiteUrl = "https://www.ideora.example/";
  static constexpr const char* kUpdatePageUrl =
      "https://www.ideora.example/scripts/resources/newversion.php"
      "?lang=en&platf=win&prod=qvidpro&version=456";
  static constexpr const char* kVersion = "5.0";
  // The object's name among the main window's children.
  static constexpr const char* kObjectName = "CommandBarControls";

  CLMCommandBarControls(CMainFrame* frame, CLMCommandRouter* router, CLMActionBinder* binder,
                        std::function<CChildFrame*()> activeChild);
  ~CLMCommandBarControls() override;

  static const CSXCommandTable& Table() { return StaticCommandTable(); }

  // The control of a toolbar entry, made for that toolbar; null when the entry is a plain
  // button (the caller adds the command's action).
  QWidget* CreateControl(int32_t id, QToolBar* toolbar);
  // Brings every control in line with the active window's state.
  void Refresh();

  QComboBox* ZoomBox() const { return zoomBox_; }
  QLineEdit* TimerField(int32_t id) const;
  CLMCountdown* Countdown() const { return countdown_.get(); }
  void SetSound(std::unique_ptr<ILMSoundPlayer> sound);
  // What the zoom box does with its text or the entry chosen (-1: typed).
  void ApplyZoomBox(int32_t index);
  // Whether brainstorming has the docking panes hidden (their layout kept).
  bool PanesHiddenForBrainstorming() const { return !savedLayout_.isEmpty(); }

 private:
  QToolButton* MakeColorButton(int32_t id, QToolBar* toolbar);
  QToolButton* MakePresetButton(int32_t id, QToolBar* toolbar);
  QToolButton* MakeDropDown(int32_t id, QToolBar* toolbar, const std::vector<int32_t>& ids,
                            bool split);
  QMenu* MakeThemeMenu(QWidget* parent);
  // Whether the widget is one of the boxes of the format and view bars, or inside one.
  bool InBox(const QWidget* widget) const;
  // Once a box has applied its value, the keys go back to where they were before it took
  // them (the map, the outline, the note), or to the active window's view.
  void GiveKeysBack();
  void ColorPicked(int32_t popupId, uint32_t color);

  // Timer toolbar.
  void OnTimerStart();
  void OnUpdateTimerStart(CSXCmdUI* ui);
  void OnTimerPreset(int32_t id);
  // Line and fill values.
  void OnUpdateLineColors(CSXCmdUI* ui);
  void OnLineColorButton();
  void OnMoreLineColors(int32_t id);
  void OnPreset(int32_t id);
  void OnUpdateEnabled(CSXCmdUI* ui);
  void OnUpdateZoomBox(CSXCmdUI* ui);
  // Panes reached from the Format menu and the topics' context menus.
  void OnShowLinePane();
  void OnShowTaskInfoPane();
  void OnToggleTaskInfoPane();
  void OnShowNotePane();
  // Help.
  void OnWebsite();
  void OnCheckUpdates();
  void OnAbout();

  CMainFrame* frame_;
  CLMCommandRouter* router_;
  CLMActionBinder* binder_;
  std::function<CChildFrame*()> activeChild_;
  QPointer<QComboBox> zoomBox_;
  QPointer<QFontComboBox> fontBox_;
  QPointer<QComboBox> sizeBox_;
  QPointer<QWidget> keysBeforeBox_;  // where the keys were when a box took them
  // A colour button keeps one icon and shows its swatch through it: a new icon would lay its
  // toolbar and the main window out again whenever the selection moves to another colour.
  struct ColorButton {
    QPointer<QToolButton> button;
    QtSwapIcon icon;
    QColor swatch;
  };
  std::map<int32_t, ColorButton> colorButtons_;
  std::map<int32_t, QPointer<QLineEdit>> timerFields_;
  std::unique_ptr<CLMCountdown> countdown_;
  std::unique_ptr<ILMSoundPlayer> sound_;
  QByteArray savedLayout_;  // the panes while brainstorming hides them
};
