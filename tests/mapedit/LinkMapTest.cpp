// A link map given its entries at once holds what setting them one by one holds, in both
// directions, whether or not the entries repeat keys or values.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mapedit/controller/CLMLinkMap.h"

namespace ideora::test {
namespace {

int gKeys[3000];
int gValues[3000];

using Map = CLMLinkMap<int*, int*>;
using Entries = std::vector<std::pair<int*, int*>>;

// Enough entries for many chunks, in an order that is neither the keys' nor the values'; keys
// and values taken from `from` on.
Entries Shuffled(size_t count, unsigned seed, size_t from = 0) {
  Entries entries;
  for (size_t i = 0; i < count; ++i)
    entries.emplace_back(&gKeys[from + i], &gValues[from + count - 1 - i]);
  std::shuffle(entries.begin(), entries.end(), std::mt19937(seed));
  return entries;
}

void ExpectSame(const Map& all, const Map& oneByOne) {
  EXPECT_TRUE(all == oneByOne);
  ASSERT_EQ(all.size(), oneByOne.size());
  EXPECT_TRUE(std::equal(all.begin(), all.end(), oneByOne.begin()));
  EXPECT_TRUE(std::equal(all.Keys().begin(), all.Keys().end(), oneByOne.Keys().begin(),
                         oneByOne.Keys().end()));
  for (int& v : gValues) EXPECT_EQ(all.KeyOf(&v), oneByOne.KeyOf(&v));
}

TEST(LinkMap, EntriesSetAtOnceAsOneByOne) {
  struct Case {
    std::string name;
    Entries before;
    Entries entries;
    // A key erased from the map before the entries are set.
    int* erased = nullptr;
  };
  Entries repeatedKey = Shuffled(1000, 2);
  repeatedKey.emplace_back(repeatedKey[10].first, &gValues[2500]);
  Entries repeatedValue = Shuffled(1000, 3);
  repeatedValue.emplace_back(&gKeys[2500], repeatedValue[20].second);
  Entries withNull = Shuffled(1000, 4);
  withNull.emplace_back(&gKeys[2600], nullptr);
  const auto withKeyOf = [](Entries entries, size_t held) {
    entries.emplace_back(&gKeys[held], &gValues[2700]);
    return entries;
  };
  const auto withValueOf = [](Entries entries, size_t held) {
    entries.emplace_back(&gKeys[2700], &gValues[held]);
    return entries;
  };
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"one", {}, {{&gKeys[0], &gValues[0]}}},
      {"many, shuffled", {}, Shuffled(3000, 1)},
      {"a key twice", {}, repeatedKey},
      {"a value twice", {}, repeatedValue},
      {"a null value", {}, withNull},
      {"into a map that holds links", Shuffled(10, 5), Shuffled(1000, 6)},
      {"into a map that holds other links", Shuffled(500, 7, 2000), Shuffled(1500, 8)},
      {"as many as the map holds", Shuffled(1000, 9, 1000), Shuffled(1000, 10)},
      {"fewer than the map holds", Shuffled(1000, 11, 1000), Shuffled(100, 12)},
      {"a key the map holds", Shuffled(100, 13, 2000), withKeyOf(Shuffled(1000, 14), 2050)},
      {"a value the map holds", Shuffled(100, 15, 2000), withValueOf(Shuffled(1000, 16), 2050)},
      // The second link takes the value's reverse entry, which goes with it.
      {"a value whose link went",
       {{&gKeys[2000], &gValues[2000]}, {&gKeys[2001], &gValues[2000]}},
       withValueOf(Shuffled(1000, 17), 2000),
       &gKeys[2001]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Map all;
    Map oneByOne;
    for (const auto& [key, value] : c.before) {
      all.Set(key, value);
      oneByOne.Set(key, value);
    }
    if (c.erased) {
      all.erase(c.erased);
      oneByOne.erase(c.erased);
    }
    // A snapshot's copy shares the map's chunks and keeps what it held.
    const Map before = all;
    const Map beforeAgain = oneByOne;
    all.SetAll(c.entries);
    for (const auto& [key, value] : c.entries) oneByOne.Set(key, value);
    ExpectSame(all, oneByOne);
    ExpectSame(before, beforeAgain);
    // Both go on alike after further changes.
    all.Set(&gKeys[2999], &gValues[0]);
    oneByOne.Set(&gKeys[2999], &gValues[0]);
    all.erase(&gKeys[5]);
    oneByOne.erase(&gKeys[5]);
    ExpectSame(all, oneByOne);
  }
}

}  // namespace
}  // namespace ideora::test
