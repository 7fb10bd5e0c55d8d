/*
 * Builds the toolbar widgets that are more than plain buttons (font, size and zoom boxes, colour,
 * preset and drop-down buttons, timer fields) and handles the commands that belong to them.
 * CreateControl makes a widget for a command id; what the user picks goes to the router, to the
 * active document window or to the shared line and fill values. Refresh carries state the other
 * way, from the router, the document and those values into the widgets, and runs as a listener of
 * the action binder. The constructor also fills global frame hooks, which the destructor empties
 * again.
 */
#include "shell/platform/CLMCommandBarControls.h"

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>
#include <memory>

#include "dialogs/platform/LMToolDialogs.h"
#include "shell/app/CLMApplication.h"
#include "shell/commands/CLMCommandCatalogue.h"
#include "shell/commands/CLMCommandRouter.h"
#include "shell/commands/CLMFrameCommands.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/commands/LMFrameHooks.h"
#include "shell/format/CLMCountdown.h"
#include "shell/format/CLMLineFormatData.h"
#include "shell/format/LMFormatPreview.h"
#include "shell/format/LMFormatRules.h"
#include "shell/frames/ILMViewController.h"
#include "shell/panes/CLLImageListControl.h"
#include "shell/panes/CLMClipartView.h"
#include "shell/panes/CLMPageView.h"
#include "shell/panes/CLMTextNoteView.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/CSXRichEditWithSpellCheck.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CLMActionBinder.h"
#include "shell/platform/CLMAlsaSound.h"
#include "shell/platform/CMainFrame.h"
#include "shell/commands/LMNoteTarget.h"
#include "shell/platform/LMToolbarIcons.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/platform/QtStrings.h"

namespace {
using namespace lmcmd;

// Red sits in the lowest byte, then green, then blue, so 0x000000FF is pure red. Bits above the
// lowest 24 are ignored.
QColor FromColorRef(uint32_t c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The reverse of FromColorRef: #ff6600 becomes 0x000066FF.
uint32_t ToColorRef(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

QString CommandText(int32_t id) {
  return QString::fromStdString(CLMCommandCatalogue::PlainText(id));
}

// One entry of a line or fill preset popup, drawn as a preview of its value.
class PresetItem : public QWidget {
 public:
  PresetItem(int32_t id, int32_t value, std::function<void()> chosen, QWidget* parent)
      : QWidget(parent), id_(id), value_(value), chosen_(std::move(chosen)) {
    setMouseTracking(true);
    const int textHeight = QFontMetrics(font()).height();
    setFixedSize(160, std::max(16, textHeight));
    setToolTip(id == kMorePatterns ? CommandText(kMorePatterns) : QString());
  }

 protected:
  // The id decides the kind of preview and the value its look. An id that is neither kMorePatterns
  // nor in the weight, fill or line end ranges is drawn as a line style, so a new kind of preset
  // needs its own branch before the last one.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (underMouse()) painter.fillRect(rect(), palette().color(QPalette::Highlight).lighter(170));
    CTKGdiPlusDraw g(&painter);
    const SXRectD cell(0, 0, width(), height());
    if (id_ == kMorePatterns) {
      lmpreview::DrawPreviewCaption(g, cell, FromQString(CommandText(kMorePatterns)), 7,
                                    lmpreview::kCentredAtTop);
    } else if (id_ >= kLineWeightFirst && id_ <= kLineWeightLast) {
      lmpreview::DrawLineWidthSample(g, cell, value_);
    } else if (id_ >= kFillPatternFirst && id_ <= kFillPatternLast) {
      const SXRectD inner(cell.left, cell.top + 1, cell.right - 1, cell.bottom - 1);
      lmpreview::DrawFillPreview(g, inner, value_, 0xFFFFFFFF, 0xFF000000, 7);
    } else if (id_ >= kLineEndFirst && id_ <= kLineEndLast) {
      // A value without a known line end preview leaves the cell empty.
      if (const auto preview = lmformat::LineEndPreviewOfValue(value_)) {
        lmpreview::DrawPicturePreview(g, cell, preview->kind, preview->start, preview->alternate);
      }
    } else {
      lmpreview::DrawLinePreview(g, cell, value_, 7);
    }
  }
  // The highlight depends on underMouse, so entering and leaving each have to ask for a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (chosen_) chosen_();
  }

 private:
  int32_t id_;
  int32_t value_;
  std::function<void()> chosen_;
};

// A grid of colours in a popup; a click picks one.
QWidget* ColorGrid(QWidget* parent, const std::function<void(uint32_t)>& picked) {
  static const char* const kColors[] = {
      "#000000", "#993300", "#333300", "#003300", "#003366", "#000080", "#333399", "#333333",
      "#800000", "#ff6600", "#808000", "#008000", "#008080", "#0000ff", "#666699", "#808080",
      "#ff0000", "#ff9900", "#99cc00", "#339966", "#33cccc", "#3366ff", "#800080", "#999999",
      "#ff00ff", "#ffcc00", "#ffff00", "#00ff00", "#00ffff", "#00ccff", "#993366", "#c0c0c0",
      "#ff99cc", "#ffcc99", "#ffff99", "#ccffcc", "#ccffff", "#99ccff", "#cc99ff", "#ffffff"};
  auto* grid = new QWidget(parent);
  auto* layout = new QGridLayout(grid);
  layout->setSpacing(2);
  layout->setContentsMargins(4, 4, 4, 4);
  int i = 0;
  for (const char* name : kColors) {
    auto* b = new QToolButton(grid);
    const QColor color(QString::fromLatin1(name));
    QPixmap swatch(14, 14);
    swatch.fill(color);
    b->setIcon(QIcon(swatch));
    b->setAutoRaise(true);
    b->setToolTip(QString::fromLatin1(name));
    QObject::connect(b, &QToolButton::clicked, grid,
                     [picked, color] { picked(ToColorRef(color)); });
    // Eight swatches to a row: the eleventh colour, i = 10, lands in row 1, column 2.
    layout->addWidget(b, i / 8, i % 8);
    ++i;
  }
  return grid;
}

// Preset values: id of the first entry, first value, count.
struct PresetRange {
  int32_t button;
  int32_t first;
  int32_t firstValue;
  int32_t count;
};
// MakePresetButton builds its menus from this table. Line weights are drawn with the values 1 to
// 8, the other kinds count from 0; OnPreset does not use these values but works from the ids.
constexpr PresetRange kPresets[] = {
    {kLineWeightButton, kLineWeightFirst, 1, 8},
    {kLineStyleButton, kLineStyleFirst, 0, 17},
    {kLineEndsButton, kLineEndFirst, 0, 13},
    {kFillPatternButton, kFillPatternFirst, 0, 16},
};
}  // namespace

