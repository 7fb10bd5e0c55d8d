/*
 * Checks the chunked map and set by applying the same edits to a std::map or std::set and
 * comparing the results. Copies taken between edits are stored with the model as it stood then, so
 * a later write that leaks into storage they share shows up as a mismatch. ExpectSame makes the
 * full map comparison for the random and the ordered-key tests, while equality and sorted
 * assignment use fixed data.
 */
#include "framework/undo/CSXChunkedMap.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using SmallMap = CSXChunkedMap<int, std::string, 4>;
using SmallSet = CSXChunkedSet<int, 4>;

// Equal sizes are asserted first because the walk steps the map's iterator by the model's length
// and could otherwise run past the end. The key loop then looks up absent keys too: the tests pass
// keys from 0 to 128, so -1 and 130 fall outside on either side.
void ExpectSame(const SmallMap& map, const std::map<int, std::string>& model) {
  ASSERT_EQ(map.size(), model.size());
  auto it = map.begin();
  for (const auto& [key, value] : model) {
    ASSERT_EQ(it->first, key);
    ASSERT_EQ(it->second, value);
    ++it;
  }
  for (int key = -1; key <= 130; ++key) {
    const auto found = model.find(key);
    const std::string* got = map.Get(key);
    // Must leave the helper on a mismatch, since a key that only the map holds would make the next
    // check dereference model.end().
    ASSERT_EQ(got != nullptr, found != model.end()) << key;
    if (got) {
      EXPECT_EQ(*got, found->second);
    }
    EXPECT_EQ(map.count(key), model.count(key));
  }
}

// Keys arrive in random order, so entries are inserted all over the chunks.
TEST(ChunkedMapTest, RandomEditsMatchAStdMapAndNeverReachEarlierCopies) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> key(0, 128);
  SmallMap map;
  std::map<int, std::string> model;
  std::vector<std::pair<SmallMap, std::map<int, std::string>>> copies;
  for (int round = 0; round < 3000; ++round) {
    const int k = key(rng);
    const std::string value = std::to_string(round);
    switch (round % 7) {
      case 0:
      case 1:
        EXPECT_EQ(map.Set(k, value), model.count(k) == 0);
        model[k] = value;
        break;
      case 2:
        EXPECT_EQ(map.Insert(k, value), model.emplace(k, value).second);
        break;
      case 3:
        // An absent key must first appear with an empty string, as model[k] does, which gives "+";
        // a present "14" becomes "14+".
        map.Mutable(k) += "+";
        model[k] += "+";
        break;
      case 4:
        EXPECT_EQ(map.erase(k), model.erase(k));
        break;
      case 5:
        if (round % 35 == 5) copies.emplace_back(map, model);
        break;
      default:
        // This case gets the rounds with remainder 6 modulo 7, so both conditions meet only at
        // rounds 6, 1406 and 2806.
        if (round % 200 == 6) {
          EXPECT_EQ(map.EraseIf([](const auto& e) { return e.first % 3 == 0; }),
                    std::erase_if(model, [](const auto& e) { return e.first % 3 == 0; }));
        }
        break;
    }
  }
  ExpectSame(map, model);
  for (const auto& [copy, expected] : copies) ExpectSame(copy, expected);
}

TEST(ChunkedMapTest, EqualityComparesKeysAndValuesUnderTheGivenRule) {
  CSXChunkedMap<int, double> a;
  for (int i = 0; i < 2000; ++i) a.Set(i * 2, i);
  CSXChunkedMap<int, double> b = a;
  const auto near = [](double x, double y) { return x - y < 0.5 && y - x < 0.5; };
  EXPECT_TRUE(a.Equals(b, near));
  // Key 100 held 50, from i = 50. The new value is 0.25 away, so near accepts the pair while
  // operator== does not.
  b.Set(100, 50.25);
  EXPECT_TRUE(a.Equals(b, near));
  EXPECT_FALSE(a == b);
  b.Set(100, 50);
  EXPECT_TRUE(a == b);
  b.erase(100);
  b.Set(101, 50);  // same size and value, other key
  EXPECT_FALSE(a.Equals(b, near));
}

