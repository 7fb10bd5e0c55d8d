/*
 * Sends command ids through a command router to a live document window and checks what happens to
 * the map, its pages and the undo history. Update reports a command's enabled and check state,
 * Execute runs it, and the assertions then read the model directly through branch positions, tasks
 * and the project manager. The selection carries over from step to step and decides what the next
 * command acts on, so the order of calls within a test matters. The handler table behind
 * CLMPageControllerAdapter::Commands() is reached statically and shared between tests, so a test
 * that swaps an entry puts the former one back.
 */
#include <gtest/gtest.h>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/commands/CLMCommandRouter.h"
#include "shell/commands/CLMFrameCommands.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/document/CLMPageControllerAdapter.h"
#include "shell/commands/LMFrameHooks.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/LMNotBuiltCommands.h"
#include "shell/platform/CChildFrame.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/ShellTestSupport.h"
#include "view/platform/CWSXViewWin.h"

namespace {
using namespace lmcmd;

// A real map in a real document window: the window's map commands reach the page's controller.
class PageControllerAdapter : public ideora::test::ShellDocumentWindowFixture {
 protected:
  // A fatal failure inside OpenDocumentWindow makes SetUp return at once, and GoogleTest then
  // skips the test body, which would otherwise use an unopened window.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(true)); }
  // Finds the root branch of the page at index 0, whichever page is on show. The lookup starts
  // from the document's kernel on every call, so calling it again after a command tells whether
  // the root is still there.
  ILMBranchPos* Central() {
    CSXKernel* kernel = doc_->GetLMDocument()->GetKernel();
    auto* pages = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
    auto* branches =
        GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
    return branches->GetRootBranchPos(pages->GetListItem(0));
  }

  // The router is built with the fixture, before SetUp has opened the window. The lambda therefore
  // captures this and reads frame_ and doc_ when it is called; a list made here once would hold
  // pointers from before the window existed.
  CLMCommandRouter router_{[this] {
    return std::vector<CSXResponder*>{frame_->Commands(), frame_.get(), doc_, &app_};
  }};
};
}  // namespace

TEST_F(PageControllerAdapter, TheShownPageIsBoundToItsController) {
  ASSERT_NE(Controller(), nullptr);
  EXPECT_EQ(Controller()->GetPage(), frame_->GetPage());
  EXPECT_TRUE(router_.Update(kTopicAdd).enabled);
  EXPECT_TRUE(router_.Update(kTopicAddSub).enabled);
  // Nothing to undo in a new map; nothing selected to delete but the map is not empty.
  EXPECT_FALSE(router_.Update(kEditUndo).enabled);
  EXPECT_FALSE(router_.Update(kEditRedo).enabled);
}

// Every Execute that adds a topic is its own undo step. The main topics go 0, 1, 2, then a
// sub-topic goes under the second; the first undo removes the sub-topic and the second undo
// removes the second main topic, leaving 1.
TEST_F(PageControllerAdapter, AddTopicThenUndoAndRedoThroughTheWindow) {
  ILMBranchPos* central = Central();
  ASSERT_NE(central, nullptr);
  ASSERT_TRUE(router_.Execute(kTopicAdd));
  ASSERT_EQ(central->GetChildCount(), 1);
  // The new topic is selected, so Enter adds its sibling and Ins its child.
  ASSERT_TRUE(router_.Execute(kTopicAdd));
  EXPECT_EQ(central->GetChildCount(), 2);
  ASSERT_TRUE(router_.Execute(kTopicAddSub));
  // Still 2: the sub-topic went below the selected topic at index 1, not below the central one.
  EXPECT_EQ(central->GetChildCount(), 2);
  EXPECT_EQ(central->GetChildBranchPos(1)->GetChildCount(), 1);
  EXPECT_TRUE(router_.Update(kEditDelete).enabled);
  EXPECT_TRUE(router_.Update(kEditUndo).enabled);
  ASSERT_TRUE(router_.Execute(kEditUndo));
  EXPECT_EQ(central->GetChildBranchPos(1)->GetChildCount(), 0);
  ASSERT_TRUE(router_.Execute(kEditUndo));
  EXPECT_EQ(central->GetChildCount(), 1);
  EXPECT_TRUE(router_.Update(kEditRedo).enabled);
  // One redo replays one step, so the second main topic returns without its sub-topic.
  ASSERT_TRUE(router_.Execute(kEditRedo));
  EXPECT_EQ(central->GetChildCount(), 2);
}

