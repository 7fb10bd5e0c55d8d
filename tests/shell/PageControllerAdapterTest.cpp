#include <gtest/gtest.h>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/commands/CLMCommandRouter.h"
#include "shell/commands/CLMFrameCommands.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/document/CLMPageControllerAdapter.h"
#include "shell/document/CWLMDocument.h"
#include "shell/platform/CChildFrame.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/ShellTestSupport.h"

namespace {
using namespace lmcmd;

// A real map in a real document window: the window's map commands reach the page's controller.
class PageControllerAdapter : public ideora::test::ShellDocumentWindowFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(true)); }
  ILMBranchPos* Central() {
    CSXKernel* kernel = doc_->GetLMDocument()->GetKernel();
    auto* pages = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
    auto* branches =
        GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
    return branches->GetRootBranchPos(pages->GetListItem(0));
  }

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

TEST_F(PageControllerAdapter, AddTopicThenUndoAndRedoThroughTheWindow) {
  ILMBranchPos* central = Central();
  ASSERT_NE(central, nullptr);
  ASSERT_TRUE(router_.Execute(kTopicAdd));
  ASSERT_EQ(central->GetChildCount(), 1);
  // The new topic is selected, so Enter adds its sibling and Ins its child.
  ASSERT_TRUE(router_.Execute(kTopicAdd));
  EXPECT_EQ(central->GetChildCount(), 2);
  ASSERT_TRUE(router_.Execute(kTopicAddSub));
  EXPECT_EQ(central->GetChildCount(), 2);
  EXPECT_EQ(central->GetChildBranchPos(1)->GetChildCount(), 1);
  EXPECT_TRUE(router_.Update(kEditDelete).enabled);
  EXPECT_TRUE(router_.Update(kEditUndo).enabled);
  ASSERT_TRUE(router_.Execute(kEditUndo));
  EXPECT_EQ(central->GetChildBranchPos(1)->GetChildCount(), 0);
  ASSERT_TRUE(router_.Execute(kEditUndo));
  EXPECT_EQ(central->GetChildCount(), 1);
  EXPECT_TRUE(router_.Update(kEditRedo).enabled);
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
  auto* adapter = dynamic_cast<CLMPageControllerAdapter*>(frame_->GetController());
  ASSERT_NE(adapter, nullptr);
  // The canvas's own operations answer through the hooks the canvas installs.
  EXPECT_GE(adapter->ComputeFitZoom(ILMViewController::kWholeMap), 0);
  EXPECT_FALSE(adapter->IsFloatingTopicPending());

  int runs = 0;
  CLMPageControllerAdapter::Register(
      kFormatTopics, kFormatTopics, [&](CLMIdeoraViewController&, int32_t) { ++runs; },
      [](CLMIdeoraViewController&, int32_t, CSXCmdUI* ui) { ui->Enable(true); });
  EXPECT_TRUE(router_.Update(kFormatTopics).enabled);
  router_.Execute(kFormatTopics);
  EXPECT_EQ(runs, 1);
  CLMPageControllerAdapter::Commands().erase(kFormatTopics);
  EXPECT_FALSE(router_.Update(kFormatTopics).enabled);
}

TEST_F(PageControllerAdapter, DeleteFollowsTheSameRuleAsItsMenuState) {
  CLMIdeoraViewController* c = Controller();
  ASSERT_NE(c, nullptr);
  ILMBranchPos* central = Central();
  // Only the central topic (without a picture) selected: Delete is off and does nothing.
  c->GetDrawManager()->Select(c->FindTopicDrawing(central)->AsDrawing());
  EXPECT_FALSE(router_.Update(kEditDelete).enabled);
  router_.Execute(kEditDelete);
  EXPECT_NE(Central(), nullptr);
  router_.Execute(kTopicAdd);
  ASSERT_EQ(central->GetChildCount(), 1);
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
  Controller()->GetDrawManager()->DeselectAll();
  EXPECT_TRUE(router_.Update(kLevel1).enabled);
  EXPECT_TRUE(router_.Update(kLevel2).enabled);
  EXPECT_FALSE(router_.Update(kLevel3).enabled);
  EXPECT_FALSE(router_.Update(kLevelShowAll).enabled);
  ASSERT_TRUE(router_.Execute(kLevel1));
  EXPECT_FALSE(central->GetChildBranchPos(0)->AreSubBranchesVisible());
  EXPECT_TRUE(router_.Update(kLevelShowAll).enabled);
  ASSERT_TRUE(router_.Execute(kOrderingLast));
  EXPECT_EQ(router_.Update(kOrderingLast).check, CSXCmdUI::kChecked);
  EXPECT_EQ(router_.Update(kOrderingFirst).check, CSXCmdUI::kUnchecked);
  ASSERT_TRUE(router_.Execute(kArrangeFirst + 1));
  EXPECT_EQ(router_.Update(kArrangeFirst + 1).check, CSXCmdUI::kChecked);
}
