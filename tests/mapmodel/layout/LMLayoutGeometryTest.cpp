/*
 * Tests the layout functions that work on plain numbers, without a kernel: mirroring, border
 * points, sort orders, and the placing of trees and sides. LMStableOrder receives a count and a
 * comparison of two indices and returns the indices in sorted order, which the helpers turn into
 * short strings so that a whole order is compared at once. The placing functions write their
 * targets into an SLMLayoutOutput. In all of it y grows downwards, so a negative y lies above the
 * parent.
 */
#include "mapmodel/layout/LMLayoutGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LayoutGeometry, MirrorAndBorderPoints) {
  // The box from 10 to 30 is mirrored about 120, the middle of a box at 100 with width 40: 2 * 120
  // - 10 - 20 = 210. Mirroring the result again gives back 10.
  EXPECT_EQ(LMMirrorX(10, 20, 100, 40), 210);
  EXPECT_EQ(LMMirrorX(210, 20, 100, 40), 10);

  // The vector starts at the centre and is stretched until it meets the nearer border. For (-3, 1)
  // in a box of 100 by 50, the side is reached at 50 / 3 and the bottom at 25, so the smaller
  // factor counts: x = 50 - 50 = 0 and y = 25 + 50 / 3. With (2, 1) both factors are 25 and the
  // point is the corner.
  const struct {
    double x, y, w, h, vx, vy;
    SLMPoint expected;
  } cases[] = {
      {0, 0, 100, 50, 1, 0, {100, 25}},
      {0, 0, 100, 50, 0, -1, {50, 0}},
      {0, 0, 100, 50, -3, 1, {0, 25 + 50.0 / 3}},
      {0, 0, 100, 50, 0, 1, {50, 50}},
      {10, 20, 100, 50, 2, 1, {110, 70}},
      {10, 20, 100, 50, 1, 2, {60 + 25.0 / 2, 70}},
      // A zero vector gives the middle of the right edge, an empty box its centre.
      {0, 0, 100, 50, 0, 0, {100, 25}},
      {5, 5, 0, 0, 0, 1, {5, 5}},
      {5, 5, 0, 0, 0, 0, {5, 5}},
  };
  for (const auto& c : cases) {
    const SLMPoint p = LMBorderPoint(c.x, c.y, c.w, c.h, c.vx, c.vy);
    // 50 / 3 has no exact double, hence a tolerance in place of equality.
    EXPECT_NEAR(p.x, c.expected.x, 1e-9) << c.vx << "," << c.vy;
    EXPECT_NEAR(p.y, c.expected.y, 1e-9) << c.vx << "," << c.vy;
  }
}

// Sorts named points around the parent at (0, 0) and answers the names in the new order.
std::string SortAround(int32_t ordering, const std::vector<std::pair<char, SLMPoint>>& points) {
  const SLMPoint parent{0, 0};
  std::string out;
  // The comparison looks the points up by index, so the input vector itself is not rearranged.
  for (size_t i : LMStableOrder(points.size(), [&](size_t a, size_t b) {
         return LMOrderingLess(ordering, points[a].second, points[b].second, parent);
       })) {
    out += points[i].first;
  }
  return out;
}

TEST(LayoutGeometry, OrderingsRunAroundTheParent) {
  // a top right, b bottom right, c bottom left, d top left; given in a scrambled order.
  const std::vector<std::pair<char, SLMPoint>> points = {
      {'c', {-50, 40}}, {'a', {50, -40}}, {'d', {-50, -40}}, {'b', {50, 40}}};
  // Orderings 0 and 1 run clockwise, from the top right and the bottom right. Orderings 2 and 3
  // run the other way, from the top left and the bottom left. Orderings 4 and 5 take each side
  // from top to bottom, the right side first in 4 and the left side first in 5.
  EXPECT_EQ(SortAround(0, points), "abcd");
  EXPECT_EQ(SortAround(1, points), "bcda");
  EXPECT_EQ(SortAround(2, points), "dcba");
  EXPECT_EQ(SortAround(3, points), "cbad");
  EXPECT_EQ(SortAround(4, points), "abdc");
  EXPECT_EQ(SortAround(5, points), "dcab");
}

