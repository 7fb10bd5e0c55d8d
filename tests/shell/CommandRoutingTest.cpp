/*
 * Checks how a command id travels from the router through an ordered list of responders to
 * whatever runs it. The first tests use three tiny responders built here and swap the list between
 * questions; the fixture tests put a real window's command responder, frame, document and
 * application in that list. Update asks for the state of an id, Execute runs it and HasHandler
 * tells whether something would, and the answers are compared with what the responders, a
 * recording controller or the frame show afterwards. The last tests leave the router aside and
 * check that the shortcut table gives a key to one command at most.
 */
#include <gtest/gtest.h>

#include <QKeySequence>
#include <map>
#include <set>
#include <vector>

#include "shell/app/CQVIdeoraApp.h"
#include "shell/commands/CLMCommandCatalogue.h"
#include "shell/commands/CLMCommandRouter.h"
#include "shell/commands/CLMFrameCommands.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/document/CWLMDocument.h"
#include "shell/platform/CChildFrame.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/ShellTestSupport.h"

namespace {
using namespace lmcmd;

using ideora::test::RecordingController;

// The window starts with no controller, which is a state under test in itself; a test that needs
// one calls Bind before it uses the router.
class CommandRouting : public ideora::test::ShellDocumentWindowFixture {
 protected:
  // A fatal failure inside the base helper only returns from that helper; the macro also ends this
  // SetUp, so frame_ is not used when no window was opened.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(false));
    frame_->resize(600, 400);
  }
  void Bind(ILMViewController* controller) {
    frame_->BindPage(nullptr, nullptr, controller, nullptr);
  }

  // The order is the priority: the first responder that runs an id gets it. The lambda holds
  // `this` and reads frame_ and doc_ when it is called, because router_ is constructed before
  // SetUp has filled them.
  CLMCommandRouter router_{[this] {
    return std::vector<CSXResponder*>{frame_->Commands(), frame_.get(), doc_, &app_};
  }};
};

// Commands the window hands to the controller of its page by id.
const int32_t kForwarded[] = {
    kEditCut,       kEditCopy,       kEditDelete,    kTopicAdd,          kTopicAddSub,
    kTopicIndent,   kTopicOutdent,   kTopicMoveNext, kTopicMovePrevious, kSelectionForward,
    kSelectionBack, kAutoNumeration, kFormatTopics};
// All of these report their check from the tool mode except kToolFloatingTopic, whose check
// follows a flag of the controller, so loops over this list must treat it apart.
const int32_t kTools[] = {kToolSelect,  kToolRectangle,  kToolEllipse,
                          kToolLine,    kToolSpline,     kToolFreehandTopic,
                          kToolZoomBox, kToolHandScroll, kToolFloatingTopic};

// Small responders: a base that runs a range of ids, a window that answers the states of some of
// them and runs one of its own, and a document that only runs.
constexpr int32_t kFirst = 40100;
// The range is inclusive, 40100 to 40109, and kOwn lies outside it, so the range entry of the base
// can never take kOwn by accident.
constexpr int32_t kLast = 40109;
constexpr int32_t kOwn = 40200;

// Runs the whole range but answers no states, so its ids count as enabled merely because a handler
// exists.
class CRangeBase : public CSXResponder {
  SX_DECLARE_COMMAND_TABLE()

 public:
  std::vector<int32_t> ran;
  void OnRange(int32_t id) { ran.push_back(id); }
};

// Answers states for 40102 to 40104 only. Running those ids still falls to OnRange of the base,
// which keeps the one who answers a state apart from the one who runs the command.
class CStateWindow : public CRangeBase {
  SX_DECLARE_COMMAND_TABLE()

 public:
  bool enable = false;
  void OnUpdateRange(CSXCmdUI* ui) { ui->Enable(enable); }
  void OnOwn() { ran.push_back(kOwn); }
};

// Shares kOwn with CStateWindow, so the counter shows whether the document ran the id or a
// responder before it did.
class CPlainDocument : public CSXResponder {
  SX_DECLARE_COMMAND_TABLE()

