/*
 * Checks a controller's rounds of idea entry on a freshly added page: where each new topic lands,
 * what text and style it gets, and how a round starts and ends. PrepareBrainstorm must come first,
 * since it sets the origin and the steps that the expected positions are worked out from. Each
 * idea then passes through the fixture's Add, and the round's counter is read back to see which
 * entries counted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "drawing/styles/CSXDStyle.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/text/CSXRtfReader.h"

namespace ideora::test {
namespace {

class Brainstorm : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    central = m.Central(page);
    // The parent that floating topics hang from; the central topic is one of its children, while
    // "Existing" hangs from the central topic and so never counts among them.
    root = m.Branches().FindPos(page->GetTreeItemOf());
    m.AddTopic(central, u"Existing");
  }
  // The idea must be set before the topic is asked for, as the second call takes no text; the
  // result is null when the idea is empty.
  ILMBranchPos* Add(const SXString& idea) {
    c->SetBrainstormIdea(idea);
    return c->AddBrainstormTopic();
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* root = nullptr;
};

TEST_F(Brainstorm, TenIdeasFillAColumnAndTheEleventhStartsTheNext) {
  // Taken before any idea is added, because the ideas themselves extend the content bounds.
  const SXRectD bounds = c->GetDrawManager()->GetContentBounds(false);
  c->PrepareBrainstorm();
  EXPECT_TRUE(m.Branches().GetViewFlag());
  const auto& b = c->GetBrainstorm();
  const SXPointD centralSize = c->FindTopicDrawing(central)->AsDrawing()->GetSize();
  EXPECT_DOUBLE_EQ(b.columnStep, centralSize.x * 1.5);
  EXPECT_DOUBLE_EQ(b.rowStep, centralSize.y * 1.5);
  EXPECT_DOUBLE_EQ(b.originY, bounds.bottom + b.rowStep);

  std::vector<ILMBranchPos*> ideas;
  for (int i = 1; i <= 11; ++i) {
    ILMBranchPos* idea = Add(u"Idea " + SXFromUtf8(std::to_string(i)));
    ASSERT_NE(idea, nullptr);
    ideas.push_back(idea);
  }
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(ideas[n]->GetPosition().x, std::trunc(b.originX)) << n;
    // The sum is truncated, not the step: with a row step of 37.5 and an origin of 100.25, row 3
    // stands at 212, not 211.
    EXPECT_EQ(ideas[n]->GetPosition().y, std::trunc(n * b.rowStep + b.originY)) << n;
  }
  // The eleventh: top of the second column, one column step to the right of the first.
  EXPECT_EQ(ideas[10]->GetPosition().x, std::trunc(b.columnStep + b.originX));
  EXPECT_EQ(ideas[10]->GetPosition().y, ideas[0]->GetPosition().y);
  EXPECT_GT(ideas[10]->GetPosition().x, ideas[0]->GetPosition().x);
  // Floating topics with the idea as their text, each one selected as it came and looking as
  // the theme's floating topics look.
  EXPECT_EQ(ideas[10]->GetParentBranchPos(), root);
  EXPECT_EQ(RtfToPlainText(SXStringView(ideas[10]->GetBranch()->GetTask()->GetName())), u"Idea 11");
  auto* drawing = dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(ideas[10]));
  ASSERT_NE(drawing, nullptr);
  EXPECT_TRUE(drawing->IsSelected());
  EXPECT_EQ(c->GetStyleLevelKey(ideas[10]), 8);
  EXPECT_EQ(drawing->GetBaseStyleId(), c->GetLevelStyles().at(8)->GetID());

  // Each idea is one undo step.
  m.Undo().Undo();
  EXPECT_EQ(root->GetChildCount(), 11);  // the central topic and ten ideas
  EXPECT_NE(c->FindTopicDrawing(ideas[9]), nullptr);
}

TEST_F(Brainstorm, AnEmptyIdeaAddsNothingAndReopeningStartsAgainBelowTheMap) {
  c->PrepareBrainstorm();
  const int32_t before = root->GetChildCount();
  EXPECT_EQ(Add(u""), nullptr);
  EXPECT_EQ(root->GetChildCount(), before);
  // A refused idea uses up no place in the column.
  EXPECT_EQ(c->GetBrainstorm().counter, 0);
  ILMBranchPos* first = Add(u"First");
  ASSERT_NE(first, nullptr);
  Add(u"Second");
  EXPECT_EQ(c->GetBrainstorm().counter, 2);

  c->EndBrainstorm();
  EXPECT_FALSE(m.Branches().GetViewFlag());
  // Measured after both ideas were added, so the new round has to start below them too.
  const SXRectD grown = c->GetDrawManager()->GetContentBounds(false);
  c->PrepareBrainstorm();
  EXPECT_EQ(c->GetBrainstorm().counter, 0);
  ILMBranchPos* again = Add(u"Again");
  ASSERT_NE(again, nullptr);
  // Below the map as it is now, which holds the first round's ideas.
  EXPECT_GT(again->GetPosition().y, grown.bottom);
  EXPECT_GT(again->GetPosition().y, first->GetPosition().y);
  // Floating ideas leave the central topic's task as the root branch.
  EXPECT_EQ(c->QueryRootBranch(), central->GetBranch()->GetTask());
}

}  // namespace
}  // namespace ideora::test
