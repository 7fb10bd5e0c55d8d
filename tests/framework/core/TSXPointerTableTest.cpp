#include "framework/core/TSXPointerTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// The table against a multimap of the standard library through long runs of random changes over
// few keys: clusters form, wrap round the end of the slots and lose members from their middle,
// and every key must still find exactly its entries.
TEST(TSXPointerTable, AgreesWithAMultimapThroughRandomChanges) {
  static int keys[40];
  static int values[8];
  struct Case {
    const char* name;
    size_t keyCount;
    bool oneEntryPerKey;  // used as a map: Set and EraseAll only
    size_t reserve;
  };
  const Case cases[] = {
      {"a map of few keys", 6, true, 0},
      {"a map of more keys", 40, true, 0},
      {"several entries per key", 12, false, 0},
      {"reserved first", 40, false, 100},
  };
  for (const Case& c : cases) {
    TSXPointerTable<int*, int*> table;
    table.reserve(c.reserve);
    std::multimap<int*, int*> expected;
    std::mt19937 rng(static_cast<unsigned>(c.keyCount));
    for (int op = 0; op < 20000; ++op) {
      int* key = &keys[rng() % c.keyCount];
      int* value = &values[rng() % 8];
      const unsigned what = rng() % (c.oneEntryPerKey ? 3 : 4);
      if (what == 0) {
        table.EraseAll(key);
        expected.erase(key);
      } else if (c.oneEntryPerKey) {
        table.Set(key, value);
        expected.erase(key);
        expected.emplace(key, value);
      } else if (what == 1) {
        const auto [from, to] = expected.equal_range(key);
        const auto it = std::find_if(from, to, [&](const auto& e) { return e.second == value; });
        ASSERT_EQ(table.Erase(key, value), it != to) << c.name << " " << op;
        if (it != to) expected.erase(it);
      } else {
        table.Add(key, value);
        expected.emplace(key, value);
      }
      ASSERT_EQ(table.size(), expected.size()) << c.name << " " << op;
      // Every key after a change near it: its entries, and Find answers one of them.
      for (size_t k = 0; k < c.keyCount; ++k) {
        std::vector<int*> got;
        table.ForEachOf(&keys[k], [&](int* v) { got.push_back(v); });
        std::vector<int*> want;
        const auto [from, to] = expected.equal_range(&keys[k]);
        for (auto it = from; it != to; ++it) want.push_back(it->second);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got, want) << c.name << " " << op << " key " << k;
        int* found = table.Find(&keys[k]);
        EXPECT_EQ(found == nullptr, want.empty()) << c.name << " " << op;
        if (found) {
          EXPECT_TRUE(std::binary_search(want.begin(), want.end(), found)) << c.name;
        }
      }
    }
    std::multimap<int*, int*> walked;
    table.ForEach([&](int* k, int* v) { walked.emplace(k, v); });
    auto sorted = [](const std::multimap<int*, int*>& m) {
      std::vector<std::pair<int*, int*>> out(m.begin(), m.end());
      std::sort(out.begin(), out.end());
      return out;
    };
    EXPECT_EQ(sorted(walked), sorted(expected)) << c.name;
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.Find(&keys[0]), nullptr);
  }
}

}  // namespace

namespace {

// The set against a set of the standard library: keys inserted many times over, with and
// without room reserved first, and every key asked for whether it was inserted or not.
TEST(TSXPointerSet, AgreesWithASetThroughRandomInserts) {
  static int keys[3000];
  for (size_t reserved : {size_t{0}, size_t{10}, size_t{5000}}) {
    SCOPED_TRACE(reserved);
    std::mt19937 rng(static_cast<unsigned>(reserved) + 1);
    TSXPointerSet<const int*> set;
    std::set<const int*> expected;
    set.reserve(reserved);
    for (int step = 0; step < 6000; ++step) {
      const int* key = &keys[rng() % std::size(keys)];
      ASSERT_EQ(set.Insert(key), expected.insert(key).second) << step;
      ASSERT_EQ(set.size(), expected.size()) << step;
    }
    for (const int& key : keys) EXPECT_EQ(set.Contains(&key), expected.count(&key) == 1);
  }
  TSXPointerSet<const int*> none;
  EXPECT_FALSE(none.Contains(&keys[0]));
  EXPECT_TRUE(none.empty());
}

}  // namespace