// Several commands share a handler through id ranges. The range from kLineWeightFirst to
// kLineEndLast sends the presets to OnPreset, which tells their kinds apart by id again, so
// renumbering a command can move it to another handler.
SX_BEGIN_COMMAND_TABLE(CLMCommandBarControls, CSXResponder)
SX_ON_COMMAND(kTimerStart, OnTimerStart)
SX_ON_UPDATE(kTimerStart, OnUpdateTimerStart)
SX_ON_COMMAND_RANGE(kTimerPresetFirst, kTimerPresetLast, OnTimerPreset)
SX_ON_UPDATE_RANGE(kTimerPresetFirst, kTimerPresetLast, OnUpdateEnabled)
SX_ON_UPDATE_RANGE(kTimerHours, kTimerSeconds, OnUpdateEnabled)
SX_ON_UPDATE(kZoomBox, OnUpdateZoomBox)
SX_ON_COMMAND_RANGE(kLineColor, kFillColor, OnLineColorButton)
SX_ON_UPDATE_RANGE(kLineColor, kFillColor, OnUpdateLineColors)
SX_ON_UPDATE_RANGE(kLineColorPicker, kFillColorPicker, OnUpdateLineColors)
SX_ON_COMMAND_RANGE(kLineColorMore, kFillColorMore, OnMoreLineColors)
SX_ON_UPDATE_RANGE(kLineColorMore, kFillColorMore, OnUpdateEnabled)
SX_ON_COMMAND_RANGE(kLineWeightFirst, kLineEndLast, OnPreset)
SX_ON_UPDATE_RANGE(kLineWeightFirst, kLineEndLast, OnUpdateEnabled)
SX_ON_UPDATE_RANGE(kLineWeightButton, kFillPatternButton, OnUpdateEnabled)
SX_ON_COMMAND(kMorePatterns, OnShowLinePane)
SX_ON_COMMAND(kRelationshipPane, OnShowLinePane)
SX_ON_COMMAND(kTaskInfoAdd, OnShowTaskInfoPane)
SX_ON_COMMAND(kTaskInfoEdit, OnShowTaskInfoPane)
SX_ON_COMMAND(kTaskInfoEditContext, OnToggleTaskInfoPane)
SX_ON_COMMAND(kNoteAdd, OnShowNotePane)
SX_ON_COMMAND(kNoteEdit, OnShowNotePane)
SX_ON_COMMAND(kWebsite, OnWebsite)
SX_ON_COMMAND(kCheckUpdates, OnCheckUpdates)
SX_ON_COMMAND(kAbout, OnAbout)
SX_END_COMMAND_TABLE()

