/*
 * Runs the main window's toolbars, their boxes and buttons, the timer and the brainstorming strip,
 * mostly through the command router or the action binder. Tests on the CommandBars fixture start
 * with a main window and no map, and trigger kFileNew when they need one. Some then bind a
 * recording controller in place of the page's own, so that they see exactly which calls the
 * controls make. The other tests build a strip or a child frame directly, without the main window.
 * Control states follow a refresh, so tests often refresh or process events before they look.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFontComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "document/CLMDocument.h"
#include "document/presets/CLMStylePresetManager.h"
#include "document/startup/LMStartup.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "view/text/CSXRtfReader.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/brainstorm/CLMBrainStorm.h"
#include "shell/commands/CLMCommandCatalogue.h"
#include "shell/commands/CLMFrameCommands.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/commands/LMFrameHooks.h"
#include "shell/document/CWLMDocument.h"
#include "shell/format/CLMCountdown.h"
#include "shell/format/CLMLineFormatData.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CLMActionBinder.h"
#include "shell/platform/CLMCommandBarControls.h"
#include "shell/platform/CMainFrame.h"
#include "shell/platform/LMToolbarIcons.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/LayoutWatch.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtStrings.h"

namespace {
using namespace lmcmd;

// Records what the brainstorming strip hands to the page's controller.
class IdeaController : public ideora::test::RecordingController {
 public:
  std::vector<std::string> calls;
  SXString pending;
  // Lies above 100 on purpose: the brainstorming test ends with a zoom of 100, which shows that
  // the fitted zoom is capped.
  int32_t fitZoom = 250;
  void PrepareBrainstorm() override { calls.push_back("prepare"); }
  void EndBrainstorm() override { calls.push_back("end"); }
  void SetPendingIdea(const SXString& text) override { pending = text; }
  // Records the text last given to SetPendingIdea, so an entry is right only if the strip hands
  // the idea over before it asks for the topic.
  void AddBrainstormTopic() override { calls.push_back("add " + SXToUtf8(pending)); }
  bool GetMainTopicText(SXString& text) override {
    text = u"Main Idea";
    return true;
  }
  // Only records the call; GetMainTopicText goes on answering "Main Idea".
  void SetMainTopicText(const SXString& text) override {
    calls.push_back("theme " + SXToUtf8(text));
  }
  int32_t ComputeFitZoom(int32_t) override { return fitZoom; }
};

// The central topic of a map's first page.
ILMBranchPos* Central(CWLMDocument& doc) {
  // Both managers come from the document's kernel. GetRootBranchPos gives the central topic
  // itself; floating ideas hang one level higher, under its parent.
  CSXKernel* kernel = doc.GetLMDocument()->GetKernel();
  auto* pages = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
  auto* branches = GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
  return branches->GetRootBranchPos(pages->GetListItem(0));
}

class CommandBars : public testing::Test {
 protected:
  void SetUp() override {
    LMDocumentStartup();
    // The hooks are shared by the whole process, so whatever an earlier test has set is dropped
    // before the window is built.
    LMResetFrameHooks();
    CLMShellSettings::SetApplicationName(QStringLiteral("Quorvane Ideora 5 command bar tests"));
    frame_ = std::make_unique<CMainFrame>(&manager_, &app_);
    frame_->show();
    // Must come after the reset above, which would drop it. It captures the fixture, so TearDown
    // has to clear it before the fixture goes.
    GetFrameHooks().showMessage = [this](const QString& text) { messages_.append(text); };
  }
  void TearDown() override {
    // The window goes first, while the manager and the application object it was given still
    // exist.
    frame_.reset();
    LMResetFrameHooks();
  }
  // Gives null when the window has no toolbar of that object name.
  QToolBar* Bar(const char* name) const {
    return frame_->findChild<QToolBar*>(QString::fromLatin1(name));
  }
  // The toolbar's boxes take the state of the new selection in the refresh that follows a
  // change shortly after, not at once: as a user, the test reaches for them once enabled.
  bool BoxesEnabledAfterTheRefresh(std::initializer_list<const QWidget*> boxes) {
    // Asks for a refresh, then keeps the event loop running until all the boxes are enabled. The
    // result is false if that has not happened after 10000 ms.
    frame_->Binder()->MarkChanged();
    return QTest::qWaitFor(
        [&] {
          return std::all_of(boxes.begin(), boxes.end(),
                             [](const QWidget* box) { return box->isEnabled(); });
        },
        10000);
  }
  // Looks the object up by name as a plain QObject and then checks its type, so the result is null
  // if it is missing or of another class.
  CLMCommandBarControls* Controls() const {
    return dynamic_cast<CLMCommandBarControls*>(
        frame_->findChild<QObject*>(QString::fromLatin1(CLMCommandBarControls::kObjectName)));
  }

  // Members are built in this order and destroyed in reverse: the manager takes the prompts, the
  // application object takes both, and the window takes the manager and the application object.
  // Reordering them would leave pointers to objects that are already gone.
  ideora::test::ScriptedPrompts prompts_;
  CWLMDocumentManager manager_{&prompts_};
  CQVIdeoraApp app_{&manager_, &prompts_, LMShellPreferences{}};
  std::unique_ptr<CMainFrame> frame_;
  QStringList messages_;
};
}  // namespace

TEST_F(CommandBars, SevenToolbarsHoldTheirButtonsAndControls) {
  const char* const names[] = {"MainToolbar",  "ViewToolbar", "FormatToolbar", "TimerToolbar",
                               "TopicToolbar", "MapToolbar",  "DrawingToolbar"};
  for (const char* name : names) {
    QToolBar* bar = Bar(name);
    ASSERT_NE(bar, nullptr) << name;
    EXPECT_TRUE(bar->isVisible()) << name;
  }
  EXPECT_NE(frame_->findChild<QFontComboBox*>(QStringLiteral("FontNameBox")), nullptr);
  EXPECT_NE(frame_->findChild<QComboBox*>(QStringLiteral("FontSizeBox")), nullptr);
  QComboBox* zoom = frame_->findChild<QComboBox*>(QStringLiteral("ZoomBox"));
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
  // The entries have indexes 0 to 10, and ApplyZoomBox takes such an index.
  EXPECT_EQ(zoom->count(), 11);
  EXPECT_EQ(zoom->itemText(10), QStringLiteral("Zoom Whole Map"));
  for (int32_t id : {kTimerHours, kTimerMinutes, kTimerSeconds}) {
    ASSERT_NE(Controls()->TimerField(id), nullptr) << id;
  }
  EXPECT_EQ(Controls()->TimerField(kTimerMinutes)->text(), QStringLiteral("10"));
  // Every plain button of the toolbars has a picture of its own.
  for (const auto& bar : CLMCommandCatalogue::Toolbars()) {
    for (int32_t id : bar.ids) {
      // A 0 in a toolbar's list stands for no command, so there is no action to look up.
      if (id == 0) continue;
      // The binder is asked for an action only if it has one for the id; ids without one are
      // passed over.
      QAction* action =
          frame_->Binder()->Actions().count(id) ? frame_->Binder()->Action(id) : nullptr;
      if (action != nullptr && Bar(bar.objectName)->widgetForAction(action) != nullptr) {
        EXPECT_FALSE(action->icon().isNull()) << id;
      }
    }
  }
  // The line-end popup offers its thirteen entries, the fill popup sixteen and "More Pattern".
  auto* ends =
      frame_->findChild<QToolButton*>(QStringLiteral("PresetButton%1").arg(kLineEndsButton));
  ASSERT_NE(ends, nullptr);
  int entries = 0;
  // Adds 1 for each action that is not a separator, so regrouping the popup does not change the
  // count.
  for (QAction* a : ends->menu()->actions()) entries += !a->isSeparator();
  EXPECT_EQ(entries, 13);
  auto* fill =
      frame_->findChild<QToolButton*>(QStringLiteral("PresetButton%1").arg(kFillPatternButton));
  entries = 0;
  for (QAction* a : fill->menu()->actions()) entries += !a->isSeparator();
  EXPECT_EQ(entries, 17);
}

TEST_F(CommandBars, NoTwoEnabledActionsShareAShortcut) {
  // Runs once without a map and once with one, because different commands are enabled in the two
  // states and a clash might show in only one of them.
  for (bool withMap : {false, true}) {
    if (withMap) frame_->Binder()->Action(kFileNew)->trigger();
    frame_->Binder()->Refresh();
    std::map<QKeySequence, int32_t> enabled;
    // Holds the first action found for each shortcut, enabled or not, while the map above takes
    // enabled ones only. The key table below can therefore be checked even when its commands are
    // disabled.
    std::map<QKeySequence, int32_t> bound;
    for (const auto& [id, action] : frame_->Binder()->Actions()) {
      for (const QKeySequence& key : action->shortcuts()) {
        bound.emplace(key, id);
        if (!action->isEnabled()) continue;
        // When the key is already taken, emplace changes nothing and returns the earlier entry,
        // which gives the message the id of the other action.
        const auto [it, fresh] = enabled.emplace(key, id);
        EXPECT_TRUE(fresh) << key.toString().toStdString() << " on " << id << " and " << it->second;
      }
    }
    // The format, editing and brainstorming keys reach their commands.
    const struct {
      const char* key;
      int32_t id;
    } keys[] = {{"Ctrl+B", kBold},
                {"Ctrl+Z", kEditUndo},
                {"Ctrl+Y", kEditRedo},
                {"Ctrl+.", kFontLarger},
                {"Ctrl+,", kFontSmaller},
                {"Ctrl+E", kAlignCenter},
                {"Ctrl+T", kFormatText},
                {"Ctrl+Alt+B", kBrainstorming},
                {"Ctrl+Shift+E", kInsertHyperlink},
                {"Ctrl+Shift+P", kFilePageSetup}};
    for (const auto& k : keys) {
      // An unbound shortcut gets the id 0 from operator[], so it shows up as a failed comparison.
      EXPECT_EQ(bound[QKeySequence(QString::fromLatin1(k.key))], k.id) << k.key;
    }
  }
}

TEST_F(CommandBars, TheZoomBoxClampsAndReadsItsLeadingNumber) {
  frame_->Binder()->Action(kFileNew)->trigger();
  CChildFrame* child = frame_->ActiveChild();
  ASSERT_NE(child, nullptr);
  QComboBox* zoom = Controls()->ZoomBox();
  // "abc" has no leading number and ends at the lower limit 5, "250 percent" gives 250 with the
  // rest ignored, and 9000 is cut to the upper limit 400.
  const struct {
    const char* typed;
    int32_t zoom;
    const char* shown;
  } cases[] = {{"abc", 5, "5%"}, {"250 percent", 250, "250%"}, {"9000", 400, "400%"}};
  for (const auto& c : cases) {
    zoom->setEditText(QString::fromLatin1(c.typed));
    // Index -1 means that no list entry was picked, so the typed text counts.
    Controls()->ApplyZoomBox(-1);
    EXPECT_EQ(child->GetZoom(), c.zoom) << c.typed;
    EXPECT_EQ(zoom->currentText(), QString::fromLatin1(c.shown)) << c.typed;
  }
  // The zooms so far were 5, 250 and 400, so the one before the current zoom is 250.
  Controls()->ApplyZoomBox(8);  // Last Zoom
  EXPECT_EQ(child->GetZoom(), 250);
  zoom->setCurrentIndex(1);
  Controls()->ApplyZoomBox(1);
  EXPECT_EQ(child->GetZoom(), 50);
  EXPECT_EQ(zoom->currentText(), QStringLiteral("50%"));
}

// A size typed into the format bar's box and confirmed with Enter is applied once (one undo
// step), as is a size picked from its list.
TEST_F(CommandBars, TheFontSizeBoxAppliesATypedOrPickedSizeOnce) {
  // Notes each size it is asked to apply, so a size applied twice would show as two entries. Sizes
  // are in twips, 20 to the point: the 240 it reports for the selection is 12 points.
  struct SizeController : ideora::test::RecordingController {
    std::vector<int32_t> sizes;
    bool SetSelectionFontSize(int32_t twips) override {
      sizes.push_back(twips);
      return true;
    }
    // A selected topic: the box is enabled.
    bool GetSelectionFontSize(int32_t& twips) override {
      twips = 240;
      return true;
    }
  };
  frame_->Binder()->Action(kFileNew)->trigger();
  CChildFrame* child = frame_->ActiveChild();
  ASSERT_NE(child, nullptr);
  SizeController c;
  child->BindPage(nullptr, nullptr, &c, nullptr);
  auto* box = frame_->findChild<QComboBox*>(QStringLiteral("FontSizeBox"));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->lineEdit(), nullptr);
  ASSERT_TRUE(BoxesEnabledAfterTheRefresh({box}));
  box->setFocus();
  // With everything selected, the typed digits replace the size shown instead of being added to
  // it.
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), QStringLiteral("36"));
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  // Lets anything the box has posted run before the check, so a late second application would be
  // caught too.
  QApplication::processEvents();
  EXPECT_EQ(c.sizes, std::vector<int32_t>{36 * 20});
  c.sizes.clear();
  const int index = box->findText(QStringLiteral("12"));
  ASSERT_GE(index, 0);
  // Setting the index from code does not send activated, which Qt keeps for choices made by the
  // user, so the next line sends it by hand.
  box->setCurrentIndex(index);
  box->activated(index);
  QApplication::processEvents();
  EXPECT_EQ(c.sizes, std::vector<int32_t>{12 * 20});
}

// Once the format bar's boxes have applied a size or a font, the keys go back to the view the
// user worked in (map or outline): Insert, arrows and typing work without a click on it.
TEST_F(CommandBars, AfterTheFormatBoxesApplyTheKeysGoBackToTheMapOrOutline) {
  // Both setters raise the same counter and report success, since the counter is above 0 after the
  // first call. The getters answer as for a selected topic.
  struct FormatController : ideora::test::RecordingController {
    int32_t applied = 0;
    bool SetSelectionFontSize(int32_t) override { return ++applied > 0; }
    bool SetSelectionFontName(const SXString&) override { return ++applied > 0; }
    // A selected topic: the boxes are enabled.
    bool GetSelectionFontSize(int32_t& twips) override {
      twips = 240;
      return true;
    }
    bool GetSelectionFontName(SXString& face) override {
      face = u"Arial";
      return true;
    }
  };
  // A widget has the keyboard focus only while its window is active, so without this the focus
  // checks below could not pass.
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  frame_->Binder()->Action(kFileNew)->trigger();
  CChildFrame* child = frame_->ActiveChild();
  ASSERT_NE(child, nullptr);
  FormatController c;
  child->BindPage(nullptr, nullptr, &c, nullptr);
  // Shows the map and the outline together, so that either can take the focus in the cases below.
  frame_->Binder()->Action(kViewMapAndOutline)->trigger();
  auto* size = frame_->findChild<QComboBox*>(QStringLiteral("FontSizeBox"));
  auto* font = frame_->findChild<QFontComboBox*>(QStringLiteral("FontNameBox"));
  ASSERT_NE(size, nullptr);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(BoxesEnabledAfterTheRefresh({size, font}));
  struct Case {
    const char* what;
    QWidget* view;
    bool bySize;
  };
  const Case cases[] = {{"size typed, from the map", child->GetMapView(), true},
                        {"size typed, from the outline", child->GetOutlineHost(), true},
                        {"font picked, from the map", child->GetMapView(), false},
                        {"font picked, from the outline", child->GetOutlineHost(), false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(k.view->hasFocus());
    // The counter runs on over all four cases, so each one checks the difference it makes.
    const int32_t before = c.applied;
    if (k.bySize) {
      size->setFocus();
      size->lineEdit()->selectAll();
      QTest::keyClicks(size->lineEdit(), QStringLiteral("20"));
      QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    } else {
      font->setFocus();
      // Takes the second font when there is one, and the only one otherwise.
      const int index = font->count() > 1 ? 1 : 0;
      font->setCurrentIndex(index);
      font->activated(index);
    }
    QApplication::processEvents();
    EXPECT_EQ(c.applied, before + 1);
    QWidget* focus = QApplication::focusWidget();
    // The focus may come back to a widget inside the view rather than to the view itself, and
    // either will do.
    EXPECT_TRUE(focus == k.view || (focus != nullptr && k.view->isAncestorOf(focus)))
        << (focus != nullptr ? focus->metaObject()->className() : "no focus");
  }
}

TEST_F(CommandBars, TheTimerToolbarCountsDownAndPresetsFillItsFields) {
  CLMCountdown* clock = Controls()->Countdown();
  // Stops the clock from ticking by itself; the test calls Tick when it wants a second to pass, so
  // nothing depends on real time.
  clock->SetTimerEnabled(false);
  CLMCommandRouter& router = frame_->Router();
  router.Execute(kTimerPresetFirst + 3);
  EXPECT_EQ(Controls()->TimerField(kTimerMinutes)->text(), QStringLiteral("20"));
  // Clears the 20 minutes the preset has just filled in, so that the countdown starts with nothing
  // left and the first Tick ends it.
  Controls()->TimerField(kTimerMinutes)->setText(QStringLiteral("00"));
  Controls()->TimerField(kTimerSeconds)->setText(QStringLiteral("00"));
  router.Execute(kTimerStart);
  EXPECT_EQ(router.Update(kTimerStart).check, 1);
  // The fields follow the clock on a refresh: locked while it runs, open again once it has
  // stopped.
  Controls()->Refresh();
  EXPECT_FALSE(Controls()->TimerField(kTimerHours)->isEnabled());
  clock->Tick();
  // The text arrives through the showMessage hook that SetUp installed, so no message box opens.
  EXPECT_EQ(messages_, QStringList{QStringLiteral("Time is up!")});
  EXPECT_EQ(router.Update(kTimerStart).check, 0);
  Controls()->Refresh();
  EXPECT_TRUE(Controls()->TimerField(kTimerHours)->isEnabled());
}

TEST_F(CommandBars, LinePresetsSetTheLineAndFillValues) {
  CLMCommandRouter& router = frame_->Router();
  // Each row builds on the values the rows before it have left, so their order matters. The first
  // sets the weight to 4, the second keeps that and sets the style to 3, and the third keeps both
  // and sets the pattern to 7. The last three rows change only the final two values, for example
  // from 5 and 5 to 2 and 2.
  const struct {
    int32_t id;
    LMLineFormatValues expected;
  } cases[] = {
      {kLineWeightFirst + 4, {0xFF000000, 0xFFFFFFFF, 4, 1, 1, 0, 0}},
      {kLineStyleFirst + 3, {0xFF000000, 0xFFFFFFFF, 4, 3, 1, 0, 0}},
      {kFillPatternFirst + 7, {0xFF000000, 0xFFFFFFFF, 4, 3, 7, 0, 0}},
      {360, {0xFF000000, 0xFFFFFFFF, 4, 3, 7, 5, 5}},
      {363, {0xFF000000, 0xFFFFFFFF, 4, 3, 7, 2, 2}},
      {364, {0xFF000000, 0xFFFFFFFF, 4, 3, 7, 4, 0}},
  };
  const LMLineFormatValues before = GetLineFormatData().Values();
  for (const auto& c : cases) {
    EXPECT_TRUE(router.Update(c.id).enabled) << c.id;
    router.Execute(c.id);
    LMLineFormatValues v = GetLineFormatData().Values();
    // Both colours are overwritten with the expected ones, so the comparison covers only the
    // values that the presets change.
    v.lineColor = c.expected.lineColor;
    v.fillColor = c.expected.fillColor;
    EXPECT_EQ(v, c.expected) << c.id;
  }
  // A picked colour keeps the alpha byte.
  GetFrameHooks().askColor = [](uint32_t) { return std::optional<uint32_t>(0x123456); };
  router.Execute(kLineColorMore);
  EXPECT_EQ(GetLineFormatData().Values().lineColor, (before.lineColor & 0xFF000000u) | 0x123456u);
}

// The line and fill colour buttons show the colour they apply, enabled or not, and a new colour
// draws the button again without laying its toolbar (and the main window) out again.
TEST_F(CommandBars, ColourButtonsShowTheirColourWithoutANewLayout) {
  // The line and fill values are shared by the whole process, so the test puts these two colours
  // back at the end.
  const LMLineFormatValues before = GetLineFormatData().Values();
  struct SStep {
    const char* name;
    int32_t id;
    uint32_t color;  // 0x00BBGGRR
    bool enabled;
  };
  // The steps run in sequence on the same two buttons. They include a colour set twice in a row
  // and a colour changed while its button is disabled, which must show once the button is enabled
  // again.
  const SStep steps[] = {
      {"line red", kLineColor, 0x0000FF, true},
      {"line blue", kLineColor, 0xFF0000, true},
      {"line blue again", kLineColor, 0xFF0000, true},
      {"fill green", kFillColor, 0x00C000, true},
      {"fill green, disabled", kFillColor, 0x00C000, false},
      {"fill yellow, disabled", kFillColor, 0x00FFFF, false},
      {"fill yellow, enabled", kFillColor, 0x00FFFF, true},
  };
  // The refresh that follows the window's start is over, and so is its layout.
  ASSERT_TRUE(ideora::test::WaitFor([&] { return !frame_->Binder()->IsRefreshPending(); }, 5000));
  QApplication::processEvents();
  // Delivers layout requests still waiting from the start, which the watch would otherwise count
  // against the first step.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.name);
    auto* button = frame_->findChild<QToolButton*>(QStringLiteral("ColorButton%1").arg(step.id));
    ASSERT_NE(button, nullptr);
    QWidget* bar = button->parentWidget();
    ideora::test::LayoutWatch watch;
    bar->installEventFilter(&watch);
    // Both the toolbar and the main window are watched, since a new layout of either would break
    // the rule.
    frame_->installEventFilter(&watch);
    if (step.id == kLineColor) {
      GetLineFormatData().SetLineColor(0xFF000000u | step.color);
    } else {
      GetLineFormatData().SetFillColor(0xFF000000u | step.color);
    }
    Controls()->Refresh();
    button->setEnabled(step.enabled);
    QApplication::processEvents();
    // The filters come off before the pictures are compared, so events caused by grabbing the
    // button do not count.
    bar->removeEventFilter(&watch);
    frame_->removeEventFilter(&watch);
    EXPECT_FALSE(watch.asked);
    // The lowest byte is red: 0x00C000 gives (0, 192, 0), a green, and 0x00FFFF gives (255, 255,
    // 0), a yellow.
    const QColor colour(step.color & 0xFF, (step.color >> 8) & 0xFF, (step.color >> 16) & 0xFF);
    const QIcon want = LMToolbarIcon(step.id, colour);
    // Both pictures are compared whatever the button's state, so the icon must be right for a
    // disabled button as well.
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
      EXPECT_EQ(button->icon().pixmap(QSize(24, 24), mode).toImage(),
                want.pixmap(QSize(24, 24), mode).toImage());
    }
    const QImage shown = button->grab().toImage();
    bool found = false;
    for (int y = 0; y < shown.height() && !found; ++y)
      for (int x = 0; x < shown.width() && !found; ++x) found = shown.pixelColor(x, y) == colour;
    // The exact colour must appear among the drawn pixels of an enabled button, and must not
    // appear on a disabled one.
    EXPECT_EQ(found, step.enabled);
  }
  GetLineFormatData().SetLineColor(before.lineColor);
  GetLineFormatData().SetFillColor(before.fillColor);
}

TEST_F(CommandBars, BrainstormingLocksTheSplitHidesThePanesAndRestoresBoth) {
  frame_->Binder()->Action(kFileNew)->trigger();
  CChildFrame* child = frame_->ActiveChild();
  ASSERT_NE(child, nullptr);
  IdeaController c;
  child->BindPage(nullptr, nullptr, &c, nullptr);
  // Gives the splitter a known ratio, which the end of the session must restore.
  child->GetSplitter()->SetRatio(0.4);
  QApplication::processEvents();
  // The pane has to be visible beforehand, or finding it hidden later would prove nothing.
  ASSERT_TRUE(frame_->Pane(4000)->isVisible());
  CLMCommandRouter& router = frame_->Router();

  router.Execute(kBrainstorming);
  CLMBrainStorm* form = child->GetBrainStorm();
  EXPECT_TRUE(form->IsPanelShown());
  EXPECT_EQ(router.Update(kBrainstorming).check, 1);
  // While the session lasts the ratio is held at 0, and the 0.4 has to be remembered elsewhere.
  EXPECT_TRUE(child->GetSplitter()->Ratio().IsLocked());
  EXPECT_EQ(child->GetSplitter()->GetRatio(), 0.0);
  EXPECT_FALSE(frame_->Pane(4000)->isVisible());
  EXPECT_FALSE(frame_->Pane(4001)->isVisible());
  EXPECT_EQ(form->ThemeEdit()->text(), QStringLiteral("Main Idea"));
  EXPECT_EQ(form->GetMapView()->y(), CLMBrainStorm::kMapTop);
  EXPECT_TRUE(form->Control(CLMBrainStorm::kIdeaEdit)->isVisible());

  // The theme renames the main topic; each idea is handed over and the field empties.
  form->ThemeEdit()->setText(QStringLiteral("Holidays"));
  QTest::keyClick(form->ThemeEdit(), Qt::Key_Return);
  // Confirming the theme leaves the idea field empty, so there is nothing to add yet; typing a
  // text enables the button.
  EXPECT_FALSE(form->Control(CLMBrainStorm::kAdd)->isEnabled());
  QTest::keyClicks(form->IdeaEdit(), QStringLiteral("sea"));
  EXPECT_TRUE(form->Control(CLMBrainStorm::kAdd)->isEnabled());
  QTest::keyClick(form->IdeaEdit(), Qt::Key_Return);
  EXPECT_TRUE(form->IdeaEdit()->text().isEmpty());
  form->IdeaEdit()->setText(QStringLiteral("mountains"));
  static_cast<QPushButton*>(form->Control(CLMBrainStorm::kAdd))->click();
  // The list is compared whole, so it also proves the order, that each idea was added once and
  // that the session has not ended yet.
  EXPECT_EQ(c.calls,
            (std::vector<std::string>{"prepare", "theme Holidays", "add sea", "add mountains"}));

  // Escape in a field of the strip ends the session: the split and the panes come back.
  c.calls.clear();
  QTest::keyClick(form->IdeaEdit(), Qt::Key_Escape);
  EXPECT_FALSE(form->IsPanelShown());
  EXPECT_FALSE(child->GetSplitter()->Ratio().IsLocked());
  EXPECT_DOUBLE_EQ(child->GetSplitter()->GetRatio(), 0.4);
  EXPECT_TRUE(frame_->Pane(4000)->isVisible());
  EXPECT_EQ(form->GetMapView()->y(), 0);
  EXPECT_FALSE(form->Control(CLMBrainStorm::kIdeaEdit)->isVisible());
  EXPECT_EQ(c.calls, std::vector<std::string>{"end"});
  EXPECT_EQ(child->GetZoom(), 100);  // the whole map, never zoomed in past 100 %
  // The controller is a local of this test, while the window lives until TearDown, so the page has
  // to let go of it here.
  child->UnbindPage();
}

TEST_F(CommandBars, TheStripFollowsTheWidthUntilTheIdeaFieldWouldBeTooNarrow) {
  CLMBrainStorm form;
  QWidget map;
  form.SetMapView(&map);
  form.resize(1000, 500);
  form.show();
  QWidget* idea = form.Control(CLMBrainStorm::kIdeaEdit);
  QWidget* finish = form.Control(CLMBrainStorm::kFinish);
  // Widths are measured at 1000 first, and the later checks use only differences, so they do not
  // depend on the layout's exact numbers.
  const int ideaWidth = idea->width();
  const int finishX = finish->x();
  form.resize(1100, 500);
  EXPECT_EQ(idea->width(), ideaWidth + 100);
  EXPECT_EQ(finish->x(), finishX + 100);
  // Far too narrow: nothing moves and the accepted width stays.
  form.resize(200, 500);
  EXPECT_EQ(idea->width(), ideaWidth + 100);
  EXPECT_EQ(form.ReferenceWidth(), 1100);
  // The 200 was refused, so this width is laid out against the accepted 1100, which leaves the
  // idea field 50 wider than at 1000.
  form.resize(1050, 500);
  EXPECT_EQ(idea->width(), ideaWidth + 50);
  // The panel was never opened here, so the map fills the whole form from the top.
  EXPECT_EQ(map.geometry(), QRect(0, 0, 1050, 500));
}

TEST(BrainStormPanel, TheIdeaHintGoesOnFocusAndAStartupSessionKeepsTheThemeHint) {
  CLMBrainStorm form;
  QWidget map;
  form.SetMapView(&map);
  form.show();
  // StartupRequest returns a reference to a shared flag. TogglePanel uses it up, so only the next
  // session counts as the startup one.
  CLMBrainStorm::StartupRequest() = true;
  form.TogglePanel();
  EXPECT_EQ(form.ThemeEdit()->text(), QStringLiteral("Theme of BrainStorm"));
  EXPECT_FALSE(CLMBrainStorm::StartupRequest());
  EXPECT_EQ(form.IdeaEdit()->text(), QStringLiteral("Click to enter next idea"));
  // Sent straight to the field, so the test needs neither an active window nor real focus.
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(form.IdeaEdit(), &focusIn);
  EXPECT_TRUE(form.IdeaEdit()->text().isEmpty());
  // Only the hint is cleared on focus; a text that the user has entered must survive coming back
  // to the field.
  form.IdeaEdit()->setText(QStringLiteral("kept"));
  QApplication::sendEvent(form.IdeaEdit(), &focusIn);
  EXPECT_EQ(form.IdeaEdit()->text(), QStringLiteral("kept"));
  // The countdown starts from ten minutes.
  EXPECT_EQ(form.Countdown()->StartSeconds(), 600);
}

TEST(MapThemes, NextThemeAppliesTheSecondThenCyclesThroughTheListAsOneUndoStepEach) {
  LMDocumentStartup();
  QTemporaryDir dir;
  ideora::test::ScriptedPrompts prompts;
  CWLMDocumentManager manager{&prompts};
  CQVIdeoraApp app{&manager, &prompts, LMShellPreferences{}};
  CWLMDocument* doc = manager.NewDocument();
  ASSERT_NE(doc, nullptr);
  // Three theme files made from the map's own theme.
  CLMStylePresetManager* presets = doc->GetLMDocument()->GetStylePresets();
  for (const char* name : {"a.ixsp", "b.ixsp", "c.ixsp"}) {
    ASSERT_TRUE(presets->SaveCurrentTheme(FromQString(dir.filePath(QString::fromLatin1(name)))));
  }
  CLMApplication::Folders folders;
  folders.themes = {FromQString(dir.path())};
  CLMApplication application({}, folders);
  application.LoadThemes();
  ASSERT_EQ(application.GetThemes().size(), 3u);
  CLMApplication* previous = GetLMApplication();
  // The commands find the theme list through this global pointer. It points to a local object, so
  // the earlier one is put back at the end.
  SetLMApplication(&application);

  CChildFrame frame(doc, 2);
  ASSERT_TRUE(doc->ShowFirstPage(&frame));
  // The responders are collected anew each time the router asks, with the frame's commands first
  // and the application last.
  CLMCommandRouter router([&] {
    return std::vector<CSXResponder*>{frame.Commands(), &frame, doc, &app};
  });
  CSXStateUndoManager* undo = doc->GetLMDocument()->GetStateUndoManager();
  std::vector<int32_t> applied;
  for (int i = 0; i < 4; ++i) {
    router.Execute(kNextMapTheme);
    // Turns the command id into a number that starts at 1, so kMapThemeFirst + 1 counts as theme
    // 2.
    applied.push_back(frame.Commands()->GetThemeCommand() - kMapThemeFirst + 1);
  }
  // The first press goes to the second theme, and after the third the list starts over: 2, 3, 1,
  // 2.
  EXPECT_EQ(applied, (std::vector<int32_t>{2, 3, 1, 2}));
  EXPECT_TRUE(undo->CanUndo());
  // An id past the list does nothing.
  router.Execute(kMapThemeFirst + 3);
  EXPECT_EQ(frame.Commands()->GetThemeCommand(), kMapThemeFirst + 1);
  EXPECT_FALSE(router.Update(kMapThemeFirst + 3).enabled);
  EXPECT_EQ(router.Update(kMapThemeFirst + 1).check, 1);
  SetLMApplication(previous);
}

TEST(BrainStormOnAMap, IdeasBecomeTopicsInColumnsOfTenAndTheThemeRenamesTheMainTopic) {
  LMDocumentStartup();
  LMResetFrameHooks();
  ideora::test::ScriptedPrompts prompts;
  CWLMDocumentManager manager{&prompts};
  CQVIdeoraApp app{&manager, &prompts, LMShellPreferences{}};
  CWLMDocument* doc = manager.NewDocument();
  ASSERT_NE(doc, nullptr);
  CChildFrame frame(doc, 2);
  frame.resize(900, 600);
  frame.show();
  ASSERT_TRUE(doc->ShowFirstPage(&frame));
  CLMCommandRouter router([&] {
    return std::vector<CSXResponder*>{frame.Commands(), &frame, doc, &app};
  });
  // Here the page keeps its own controller, so the strip works on the real map instead of a
  // recorder.
  router.Execute(kBrainstorming);
  CLMBrainStorm* form = frame.GetBrainStorm();
  ASSERT_TRUE(form->IsPanelShown());
  EXPECT_EQ(form->ThemeEdit()->text(), QStringLiteral("Main Idea"));
  form->ThemeEdit()->setText(QStringLiteral("Holidays"));
  QTest::keyClick(form->ThemeEdit(), Qt::Key_Return);

  ILMBranchPos* central = Central(*doc);
  ASSERT_NE(central, nullptr);
  // Ideas float beside the central topic, under the page's root.
  ILMBranchPos* root = central->GetParentBranchPos();
  ASSERT_NE(root, nullptr);
  // The root already has children, at least the central topic, so the ideas are counted and read
  // from this index on.
  const int32_t before = root->GetChildCount();
  // Twelve ideas put ten in the first column and two in the second, so the second column's own
  // alignment is checked as well.
  for (int i = 0; i < 12; ++i) {
    form->IdeaEdit()->setText(QStringLiteral("idea %1").arg(i));
    QTest::keyClick(form->IdeaEdit(), Qt::Key_Return);
  }
  ASSERT_EQ(root->GetChildCount(), before + 12);
  std::vector<SLMPoint> at;
  for (int32_t i = before; i < root->GetChildCount(); ++i) {
    at.push_back(root->GetChildBranchPos(i)->GetPosition());
  }
  // Ten ideas down the first column, the eleventh starts the second at the first one's height.
  for (int i = 1; i < 10; ++i) {
    EXPECT_EQ(at[i].x, at[0].x) << i;
    EXPECT_GT(at[i].y, at[i - 1].y) << i;
  }
  EXPECT_GT(at[10].x, at[0].x);
  EXPECT_EQ(at[10].y, at[0].y);
  EXPECT_EQ(at[11].x, at[10].x);
  EXPECT_EQ(SXToUtf8(central->GetBranch()->GetTask()->GetName()), "Holidays");

  router.Execute(kBrainstorming);
  EXPECT_FALSE(form->IsPanelShown());
  // The test never sets the ratio, so 0.4 is the one the frame had from the start.
  EXPECT_DOUBLE_EQ(frame.GetSplitter()->GetRatio(), 0.4);
  // The ideas and the new theme are undone like any other change.
  CSXStateUndoManager* undo = doc->GetLMDocument()->GetStateUndoManager();
  // Thirteen steps are twelve ideas and one theme change; one step more or fewer would leave the
  // map different from its start.
  for (int i = 0; i < 13; ++i) undo->Undo();
  EXPECT_EQ(root->GetChildCount(), before);
  EXPECT_EQ(SXToUtf8(RtfToPlainText(central->GetBranch()->GetTask()->GetName())), "Main Idea");
}

// The toolbars' buttons show their commands' states after every edit, whether a change of the
// state lays the toolbar out or is handed to the button alone.
TEST_F(CommandBars, ToolbarButtonsShowTheirCommandsStatesAfterEachEdit) {
  // Collects only the tool buttons that directly show an action of their toolbar. Boxes and fields
  // fail the cast, and buttons with another default action are left out.
  std::vector<std::pair<QToolButton*, QAction*>> buttons;
  for (QToolBar* bar : frame_->findChildren<QToolBar*>()) {
    for (QAction* action : bar->actions()) {
      auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
      if (button != nullptr && button->defaultAction() == action)
        buttons.emplace_back(button, action);
    }
  }
  // Guards against a search that finds nothing, since the loops below would then check nothing and
  // still pass.
  ASSERT_GT(buttons.size(), 20u);
  QToolButton* undo = nullptr;
  for (const auto& [button, action] : buttons) {
    if (action == frame_->Binder()->Action(kEditUndo)) undo = button;
  }
  ASSERT_NE(undo, nullptr);
  ILMBranchPos* central = nullptr;
  struct SStep {
    const char* name;
    std::function<void()> run;
    bool undoEnabled;
  };
  // The steps depend on each other and must run in this order: the selection needs the new map,
  // the added topic needs the selection, and undo and redo need the added topic.
  const std::vector<SStep> steps = {
      {"no map", [] {}, false},
      {"a new map", [&] { frame_->Binder()->Action(kFileNew)->trigger(); }, false},
      {"its central topic selected",
       [&] {
         // Fetched only when the step runs, because before the map is created there is no active
         // child to ask.
         central = Central(*frame_->ActiveChild()->GetDocument());
         CLMIdeoraViewController* c = frame_->CurrentPageController();
         c->GetDrawManager()->Select(c->FindTopicDrawing(central)->AsDrawing());
       },
       false},
      {"a topic added", [&] { frame_->Binder()->Action(kTopicAddSub)->trigger(); }, true},
      {"undone", [&] { frame_->Binder()->Action(kEditUndo)->trigger(); }, false},
      {"redone", [&] { frame_->Binder()->Action(kEditRedo)->trigger(); }, true},
      {"deleted", [&] { frame_->Binder()->Action(kEditDelete)->trigger(); }, true},
      {"the map closed, unsaved",
       [&] {
         // The answer has to be queued before the close command, which asks whether to save the
         // changed map.
         prompts_.saveChangesAnswers.push_back(ILMShellPrompts::Answer::kNo);
         frame_->Binder()->Action(kFileClose)->trigger();
       },
       false},
  };
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    // Posted events go first, and then the refresh brings the actions up to date, so that buttons
    // and actions are compared in a settled state.
    QApplication::processEvents();
    frame_->Binder()->Refresh();
    for (const auto& [button, action] : buttons) {
      EXPECT_EQ(button->isEnabled(), action->isEnabled()) << action->objectName().toStdString();
      EXPECT_EQ(button->isChecked(), action->isChecked()) << action->objectName().toStdString();
    }
    EXPECT_EQ(undo->isEnabled(), step.undoEnabled);
  }
}

TEST_F(CommandBars, WithoutAMapEveryCommandOfTheMapIsDisabled) {
  frame_->Binder()->Refresh();
  // Entries that need no map: the panes, the drop-downs, the colour dialogs, the timer.
  const std::set<int32_t> free = {
      kFormatLine,    kShowLevelsButton,  kExportWebButton, kArrangeButton,   kOrderingButton,
      kTextColorMore, kTextBackColorMore, kTransparent,     kInsertHyperlink, kHyperlinkEdit};
  int checked = 0;
  for (const auto& [id, action] : frame_->Binder()->Actions()) {
    // Counts as a command of the map when the table of either the frame commands or the child
    // window handles it; other actions are not judged here.
    const bool mapCommand = CLMCommandRouter::TableHandles(CLMFrameCommands::Table(), id) ||
                            CLMCommandRouter::TableHandles(CChildFrame::Table(), id);
    if (!mapCommand || free.count(id)) continue;
    EXPECT_FALSE(action->isEnabled()) << id;
    ++checked;
  }
  // Shows that the loop really met the map's commands; with empty tables it would otherwise pass
  // without a check.
  EXPECT_GT(checked, 60);
}

TEST_F(CommandBars, FormatMenuAndHelpEntriesOfTheMainWindowShowTheirPanes) {
  frame_->Binder()->Action(kFileNew)->trigger();
  ideora::test::RecordingController c;
  frame_->ActiveChild()->BindPage(nullptr, nullptr, &c, nullptr);
  const struct {
    int32_t id;
    int32_t pane;
  } cases[] = {{kMorePatterns, 4000}, {kRelationshipPane, 4000}, {kFormatLine, 4000},
               {kTaskInfoAdd, 4001},  {kTaskInfoEdit, 4001},     {kNoteAdd, 4003},
               {kNoteEdit, 4003},     {kInsertHyperlink, 4006},  {kHyperlinkEdit, 4006}};
  for (const auto& row : cases) {
    // All panes are closed before each command, so a visible one can only have been opened by that
    // command.
    for (int32_t pane : {4000, 4001, 4002, 4003, 4004, 4006}) frame_->Pane(pane)->close();
    frame_->Router().Execute(row.id);
    for (int32_t pane : {4000, 4001, 4002, 4003, 4004, 4006}) {
      // Checks both ways: the expected pane is open and each of the others has stayed closed.
      EXPECT_EQ(frame_->Pane(pane)->isVisible(), pane == row.pane) << row.id << " " << pane;
    }
  }
  // The context menu's Edit Task Info toggles its pane.
  frame_->Router().Execute(kTaskInfoEditContext);
  EXPECT_TRUE(frame_->Pane(4001)->isVisible());
  frame_->Router().Execute(kTaskInfoEditContext);
  EXPECT_FALSE(frame_->Pane(4001)->isVisible());
  frame_->ActiveChild()->UnbindPage();
}