 public:
  int own = 0;
  void OnOwn() { ++own; }
};

// The second argument names the class whose table is searched next; that link is how an id of the
// range sent to CStateWindow ends in CRangeBase::OnRange.
SX_BEGIN_COMMAND_TABLE(CRangeBase, CSXResponder)
SX_ON_COMMAND_RANGE(kFirst, kLast, OnRange)
SX_END_COMMAND_TABLE()

SX_BEGIN_COMMAND_TABLE(CStateWindow, CRangeBase)
SX_ON_UPDATE_RANGE(kFirst + 2, kFirst + 4, OnUpdateRange)
SX_ON_COMMAND(kOwn, OnOwn)
SX_END_COMMAND_TABLE()

SX_BEGIN_COMMAND_TABLE(CPlainDocument, CSXResponder)
SX_ON_COMMAND(kOwn, OnOwn)
SX_END_COMMAND_TABLE()

}  // namespace

// The chain changes between questions (a window closes, another kind opens); every answer must
// come from the responders in the chain at the time, asked over and over.
TEST(CommandRouter, AnswersFollowTheChainOfTheMomentAskedAgainAndAgain) {
  CRangeBase base;
  CStateWindow window;
  CPlainDocument document;
  std::vector<CSXResponder*> chain;
  // The chain is captured by reference, so assigning to the local variable changes what the router
  // sees at its next question.
  CLMCommandRouter router([&chain] { return chain; });
  struct SCase {
    const char* name;
    std::vector<CSXResponder*> chain;
    bool windowEnables;
    int32_t id;
    bool enabled;
    bool handled;
  };
  // Id 40103 is asked with the window saying no, then yes, then with the base alone, then with the
  // document alone. The right answers are no, yes, yes, no, so an answer remembered from an
  // earlier chain would fail a later row.
  const std::vector<SCase> cases = {
      {"window, its state says no", {&window, &document}, false, kFirst + 3, false, true},
      {"window, its state says yes", {&window, &document}, true, kFirst + 3, true, true},
      {"window, edge of its states", {&window, &document}, false, kFirst + 4, false, true},
      {"window, past its states: the base runs it",
       {&window, &document},
       false,
       kFirst + 5,
       true,
       true},
      {"window, first of the range", {&window, &document}, false, kFirst, true, true},
      {"window, past the range", {&window, &document}, false, kLast + 1, false, false},
      {"window runs its own id", {&window, &document}, false, kOwn, true, true},
      {"base alone, where the window had states",
       {&base, &document},
       false,
       kFirst + 3,
       true,
       true},
      {"base alone, its own id is the document's", {&base, &document}, false, kOwn, true, true},
      {"document alone", {&document}, false, kFirst + 3, false, false},
      {"nothing", {}, false, kOwn, false, false},
      {"window again, its state says no", {&window}, false, kFirst + 3, false, true},
  };
  // The second round starts right after the last row of the first, so it also catches answers that
  // were kept once the whole table had been asked.
  for (int round = 0; round < 2; ++round) {
    for (const SCase& c : cases) {
      SCOPED_TRACE(c.name);
      chain = c.chain;
      window.enable = c.windowEnables;
      EXPECT_EQ(router.Update(c.id).enabled, c.enabled);
      // HasHandler does not depend on the state: 40103 has a handler even while the window
      // disables it.
      EXPECT_EQ(router.HasHandler(c.id), c.handled);
    }
  }
  // Running goes to the first that runs the id, whatever answered its state.
  chain = {&window, &document};
  // The last row left window.enable false, so this shows that Execute does not look at the state;
  // a caller that must respect it has to ask Update first.
  EXPECT_TRUE(router.Execute(kFirst + 3));
  EXPECT_TRUE(router.Execute(kOwn));
  // CRangeBase has no entry for kOwn, so the command passes over it and reaches the document.
  chain = {&base, &document};
  EXPECT_TRUE(router.Execute(kOwn));
  EXPECT_FALSE(router.Execute(kLast + 1));
  // The window ran 40103 through its base and kOwn itself. The second kOwn went to the document,
  // and 40110 went nowhere.
  EXPECT_EQ(window.ran, (std::vector<int32_t>{kFirst + 3, kOwn}));
  EXPECT_EQ(document.own, 1);
  EXPECT_TRUE(base.ran.empty());
}