CLMCommandBarControls::CLMCommandBarControls(CMainFrame* frame, CLMCommandRouter* router,
                                             CLMActionBinder* binder,
                                             std::function<CChildFrame*()> activeChild)
    : QObject(frame),
      frame_(frame),
      router_(router),
      binder_(binder),
      activeChild_(std::move(activeChild)),
      countdown_(std::make_unique<CLMCountdown>(1000)) {
  setObjectName(QString::fromLatin1(kObjectName));
  // The message hook is looked up when the time is up, not now, so it may be installed later than
  // this object.
  countdown_->onTimeUp = [] {
    if (GetFrameHooks().showMessage) {
      GetFrameHooks().showMessage(QString::fromLatin1(CLMCountdown::kTimeUp));
    }
  };
  // Refresh locks or unlocks the timer fields at once; MarkChanged has the actions, such as the
  // start button's check mark, looked at shortly after.
  countdown_->onRunningChanged = [this](bool) {
    Refresh();
    binder_->MarkChanged();
  };
  SetSound(std::make_unique<CLMAlsaSound>());
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // Only a move from outside into a box is remembered. Going from the font box to the size box
    // keeps the earlier widget, so GiveKeysBack still returns to where the user was working.
    if (old != nullptr && now != nullptr && InBox(now) && !InBox(old)) keysBeforeBox_ = old;
  });
  // The document windows' commands show the main window's panes through the hooks.
  GetFrameHooks().showPane = [frame](int32_t paneId) {
    QDockWidget* dock = frame->Pane(paneId);
    if (dock == nullptr) return;
    dock->show();
    dock->raise();
    dock->setFocus();
    // In the note pane the keys belong in the editor, so it takes the focus over from the dock
    // that just got it.
    if (paneId == 4003 && GetNoteTarget().editor) GetNoteTarget().editor->setFocus();
  };
  // While brainstorming the panes are out of the way; afterwards they come back as they were.
  GetFrameHooks().brainstormLayout = [this, frame](bool on) {
    if (on) {
      // A saved layout means the mode is already on. Saving again would record the hidden panes
      // and lose the arrangement to come back to.
      if (!savedLayout_.isEmpty()) return;
      savedLayout_ = frame->saveState();
      for (QDockWidget* dock : frame->findChildren<QDockWidget*>()) dock->hide();
    } else if (!savedLayout_.isEmpty()) {
      frame->restoreState(savedLayout_);
      // Emptied so that the next start saves afresh and a second "off" does nothing.
      savedLayout_.clear();
    }
  };
  // The clipart menu's commands act on the picture the menu was opened on; the page steps go
  // through the page list.
  GetFrameHooks().clipartPicture = [frame] {
    // Without a clipart pane the answer is -1, meaning no picture.
    return frame->ClipartPane() != nullptr ? frame->ClipartPane()->MenuPicture() : -1;
  };
  GetFrameHooks().pageListCurrent = [frame] {
    CLMPageView* pages = frame->PagePane();
    CChildFrame* child = frame->ActiveChild();
    if (pages == nullptr || child == nullptr) return -1;
    // The list is brought up to date first, or the index could refer to pages as they were before
    // the last change. Without a page pane or an active document window the answer is -1.
    pages->UpdateFromController();
    return pages->IndexOfPage(child->GetPage());
  };
  GetFrameHooks().pageListCount = [frame] {
    // Without an open map the page list has no list.
    CLLImageListControl* list = frame->PagePane() != nullptr ? frame->PagePane()->List() : nullptr;
    return list != nullptr ? list->GetItemCount() : 0;
  };
  GetFrameHooks().pageListSelect = [frame](int32_t index) {
    if (CLMPageView* pages = frame->PagePane()) {
      pages->UpdateFromController();  // a page made a moment ago
      pages->SelectPage(index);
    }
  };
  // Runs only in the delayed refresh that follows a change. A direct Refresh of the binder, as
  // after a triggered action, leaves these widgets for that later pass.
  binder_->AddRefreshListener([this] { Refresh(); });
}

// The hooks are global and would otherwise keep lambdas that point to a destroyed object. The
// handlers in this class test a hook before they call it.
CLMCommandBarControls::~CLMCommandBarControls() {
  GetFrameHooks().showPane = nullptr;
  GetFrameHooks().brainstormLayout = nullptr;
  GetFrameHooks().clipartPicture = nullptr;
  GetFrameHooks().pageListCurrent = nullptr;
  GetFrameHooks().pageListCount = nullptr;
  GetFrameHooks().pageListSelect = nullptr;
}

// This object owns the player and the countdown gets only a plain pointer. The assignment destroys
// the earlier player, so the countdown has to be given the new one right after it.
void CLMCommandBarControls::SetSound(std::unique_ptr<ILMSoundPlayer> sound) {
  sound_ = std::move(sound);
  countdown_->SetSound(sound_.get());
}