// A comparison that breaks these rules gives a standard sort undefined behaviour. The risk is
// greatest where a point is neither left nor right of the parent, or neither above nor below.
TEST(LayoutGeometry, OrderingsAreStrictWeakOrdersEvenOnTheParentsAxes) {
  std::vector<SLMPoint> pts;
  // The grid holds the parent's own position and points on both of its axes. With the duplicate
  // added below there are ten points, so each ordering is checked on 1000 triples.
  for (double x : {-20.0, 0.0, 20.0}) {
    for (double y : {-10.0, 0.0, 10.0}) pts.push_back({x, y});
  }
  pts.push_back({0, 10});  // a duplicate
  const SLMPoint p{0, 0};
  for (int32_t o = 0; o <= 5; ++o) {
    for (const auto& a : pts) {
      // Nothing may come before itself, and below, no two points may each come before the other.
      EXPECT_FALSE(LMOrderingLess(o, a, a, p));
      for (const auto& b : pts) {
        if (LMOrderingLess(o, a, b, p)) {
          EXPECT_FALSE(LMOrderingLess(o, b, a, p));
        }
        for (const auto& c : pts) {
          if (LMOrderingLess(o, a, b, p) && LMOrderingLess(o, b, c, p)) {
            EXPECT_TRUE(LMOrderingLess(o, a, c, p)) << o;
          }
          // Incomparability is transitive too.
          const bool ab = !LMOrderingLess(o, a, b, p) && !LMOrderingLess(o, b, a, p);
          // Points that tie must tie as a group: if a ties with b and b with c, then a ties with
          // c. Otherwise the sorted result would depend on which pairs happened to be compared.
          const bool bc = !LMOrderingLess(o, b, c, p) && !LMOrderingLess(o, c, b, p);
          if (ab && bc) {
            EXPECT_FALSE(LMOrderingLess(o, a, c, p) || LMOrderingLess(o, c, a, p)) << o;
          }
        }
      }
    }
  }
}

std::string SortNames(const std::vector<SXString>& names, bool alphanumeric, bool backwards) {
  std::string out;
  for (size_t i : LMStableOrder(names.size(), [&](size_t a, size_t b) {
         return alphanumeric ? LMAlphanumericLess(names[a], names[b], backwards)
                             : LMAlphabeticLess(names[a], names[b], backwards);
       })) {
    out += SXToUtf8(names[i]) + "|";
  }
  return out;
}

TEST(LayoutGeometry, NameSortsAreStrictAndKeepTiesInOrder) {
  const std::vector<SXString> names = {
      u"pear", u"10 b", u"apple", u"9 a",
      u"007x", u"7y",   u"pear",  u"123456789012345678901234567890"};
  // With numbers respected, names sort by their leading number: 9 before 10, and 007x next to 7y
  // because both lead with 7. Names without a number follow.
  EXPECT_EQ(SortNames(names, true, false),
            "007x|7y|9 a|10 b|123456789012345678901234567890|apple|pear|pear|");
  // Backwards turns round just the numbers here: apple and pear keep their place and order, and so
  // do 007x and 7y.
  EXPECT_EQ(SortNames(names, true, true),
            "123456789012345678901234567890|10 b|9 a|007x|7y|apple|pear|pear|");
  // Compared as plain text, "10 b" comes before "7y" because 1 sorts before 7. Backwards then
  // reverses the names as a whole.
  EXPECT_EQ(SortNames(names, false, false),
            "007x|10 b|123456789012345678901234567890|7y|9 a|apple|pear|pear|");
  EXPECT_EQ(SortNames(names, false, true),
            "pear|pear|apple|9 a|7y|123456789012345678901234567890|10 b|007x|");

  EXPECT_LT(LMCompareDigitRuns(u"99", u"100000000000000000000000000"), 0);
  EXPECT_EQ(LMCompareDigitRuns(u"0000", u"0"), 0);
  // Both values are beyond 64 bits and would be equal as doubles, so the digits themselves have to
  // be compared.
  EXPECT_GT(LMCompareDigitRuns(u"18446744073709551617", u"18446744073709551616"), 0);
}