TEST_F(PageControllerAdapter, CommandsWithoutAnOperationAreDisabledAndDoNothing) {
  // Built by others later: until registered they report disabled. A new page's central topic
  // is selected; with nothing selected the selection's commands are off as well.
  Controller()->GetDrawManager()->DeselectAll();
  for (int32_t id : {kEditCut, kEditCopy, kEditPaste, kEditText, kFormatTopics}) {
    EXPECT_FALSE(router_.Update(id).enabled) << id;
  }
  // The frame hands out its controller by a more general type; the cast also proves that this
  // adapter is what the window really uses.
  auto* adapter = dynamic_cast<CLMPageControllerAdapter*>(frame_->GetController());
  ASSERT_NE(adapter, nullptr);
  // The canvas's own operations answer through the hooks the canvas installs.
  EXPECT_GE(adapter->ComputeFitZoom(ILMViewController::kWholeMap), 0);
  EXPECT_FALSE(adapter->IsFloatingTopicPending());

  int runs = 0;
  // A copy, not a reference, because the entry is overwritten and then erased below.
  const CLMPageControllerAdapter::Entry kept = CLMPageControllerAdapter::Commands()[kFormatTopics];
  CLMPageControllerAdapter::Register(
      kFormatTopics, kFormatTopics, [&](CLMIdeoraViewController&, int32_t) { ++runs; },
      [](CLMIdeoraViewController&, int32_t, CSXCmdUI* ui) { ui->Enable(true); });
  // Enabled although nothing is selected: the state now comes from the registered update callback,
  // which enables without a condition.
  EXPECT_TRUE(router_.Update(kFormatTopics).enabled);
  router_.Execute(kFormatTopics);
  EXPECT_EQ(runs, 1);
  // The registered handler refers to the local counter, so it must be out of the table before the
  // test returns. Without an entry the command reports disabled again.
  CLMPageControllerAdapter::Commands().erase(kFormatTopics);
  EXPECT_FALSE(router_.Update(kFormatTopics).enabled);
  CLMPageControllerAdapter::Commands()[kFormatTopics] = kept;
}

TEST_F(PageControllerAdapter, DeleteFollowsTheSameRuleAsItsMenuState) {
  CLMIdeoraViewController* c = Controller();
  ASSERT_NE(c, nullptr);
  ILMBranchPos* central = Central();
  // Only the central topic (without a picture) selected: Delete is off and does nothing.
  c->GetDrawManager()->Select(c->FindTopicDrawing(central)->AsDrawing());
  EXPECT_FALSE(router_.Update(kEditDelete).enabled);
  // The result is left unchecked because the command is disabled here; what counts is that the
  // root can still be found afterwards.
  router_.Execute(kEditDelete);
  EXPECT_NE(Central(), nullptr);
  router_.Execute(kTopicAdd);
  ASSERT_EQ(central->GetChildCount(), 1);
  // The topic just added has taken over the selection, which turns Delete on and makes it the one
  // removed.
  EXPECT_TRUE(router_.Update(kEditDelete).enabled);
  router_.Execute(kEditDelete);
  EXPECT_EQ(central->GetChildCount(), 0);
}

TEST_F(PageControllerAdapter, LevelAndOrderingCommandsReachTheMapThroughTheWindow) {
  ILMBranchPos* central = Central();
  router_.Execute(kTopicAdd);
  router_.Execute(kTopicAddSub);
  // The new sub-topic is selected and has nothing below it.
  EXPECT_FALSE(router_.Update(kLevel1).enabled);
  // With nothing selected the level commands apply to the whole map. It has two levels below the
  // central topic, so levels 1 and 2 are offered and level 3 is not; Show All stays off until
  // something is collapsed.
  Controller()->GetDrawManager()->DeselectAll();
  EXPECT_TRUE(router_.Update(kLevel1).enabled);
  EXPECT_TRUE(router_.Update(kLevel2).enabled);
  EXPECT_FALSE(router_.Update(kLevel3).enabled);
  EXPECT_FALSE(router_.Update(kLevelShowAll).enabled);
  ASSERT_TRUE(router_.Execute(kLevel1));
  EXPECT_FALSE(central->GetChildBranchPos(0)->AreSubBranchesVisible());
  EXPECT_TRUE(router_.Update(kLevelShowAll).enabled);
  ASSERT_TRUE(router_.Execute(kOrderingLast));
  // The check mark moves within the ordering group: choosing Last leaves First unchecked.
  EXPECT_EQ(router_.Update(kOrderingLast).check, CSXCmdUI::kChecked);
  EXPECT_EQ(router_.Update(kOrderingFirst).check, CSXCmdUI::kUnchecked);
  ASSERT_TRUE(router_.Execute(kArrangeFirst + 1));
  EXPECT_EQ(router_.Update(kArrangeFirst + 1).check, CSXCmdUI::kChecked);
}

