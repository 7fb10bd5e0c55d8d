#include <gtest/gtest.h>

#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "tests/mapedit/MapEditFixture.h"

namespace ideora::test {
namespace {

int LiveRelationDrawings(CLMIdeoraViewController& c) {
  int count = 0;
  c.GetDrawKernel()->GetObjectManager()->ForEachObject([&](auto* o) {
    if (o->IsAlive() && dynamic_cast<CLMRelationDrawing*>(o)) ++count;
  });
  return count;
}

// Drawings built from the kernel (after an import) record every relation drawing they make, so
// that it is saved and found, and building again deletes the old ones instead of orphaning them.
TEST(RebuildTest, EveryRelationDrawingIsRecordedAndReplacedOnRebuild) {
  MapEditDoc m;
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  CLMIdeoraViewController* c = m.Controller(page);
  ILMBranchPos* a = m.AddTopic(m.Central(page), u"A");
  ILMBranchPos* b = m.AddTopic(m.Central(page), u"B");
  m.Command([&] { m.Relations().AddRelation(a->GetBranch(), b->GetBranch()); });
  for (int round = 0; round < 3; ++round) {
    m.Undo().BeginCommand(0);
    c->BuildDrawingsFromKernel();
    m.Undo().EndCommand();
    ASSERT_EQ(c->GetLinks()->relationDrawings.size(), 1u);
    EXPECT_EQ(LiveRelationDrawings(*c), 1) << "round " << round;
    CLMRelationDrawing* drawing = c->GetLinks()->relationDrawings.begin()->second;
    EXPECT_EQ(c->FindRelationByDrawing(drawing), c->GetLinks()->relationDrawings.begin()->first);
    EXPECT_EQ(c->FindBranchByDrawing(dynamic_cast<CLMTopicDrawing*>(drawing->GetSource())), a);
  }
  // Clearing takes the relation drawings with the topics'.
  m.Undo().BeginCommand(0);
  c->ClearAllDrawings();
  m.Undo().EndCommand();
  EXPECT_EQ(LiveRelationDrawings(*c), 0);
  EXPECT_TRUE(c->GetLinks()->relationDrawings.empty());
}

}  // namespace
}  // namespace ideora::test