// A pass of updates looks at the chain once, even nested in another; once the passes are over,
// the answers follow the chain of the moment again, and running a command never uses the chain
// a pass holds.
TEST(CommandRouter, APassOfUpdatesLooksAtTheChainOnce) {
  CStateWindow window;
  CPlainDocument document;
  window.enable = true;
  std::vector<CSXResponder*> chain = {&window, &document};
  // Counts the calls of the chain function, which is the cost a pass is there to save.
  int looks = 0;
  CLMCommandRouter router([&] {
    ++looks;
    return chain;
  });
  {
    const CLMCommandRouter::UpdatePass pass(router);
    EXPECT_TRUE(router.Update(kFirst + 3).enabled);
    {
      // The end of the inner pass must not drop the chain the outer one holds; the Update after
      // this block would then look a second time.
      const CLMCommandRouter::UpdatePass nested(router);
      EXPECT_TRUE(router.Update(kFirst + 2).enabled);
    }
    EXPECT_TRUE(router.Update(kOwn).enabled);
    EXPECT_EQ(looks, 1);
    // The pass still holds the old chain with the window in front. If Execute used it, the window
    // would run kOwn and document.own would stay 0.
    chain = {&document};
    EXPECT_TRUE(router.Execute(kOwn));
    EXPECT_EQ(document.own, 1);
  }
  // The window has left the chain and the document does not know 40103, so an enabled answer here
  // would come from the chain of the finished pass.
  EXPECT_FALSE(router.Update(kFirst + 3).enabled);
  EXPECT_TRUE(router.Update(kOwn).enabled);
  EXPECT_TRUE(window.ran.empty());
}

TEST_F(CommandRouting, MapCommandsAreDisabledWithoutAController) {
  for (int32_t id : kForwarded) {
    const LMCommandState s = router_.Update(id);
    EXPECT_FALSE(s.enabled) << id;
    EXPECT_EQ(s.check, CSXCmdUI::kUnchecked) << id;
  }
  for (int32_t id : kTools) EXPECT_FALSE(router_.Update(id).enabled) << id;
  for (int32_t id = kArrangeFirst; id <= kArrangeLast; ++id) {
    EXPECT_FALSE(router_.Update(id).enabled) << id;
  }
  // Fitting the selection needs the controller, unlike the fixed zoom steps, which work without
  // one.
  EXPECT_FALSE(router_.Update(kZoomFitSelection).enabled);
}

TEST_F(CommandRouting, MapCommandsReachTheControllerAndItsAnswerDecides) {
  RecordingController controller;
  // Two ids are refused and one is checked, so both outcomes of each answer are seen in one loop.
  controller.disabled = {kEditCut, kTopicIndent};
  controller.checked = {kAutoNumeration};
  Bind(&controller);
  for (int32_t id : kForwarded) {
    const LMCommandState s = router_.Update(id);
    EXPECT_EQ(s.enabled, !controller.disabled.count(id)) << id;
    EXPECT_EQ(s.check, id == kAutoNumeration ? 1 : 0) << id;
    // True for the two disabled ids as well: the router forwards them and the controller records
    // them, so disabling is only an answer to Update.
    EXPECT_TRUE(router_.Execute(id)) << id;
  }
  // Equality with the whole list also proves that each id arrived once and in the order it was
  // sent.
  EXPECT_EQ(controller.executed,
            std::vector<int32_t>(std::begin(kForwarded), std::end(kForwarded)));
}

