/*
 * Drives the small list through 3000 random operations beside a std::vector, comparing size and
 * contents after each one and the kept copies at the end, then checks that the small text type
 * agrees with the string it was built from.
 */
#include "framework/undo/CSXSmallList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Inserts at any place, erases, copies and moves side by side with a std::vector: the same values
// in order, and copies that keep their values whatever happens to the original.
TEST(CSXSmallListTest, BehavesAsAVectorAndCopiesStayApart) {
  std::mt19937 rng(7);
  CSXSmallList<int32_t> list;
  std::vector<int32_t> model;
  std::vector<std::pair<CSXSmallList<int32_t>, std::vector<int32_t>>> copies;
  for (int op = 0; op < 3000; ++op) {
    const auto value = static_cast<int32_t>(rng() % 100);
    switch (rng() % 6) {
      case 0:
        list.push_back(value);
        model.push_back(value);
        break;
      case 1: {
        // The extra 1 lets at equal the size, which inserts at the end and keeps the modulo valid
        // while the model is empty.
        const size_t at = rng() % (model.size() + 1);
        EXPECT_EQ(*list.insert(list.begin() + at, value), value);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), value);
        break;
      }
      case 2:
      case 3:
        if (!model.empty()) {
          const size_t at = rng() % model.size();
          const int32_t* next = list.erase(list.begin() + at);
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
          EXPECT_EQ(next - list.begin(), static_cast<std::ptrdiff_t>(at));
        }
        break;
      case 4:
        copies.emplace_back(list, model);
        break;
      default:
        if (rng() % 10 == 0) {
          CSXSmallList<int32_t> moved = std::move(list);
          // Assigns by copy into the moved-from list, and moved is destroyed when the block ends,
          // so list must be reusable after a move and must keep its values without their source.
          list = moved;
          if (rng() % 2) {
            list.clear();
            model.clear();
          }
        }
        break;
    }
    ASSERT_EQ(list.size(), model.size());
    ASSERT_EQ(list.empty(), model.empty());
    ASSERT_TRUE(list == model);
    ASSERT_EQ(list.ToVector(), model);
  }
  for (const auto& [copy, expected] : copies) {
    EXPECT_TRUE(copy == expected);
    EXPECT_EQ(copy == list, expected == model);
  }
}

TEST(CSXSmallListTest, TextReadsAndComparesAsItsString) {
  for (const SXString& text :
       {SXString(), SXString(u"1"), SXString(u"1.2.10"), SXString(u"\u00e9t\u00e9")}) {
    CSXSmallText small = text;
    EXPECT_EQ(small.str(), text);
    EXPECT_EQ(SXString(small), text);
    EXPECT_EQ(SXStringView(small), SXStringView(text));
    EXPECT_EQ(small.empty(), text.empty());
    EXPECT_TRUE(small == text);
    EXPECT_TRUE(small == CSXSmallText(text));
    // The text is a prefix of the longer one, so a comparison that stopped at the shorter length
    // would wrongly report them equal, even for the empty text.
    EXPECT_FALSE(small == CSXSmallText(text + u"x"));
    CSXSmallText copy = small;
    small.clear();
    EXPECT_TRUE(small.empty());
    EXPECT_EQ(copy.str(), text);
  }
}

}  // namespace
