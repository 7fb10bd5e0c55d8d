#include "framework/values/CSXValueState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A dialog's data object: the group first, then the values that join it.
struct FormatData {
  CSXValueStateGroup group;
  CSXValueStateT<int32_t> width{1, 3};
  CSXValueStateT<std::u16string> font{2, u"Sans"};
  CSXValueStateT<int32_t> widthAgain{1};
};

}  // namespace

TEST(ValueState, ValuesJoinTheGroupOfTheirDataObjectInOrder) {
  FormatData data;
  ASSERT_EQ(data.group.GetValues().size(), 3u);
  EXPECT_EQ(data.group.GetValues()[0], &data.width);
  EXPECT_EQ(data.group.GetValues()[2], &data.widthAgain);
  EXPECT_EQ(data.font.GetGroup(), &data.group);
  EXPECT_EQ(data.width.GetValue(), 3);
  EXPECT_EQ(data.font.GetValue(), u"Sans");
  EXPECT_EQ(data.width.GetState(), 0);

  // Only the first value with the id gets the state.
  data.group.SetState(1, kSXValueStateMixed);
  EXPECT_TRUE(data.width.IsMixed());
  EXPECT_EQ(data.widthAgain.GetState(), 0);
  EXPECT_EQ(data.group.GetState(1), kSXValueStateMixed);
  data.group.SetState(42, 1);  // no such value: nothing changes
  EXPECT_EQ(data.font.GetState(), 0);
  EXPECT_EQ(data.group.GetState(42), 0);
}

TEST(ValueState, EachNewGroupBecomesCurrent) {
  auto first = std::make_unique<FormatData>();
  FormatData second;
  EXPECT_EQ(CSXValueStateGroup::GetCurrent(), &second.group);
  EXPECT_EQ(first->group.GetValues().size(), 3u);
  EXPECT_EQ(second.group.GetValues().size(), 3u);
  first.reset();
  EXPECT_EQ(CSXValueStateGroup::GetCurrent(), &second.group);
}

TEST(ValueState, NoDanglingLinksWhenEitherSideGoesFirst) {
  { FormatData data; }
  // The destroyed group is no longer current: a new value joins nothing.
  EXPECT_EQ(CSXValueStateGroup::GetCurrent(), nullptr);
  CSXValueStateT<int32_t> loose(5);
  EXPECT_EQ(loose.GetGroup(), nullptr);

  auto group = std::make_unique<CSXValueStateGroup>();
  auto early = std::make_unique<CSXValueStateT<double>>(1, 2.5);
  CSXValueStateT<double> late(2);
  early.reset();  // leaves the group
  ASSERT_EQ(group->GetValues().size(), 1u);
  EXPECT_EQ(group->GetValues()[0], &late);
  group.reset();  // the surviving value forgets the group
  EXPECT_EQ(late.GetGroup(), nullptr);
}