// An editable box usually has the focus in its inner line edit, so descendants count as the box
// too. A box not yet created, or a null widget, gives false.
bool CLMCommandBarControls::InBox(const QWidget* widget) const {
  for (const QWidget* box :
       {static_cast<QWidget*>(fontBox_.data()), static_cast<QWidget*>(sizeBox_.data()),
        static_cast<QWidget*>(zoomBox_.data())}) {
    if (box != nullptr && widget != nullptr && (widget == box || box->isAncestorOf(widget))) {
      return true;
    }
  }
  return false;
}

// Returns the focus to the widget that had it before a box was entered. If that one is gone,
// hidden or disabled, the active document's map takes it, or the outline host when the map is not
// visible. Without a document the focus stays where it is.
void CLMCommandBarControls::GiveKeysBack() {
  QWidget* target = keysBeforeBox_.data();
  if (target == nullptr || !target->isVisible() || !target->isEnabled()) {
    target = nullptr;
    if (CChildFrame* child = activeChild_()) {
      QWidget* map = child->GetMapView();
      target = map != nullptr && map->isVisible() ? map : child->GetOutlineHost();
    }
  }
  if (target != nullptr) target->setFocus(Qt::OtherFocusReason);
}

// Returns null for a field that has not been created, so callers have to test the result.
QLineEdit* CLMCommandBarControls::TimerField(int32_t id) const {
  auto it = timerFields_.find(id);
  return it == timerFields_.end() ? nullptr : it->second.data();
}

// Returns the new widget, or null when no special widget is made for the command. In the null case
// the command's action may be given its icon here, and that action serves as the button.
QWidget* CLMCommandBarControls::CreateControl(int32_t id, QToolBar* toolbar) {
  switch (id) {
    case kFontNameBox: {
      auto* box = new QFontComboBox(toolbar);
      box->setObjectName(QStringLiteral("FontNameBox"));
      box->setEditable(true);
      box->setFixedWidth(150);
      box->view()->setMinimumWidth(180);
      box->setToolTip(CommandText(id));
      // The box takes the focus by a click but not by the Tab key.
      box->setFocusPolicy(Qt::ClickFocus);
      // Qt emits activated only for a choice by the user, so the text that Refresh writes into the
      // box cannot change the font of the selection.
      connect(box, &QComboBox::activated, this, [this, box](int) {
        if (CChildFrame* child = activeChild_()) {
          child->Commands()->ChooseFontName(box->currentFont().family());
        }
        GiveKeysBack();
      });
      fontBox_ = box;
      return box;
    }
    case kFontSizeBox: {
      auto* box = new QComboBox(toolbar);
      box->setObjectName(QStringLiteral("FontSizeBox"));
      box->setEditable(true);
      box->setToolTip(CommandText(id));
      box->setFocusPolicy(Qt::ClickFocus);
      // The list is only a suggestion: the box is editable, and whatever ParseFontSize accepts is
      // applied.
      for (int32_t size : lmformat::StandardFontSizes()) box->addItem(QString::number(size));
      box->setMinimumContentsLength(3);
      // Enter in the box's field is reported more than once (the field, the box, its
      // completer): the size is applied once per user action, one undo step.
      auto applied = std::make_shared<bool>(false);
      // Both connections below hold a copy of this lambda, and the shared pointer makes them see
      // one flag. The flag is set only after the text was understood and a document found, so a
      // failed try does not block the next one; the focus then stays in the box for a correction.
      auto apply = [this, box, applied] {
        if (*applied) return;
        const std::optional<int32_t> twips = lmformat::ParseFontSize(box->currentText());
        CChildFrame* child = activeChild_();
        if (child == nullptr || !twips) return;
        *applied = true;
        // A zero timer fires once control is back in the event loop, after the repeated signals of
        // the same key press. With the box as context, the call is dropped if the box is destroyed
        // first.
        QTimer::singleShot(0, box, [applied] { *applied = false; });
        child->Commands()->ChooseFontSize(*twips);
        GiveKeysBack();
      };
      connect(box, &QComboBox::activated, this, apply);
      connect(box->lineEdit(), &QLineEdit::returnPressed, this, apply);
      sizeBox_ = box;
      return box;
    }
    case kZoomBox: {
      auto* box = new QComboBox(toolbar);
      box->setObjectName(QStringLiteral("ZoomBox"));
      box->setEditable(true);
      box->setToolTip(CommandText(id));
      // ApplyZoomBox goes by position in this list: 0 to 7 are percentages, 8 to 10 the named
      // zooms. Adding or moving an entry means changing the numbers there, and the start index 3,
      // which is "100%".
      for (const char* text : {"25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%",
                               "Last Zoom", "Zoom Selection", "Zoom Whole Map"}) {
        box->addItem(QString::fromLatin1(text));
      }
      box->view()->setMinimumWidth(150);
      box->setCurrentIndex(3);
      box->setMinimumContentsLength(5);
      connect(box, &QComboBox::activated, this, [this](int index) {
        ApplyZoomBox(index);
        GiveKeysBack();
      });
      connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // An index of -1 matches none of the named zooms, so the typed text is read as a number.
        ApplyZoomBox(-1);
        GiveKeysBack();
      });
      zoomBox_ = box;
      return box;
    }
    case kTextColor:
    case kTextBackColor:
    case kLineColor:
    case kFillColor:
      return MakeColorButton(id, toolbar);
    case kLineWeightButton:
    case kLineStyleButton:
    case kLineEndsButton:
    case kFillPatternButton:
      return MakePresetButton(id, toolbar);
    case kTimerHours:
    case kTimerMinutes:
    case kTimerSeconds: {
      auto* field =
          new QLineEdit(id == kTimerMinutes ? QStringLiteral("10") : QStringLiteral("00"), toolbar);
      field->setObjectName(QStringLiteral("TimerField%1").arg(id));
      field->setFixedWidth(25);
      field->setAlignment(Qt::AlignRight);
      field->setMaxLength(4);
      field->setToolTip(CommandText(id));
      timerFields_[id] = field;
      // The fields are created one at a time, so SetFields is called for each and gets null for
      // those still to come. The new field has to be in timerFields_ first, because TimerField
      // looks it up there.
      countdown_->SetFields(TimerField(kTimerHours), TimerField(kTimerMinutes),
                            TimerField(kTimerSeconds));
      return field;
    }
    case kArrangeButton:
      return MakeDropDown(id, toolbar, {32875, 32876, 32877, 32878, 32879}, false);
    case kOrderingButton:
      return MakeDropDown(id, toolbar, {32899, 32900, 32901, 32902, 32903, 32904}, false);
    case kShowLevelsButton:
      // The 0 among the ids becomes a separator between collapse and expand and the single levels.
      return MakeDropDown(
          id, toolbar, {kLevelCollapse, kLevelExpand, 0, kLevel1, kLevel2, kLevel3, kLevelShowAll},
          false);
    case kNextMapTheme:
      // The id list is empty because the theme menu fills itself when it opens. As a split button,
      // its face runs kNextMapTheme directly.
      return MakeDropDown(id, toolbar, {}, true);
    default:
      // A plain button: its action gets the program's picture.
      if (LMHasToolbarIcon(id)) binder_->Action(id)->setIcon(LMToolbarIcon(id));
      return nullptr;
  }
}

