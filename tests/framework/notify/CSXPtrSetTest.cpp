#include "framework/notify/CSXPtrSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

using Set = CSXPtrSet<int>;

std::vector<int*> Items(const Set& s) {
  return {s.begin(), s.end()};
}
std::vector<int*> Items(const std::set<int*>& s) {
  return {s.begin(), s.end()};
}

// Every form (one entry inside, sorted array, tree) must behave as the ordered set it replaces:
// random inserts and erases over a pool that crosses the array limit both ways, compared after
// each operation, including copies, moves and swaps taken along the way.
TEST(CSXPtrSet, BehavesAsAnOrderedSetThroughEveryForm) {
  struct Case {
    const char* what;
    size_t pool;
    int insertPercent;
  };
  const Case cases[] = {
      {"one or two entries", 2, 50},
      {"stays an array", Set::kArrayLimit, 60},
      {"grows into a tree", Set::kArrayLimit * 3, 80},
      {"grows and drains", Set::kArrayLimit * 3, 40},
  };
  for (const Case& c : cases) {
    std::vector<int> storage(c.pool);
    std::mt19937 random(7);
    Set set;
    std::set<int*> model;
    for (int step = 0; step < 3000; ++step) {
      int* p = &storage[random() % c.pool];
      if (static_cast<int>(random() % 100) < c.insertPercent) {
        const bool added = set.insert(p).second;
        EXPECT_EQ(added, model.insert(p).second) << c.what;
        EXPECT_EQ(*set.insert(p).first, p) << c.what;
      } else {
        EXPECT_EQ(set.erase(p), model.erase(p)) << c.what;
      }
      ASSERT_EQ(Items(set), Items(model)) << c.what << " at step " << step;
      ASSERT_EQ(set.size(), model.size()) << c.what;
      EXPECT_EQ(set.count(p), model.count(p)) << c.what;
      if (step % 97 == 0) {
        Set copy(set);
        EXPECT_EQ(copy, set) << c.what;
        Set moved(std::move(copy));
        EXPECT_EQ(Items(moved), Items(model)) << c.what;
        Set other{&storage[0]};
        other.swap(moved);
        EXPECT_EQ(Items(other), Items(model)) << c.what;
        EXPECT_EQ(Items(moved), std::vector<int*>{&storage[0]}) << c.what;
        moved = other;
        EXPECT_EQ(moved, set) << c.what;
      }
    }
    set.clear();
    EXPECT_TRUE(set.empty()) << c.what;
    EXPECT_EQ(set.begin(), set.end()) << c.what;
  }
}

}  // namespace
