// Insert > Relationship on the map pane, driven by Qt's own mouse events: a press on one topic
// and a release on another draw a relation between them as one undo step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/platform/CLMMapView.h"
#include "tests/mapedit/MapViewFixture.h"

namespace ideora::test {
namespace {

class RelationToolTest : public TwoTopicsOnAMapView {
 protected:
  // Press on one point, drag in steps to the other, release there.
  void Drag(const QPoint& from, const QPoint& to) {
    Move(from - QPoint(1, 0));
    Move(from);
    QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 6; ++step) Move(from + (to - from) * step / 6, Qt::LeftButton);
    QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, to);
  }
  int RelationCount() { return static_cast<int>(c->GetLinks()->relationDrawings.size()); }
};

TEST_F(RelationToolTest, APressOnATopicAndAReleaseOnAnotherDrawTheRelationAsOneStep) {
  EXPECT_FALSE(c->IsRelationshipToolActive());
  c->BeginInsertRelationship();
  EXPECT_TRUE(c->IsRelationshipToolActive());
  const SLMPoint beforeA = a->GetPosition();
  Drag(CentreOf(a), CentreOf(b));
  EXPECT_FALSE(c->IsRelationshipToolActive());
  ASSERT_EQ(RelationCount(), 1);
  const auto& [placement, drawing] = *c->GetLinks()->relationDrawings.begin();
  ASSERT_NE(placement->GetRelation(), nullptr);
  EXPECT_EQ(placement->GetRelation()->GetBranch1(), a->GetBranch());
  EXPECT_EQ(placement->GetRelation()->GetBranch2(), b->GetBranch());
  EXPECT_TRUE(drawing->IsVisible());
  // The press did not move the topic it started on.
  EXPECT_DOUBLE_EQ(a->GetPosition().x, beforeA.x);
  EXPECT_DOUBLE_EQ(a->GetPosition().y, beforeA.y);
  EXPECT_EQ(m.Undo().GetUndoCount(), 1);
  m.Undo().Undo();
  EXPECT_EQ(RelationCount(), 0);
  m.Undo().Redo();
  EXPECT_EQ(RelationCount(), 1);
}

TEST_F(RelationToolTest, ReleasingOnFreeSpaceOrTheSameTopicDrawsNothing) {
  const struct {
    const char* name;
    QPoint to;
  } cases[] = {{"free space", QPoint(5, 5)}, {"the same topic", QPoint()}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    c->BeginInsertRelationship();
    const QPoint from = CentreOf(a);
    Drag(from, k.to.isNull() ? from + QPoint(3, 2) : k.to);
    EXPECT_FALSE(c->IsRelationshipToolActive());
    EXPECT_EQ(RelationCount(), 0);
    EXPECT_EQ(m.Undo().GetUndoCount(), 0);
  }
}

}  // namespace
}  // namespace ideora::test
