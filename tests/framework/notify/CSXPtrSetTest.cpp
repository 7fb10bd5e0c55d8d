// The links' pointer set holds what an ordered std::set would, in the same order, whether its
// members sit inline, in the array or in chunks.
#include "framework/notify/CSXPtrSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using Set = CSXPtrSet<int>;

void ExpectSame(const Set& set, const std::set<int*>& model) {
  ASSERT_EQ(set.size(), model.size());
  EXPECT_EQ(set.empty(), model.empty());
  EXPECT_EQ(std::vector<int*>(set.begin(), set.end()),
            std::vector<int*>(model.begin(), model.end()));
}

// Random inserts and erases over a pool larger than the array holds, with sizes that climb into
// the tree, fall back to empty and climb again; every step agrees with std::set.
TEST(PtrSet, RandomEditsAgreeWithAnOrderedSet) {
  std::vector<int> pool(120);
  std::mt19937 random(7);
  for (int phase = 0; phase < 6; ++phase) {
    Set set;
    std::set<int*> model;
    // Small phases stay in the array, large ones go into the tree.
    const size_t span = phase % 2 == 0 ? 6 : pool.size();
    for (int step = 0; step < 3000; ++step) {
      int* item = &pool[random() % span];
      // Fill while the phase's first half runs, drain in the second.
      const bool add = (random() % 4 != 0) == (step < 1500);
      if (add) {
        const bool fresh = model.insert(item).second;
        auto [at, inserted] = set.insert(item);
        EXPECT_EQ(inserted, fresh);
        EXPECT_EQ(*at, item);
      } else {
        EXPECT_EQ(set.erase(item), model.erase(item));
      }
      EXPECT_EQ(set.count(item), model.count(item));
      if (step % 50 == 0) ExpectSame(set, model);
    }
    ExpectSame(set, model);
    // Copies, moves and swaps keep the members.
    Set copy(set);
    ExpectSame(copy, model);
    EXPECT_EQ(copy, set);
    Set moved(std::move(copy));
    ExpectSame(moved, model);
    EXPECT_TRUE(copy.empty());
    Set other{&pool[0], &pool[1]};
    other.swap(moved);
    ExpectSame(other, model);
    ExpectSame(moved, std::set<int*>{&pool[0], &pool[1]});
    moved = other;
    EXPECT_EQ(moved, other);
    other.clear();
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(other.begin(), other.end());
  }
}

// Sets of thousands, as a style every drawing hears: members in rising, falling and random
// order fill, split and empty chunks; a set emptied in any order is empty and takes new members.
TEST(PtrSet, LargeSetsAgreeWithAnOrderedSetWhateverTheOrder) {
  std::vector<int> pool(2000);
  std::vector<int*> rising;
  for (int& item : pool) rising.push_back(&item);
  std::vector<int*> falling(rising.rbegin(), rising.rend());
  std::vector<int*> shuffled = rising;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
  // Two rising runs taken in turn, as a load's topics and their lines: one goes in after the
  // last member, the other before the first of the upper run.
  std::vector<int*> interleaved;
  for (size_t i = 0; i < pool.size() / 2; ++i) {
    interleaved.push_back(rising[i]);
    interleaved.push_back(rising[pool.size() / 2 + i]);
  }
  // Three rising runs in turn, as a page's topics, lines and pictures, with a member from
  // anywhere now and then: an insert after the last member of each run lands beside members the
  // other runs put there, and the stray ones split chunks under the runs.
  std::vector<int*> threeRuns;
  const size_t third = pool.size() / 3;
  std::vector<bool> taken(pool.size());
  for (size_t i = 0; i < third; ++i) {
    for (size_t run = 0; run < 3; ++run) {
      const size_t at = run * third + i;
      if (!taken[at]) threeRuns.push_back(rising[at]);
      taken[at] = true;
    }
    if (i % 7 == 0) {
      const size_t stray = (i * 7919) % pool.size();
      if (!taken[stray]) threeRuns.push_back(rising[stray]);
      taken[stray] = true;
    }
  }
  for (size_t at = 0; at < pool.size(); ++at) {
    if (!taken[at]) threeRuns.push_back(rising[at]);
  }
  std::mt19937 random(5);
  for (const auto* order : {&rising, &falling, &shuffled, &interleaved, &threeRuns}) {
    for (const auto* removal : {&rising, &falling, &shuffled}) {
      Set set;
      std::set<int*> model;
      for (int* item : *order) {
        const auto [at, fresh] = set.insert(item);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(*at, item);
        model.insert(item);
        EXPECT_FALSE(set.insert(item).second);
      }
      ExpectSame(set, model);
      // Some members leave and come back between other ones.
      for (int step = 0; step < 500; ++step) {
        int* item = rising[random() % rising.size()];
        if (random() % 2 == 0) {
          EXPECT_EQ(set.erase(item), model.erase(item));
        } else {
          EXPECT_EQ(set.insert(item).second, model.insert(item).second);
        }
        EXPECT_EQ(set.count(item), model.count(item));
      }
      ExpectSame(set, model);
      const Set copy(set);
      const std::set<int*> copied = model;
      ExpectSame(copy, copied);
      for (int* item : *removal) {
        EXPECT_EQ(set.erase(item), model.erase(item));
        if (model.size() % 97 == 0) ExpectSame(set, model);
      }
      EXPECT_TRUE(set.empty());
      EXPECT_EQ(set.begin(), set.end());
      set.insert(rising[3]);
      ExpectSame(set, {rising[3]});
      // The copy is a set of its own.
      ExpectSame(copy, copied);
    }
  }
}

}  // namespace