QToolButton* CLMCommandBarControls::MakeColorButton(int32_t id, QToolBar* toolbar) {
  auto* button = new QToolButton(toolbar);
  button->setObjectName(QStringLiteral("ColorButton%1").arg(id));
  button->setToolTip(CommandText(id));
  // This entry is what Refresh later walks over to enable the button and recolour it; a second
  // button made for the same id would take the entry over.
  ColorButton& shown = colorButtons_[id];
  shown.button = button;
  shown.swatch = Qt::black;
  shown.icon.SetPicture(LMToolbarIcon(id, shown.swatch));
  button->setIcon(shown.icon.Icon());
  button->setPopupMode(QToolButton::MenuButtonPopup);
  // The face of the button runs the command itself; only the arrow opens the menu with the
  // colours.
  connect(button, &QToolButton::clicked, this, [this, id] { router_->Execute(id); });
  auto* menu = new QMenu(CommandText(id), button);
  menu->setTearOffEnabled(true);
  menu->setWindowTitle(CommandText(id));
  if (id == kTextBackColor) menu->addAction(binder_->Action(kTransparent));
  auto* grid = new QWidgetAction(menu);
  // The ids are tied together by fixed distances: the picker is the button's id less 32643, and
  // the menu's last command is the id less 32638, five above the picker. ColorPicked compares the
  // result with the named picker ids, so renumbering one group alone would make the picks go
  // astray.
  const int32_t picker = id - 32643;
  grid->setDefaultWidget(ColorGrid(menu, [this, picker, menu](uint32_t color) {
    // A click on a widget inside the menu does not close it as an ordinary entry would, so the
    // menu is hidden by hand.
    ColorPicked(picker, color);
    menu->hide();
  }));
  menu->addAction(grid);
  menu->addAction(binder_->Action(id - 32638));
  button->setMenu(menu);
  return button;
}