TEST_F(PageControllerAdapter, ClipboardAndMoveToPagesCommandsReachTheMapThroughTheWindow) {
  CLMIdeoraViewController* c = Controller();
  ASSERT_NE(c, nullptr);
  ILMBranchPos* central = Central();
  CSXDDrawing* centralDrawing = c->FindTopicDrawing(central)->AsDrawing();
  // Paste is offered to the map or the outline that has the keyboard.
  frame_->Commands()->focusWidget = [this]() -> QWidget* { return frame_->GetMapView(); };
  ASSERT_TRUE(router_.Execute(kTopicAdd));
  ASSERT_EQ(central->GetChildCount(), 1);
  // Kept so that this same topic can be selected for the cut later, after the paste has given it a
  // sibling.
  ILMBranchPos* topic = central->GetChildBranchPos(0);
  EXPECT_TRUE(router_.Update(kEditCopy).enabled);
  EXPECT_TRUE(router_.Update(kEditCut).enabled);
  EXPECT_TRUE(router_.Update(kTopicsToPages).enabled);
  ASSERT_TRUE(router_.Execute(kEditCopy));
  EXPECT_TRUE(router_.Update(kEditPaste).enabled);

  // The central topic alone may be copied but neither cut nor moved to a page of its own.
  c->GetDrawManager()->DeselectAll();
  c->GetDrawManager()->Select(centralDrawing);
  EXPECT_TRUE(router_.Update(kEditCopy).enabled);
  EXPECT_FALSE(router_.Update(kEditCut).enabled);
  EXPECT_FALSE(router_.Update(kTopicsToPages).enabled);
  ASSERT_TRUE(router_.Execute(kEditPaste));  // under the selected central topic
  EXPECT_EQ(central->GetChildCount(), 2);

  c->GetDrawManager()->DeselectAll();
  c->GetDrawManager()->Select(c->FindTopicDrawing(topic)->AsDrawing());
  ASSERT_TRUE(router_.Execute(kEditCut));
  EXPECT_EQ(central->GetChildCount(), 1);
  ASSERT_TRUE(router_.Execute(kEditUndo));
  // Fatal on failure, since the steps below fetch the children at index 0 and 1.
  ASSERT_EQ(central->GetChildCount(), 2);

  // Every selected main topic becomes a page; one undo takes them all back.
  CSXKernel* kernel = doc_->GetLMDocument()->GetKernel();
  auto* list = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
  const int32_t pages = list->GetListCount();
  // Select adds to the selection, so it is emptied first and the two calls that follow leave
  // exactly both main topics selected. Their drawings are looked up afresh after the cut and undo.
  c->GetDrawManager()->DeselectAll();
  c->GetDrawManager()->Select(c->FindTopicDrawing(central->GetChildBranchPos(0))->AsDrawing());
  c->GetDrawManager()->Select(c->FindTopicDrawing(central->GetChildBranchPos(1))->AsDrawing());
  ASSERT_TRUE(router_.Execute(kTopicsToPages));
  // Two selected topics give two pages: a map with 1 page goes to 3, and the single undo brings it
  // back to 1.
  EXPECT_EQ(list->GetListCount(), pages + 2);
  ASSERT_TRUE(router_.Execute(kEditUndo));
  EXPECT_EQ(list->GetListCount(), pages);
}