// Symbols 90 to 98 stand for 1 to 9 and 99 for 0; others are skipped, and -1 means there was none.
// In the rows with two number symbols the result is that of the later one: 95, 12, 92, 13 gives 3
// and not 6.
TEST(LayoutGeometry, NumberSymbols) {
  const struct {
    std::vector<int32_t> symbols;
    int32_t value;
  } cases[] = {{{}, -1},      {{12, 30}, -1},        {{90}, 1},      {{98}, 9}, {{99}, 0},
               {{91, 99}, 0}, {{95, 12, 92, 13}, 3}, {{89, 100}, -1}};
  for (const auto& c : cases) EXPECT_EQ(LMNumberSymbolValue(c.symbols), c.value);
}

TEST(LayoutGeometry, LayoutTreeCentresTheParentOnItsChildren) {
  std::vector<SLMLayoutNode> nodes(3);
  nodes[0] = {40, 10, 20, 17, true, {1, 2}};
  nodes[1] = {30, 10, 20, 17, true, {}};
  nodes[2] = {30, 10, 20, 17, true, {}};
  SLMLayoutOutput out;
  // The result is the lower edge of the laid out block. Two children of height 10 with a gap of 17
  // end at 10 + 17 + 10 = 37. They start at x = 100 + 40 + 20 = 160, and the parent is centred
  // beside them at (37 - 10) / 2 = 13.5.
  EXPECT_EQ(LMLayoutTree(nodes, 0, false, 0, 100, out), 37);
  ASSERT_EQ(out.targets.size(), 3u);
  EXPECT_EQ(out.targets[0].node, 1);
  EXPECT_EQ(out.targets[0].point, (SLMPoint{160, 0}));
  EXPECT_EQ(out.targets[1].point, (SLMPoint{160, 27}));
  // The parent is written after its children, since its y is known only once they are placed.
  EXPECT_EQ(out.targets[2].node, 0);
  EXPECT_EQ(out.targets[2].point, (SLMPoint{100, 13.5}));
  EXPECT_TRUE(out.targets[0].block);
  EXPECT_FALSE(out.targets[2].block);
  // The second number of each pair is the side: 1 to the right, and 2 in the left-hand layout
  // below.
  EXPECT_EQ(out.sides, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}, {2, 1}}));

  // To the left the children's right edges keep the gap to the parent's left edge.
  SLMLayoutOutput left;
  LMLayoutTree(nodes, 0, true, 0, 100, left);
  // The parent's left edge is 100, so the children end at 100 - 20 = 80 and start at 80 - 30 = 50.
  EXPECT_EQ(left.targets[0].point, (SLMPoint{50, 0}));
  EXPECT_EQ(left.sides[0].second, 2);

  // A collapsed topic is one block the height of its own box.
  nodes[0].expanded = false;
  SLMLayoutOutput collapsed;
  // Starting at y = 5, the returned edge is 5 + 10 = 15. The child list is still filled, but it is
  // not followed while the node is collapsed.
  EXPECT_EQ(LMLayoutTree(nodes, 0, false, 5, 100, collapsed), 15);
  ASSERT_EQ(collapsed.targets.size(), 1u);
  EXPECT_TRUE(collapsed.targets[0].block);
  EXPECT_EQ(collapsed.targets[0].point, (SLMPoint{100, 5}));
}

