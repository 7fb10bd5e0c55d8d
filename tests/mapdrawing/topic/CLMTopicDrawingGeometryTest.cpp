#include <gtest/gtest.h>

#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"

namespace {

using ideora::test::TopicKernel;

struct Geometry : ::testing::Test {
  TopicKernel k;
};

TEST_F(Geometry, OwnLineLeavesTheSideFacingTheParent) {
  CLMTopicDrawing* parent = k.NewTopic(200, 200, 100, 40);
  CLMTopicDrawing* right = k.NewTopic(400, 100, 80, 30);
  CLMTopicDrawing* left = k.NewTopic(0, 300, 80, 30);
  SXPointD p{-1, -1};
  EXPECT_FALSE(right->GetTailAttachPoint(p));  // no parent yet
  EXPECT_EQ(p, (SXPointD{-1, -1}));
  k.Link(parent, right);
  k.Link(parent, left);
  k.SetLong(right, kLMTopicShape, 2);
  ASSERT_TRUE(right->GetTailAttachPoint(p));
  EXPECT_EQ(p, (SXPointD{400, 115}));
  ASSERT_TRUE(left->GetTailAttachPoint(p));
  // The default style's shape 1 attaches at the bottom edge.
  EXPECT_EQ(p, (SXPointD{80, 330}));
}

TEST_F(Geometry, ChildLinesMeetTheCentreTheSideOrTheSpread) {
  CLMTopicDrawing* centre = k.NewTopic(200, 200, 100, 40);
  CLMTopicDrawing* a = k.NewTopic(400, 100, 80, 30);  // upper right, far
  CLMTopicDrawing* b = k.NewTopic(400, 190, 80, 30);  // upper right, near
  CLMTopicDrawing* c = k.NewTopic(0, 300, 80, 30);    // lower left, alone
  for (auto* t : {a, b, c}) {
    k.SetLong(t, kLMTopicShape, 2);
    k.Link(centre, t);
  }
  k.SetLong(centre, kLMTopicShape, 2);
  int32_t kind = -1;
  SXPointD p;
  EXPECT_FALSE(centre->GetChildAttachPoint(nullptr, kind, p));

  // Mode 1: the horizontal centre, and the style's line kind.
  k.SetLong(centre, kLMBranchLineKind, 5);
  ASSERT_TRUE(centre->GetChildAttachPoint(a, kind, p));
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(p, (SXPointD{250, 220}));
  // A child with the second topic option set gets no line.
  k.Step([&] { a->SetTopicOptionB(3); });
  centre->GetChildAttachPoint(a, kind, p);
  EXPECT_EQ(kind, 0);

  // Any other mode: the side edge toward the child (the central topic has no parent).
  k.SetLong(centre, kLMSubtopicAnchor, 0);
  centre->GetChildAttachPoint(a, kind, p);
  EXPECT_EQ(p, (SXPointD{300, 220}));
  centre->GetChildAttachPoint(c, kind, p);
  EXPECT_EQ(p, (SXPointD{200, 220}));

  // Mode 2 on the central topic: per quadrant, the nearest child at the edge, the farthest at
  // the centre, a lone child at the edge.
  k.SetLong(centre, kLMSubtopicAnchor, 2);
  k.Step([&] { centre->UpdateChildSpread(); });
  const CLMTopicDrawingProp* f = centre->TopicFields();
  EXPECT_DOUBLE_EQ(f->branch->spreadMax[2], 105);  // upper right: anchors at y 115 and 205
  EXPECT_DOUBLE_EQ(f->branch->spreadMin[2], 15);
  EXPECT_DOUBLE_EQ(f->branch->spreadMax[1], 95);  // lower left: one anchor at y 315
  EXPECT_DOUBLE_EQ(f->branch->spreadMin[1], 95);
  EXPECT_EQ(f->branch->spreadMax[0], 0);  // no anchors upper left
  EXPECT_EQ(f->branch->spreadMin[0], -1);
  EXPECT_EQ(f->branch->spreadMax[3], 0);
  EXPECT_EQ(f->branch->spreadMin[3], -1);
  centre->GetChildAttachPoint(a, kind, p);
  EXPECT_DOUBLE_EQ(p.x, 250);
  centre->GetChildAttachPoint(b, kind, p);
  EXPECT_DOUBLE_EQ(p.x, 300);
  centre->GetChildAttachPoint(c, kind, p);
  EXPECT_DOUBLE_EQ(p.x, 200);
}

TEST_F(Geometry, SpreadOfATopicWithAParentUsesTheLargerMaximumOfItsHalf) {
  CLMTopicDrawing* root = k.NewTopic(0, 200, 100, 40);
  CLMTopicDrawing* main = k.NewTopic(200, 200, 100, 40);  // centre (250, 220)
  k.Link(root, main);
  CLMTopicDrawing* far = k.NewTopic(400, 100, 80, 30);   // anchor y 115: 105 above
  CLMTopicDrawing* near = k.NewTopic(400, 170, 80, 30);  // anchor y 185: 35 above
  for (auto* t : {main, far, near}) k.SetLong(t, kLMTopicShape, 2);
  k.Link(main, far);
  k.Link(main, near);
  k.SetLong(main, kLMSubtopicAnchor, 2);
  k.Step([&] { main->UpdateChildSpread(); });
  EXPECT_DOUBLE_EQ(main->GetSpreadRatio({250, 220}, {400, 115}), 1.0);
  EXPECT_DOUBLE_EQ(main->GetSpreadRatio({250, 220}, {400, 185}), 35.0 / 105);
  // A half without anchors has no spread.
  EXPECT_EQ(main->GetSpreadRatio({250, 220}, {400, 300}), 0.0);
  int32_t kind = 0;
  SXPointD p;
  main->GetChildAttachPoint(far, kind, p);
  EXPECT_DOUBLE_EQ(p.x, 250);  // the parent lies left, so the branch goes right
  main->GetChildAttachPoint(near, kind, p);
  EXPECT_DOUBLE_EQ(p.x, 300 - 50 * 35.0 / 105);
}

TEST_F(Geometry, QuadrantsCountLevelAnchorsAsUpperAndVerticalOnesAsLeft) {
  CLMTopicDrawing* centre = k.NewTopic(200, 200, 100, 40);  // centre (250, 220)
  k.SetLong(centre, kLMTopicShape, 2);
  // Anchor level with the centre: x 400 (child left of nothing: centre lies left, so x = left).
  CLMTopicDrawing* level = k.NewTopic(400, 205, 80, 30);
  // Anchor straight below the centre: a child whose left edge is at x 250.
  CLMTopicDrawing* below = k.NewTopic(250, 400, 80, 30);
  for (auto* t : {level, below}) {
    k.SetLong(t, kLMTopicShape, 2);
    k.Link(centre, t);
  }
  k.Step([&] { centre->UpdateChildSpread(); });
  const CLMTopicDrawingProp* f = centre->TopicFields();
  EXPECT_EQ(f->branch->spreadMax[2], 0);  // upper right holds the level anchor at distance 0
  EXPECT_EQ(f->branch->spreadMin[2], 0);
  EXPECT_EQ(f->branch->spreadMax[1], 195);  // lower left holds the anchor at (250, 415)
  EXPECT_EQ(f->branch->spreadMin[3], -1);

  // Equal values open no new snapshot; a changed spread marks the child lines changed too.
  k.undo.ClearHistory();
  k.Step([&] { centre->UpdateChildSpread(); });
  EXPECT_FALSE(k.undo.CanUndo());
  k.Step([&] { below->SetOriginXY(250, 500); });
  k.Step([&] { centre->UpdateChildSpread(); });
  EXPECT_EQ(centre->TopicFields()->branch->spreadMax[1], 295);
  k.undo.Undo();
  EXPECT_EQ(centre->TopicFields()->branch->spreadMax[1], 195);
}

}  // namespace
