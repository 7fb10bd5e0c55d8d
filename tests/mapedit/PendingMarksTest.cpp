// The marks a kernel batch leaves for the controller: merged, they list each item once with the
// union of its flags, in the order the items were first marked, wherever the items lie.
#include "mapedit/controller/CLMPendingMarks.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

struct Item {
  int value = 0;
};

TEST(PendingMarksTest, MergedMarksKeepTheFirstMarksOrderWithEveryFlag) {
  std::vector<Item> items(40);
  std::mt19937 random(7);
  // Few marks, one item marked often, every item marked with every flag, and none; either side
  // of the count from which a table finds the items marked before.
  for (int marks : {0, 1, 3, 16, 17, 50, 400}) {
    SCOPED_TRACE(marks);
    CLMPendingMarks<Item> pending;
    std::map<Item*, int32_t> flagsOf;
    std::vector<Item*> firstMarked;
    for (int i = 0; i < marks; ++i) {
      // Items taken against their address order, so that a list sorted by address shows.
      Item* item = &items[items.size() - 1 - random() % (marks < 10 ? 2 : items.size())];
      const int32_t flags = static_cast<int32_t>(random() % 16);
      pending.Mark(item, flags);
      if (!flagsOf.count(item)) firstMarked.push_back(item);
      flagsOf[item] |= flags;
    }
    std::vector<std::pair<Item*, int32_t>> expected;
    for (Item* item : firstMarked) expected.emplace_back(item, flagsOf[item]);
    EXPECT_EQ(pending.Merged(), expected);
    EXPECT_EQ(pending.empty(), marks == 0);
    pending.clear();
    EXPECT_TRUE(pending.Merged().empty());
  }
}

}  // namespace
