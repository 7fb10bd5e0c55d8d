// The marks a kernel batch leaves for the controller: merged, they list what an ordered map of
// flags would hold after the same marks.
#include "mapedit/controller/CLMPendingMarks.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

struct Item {
  int value = 0;
};

TEST(PendingMarksTest, MergedMarksMatchAnOrderedMapOfFlags) {
  std::vector<Item> items(40);
  std::mt19937 random(7);
  // Few marks, one item marked often, every item marked with every flag, and none.
  for (int marks : {0, 1, 3, 50, 400}) {
    SCOPED_TRACE(marks);
    CLMPendingMarks<Item> pending;
    std::map<Item*, int32_t> expected;
    for (int i = 0; i < marks; ++i) {
      Item* item = &items[random() % (marks < 10 ? 2 : items.size())];
      const int32_t flags = static_cast<int32_t>(random() % 16);
      pending.Mark(item, flags);
      expected[item] |= flags;
    }
    using Entries = std::vector<std::pair<Item*, int32_t>>;
    EXPECT_EQ(pending.Merged(), Entries(expected.begin(), expected.end()));
    EXPECT_EQ(pending.empty(), marks == 0);
    pending.clear();
    EXPECT_TRUE(pending.Merged().empty());
  }
}

}  // namespace
