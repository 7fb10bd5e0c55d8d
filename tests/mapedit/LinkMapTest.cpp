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

// Enough entries for many chunks, in an order that is neither the keys' nor the values'.
Entries Shuffled(size_t count, unsigned seed) {
  Entries entries;
  for (size_t i = 0; i < count; ++i) entries.emplace_back(&gKeys[i], &gValues[count - 1 - i]);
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
  };
  Entries repeatedKey = Shuffled(1000, 2);
  repeatedKey.emplace_back(repeatedKey[10].first, &gValues[2500]);
  Entries repeatedValue = Shuffled(1000, 3);
  repeatedValue.emplace_back(&gKeys[2500], repeatedValue[20].second);
  Entries withNull = Shuffled(1000, 4);
  withNull.emplace_back(&gKeys[2600], nullptr);
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"one", {}, {{&gKeys[0], &gValues[0]}}},
      {"many, shuffled", {}, Shuffled(3000, 1)},
      {"a key twice", {}, repeatedKey},
      {"a value twice", {}, repeatedValue},
      {"a null value", {}, withNull},
      {"into a map that holds links", Shuffled(10, 5), Shuffled(1000, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Map all;
    Map oneByOne;
    for (const auto& [key, value] : c.before) {
      all.Set(key, value);
      oneByOne.Set(key, value);
    }
    all.SetAll(c.entries);
    for (const auto& [key, value] : c.entries) oneByOne.Set(key, value);
    ExpectSame(all, oneByOne);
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
