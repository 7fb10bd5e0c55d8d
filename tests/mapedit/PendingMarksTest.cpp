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

// An answer is kept from the first question until the marks are cleared, whatever the item
// says later; after clear() it is asked again.
TEST(PendingMarksTest, AnswersAreKeptUntilTheMarksAreCleared) {
  Item a{1};
  Item b{0};
  int asked = 0;
  auto ask = [&](Item* item) {
    ++asked;
    return item->value != 0;
  };
  CLMPendingMarks<Item> pending;
  EXPECT_TRUE(pending.AskOnce(&a, ask));
  EXPECT_FALSE(pending.AskOnce(&b, ask));
  a.value = 0;
  EXPECT_TRUE(pending.AskOnce(&a, ask));
  EXPECT_EQ(asked, 2);
  pending.clear();
  EXPECT_FALSE(pending.AskOnce(&a, ask));
  EXPECT_EQ(asked, 3);
}

}  // namespace