// Text colours need an active document window and are dropped without one. Line and fill colours
// go into the shared values and can be picked with no document open.
void CLMCommandBarControls::ColorPicked(int32_t popupId, uint32_t color) {
  CChildFrame* child = activeChild_();
  switch (popupId) {
    case kTextColorPicker:
      if (child != nullptr) child->Commands()->PickTextColor(color);
      break;
    case kTextBackColorPicker:
      if (child != nullptr) child->Commands()->PickTextBackColor(color);
      break;
    case kLineColorPicker:
      GetLineFormatData().SetLineColor(color);
      break;
    case kFillColorPicker:
      GetLineFormatData().SetFillColor(color);
      break;
    default:
      break;
  }
  // Shows the new colour on the button at once instead of waiting for the next delayed refresh.
  Refresh();
}

QToolButton* CLMCommandBarControls::MakePresetButton(int32_t id, QToolBar* toolbar) {
  auto* button = new QToolButton(toolbar);
  button->setObjectName(QStringLiteral("PresetButton%1").arg(id));
  button->setToolTip(CommandText(id));
  button->setIcon(LMToolbarIcon(id));
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(CommandText(id), button);
  for (const PresetRange& range : kPresets) {
    if (range.button != id) continue;
    for (int32_t i = 0; i < range.count; ++i) {
      // The entry after "none" starts a group.
      if (i == 1) menu->addSeparator();
      // Id and value advance together: for line weights i = 2 is the command kLineWeightFirst + 2,
      // drawn with the value 3.
      const int32_t entry = range.first + i;
      auto* action = new QWidgetAction(menu);
      action->setDefaultWidget(new PresetItem(
          entry, range.firstValue + i,
          [this, entry, menu] {
            // The popup is closed before the command runs, so it is out of the way of whatever the
            // command opens.
            menu->hide();
            router_->Execute(entry);
          },
          menu));
      menu->addAction(action);
    }
    if (id == kFillPatternButton) {
      menu->addSeparator();
      auto* more = new QWidgetAction(menu);
      more->setDefaultWidget(new PresetItem(
          kMorePatterns, 16,
          [this, menu] {
            menu->hide();
            router_->Execute(kMorePatterns);
          },
          menu));
      menu->addAction(more);
    }
  }
  button->setMenu(menu);
  return button;
}

// With split the face runs the button's own command and the arrow opens the menu; without it a
// click anywhere opens the menu. An id of 0 in the list stands for a separator, and the list is
// not looked at for kNextMapTheme.
QToolButton* CLMCommandBarControls::MakeDropDown(int32_t id, QToolBar* toolbar,
                                                 const std::vector<int32_t>& ids, bool split) {
  auto* button = new QToolButton(toolbar);
  button->setObjectName(QStringLiteral("DropDown%1").arg(id));
  button->setToolTip(CommandText(id));
  button->setIcon(LMToolbarIcon(id));
  QMenu* menu = nullptr;
  if (id == kNextMapTheme) {
    menu = MakeThemeMenu(button);
  } else {
    menu = new QMenu(CommandText(id), button);
    menu->setTearOffEnabled(true);
    menu->setWindowTitle(CommandText(id));
    for (int32_t entry : ids) {
      if (entry == 0) {
        menu->addSeparator();
      } else {
        menu->addAction(binder_->Action(entry));
      }
    }
    // The binder's general refresh leaves out commands marked as menu-only, so the states are
    // brought up to date just before the menu shows.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { binder_->RefreshMenu(menu); });
  }
  button->setMenu(menu);
  if (split) {
    button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(button, &QToolButton::clicked, this, [this, id] { router_->Execute(id); });
  } else {
    button->setPopupMode(QToolButton::InstantPopup);
  }
  return button;
}

QMenu* CLMCommandBarControls::MakeThemeMenu(QWidget* parent) {
  auto* menu = new QMenu(CommandText(kNextMapTheme), parent);
  // One entry per theme of the application's list, made when the menu opens.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    // Clearing deletes the entries the menu owns, and their connections with them, so repeated
    // opening does not pile up themes.
    menu->clear();
    CLMApplication* app = GetLMApplication();
    const int32_t count = app != nullptr ? static_cast<int32_t>(app->GetThemes().size()) : 0;
    // Themes are told apart by command id, so the menu stops at the last id of the range; a later
    // theme would get an id outside it.
    for (int32_t i = 0; i < count && i <= kMapThemeLast - kMapThemeFirst; ++i) {
      QAction* action = menu->addAction(ToQString(app->GetThemes()[i].name));
      const int32_t id = kMapThemeFirst + i;
      connect(action, &QAction::triggered, this, [this, id] { router_->Execute(id); });
    }
    if (count == 0) menu->addAction(QStringLiteral("(no themes)"))->setEnabled(false);
  });
  return menu;
}