TEST_F(CommandRouting, ToolsCheckTheModeAndChoosingATwiceGoesBackToSelect) {
  RecordingController controller;
  Bind(&controller);
  // The mode of the frame and the number given to the controller are separate scales; a rectangle
  // is 2 for the controller and a line is 1.
  const struct {
    int32_t id;
    int32_t mode;
    int32_t drawingTool;
  } cases[] = {{kToolRectangle, CChildFrame::kRectangle, 2},
               {kToolEllipse, CChildFrame::kEllipse, 3},
               {kToolLine, CChildFrame::kLine, 1},
               {kToolSpline, CChildFrame::kSpline, 4}};
  for (const auto& c : cases) {
    ASSERT_TRUE(router_.Execute(c.id));
    EXPECT_EQ(frame_->GetToolMode(), c.mode);
    EXPECT_EQ(controller.drawingTool, c.drawingTool);
    for (int32_t other : kTools) {
      if (other == kToolFloatingTopic) continue;
      EXPECT_EQ(router_.Update(other).check, other == c.id ? 1 : 0) << c.id << " " << other;
    }
    // Running the active tool again switches it off: the frame returns to kSelect and the
    // controller gets drawing tool 0.
    ASSERT_TRUE(router_.Execute(c.id));
    EXPECT_EQ(frame_->GetToolMode(), CChildFrame::kSelect);
    EXPECT_EQ(controller.drawingTool, 0);
  }
  router_.Execute(kToolFreehandTopic);
  EXPECT_TRUE(controller.freehand);
  // Choosing the floating topic must end the freehand mode, since both flags live in the
  // controller and would otherwise be on together.
  router_.Execute(kToolFloatingTopic);
  EXPECT_TRUE(controller.floating);
  EXPECT_FALSE(controller.freehand);
  EXPECT_EQ(router_.Update(kToolFloatingTopic).check, 1);
  // Nothing tells the router about this change, so the check is only right if Update reads the
  // flag afresh.
  controller.floating = false;  // the map placed the topic
  EXPECT_EQ(router_.Update(kToolFloatingTopic).check, 0);
  EXPECT_EQ(frame_->GetToolMode(), CChildFrame::kSelect);
}

TEST_F(CommandRouting, ZoomCommandsWorkWithoutAControllerAndClamp) {
  // There is no earlier zoom in a new window, so going back is disabled until a zoom command has
  // run.
  EXPECT_FALSE(router_.Update(kZoomPrevious).enabled);
  // The rows build on each other: zooming in at 400 stays at the upper limit, and zooming out then
  // takes 10 off, giving 390.
  const struct {
    int32_t id;
    int32_t zoom;
  } cases[] = {{32820, 25},  {32821, 50},  {32822, 75},  {32823, 100},   {32824, 125},
               {32825, 150}, {32826, 200}, {32827, 400}, {kZoomIn, 400}, {kZoomOut, 390}};
  for (const auto& c : cases) {
    EXPECT_TRUE(router_.Update(c.id).enabled) << c.id;
    ASSERT_TRUE(router_.Execute(c.id));
    EXPECT_EQ(frame_->GetZoom(), c.zoom) << c.id;
  }
  EXPECT_TRUE(router_.Update(kZoomPrevious).enabled);
  // The zoom before 390 was 400, so that is where going back leads.
  router_.Execute(kZoomPrevious);
  EXPECT_EQ(frame_->GetZoom(), 400);
  // SetZoom clamps direct values too, to 5 at the bottom and 400 at the top.
  frame_->SetZoom(2, false);
  EXPECT_EQ(frame_->GetZoom(), 5);
  frame_->SetZoom(1000, false);
  EXPECT_EQ(frame_->GetZoom(), 400);
}

TEST_F(CommandRouting, ZoomGoesToTheControllerUnlessTheCanvasChangedIt) {
  RecordingController controller;
  Bind(&controller);
  router_.Execute(32824);
  // The flag marks a change that came from the canvas. It is not sent back, so the controller has
  // heard only 125 percent, as the factor 1.25.
  frame_->SetZoom(80, true);
  EXPECT_EQ(controller.zooms, std::vector<double>{1.25});
  controller.fit = 300;
  router_.Execute(kArrangeFirst);  // an arrangement fits the map, at most 100%
  EXPECT_EQ(frame_->GetZoom(), 100);
}

