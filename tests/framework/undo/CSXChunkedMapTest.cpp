#include "framework/undo/CSXChunkedMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using SmallMap = CSXChunkedMap<int, std::string, 4>;
using SmallSet = CSXChunkedSet<int, 4>;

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
  const std::pair<int, std::string>* fifth = &entries[5];
  SmallMap map;
  ASSERT_TRUE(map.AssignSorted(std::move(entries)));
  EXPECT_EQ(&*map.find(15), fifth);

  SmallMap::List unsorted{{2, "b"}, {1, "a"}};
  EXPECT_FALSE(map.AssignSorted(std::move(unsorted)));
  SmallMap::List twice{{1, "a"}, {1, "b"}};
  EXPECT_FALSE(map.AssignSorted(std::move(twice)));
  EXPECT_EQ(map.size(), 10u);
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
  copy.insert(1000);
  EXPECT_FALSE(copy == set);
}

}  // namespace
