// Copying and pasting topics with their links, assignments and resources.

#include <gtest/gtest.h>

#include "framework/io/CSXArch.h"
#include "planning/tree/CLPTreeItemManager.h"
#include "tests/planning/links/LPSchedFixture.h"

namespace {

using ideora::test::PlanningFixture;
using lptest::SchedFixture;

TEST(LPSchedPaste, LinksAssignmentsAndResourcesTravelWithTheTopics) {
  SchedFixture f;
  CLPProject* page = f.AddPage();
  ILPTask* central = page->GetRootTask()->GetSubtask(0);
  auto xy = f.AddChildren(central, {"X", "Y"});
  auto ab = f.AddChildren(xy[0], {"A", "B"});
  ASSERT_EQ(f.Links().AddLink(ab[0], ab[1], LPFinishToStart, 0, 2, false), 0);
  ILPResource* r = f.Resources().AddResource(LPWorkResource, true);
  f.Assignments().AddAssignment(r, ab[0], 100);

  // The copied set: X's item and the items below it; the managers add what they depend on.
  std::vector<int32_t> ids{xy[0]->GetTreeItemOf()->GetID()};
  for (auto it = page->TreeItemManager()->Items(xy[0]->GetTreeItemOf(), false); !it.IsEnd();
       it.Next()) {
    ids.push_back(it.Get()->GetID());
  }
  CSXArch out(nullptr, 0, false);
  f.Objects().SetWriteVersion(11);
  ASSERT_TRUE(f.Objects().WriteObjectSet(out, ids));
  std::vector<uint8_t> bytes(static_cast<size_t>(out.GetFile()->GetLength()));
  out.GetFile()->Seek(0, 0);
  out.GetFile()->Read(bytes.data(), bytes.size(), 0);

  CSXArch in(bytes.data(), bytes.size(), true);
  SXParameterMap idMap;
  f.Kernel().BeginChange();
  ASSERT_TRUE(f.Objects().ReadObjectSet(in, {{0, xy[1]->GetTreeItemOf()->GetID()}, {1, 0}}, idMap));
  f.Kernel().EndChange();

  ILPTask* pastedX = xy[1]->GetSubtask(0);
  ASSERT_NE(pastedX, nullptr);
  ILPTask* pastedA = pastedX->GetSubtask(0);
  ILPTask* pastedB = pastedX->GetSubtask(1);
  // The link came along between the copies and is in the graph.
  EXPECT_EQ(f.Links().GetListCount(), 2);
  EXPECT_NE(f.Links().FindLink(pastedA, pastedB, 0), nullptr);
  EXPECT_NE(
      f.Deps()->GetGraph().FindEdge(PlanningFixture::Task(pastedA), PlanningFixture::Task(pastedB)),
      -1);
  const CLPDependencyGraph fresh = f.Deps()->BuildFresh();
  EXPECT_TRUE(f.Deps()->GetGraph().SameShape(fresh));
  // The copied resource equals the existing one, so the pasted assignment uses it.
  EXPECT_EQ(f.Resources().GetListCount(), 1);
  ILPAssignment* a = f.Assignments().FindAssignment(r, pastedA);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(f.Assignments().GetListCount(), 2);
  // Undoing the paste leaves no merged duplicate behind.
  f.Undo().Undo();
  EXPECT_EQ(f.Resources().GetListCount(), 1);
  EXPECT_EQ(f.Assignments().GetListCount(), 1);
  EXPECT_EQ(f.Links().GetListCount(), 1);
  EXPECT_TRUE(f.Deps()->GetGraph().SameShape(f.Deps()->BuildFresh()));
}

// X is copied with A but not B: the pasted X holds the design duration of both until it is
// summed again, and Y, summed first, goes from A's one day through X's two days back to A's one
// day and a hair. Y changed, so undoing the paste must give back its own day bit for bit.
TEST(LPSchedPaste, APhaseSummedTwiceByThePasteComesBackBitForBit) {
  SchedFixture f;
  CLPProject* page = f.AddPage();
  ILPTask* central = page->GetRootTask()->GetSubtask(0);
  auto xy = f.AddChildren(central, {"X", "Y"});
  auto ab = f.AddChildren(xy[0], {"A", "B"});
  const double day = 1.0 / 3.0;  // one working day of the default 8 hours
  ab[0]->SetDuration(2 * day, LPUnitDays);
  ab[0]->SetDuration(day + 1e-9, LPUnitDays);
  ASSERT_EQ(xy[1]->GetDesignDuration(), day);

  CSXArch out(nullptr, 0, false);
  f.Objects().SetWriteVersion(11);
  ASSERT_TRUE(f.Objects().WriteObjectSet(
      out, {xy[0]->GetTreeItemOf()->GetID(), ab[0]->GetTreeItemOf()->GetID()}));
  std::vector<uint8_t> bytes(static_cast<size_t>(out.GetFile()->GetLength()));
  out.GetFile()->Seek(0, 0);
  out.GetFile()->Read(bytes.data(), bytes.size(), 0);

  const std::vector<uint8_t> before = f.Store();
  CSXArch in(bytes.data(), bytes.size(), true);
  SXParameterMap idMap;
  f.Kernel().BeginChange();
  ASSERT_TRUE(f.Objects().ReadObjectSet(in, {{0, xy[1]->GetTreeItemOf()->GetID()}, {1, 0}}, idMap));
  f.Kernel().EndChange();
  ASSERT_EQ(xy[1]->GetSubtaskCount(), 1);
  EXPECT_EQ(xy[1]->GetDesignDuration(), day + 1e-9);

  f.Undo().Undo();
  EXPECT_EQ(xy[1]->GetDesignDuration(), day);
  EXPECT_EQ(f.Store(), before);
}

}  // namespace
