/*
 * Drives brainstorming on a real map through the controller that the document window hands out,
 * then checks the resulting branches. SetUp opens the window and fetches the adapter, and Root
 * gives access to the topics the adapter has created. An idea takes two calls in order:
 * SetPendingIdea stores the text and AddBrainstormTopic turns it into a topic.
 */
#include <gtest/gtest.h>

#include "framework/undo/CSXStateUndoManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/document/CLMPageControllerAdapter.h"
#include "shell/document/CWLMDocument.h"
#include "shell/platform/CChildFrame.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

// The brainstorming strip talks to the page's map through the document window's adapter.
class BrainstormAdapter : public ideora::test::ShellDocumentWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(true));
    adapter_ = frame_->GetController();
    ASSERT_NE(adapter_, nullptr);
  }
  // Takes the first page from the project manager and asks the branch manager for the position of
  // that page's tree item. The main topic and the floating ideas are its children.
  ILMBranchPos* Root() {
    CSXKernel* kernel = doc_->GetLMDocument()->GetKernel();
    auto* pages = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
    auto* branches =
        GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
    return branches->FindPos(pages->GetListItem(0)->GetTreeItemOf());
  }

  ILMViewController* adapter_ = nullptr;
};

TEST_F(BrainstormAdapter, TypedIdeasBecomeFloatingTopicsInColumnsOfTen) {
  adapter_->PrepareBrainstorm();
  std::vector<SLMPoint> places;
  // Eleven is the smallest count that shows the wrap: ten ideas fill the first column and the last
  // one opens the second.
  for (int i = 0; i < 11; ++i) {
    adapter_->SetPendingIdea(u"Idea");
    adapter_->AddBrainstormTopic();
    // The strip clears its field after each idea.
    adapter_->SetPendingIdea(u"");
    // With an empty pending text this call must add nothing; otherwise the root would end up with
    // more than 12 children.
    adapter_->AddBrainstormTopic();
  }
  ILMBranchPos* root = Root();
  ASSERT_EQ(root->GetChildCount(), 12);  // the main topic and eleven ideas
  // Child 0 is the main topic, so idea n is child n.
  const SLMPoint first = root->GetChildBranchPos(1)->GetPosition();
  const SLMPoint second = root->GetChildBranchPos(2)->GetPosition();
  const SLMPoint eleventh = root->GetChildBranchPos(11)->GetPosition();
  EXPECT_EQ(second.x, first.x);
  EXPECT_GT(second.y, first.y);
  EXPECT_GT(eleventh.x, first.x);
  EXPECT_EQ(eleventh.y, first.y);
  adapter_->EndBrainstorm();
}

TEST_F(BrainstormAdapter, TheThemeIsTheMainTopicsTextAndRenamesItInOneStep) {
  SXString theme;
  ASSERT_TRUE(adapter_->GetMainTopicText(theme));
  EXPECT_FALSE(theme.empty());
  adapter_->SetMainTopicText(u"Holiday plans");
  SXString renamed;
  ASSERT_TRUE(adapter_->GetMainTopicText(renamed));
  EXPECT_EQ(renamed, u"Holiday plans");
  // A single Undo must bring the old text back, which proves that the rename is one step.
  doc_->GetLMDocument()->GetStateUndoManager()->Undo();
  SXString back;
  ASSERT_TRUE(adapter_->GetMainTopicText(back));
  EXPECT_EQ(back, theme);
}

}  // namespace