TEST(LayoutGeometry, LayoutSideAlignsTheBlock) {
  // Two boxes of height 10 and a gap of 17 make a block 37 high. Around y = 100 it starts at 81.5
  // when centred, at 63 when it ends there, and at 100 when it begins there.
  std::vector<SLMLayoutNode> nodes(2, SLMLayoutNode{30, 10, 20, 17, true, {}});
  for (auto [alignment, firstY] :
       {std::pair{kAlignCentred, 100 - 18.5}, std::pair{kAlignAbove, 100 - 37.0},
        std::pair{kAlignBelow, 100.0}}) {
    SLMLayoutOutput out;
    LMLayoutSide(nodes, {0, 1}, false, false, 100, 200, 17, 20, alignment, out);
    ASSERT_EQ(out.targets.size(), 2u);
    EXPECT_EQ(out.targets[0].point, (SLMPoint{220, firstY})) << alignment;
    EXPECT_EQ(out.targets[1].point, (SLMPoint{220, firstY + 27})) << alignment;
  }
  SLMLayoutOutput reversed;
  LMLayoutSide(nodes, {0, 1}, true, true, 0, 50, 17, 20, kAlignBelow, reversed);
  // Reversing puts the last member on top. To the left of x = 50 with a gap of 20 the box ends at
  // 30, so it starts at 0.
  EXPECT_EQ(reversed.targets[0].node, 1);
  EXPECT_EQ(reversed.targets[0].point, (SLMPoint{0, 0}));
}

// Writes each call as its side, an r if reversed, the members, the base line and the alignment.
// Members are joined without a separator, which stays readable while indices have one digit.
std::string Calls(int32_t arrangement, int32_t ordering, int32_t count) {
  std::string out;
  for (const SLMSideCall& c : LMArrangeCalls(arrangement, ordering, count, 100, 10)) {
    out += c.left ? "L" : "R";
    out += c.reverse ? "r" : "";
    out += "[";
    for (int32_t m : c.members) out += std::to_string(m);
    // The alignment is used as an index, so this order relies on centred, above and below being 0,
    // 1 and 2.
    const char* align[] = {"c", "a", "b"};
    out += "]" + std::to_string(static_cast<int>(c.y0)) + align[c.alignment];
    out += " ";
  }
  return out;
}

// With ordering 1 and five topics, a clockwise run starts at the bottom right: topic 0 goes below
// the line at 110, topics 1 and 2 climb the left side, hence the reversal, and topics 3 and 4 end
// above the line at 90. Arrangements 1 and 2 use one side only, 3 hangs everything below the line
// and 4 sets everything above it.
TEST(LayoutGeometry, ArrangementCallsFollowTheTable) {
  const struct {
    int32_t arrangement, ordering, count;
    const char* calls;
  } cases[] = {
      {0, 0, 5, "R[01]100c Lr[234]100c "},
      {0, 1, 5, "R[0]110b Lr[12]100c R[34]90a "},
      {0, 1, 8, "R[01]110b Lr[2345]100c R[67]90a "},
      {0, 2, 5, "L[01]100c Rr[234]100c "},
      {0, 3, 5, "L[0]110b Rr[12]100c L[34]90a "},
      {0, 4, 5, "R[01]100c L[234]100c "},
      {0, 5, 5, "L[01]100c R[234]100c "},
      {1, 0, 3, "R[012]100c "},
      {1, 1, 3, "R[0]110b R[12]90a "},
      {1, 3, 3, "Rr[012]100c "},
      {1, 5, 3, "R[012]100c "},
      {2, 1, 3, "Lr[012]100c "},
      {2, 3, 3, "L[0]110b L[12]90a "},
      {2, 4, 3, "L[012]100c "},
      {3, 1, 4, "R[01]100b Lr[23]100b "},
      {3, 3, 4, "L[01]100b Rr[23]100b "},
      {3, 4, 4, "R[01]100b L[23]100b "},
      {3, 5, 4, "L[01]100b R[23]100b "},
      {4, 0, 4, "R[01]100a Lr[23]100a "},
      {4, 2, 4, "L[01]100a Rr[23]100a "},
      {4, 3, 4, "Rr[01]100a L[23]100a "},
      {4, 4, 4, "R[01]100a L[23]100a "},
      {4, 5, 4, "L[01]100a R[23]100a "},
      {0, 6, 4, ""},
      {5, 0, 4, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Calls(c.arrangement, c.ordering, c.count), c.calls)
        << c.arrangement << "/" << c.ordering;
  }
}

}  // namespace
