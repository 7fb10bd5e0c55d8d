/*
 * Pins down the map model's event classes in three steps. A table fixes the id of each listed
 * event and the wider kinds it answers to, a second test follows constructor arguments through
 * Clone, and the last one raises events through the manager of a MapFixture kernel. The first two
 * tests need no kernel, because the events are built with null or made-up object pointers. The
 * third relies on the fixture's log, which stores ids as the kernel delivers them.
 */
#include "mapmodel/events/CLMEvents.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/io/CSXMemoryFile.h"

#include "mapmodel/events/CLMEventManager.h"
#include "tests/mapmodel/support/MapFixture.h"

using namespace ideora::test;

namespace {

// An id splits into a family, the part above the low byte, and a change within it. In the rows
// 0x20100 stands for a whole family and 0x20103 for its updates in general, so a particular update
// such as 0x20104 has to answer to both.
TEST(MapEvents, IdsAndKindsFollowTheTable) {
  const struct {
    std::unique_ptr<CSXKernelEventBase> event;
    CSXEventEnum id;
    std::vector<CSXEventEnum> kinds;
  } cases[] = {
      {std::make_unique<CLMEventBranchAdd>(nullptr), 0x20101, {0x20100}},
      {std::make_unique<CLMEventBranchDel>(nullptr), 0x20102, {0x20100}},
      {std::make_unique<CLMEventBranchUpdate>(nullptr), 0x20103, {0x20100}},
      {std::make_unique<CLMEventBranchUpdateSize>(nullptr, 1, 2), 0x20104, {0x20103, 0x20100}},
      {std::make_unique<CLMEventBranchPosAdd>(nullptr), 0x20201, {0x20200}},
      {std::make_unique<CLMEventBranchPosDel>(nullptr), 0x20202, {0x20200}},
      {std::make_unique<CLMEventBranchPosUpdate>(nullptr), 0x20203, {0x20200}},
      {std::make_unique<CLMEventBranchPosUpdatePos>(nullptr, 1, 2), 0x20204, {0x20203, 0x20200}},
      {std::make_unique<CLMEventBranchPosUpdateVisible>(nullptr, true),
       0x20205,
       {0x20203, 0x20200}},
      {std::make_unique<CLMEventBranchPosUpdateVisibleSubBranches>(nullptr),
       0x20206,
       {0x20203, 0x20200}},
      {std::make_unique<CLMEventBranchPosMirrorAttachedShapes>(nullptr, 1, 2, 1),
       0x20207,
       {0x20200}},
      {std::make_unique<CLMEventRelationAdd>(nullptr), 0x20301, {0x20300}},
      {std::make_unique<CLMEventRelationDel>(nullptr), 0x20302, {0x20300}},
      {std::make_unique<CLMEventRelationUpdateBranch>(nullptr, nullptr, 1),
       0x20304,
       {0x20303, 0x20300}},
      {std::make_unique<CLMEventRelationPosAdd>(nullptr), 0x20401, {0x20400}},
      {std::make_unique<CLMEventRelationPosDel>(nullptr), 0x20402, {0x20400}},
      {std::make_unique<CLMEventRelationPosUpdatePos>(nullptr, 1, 2, 1),
       0x20404,
       {0x20403, 0x20400}},
      {std::make_unique<CLMEventRelationPosUpdateVector>(nullptr, 1, 2, 0),
       0x20405,
       {0x20403, 0x20400}},
      {std::make_unique<CLMEventAttachedObjectAdd>(nullptr), 0x20501, {0x20500}},
      {std::make_unique<CLMEventAttachedObjectDel>(nullptr), 0x20502, {0x20500}},
      {std::make_unique<CLMEventAttachedObjectUpdateSize>(nullptr, 1, 2),
       0x20504,
       {0x20503, 0x20500}},
      {std::make_unique<CLMEventAttachedObjectPosAdd>(nullptr), 0x20601, {0x20600}},
      {std::make_unique<CLMEventAttachedObjectPosDel>(nullptr), 0x20602, {0x20600}},
  };
  const CSXEventEnum families[] = {0x20100, 0x20200, 0x20300, 0x20400, 0x20500, 0x20600};
  for (const auto& c : cases) {
    EXPECT_EQ(c.event->GetID(), c.id);
    EXPECT_TRUE(c.event->IsKindOf(c.id));
    // The id goes into the message in hex, so a failure can be matched to its row.
    for (CSXEventEnum k : c.kinds) EXPECT_TRUE(c.event->IsKindOf(k)) << std::hex << c.id;
    // No other family, and no sibling change.
    for (CSXEventEnum f : families) {
      // The shift drops the low byte: 0x20204 and 0x20200 both become 0x202. The event's own
      // family is skipped here, since the kinds checked above demand that it match.
      if ((f >> 8) != (c.id >> 8)) {
        EXPECT_FALSE(c.event->IsKindOf(f)) << std::hex << c.id;
      }
    }
    // The next id is a sibling, or for a row like 0x20203 a narrower change. A general update must
    // not pass for 0x20204, just as the delete 0x20102 must not pass for 0x20103.
    EXPECT_FALSE(c.event->IsKindOf(c.id + 1));
    // Clone is called through the base type and its result is owned by the caller, hence the
    // unique_ptr.
    std::unique_ptr<CSXEventT<CSXEventEnum>> clone(c.event->Clone());
    EXPECT_EQ(clone->GetID(), c.id);
  }
  // Add is not a kind of update, and a particular update not of another.
  EXPECT_FALSE(CLMEventBranchAdd(nullptr).IsKindOf(0x20103));
  // The mirror event has id 0x20207, beyond the updates 0x20204 to 0x20206, yet its only wider
  // kind is the family 0x20200. Kinship does not follow from the order of the ids.
  EXPECT_FALSE(CLMEventBranchPosMirrorAttachedShapes(nullptr, 0, 0, 0).IsKindOf(0x20203));
}

TEST(MapEvents, ClonesCarryObjectAndPayload) {
  // The address is made up. The test compares it and does not read through it, which is enough to
  // show that the clone keeps the same object pointer.
  auto* pos = reinterpret_cast<ILMBranchPos*>(0x1000);
  CLMEventBranchPosMirrorAttachedShapes mirror(pos, 3.5, -4, 7);
  // Called on the concrete type, Clone returns that type, so the payload getters are reachable
  // without a cast.
  std::unique_ptr<CLMEventBranchPosMirrorAttachedShapes> copy(mirror.Clone());
  EXPECT_EQ(copy->GetObject(), pos);
  EXPECT_EQ(copy->GetX(), 3.5);
  EXPECT_EQ(copy->GetY(), -4);
  EXPECT_EQ(copy->GetValue(), 7);
  auto* branch = reinterpret_cast<ILMBranch*>(0x2000);
  CLMEventRelationUpdateBranch update(nullptr, branch, 0);
  std::unique_ptr<CLMEventRelationUpdateBranch> updateCopy(update.Clone());
  EXPECT_EQ(updateCopy->GetPrevBranch(), branch);
  EXPECT_EQ(updateCopy->GetEnd(), 0);
  CLMEventBranchUpdateSize size(nullptr, 11, 12);
  std::unique_ptr<CLMEventBranchUpdateSize> sizeCopy(size.Clone());
  EXPECT_EQ(sizeCopy->GetPrevWidth(), 11);
  EXPECT_EQ(sizeCopy->GetPrevHeight(), 12);
}

TEST(MapEvents, TheEventManagerPostsToTheKernelAndStoresNothing) {
  MapFixture m;
  CLMEventManager* ev = GetLMEventManager(m.Branches());
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(ev->GetClassID(), ll_LMEventManager);
  EXPECT_TRUE(ev->IsKindOf(ll_LMEventManager));
  EXPECT_FALSE(ev->IsKindOf(ll_LMBranchManager));
  // Empties the log, so that the comparisons below see just what is raised from here on.
  m.Log().Take();
  m.Kernel().BeginChange();
  // Raising returns the event even while a change is open, and a null object is accepted.
  EXPECT_NE(ev->RaiseBranchPosMirrorAttachedShapes(nullptr, 1, 2, 3), nullptr);
  EXPECT_NE(ev->RaiseAttachedObjectPosAdd(nullptr), nullptr);
  EXPECT_EQ(m.Log().Take(), "");  // queued until the bracket ends
  m.Kernel().EndChange();
  // Both events arrive when the bracket closes, in the order they were raised.
  EXPECT_EQ(m.Log().Take(), "20207 20601");
  CSXMemoryFile file(16, 16);
  // False opens the archive for writing; the fixture's Load passes true to read. A position still
  // at 0 afterwards means the manager adds no bytes to a saved map.
  CSXArch ar(file, false);
  ev->Serialize(ar);
  EXPECT_EQ(ar.GetPosition(), 0);
}

}  // namespace