TEST(ChunkedMapTest, SortedAssignmentKeepsTheEntriesWhereTheyAre) {
  SmallMap::List entries;
  entries.assign(10, {0, ""});
  for (size_t i = 0; i < entries.size(); ++i) entries.Mutable(i).first = static_cast<int>(i) * 3;
  // The keys are 0, 3, 6 and so on, so index 5 holds key 15. The address is taken after the last
  // Mutable call; a map that copied the entries into new storage would fail the comparison below.
  const std::pair<int, std::string>* fifth = &entries[5];
  SmallMap map;
  ASSERT_TRUE(map.AssignSorted(std::move(entries)));
  EXPECT_EQ(&*map.find(15), fifth);

  // A falling pair and a repeated key are both refused, so keys must rise strictly. The last size
  // check shows that a refusal leaves the ten earlier entries in place.
  SmallMap::List unsorted{{2, "b"}, {1, "a"}};
  EXPECT_FALSE(map.AssignSorted(std::move(unsorted)));
  SmallMap::List twice{{1, "a"}, {1, "b"}};
  EXPECT_FALSE(map.AssignSorted(std::move(twice)));
  EXPECT_EQ(map.size(), 10u);
}

// Keys in the orders a map is built in: past the last key (appends, across chunks), repeating
// the last key, before it, between others, and after the last entry went. Every write kind sees
// each order; a copy taken half-way keeps what it held.
TEST(ChunkedMapTest, KeysPastTheLastAndBeforeItLandInOrder) {
  struct Case {
    const char* name;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"ascending", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"last key again", {1, 3, 3, 5, 5, 5, 7, 9, 9}},
      {"descending", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"one before the last", {0, 2, 4, 6, 8, 7, 10, 9, 12, 11}},
      {"into the middle", {10, 20, 30, 40, 50, 60, 15, 25, 35, 45, 55, 65, 0}},
      {"gaps of one", {0, 2, 4, 6, 8, 10, 12, 14, 16, 1, 3, 17, 5}},
      {"erase then append", {0, 1, 2, 3, -4, -3, 3, 4, -4, 4, 5}},  // -k erases k
  };
  enum Kind { kSet, kInsert, kMutable };
  // Counts the keys below the given one, which is the index lower_bound should report: with 10, 20
  // and 30, key 25 gives 2 and key 31 gives 3, the end position.
  const auto before = [](const auto& sorted, int key) {
    return static_cast<size_t>(std::distance(sorted.begin(), sorted.lower_bound(key)));
  };
  for (const Case& c : cases) {
    for (Kind kind : {kSet, kInsert, kMutable}) {
      SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
      SmallMap map;
      SmallSet set;
      std::map<int, std::string> model;
      std::set<int> keys;
      std::pair<SmallMap, std::map<int, std::string>> half;
      for (size_t i = 0; i < c.keys.size(); ++i) {
        const int k = c.keys[i];
        const std::string value = std::to_string(i);
        if (k < 0) {
          EXPECT_EQ(map.erase(-k), model.erase(-k));
          EXPECT_EQ(set.erase(-k), keys.erase(-k));
        } else {
          switch (kind) {
            case kSet:
              EXPECT_EQ(map.Set(k, value), model.count(k) == 0);
              model[k] = value;
              break;
            case kInsert:
              EXPECT_EQ(map.Insert(k, value), model.emplace(k, value).second);
              break;
            case kMutable:
              // In "last key again", key 3 comes at i = 1 and i = 2, so Mutable ends with "12",
              // Set with "2" and Insert with "1".
              map.Mutable(k) += value;
              model[k] += value;
              break;
          }
          EXPECT_EQ(set.insert(k), keys.insert(k).second);
        }
        if (i == c.keys.size() / 2) half = {map, model};
      }
      ExpectSame(map, model);
      ExpectSame(half.first, half.second);
      EXPECT_EQ(std::vector<int>(set.begin(), set.end()),
                std::vector<int>(keys.begin(), keys.end()));
      for (int k = -1; k <= 70; ++k) {
        EXPECT_EQ(map.lower_bound(k).Index(), before(model, k)) << k;
        EXPECT_EQ(set.lower_bound(k).Index(), before(keys, k)) << k;
      }
    }
  }
}

TEST(ChunkedSetTest, MatchesAStdSet) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> key(-50, 50);
  SmallSet set;
  std::set<int> model;
  for (int round = 0; round < 2000; ++round) {
    const int k = key(rng);
    if (round % 3 == 2) {
      EXPECT_EQ(set.erase(k), model.erase(k));
    } else {
      EXPECT_EQ(set.insert(k), model.insert(k).second);
    }
  }
  EXPECT_EQ(std::vector<int>(set.begin(), set.end()), std::vector<int>(model.begin(), model.end()));
  for (int k = -51; k <= 51; ++k) EXPECT_EQ(set.contains(k), model.count(k) == 1) << k;
  SmallSet copy = set;
  EXPECT_TRUE(copy == set);
  // 1000 lies outside the range drawn above, so it is surely new, and the inequality also shows
  // that the insert did not reach set.
  copy.insert(1000);
  EXPECT_FALSE(copy == set);
}

}  // namespace