// The index is a position in the zoom box's list, or -1 for typed text. Without an active document
// or a box nothing happens.
void CLMCommandBarControls::ApplyZoomBox(int32_t index) {
  CChildFrame* child = activeChild_();
  if (child == nullptr || !zoomBox_) return;
  if (index == 8) {
    // -1 stands for no earlier zoom to go back to.
    if (child->GetPreviousZoom() != -1) router_->Execute(kZoomPrevious);
  } else if (index == 9) {
    if (child->GetController() != nullptr && child->GetController()->CheckSelectionKinds(1)) {
      router_->Execute(kZoomFitSelection);
    }
  } else if (index == 10) {
    router_->Execute(kZoomFitMap);
  } else {
    // Listed percentages and typed numbers both come here; the box's text is read and brought into
    // the allowed zoom range.
    child->SetZoom(lmformat::ClampZoom(lmformat::LeadingNumber(zoomBox_->currentText())), false);
  }
  // Replaces a name such as "Last Zoom", or a number that was clamped, with the zoom now in force.
  // It also runs when a named zoom could not be carried out.
  zoomBox_->setEditText(lmformat::ZoomText(child->GetZoom()));
}

// Brings every widget made by CreateControl that shows a state into line with the document, the
// router and the shared values. It runs at any time, also before the widgets exist, so each one is
// tested first. Text the user may be editing is left alone.
void CLMCommandBarControls::Refresh() {
  // The note pane's editor becomes a target of the Edit and Format commands once it exists.
  if (!GetNoteTarget().editor && frame_->Pane(4003) != nullptr) {
    if (auto* note = dynamic_cast<CLMTextNoteView*>(frame_->Pane(4003)->widget())) {
      LMAttachNoteEditor(note->Editor());
    }
  }
  CChildFrame* child = activeChild_();
  if (zoomBox_) {
    zoomBox_->setEnabled(child != nullptr);
    // While the field has the focus its text belongs to the user, who may be halfway through
    // typing a zoom.
    if (child != nullptr && !zoomBox_->lineEdit()->hasFocus()) {
      const QString text = lmformat::ZoomText(child->GetZoom());
      if (zoomBox_->currentText() != text) zoomBox_->setEditText(text);
    }
  }
  if (fontBox_) {
    const LMCommandState s = router_->Update(kFontNameBox);
    fontBox_->setEnabled(s.enabled);
    // The open list counts as editing too, since new text would change the box under the user's
    // choice.
    if (s.hasText && !fontBox_->hasFocus() && !fontBox_->view()->isVisible()) {
      // The box's own signals are held back, so that a refresh is not reported as a change of
      // font.
      const QSignalBlocker block(fontBox_.data());
      fontBox_->setEditText(ToQString(s.text));
    }
  }
  if (sizeBox_) {
    const LMCommandState s = router_->Update(kFontSizeBox);
    sizeBox_->setEnabled(s.enabled);
    if (s.hasText && !sizeBox_->hasFocus() && !sizeBox_->view()->isVisible()) {
      const QSignalBlocker block(sizeBox_.data());
      sizeBox_->setEditText(ToQString(s.text));
    }
  }
  for (auto& [id, shown] : colorButtons_) {
    QToolButton* button = shown.button;
    if (button == nullptr) continue;
    const LMCommandState s = router_->Update(id);
    button->setEnabled(s.enabled);
    // Text colour buttons stay black while no document window is active. Otherwise the state's
    // text holds the colour as a decimal number: "255" becomes 0x000000FF, which is red.
    QColor swatch = Qt::black;
    if (id == kLineColor) {
      swatch = FromColorRef(GetLineFormatData().Values().lineColor);
    } else if (id == kFillColor) {
      swatch = FromColorRef(GetLineFormatData().Values().fillColor);
    } else if (CChildFrame* c = activeChild_()) {
      // The target's colour when it can be read, else the colour the button applies.
      swatch =
          FromColorRef(s.hasText ? ToQString(s.text).toUInt()
                                 : (id == kTextColor ? c->Commands()->GetTextColorChoice()
                                                     : c->Commands()->GetTextBackColorChoice()));
    }
    // The picture is drawn again only for a new colour, as this runs after nearly every user
    // action. The button keeps the icon it got when created; only the picture behind it changes,
    // hence the call to update.
    if (shown.swatch != swatch) {
      shown.swatch = swatch;
      shown.icon.SetPicture(LMToolbarIcon(id, swatch));
      button->update();
    }
  }
  const bool running = countdown_->IsRunning();
  for (auto& [id, field] : timerFields_) {
    // The time cannot be edited while the countdown runs.
    if (field) field->setEnabled(!running);
  }
}

// ---- Timer toolbar

void CLMCommandBarControls::OnTimerStart() {
  countdown_->Toggle();
}

void CLMCommandBarControls::OnUpdateTimerStart(CSXCmdUI* ui) {
  ui->Enable(true);
  ui->SetCheck(countdown_->IsRunning() ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked);
}