TEST_F(CommandRouting, MapOnlyFlipsAndItsTextFollowsTheSplit) {
  RecordingController controller;
  Bind(&controller);
  // Starts from a split that shows both panes. The first flip from there goes to 0.99999 and the
  // next to 0.0, and the text names what the next run will do, not what is shown now.
  router_.Execute(kViewMapAndOutline);
  EXPECT_DOUBLE_EQ(frame_->GetSplitter()->GetRatio(), 0.4);
  EXPECT_EQ(SXToUtf8(router_.Update(kViewMapOnly).text), "Outline Only\tF3");
  router_.Execute(kViewMapOnly);
  EXPECT_DOUBLE_EQ(frame_->GetSplitter()->GetRatio(), 0.99999);
  EXPECT_EQ(SXToUtf8(router_.Update(kViewMapOnly).text), "Map Only\tF3");
  router_.Execute(kViewMapOnly);
  EXPECT_DOUBLE_EQ(frame_->GetSplitter()->GetRatio(), 0.0);
  // The controller is told of each layout in turn: 2 for both panes, then 1, then 0.
  EXPECT_EQ(controller.arrangements, (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(CommandRouting, UnhandledIdsAreDisabledAndTheFirstHandlerWins) {
  EXPECT_FALSE(router_.Update(kPreferences).enabled);
  EXPECT_FALSE(router_.Execute(kPreferences));
  // An id that no responder knows gets the same disabled answer as a known command without a
  // handler.
  EXPECT_FALSE(router_.Update(999999).enabled);
  // The document saves, the application makes maps: both are enabled through their handlers.
  EXPECT_TRUE(router_.Update(kFileSave).enabled);
  EXPECT_TRUE(router_.Update(kFileNew).enabled);
  EXPECT_TRUE(router_.Execute(kFileNew));
  // One document is the fixture's own; the second proves that the command reached the application
  // at the end of the chain.
  EXPECT_EQ(manager_.Documents().size(), 2u);
}

TEST(CommandCatalogue, EveryKeyFiresOneCommandAndOnlyOneWithAHandler) {
  const std::set<int32_t> handled = {kEditRedo, kToolZoomBox,   kNextWindow,
                                     kFileSave, kNextWindowTab, kWindowClose};
  const auto keys =
      CLMCommandCatalogue::ResolveShortcuts([&](int32_t id) { return handled.count(id) != 0; });
  // Keyed by the parsed sequence and not by its text, so two spellings of one key would be found
  // as a double binding.
  std::map<QKeySequence, int32_t> owner;
  for (const auto& [id, list] : keys) {
    EXPECT_TRUE(handled.count(id)) << id;
    for (const std::string& key : list) {
      const QKeySequence seq(QString::fromStdString(key), QKeySequence::PortableText);
      EXPECT_FALSE(seq.isEmpty()) << key;
      EXPECT_TRUE(owner.emplace(seq, id).second) << key << " bound twice";
    }
  }
  // Returns 0 for a key that fires nothing.
  const auto ids = [&](const char* key) {
    auto it = owner.find(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText));
    return it == owner.end() ? 0 : it->second;
  };
  EXPECT_EQ(ids("Ctrl+Y"), kEditRedo);
  EXPECT_EQ(ids("Ctrl+Shift+Z"), kToolZoomBox);
  EXPECT_EQ(ids("Ctrl+F6"), 0);  // its first row names a command without a handler
  EXPECT_EQ(ids("Ctrl+Tab"), kNextWindowTab);
  EXPECT_EQ(ids("Ctrl+S"), kFileSave);
  EXPECT_EQ(ids("Ctrl+W"), kWindowClose);
  EXPECT_EQ(ids("Ctrl+E"), 0);
}

// A count of 1 rules out both an empty text and a sequence of several strokes. PortableText keeps
// the parsing independent of the language of the desktop.
TEST(CommandCatalogue, EveryKeyOfTheTableParses) {
  for (const LMAccelerator& row : CLMCommandCatalogue::KeyboardTable()) {
    const QKeySequence seq(QString::fromLatin1(row.key), QKeySequence::PortableText);
    EXPECT_EQ(seq.count(), 1) << row.key;
  }
}