TEST_F(PageControllerAdapter, NewPageAddsANamedPageInOneUndoStep) {
  CSXKernel* kernel = doc_->GetLMDocument()->GetKernel();
  auto* list = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
  const int32_t pages = list->GetListCount();
  EXPECT_TRUE(router_.Update(kPageNew).enabled);
  ASSERT_TRUE(router_.Execute(kPageNew));
  ASSERT_EQ(list->GetListCount(), pages + 1);
  // The old count is the zero-based index of the appended page, while its name counts from one:
  // with 1 page before, the item at index 1 is called "Page2".
  EXPECT_EQ(list->GetListItem(pages)->GetName(), u"Page" + SXFromUtf8(std::to_string(pages + 1)));
  ASSERT_TRUE(router_.Execute(kEditUndo));
  EXPECT_EQ(list->GetListCount(), pages);
}

TEST_F(PageControllerAdapter, EntriesWhoseDialogsComeLaterSaySoInsteadOfDoingNothing) {
  QStringList messages;
  // The hook writes into the local list, so the test ends by resetting the frame hooks.
  GetFrameHooks().showMessage = [&](const QString& text) { messages.append(text); };
  ASSERT_TRUE(router_.Execute(kTopicAdd));  // a selected topic, as Format Topics wants
  for (int32_t id : {kResetMapStyle, kBringForward, kSendBackward}) {
    // Emptied on each pass so that the size check counts the messages of this one command.
    messages.clear();
    ASSERT_TRUE(router_.Update(id).enabled) << id;
    ASSERT_TRUE(router_.Execute(id)) << id;
    ASSERT_EQ(messages.size(), 1) << id;
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(" is not built yet."))) << id;
  }
  // The text can be made for a command that has no row in the table, as the loop below shows for
  // these two.
  EXPECT_EQ(LMNotBuiltText(kEditFind), QStringLiteral("Find and Replace is not built yet."));
  EXPECT_EQ(LMNotBuiltText(kSortTopics), QStringLiteral("Sort Topics is not built yet."));
  // Find and Replace, Sort Topics, Spelling and the user dictionary are built: their rows are
  // gone from the table.
  for (const LMNotBuiltCommand& row : LMNotBuiltCommands()) {
    for (int32_t built : {kEditFind, kSortTopics, kSpelling, kUserDictionary})
      EXPECT_NE(row.id, built);
  }
  // A dialog that is built takes its entry over.
  int shown = 0;
  // Saved by value so the not-built entry can return after the test's own handler, which refers to
  // a local counter, has run.
  const CLMPageControllerAdapter::Entry before =
      CLMPageControllerAdapter::Commands()[kResetMapStyle];
  CLMPageControllerAdapter::Register(
      kResetMapStyle, kResetMapStyle, [&](CLMIdeoraViewController&, int32_t) { ++shown; },
      [](CLMIdeoraViewController&, int32_t, CSXCmdUI* ui) { ui->Enable(true); });
  messages.clear();
  router_.Execute(kResetMapStyle);
  EXPECT_EQ(shown, 1);
  // No message means the new handler replaced the not-built one and did not merely run beside it.
  EXPECT_TRUE(messages.isEmpty());
  CLMPageControllerAdapter::Commands()[kResetMapStyle] = before;
  LMResetFrameHooks();
}

TEST_F(PageControllerAdapter, ResetLevelAndRemoveHyperlinkWorkThroughTheWindow) {
  ASSERT_TRUE(router_.Execute(kTopicAdd));
  ILMBranchPos* topic = Central()->GetChildBranchPos(0);
  ILPTask* task = topic->GetBranch()->GetTask();
  CSXStateUndoManager* undo = doc_->GetLMDocument()->GetStateUndoManager();
  // The link is set on the task directly, so the test opens the undo command and the kernel change
  // itself, closing them in reverse order. This makes the link a step of its own: the later undo
  // reverses the removal alone and the link comes back.
  undo->BeginCommand(0);
  doc_->GetLMDocument()->GetKernel()->BeginChange();
  task->SetHyperlink(u"https://example.org/", -1);
  doc_->GetLMDocument()->GetKernel()->EndChange();
  undo->EndCommand();
  ASSERT_FALSE(task->GetHyperlink().empty());
  EXPECT_TRUE(router_.Update(kHyperlinkRemove).enabled);
  ASSERT_TRUE(router_.Execute(kHyperlinkRemove));
  EXPECT_TRUE(task->GetHyperlink().empty());
  ASSERT_TRUE(router_.Execute(kEditUndo));
  EXPECT_FALSE(task->GetHyperlink().empty());
  EXPECT_TRUE(router_.Update(kResetLevelStyle).enabled);
  EXPECT_TRUE(router_.Execute(kResetLevelStyle));
}