// The id's distance from the first preset picks the minutes: kTimerPresetFirst + 2 gives "15", so
// the fields read 00, 15, 00. The table has four entries, so the command range must not grow
// without it. The countdown is not started here.
void CLMCommandBarControls::OnTimerPreset(int32_t id) {
  static const char* const kMinutes[] = {"05", "10", "15", "20"};
  if (QLineEdit* h = TimerField(kTimerHours)) h->setText(QStringLiteral("00"));
  if (QLineEdit* m = TimerField(kTimerMinutes)) {
    m->setText(QString::fromLatin1(kMinutes[id - kTimerPresetFirst]));
  }
  if (QLineEdit* s = TimerField(kTimerSeconds)) s->setText(QStringLiteral("00"));
}

// Shared by commands that can be used with no document open.
void CLMCommandBarControls::OnUpdateEnabled(CSXCmdUI* ui) {
  ui->Enable(true);
}

void CLMCommandBarControls::OnUpdateZoomBox(CSXCmdUI* ui) {
  ui->Enable(zoomBox_ != nullptr && activeChild_() != nullptr);
}

// ---- line and fill values

void CLMCommandBarControls::OnUpdateLineColors(CSXCmdUI* ui) {
  ui->Enable(true);
  const bool line = ui->GetId() == kLineColor || ui->GetId() == kLineColorPicker;
  const LMLineFormatValues& v = GetLineFormatData().Values();
  // The colour travels as a decimal number in the text, the form Refresh reads for the text
  // colours: 0x000066FF becomes "26367". The mask drops the byte above blue.
  ui->SetText(FromQString(QString::number((line ? v.lineColor : v.fillColor) & 0x00FFFFFFu)));
}

void CLMCommandBarControls::OnLineColorButton() {
  // The Line & Fill pane, when it is shown, writes its controls into the values.
  if (GetLineFormatData().applyPane) GetLineFormatData().applyPane();
}

void CLMCommandBarControls::OnMoreLineColors(int32_t id) {
  if (!GetFrameHooks().askColor) return;
  const bool line = id == kLineColorMore;
  const LMLineFormatValues& v = GetLineFormatData().Values();
  // The dialog starts from the present colour. An empty answer changes nothing; a chosen one takes
  // the same way as a click on a swatch, so the button is recoloured too.
  const auto chosen = GetFrameHooks().askColor((line ? v.lineColor : v.fillColor) & 0xFFFFFFu);
  if (chosen) ColorPicked(line ? kLineColorPicker : kFillColorPicker, *chosen);
}

// Weight, style and pattern are stored as the id's distance from the first of their kind, so
// kLineWeightFirst + 2 stores 2. Line ends need a lookup, as one command sets both the start and
// the finish. An id that fits none of these changes nothing.
void CLMCommandBarControls::OnPreset(int32_t id) {
  CLMLineFormatData& data = GetLineFormatData();
  if (id >= kLineWeightFirst && id <= kLineWeightLast) {
    data.SetLineWeight(id - kLineWeightFirst);
  } else if (id >= kLineStyleFirst && id <= kLineStyleLast) {
    data.SetLineStyle(id - kLineStyleFirst);
  } else if (id >= kFillPatternFirst && id <= kFillPatternLast) {
    data.SetFillPattern(id - kFillPatternFirst);
  } else if (const auto ends = lmformat::LineEndsOfCommand(id)) {
    data.SetLineEnds(ends->start, ends->finish);
  }
}

// ---- panes

void CLMCommandBarControls::OnShowLinePane() {
  // The number is the pane's id, which the hook set in the constructor looks up in the frame; an
  // unknown one is ignored there.
  if (GetFrameHooks().showPane) GetFrameHooks().showPane(4000);
}

void CLMCommandBarControls::OnShowTaskInfoPane() {
  if (GetFrameHooks().showPane) GetFrameHooks().showPane(4001);
}

void CLMCommandBarControls::OnToggleTaskInfoPane() {
  // Goes through the pane's own command, unlike the add and edit commands, which show the pane and
  // never hide it.
  router_->Execute(kPaneTaskInfo);
}

void CLMCommandBarControls::OnShowNotePane() {
  // For this pane id the hook also moves the focus into the note editor, so the user can type
  // straight away.
  if (GetFrameHooks().showPane) GetFrameHooks().showPane(4003);
}

// ---- help

void CLMCommandBarControls::OnWebsite() {
  QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebsiteUrl)));
}

void CLMCommandBarControls::OnCheckUpdates() {
  // Only opens the page in the user's browser; no version is compared here.
  QDesktopServices::openUrl(QUrl(QString::fromLatin1(kUpdatePageUrl)));
}

void CLMCommandBarControls::OnAbout() {
  LMShowAbout(frame_, QString::fromLatin1(kVersion));
}
