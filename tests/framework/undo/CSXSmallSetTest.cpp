#include "framework/undo/CSXSmallSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// Inserts, erases, copies and moves side by side with a std::set: the same answers, the same
// values in order, and copies that keep their values whatever happens to the original.
TEST(CSXSmallSetTest, BehavesAsASortedSetAndCopiesStayApart) {
  std::mt19937 rng(12);
  CSXSmallSet<int32_t> set;
  std::set<int32_t> model;
  std::vector<std::pair<CSXSmallSet<int32_t>, std::set<int32_t>>> copies;
  for (int op = 0; op < 3000; ++op) {
    const auto value = static_cast<int32_t>(rng() % 12) - 3;
    switch (rng() % 6) {
      case 0:
      case 1:
        ASSERT_EQ(set.insert(value).second, model.insert(value).second);
        break;
      case 2:
      case 3:
        ASSERT_EQ(set.erase(value), model.erase(value));
        break;
      case 4:
        copies.emplace_back(set, model);
        break;
      default:
        if (rng() % 10 == 0) {
          CSXSmallSet<int32_t> moved = std::move(set);
          set = moved;
          if (rng() % 2) {
            set.clear();
            model.clear();
          }
        }
        break;
    }
    ASSERT_EQ(set.size(), model.size());
    ASSERT_EQ(set.count(value), model.count(value));
    ASSERT_TRUE(std::equal(set.begin(), set.end(), model.begin(), model.end()));
  }
  for (const auto& [copy, expected] : copies) {
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), expected.begin(), expected.end()));
    EXPECT_EQ(copy == set, expected == model);
  }
  EXPECT_TRUE(CSXSmallSet<int32_t>({3, 1, 2}) == CSXSmallSet<int32_t>({1, 2, 3, 2}));
  EXPECT_TRUE(CSXSmallSet<int32_t>().empty());
}

}  // namespace
