/*
 * Pins down three properties of the event classes: which kinds an event answers to, the numeric
 * ids, and what a clone carries. Events are built mostly with null objects, since the tests look
 * only at ids and payloads and never follow the pointers they pass in.
 */
#include "planning/events/CLPEvent.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(CLPEvent, KindTestAnswersTheClassesAbove) {
  CLPEventTaskUpdateName name(nullptr);
  EXPECT_EQ(name.GetID(), 0x10409);
  EXPECT_TRUE(name.IsKindOf(0x10409));
  EXPECT_TRUE(name.IsKindOf(0x10408));
  EXPECT_TRUE(name.IsKindOf(0x10400));
  EXPECT_FALSE(name.IsKindOf(0x10401));

  CLPEventTreeItemMoveUp up(nullptr);
  EXPECT_TRUE(up.IsKindOf(0x10700));
  EXPECT_FALSE(up.IsKindOf(0x10703));
  CLPEventLinkUpdateLag lag(nullptr, 1.0, 2.0);
  EXPECT_TRUE(lag.IsKindOf(0x10303));
  EXPECT_TRUE(lag.IsKindOf(0x10300));
  EXPECT_FALSE(lag.IsKindOf(0x10400));
  CLPEventTaskUpdate general(nullptr);
  EXPECT_EQ(general.GetID(), 0x10408);
  EXPECT_FALSE(general.IsKindOf(0x10409));
}

TEST(CLPEvent, IdsReadLikeDecimalNumbers) {
  // The ids are hex constants whose digits read as decimal: 0x10410 reads as ten past 0x10400,
  // though its value is sixteen past.
  EXPECT_EQ(CLPEventTaskUpdateNote::kID, 0x10410);
  EXPECT_EQ(CLPEventTaskUpdateSetMiletone::kID, 0x10420);
  EXPECT_EQ(CLPEventTaskUpdateDesignIsCriticalPath::kID, 0x10432);
  EXPECT_EQ(CLPEventTreeItemLinksForAddTreeItems::kID, 0x10710);
  EXPECT_EQ(CLPEventCalendarMSUpdate::kID, 0x10503);
  EXPECT_EQ(CLPEventProjectUpdateCompany::kID, 0x10608);
  EXPECT_EQ(CLPEventResourceUpdateCostAccrual::kID, 0x10106);
  EXPECT_EQ(CLPEventAssignmentUpdateManHourPeriods::kID, 0x10208);
}

TEST(CLPEvent, ClonesCarryTheirOwnPayload) {
  auto* original = new CLPEventTreeItemLinksForDelTreeItems({4, 9});
  std::unique_ptr<CSXEventT<CSXEventEnum>> clone(original->Clone());
  // The original goes first, so the id list read below must be the clone's own copy. The caller
  // owns what Clone returns.
  delete original;
  auto* copy = dynamic_cast<CLPEventTreeItemLinksForDelTreeItems*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetLinkIDs(), (std::vector<int32_t>{4, 9}));
  EXPECT_EQ(copy->GetObject(), nullptr);

  // An invented address that is only compared, never dereferenced, so the clone has to carry the
  // pointer value as it is.
  auto* parentA = reinterpret_cast<ILPTreeItem*>(0x10);
  CLPEventTreeItemChangeParent moved(nullptr, parentA, nullptr);
  std::unique_ptr<CSXEventT<CSXEventEnum>> c2(moved.Clone());
  auto* m2 = dynamic_cast<CLPEventTreeItemChangeParent*>(c2.get());
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(m2->GetOld(), parentA);
  EXPECT_EQ(m2->GetNew(), nullptr);

  CLPEventProjectDel del(nullptr, 42);
  std::unique_ptr<CSXEventT<CSXEventEnum>> c3(del.Clone());
  EXPECT_EQ(dynamic_cast<CLPEventProjectDel*>(c3.get())->GetProjectID(), 42);
  CLPEventAssignmentDel adel(nullptr, nullptr, nullptr, 0.75);
  std::unique_ptr<CSXEventT<CSXEventEnum>> c4(adel.Clone());
  EXPECT_EQ(dynamic_cast<CLPEventAssignmentDel*>(c4.get())->GetUse(), 0.75);
}

}  // namespace
