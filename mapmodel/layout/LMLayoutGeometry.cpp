/*
 * Does the arithmetic of map layout on plain numbers and indices, without touching topics.
 * LMArrangeCalls splits the main topics into groups, one per call of LMLayoutSide; that stacks a
 * group on one side through the recursive LMLayoutTree and then shifts it into place, and the
 * results gather in the SLMLayoutOutput passed along. The other functions sort topics by position,
 * name or number symbol, and find mirrored and border points. Y grows downwards throughout.
 */
#include "mapmodel/layout/LMLayoutGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

using Key = std::array<double, 3>;

// Ordering 0: the right side from top to bottom, then the left side from bottom to top.
Key ClockwiseKey(SLMPoint a, SLMPoint p) {
  // A point straight above or below p counts as right. Around (0,0) the points (10,-5), (10,5),
  // (-10,5), (-10,-5) get the keys {0,-5}, {0,5}, {1,-5}, {1,5}, which is the clockwise order.
  return a.x >= p.x ? Key{0, a.y, 0} : Key{1, -a.y, 0};
}

// Negating each part reverses the order of two keys, while equal keys stay equal.
Key Negated(Key k) {
  return {-k[0], -k[1], -k[2]};
}

// Keys compare part by part, the first difference deciding. The orderings that start at a side put
// the lower half first (leading 0), then the upper half (leading 1).
Key OrderingKey(int32_t ordering, SLMPoint a, SLMPoint p) {
  const bool right = a.x >= p.x;
  const bool lower = a.y >= p.y;
  switch (ordering) {
    case kOrderClockwiseFromTop:
      return ClockwiseKey(a, p);
    case kOrderClockwiseFromRight: {
      if (lower) {
        // The third part of a clockwise key is 0, so it can be dropped to make room for the half.
        const Key k = ClockwiseKey(a, p);
        return {0, k[0], k[1]};
      }
      return right ? Key{1, 1, a.y} : Key{1, 0, -a.y};
    }
    case kOrderAnticlockwiseFromTop:
      return Negated(ClockwiseKey(a, p));
    case kOrderAnticlockwiseFromLeft: {
      if (lower) {
        const Key k = Negated(ClockwiseKey(a, p));
        return {0, k[0], k[1]};
      }
      return right ? Key{1, 0, -a.y} : Key{1, 1, a.y};
    }
    case kOrderDownRightFirst:
      return {right ? 0.0 : 1.0, a.y, 0};
    case kOrderDownLeftFirst:
      return {right ? 1.0 : 0.0, a.y, 0};
    default:
      // An unknown ordering makes all points equal, so a stable sort leaves them as they were.
      return {0, 0, 0};
  }
}

size_t LeadingDigits(SXStringView s) {
  size_t n = 0;
  while (n < s.size() && s[n] >= u'0' && s[n] <= u'9') ++n;
  return n;
}

std::vector<int32_t> Range(int32_t from, int32_t to) {
  std::vector<int32_t> v;
  for (int32_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// Reflects a box about the vertical middle of the reference box. With x 100, width 20 and a
// reference from 0 to 50 the result is -70: the distance of 50 to the reference is kept on the
// other side.
double LMMirrorX(double x, double width, double refX, double refWidth) {
  return 2 * refX + refWidth - x - width;
}

// Finds where a ray from the centre of the box along (vx, vy) meets the border. For a box of 100
// by 50 at the origin and the direction (1,1), 50 < 100 selects the bottom edge and gives (75,50).
SLMPoint LMBorderPoint(double x, double y, double w, double h, double vx, double vy) {
  const double cx = x + 0.5 * w;
  const double cy = y + 0.5 * h;
  if (std::fabs(vx) * h < std::fabs(vy) * w) {
    const double edge = vy < 0 ? y : y + h;
    return {cx + vx * (edge - cy) / vy, edge};
  }
  const double edge = vx < 0 ? x : x + w;
  // Avoids a division by zero; a zero direction ends up here and gets the middle of the right
  // edge.
  if (vx == 0) return {edge, cy};
  return {edge, cy + vy * (edge - cx) / vx};
}

bool LMOrderingLess(int32_t ordering, SLMPoint a, SLMPoint b, SLMPoint p) {
  return OrderingKey(ordering, a, p) < OrderingKey(ordering, b, p);
}

// Compares numbers of any length without converting them, so nothing can overflow. Without leading
// zeros the longer run is the larger number: "007" against "12" becomes "7" against "12" and gives
// -1. A run of zeros becomes empty and equals any other zero.
int LMCompareDigitRuns(SXStringView a, SXStringView b) {
  const size_t za = std::min(a.find_first_not_of(u'0'), a.size());
  const size_t zb = std::min(b.find_first_not_of(u'0'), b.size());
  a.remove_prefix(za);
  b.remove_prefix(zb);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Names that start with equal numbers tie whatever follows, so "2 b" and "02 a" keep their order
// in a stable sort. The backwards flag reverses only the comparison of numbers.
bool LMAlphanumericLess(SXStringView a, SXStringView b, bool backwards) {
  const size_t da = LeadingDigits(a);
  const size_t db = LeadingDigits(b);
  if ((da > 0) != (db > 0)) return da > 0;  // numbered names first in either direction
  if (da > 0) {
    const int c = LMCompareDigitRuns(a.substr(0, da), b.substr(0, db));
    return backwards ? c > 0 : c < 0;
  }
  return a < b;
}

bool LMAlphabeticLess(SXStringView a, SXStringView b, bool backwards) {
  // Swaps the operands instead of negating the result, since a negated test would call equal names
  // less than each other and break the sort.
  return backwards ? b < a : a < b;
}

// The last number symbol in the list wins: {90, 12, 93} gives 4. Symbol 99 gives 0, and -1 means
// there is none.
int32_t LMNumberSymbolValue(const std::vector<int32_t>& quickSymbols) {
  for (auto it = quickSymbols.rbegin(); it != quickSymbols.rend(); ++it) {
    if (*it >= 90 && *it <= 98) return *it - 89;
    if (*it == 99) return 0;
  }
  return -1;
}

// Returns indices, not values: entry i names the element that belongs at place i, so the values 3,
// 1, 2 give {1, 2, 0}. The less function receives indices as well.
std::vector<size_t> LMStableOrder(size_t n, const std::function<bool(size_t, size_t)>& less) {
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), less);
  return order;
}

// Places node t and its visible descendants from start downwards and returns the lower end of the
// space used, without trailing spacing. A node is added to the sides before its children but to
// the targets after them, because its height depends on theirs.
double LMLayoutTree(const std::vector<SLMLayoutNode>& nodes, int32_t t, bool left, double start,
                    double x, SLMLayoutOutput& out) {
  const SLMLayoutNode& n = nodes[static_cast<size_t>(t)];
  out.sides.emplace_back(t, left ? 2 : 1);
  double end = 0;
  bool block = false;
  if (n.expanded && !n.children.empty()) {
    double cursor = start;
    for (int32_t c : n.children) {
      const double w = nodes[static_cast<size_t>(c)].width;
      // On the left the child's own width is subtracted too, so that its right edge lies one gap
      // from the parent.
      const double cx = left ? x - n.gap - w : x + n.width + n.gap;
      cursor = LMLayoutTree(nodes, c, left, cursor, cx, out) + n.spacing;
    }
    end = cursor;
    // A node taller than its stack of children sets the end itself. Both sides of the test include
    // one spacing, because the cursor has one after the last child; it is taken off below.
    if (n.spacing + n.height > end - start) end = start + n.height + n.spacing;
    end -= n.spacing;
  } else {
    end = start + n.height;
    block = true;
  }
  // Centres the node on its span. With two children of height 20, spacing 10 and an own height of
  // 30, the span is 0 to 50 and the node stands at 10.
  out.targets.push_back({t, {x, (start + end - n.height) / 2}, block});
  return end;
}

// Stacks a group on one side of edge, then aligns the stack to y0. The group is a copy, so
// reversing it does not affect the caller.
void LMLayoutSide(const std::vector<SLMLayoutNode>& nodes, std::vector<int32_t> group, bool left,
                  bool reverse, double y0, double edge, double spacing, double gap,
                  int32_t alignment, SLMLayoutOutput& out) {
  if (reverse) std::reverse(group.begin(), group.end());
  // The output may already hold targets of earlier calls; only those from this index on are
  // shifted.
  const size_t firstTarget = out.targets.size();
  const double first = alignment == kAlignBelow ? y0 : 0;
  double running = first;
  double lastEnd = first;
  for (int32_t c : group) {
    const double w = nodes[static_cast<size_t>(c)].width;
    const double x = left ? edge - gap - w : edge + gap;
    lastEnd = LMLayoutTree(nodes, c, left, running, x, out);
    running = lastEnd + spacing;
  }
  const double h = lastEnd - first;
  double shift = 0;
  if (alignment == kAlignAbove) shift = y0 - h;
  // Two leaves of height 20 with spacing 10 make a stack of 50; for y0 100 the shift is 75, so it
  // spans 75 to 125.
  if (alignment == kAlignCentred) shift = y0 - h / 2;
  for (size_t i = firstTarget; i < out.targets.size(); ++i) out.targets[i].point.y += shift;
}

// Chooses which indices go on which side, in which direction and against which height. An ordering
// outside 0..5, a negative count or an unknown arrangement gives no calls.
std::vector<SLMSideCall> LMArrangeCalls(int32_t arrangement, int32_t ordering, int32_t count,
                                        double c, double e) {
  if (ordering < 0 || ordering > 5 || count < 0) return {};
  // An odd topic falls into the later part: for 7 topics half is 3, q1 is 1 and q3 is 5, so the
  // quarters hold {0} and {5,6} and the middle {1,2,3,4}.
  const int32_t half = count / 2;
  const int32_t q1 = half / 2;
  const int32_t q3 = half + (count - half) / 2;
  const std::vector<int32_t> all = Range(0, count);
  const std::vector<int32_t> first = Range(0, half);
  const std::vector<int32_t> second = Range(half, count);
  const std::vector<int32_t> middle = Join(Range(q1, half), Range(half, q3));
  const std::vector<int32_t> quarter1 = Range(0, q1);
  const std::vector<int32_t> quarter4 = Range(q3, count);
  constexpr bool L = true, R = false, Rev = true, Fwd = false;
  using Calls = std::vector<SLMSideCall>;
  switch (arrangement) {
    case kArrangeRadial:
      switch (ordering) {
        case 0:
          // Stacks are built from the top down, so a side that should read upwards is passed
          // reversed.
          return Calls{{first, R, Fwd, c, kAlignCentred}, {second, L, Rev, c, kAlignCentred}};
        case 1:
          // The first quarter hangs below c + e and the last stands above c - e on the same side,
          // which leaves a space of 2e between them; the middle half fills the other side.
          return Calls{{quarter1, R, Fwd, c + e, kAlignBelow},
                       {middle, L, Rev, c, kAlignCentred},
                       {quarter4, R, Fwd, c - e, kAlignAbove}};
        case 2:
          return Calls{{first, L, Fwd, c, kAlignCentred}, {second, R, Rev, c, kAlignCentred}};
        case 3:
          return Calls{{quarter1, L, Fwd, c + e, kAlignBelow},
                       {middle, R, Rev, c, kAlignCentred},
                       {quarter4, L, Fwd, c - e, kAlignAbove}};
        case 4:
          return Calls{{first, R, Fwd, c, kAlignCentred}, {second, L, Fwd, c, kAlignCentred}};
        default:
          return Calls{{first, L, Fwd, c, kAlignCentred}, {second, R, Fwd, c, kAlignCentred}};
      }
    case kArrangeRight:
      if (ordering == 1) {
        return Calls{{first, R, Fwd, c + e, kAlignBelow}, {second, R, Fwd, c - e, kAlignAbove}};
      }
      if (ordering == 2 || ordering == 3) return Calls{{all, R, Rev, c, kAlignCentred}};
      return Calls{{all, R, Fwd, c, kAlignCentred}};
    case kArrangeLeft:
      if (ordering == 0 || ordering == 1) return Calls{{all, L, Rev, c, kAlignCentred}};
      if (ordering == 3) {
        return Calls{{first, L, Fwd, c + e, kAlignBelow}, {second, L, Fwd, c - e, kAlignAbove}};
      }
      return Calls{{all, L, Fwd, c, kAlignCentred}};
    case kArrangeBottom:
      switch (ordering) {
        case 0:
        case 1:
          return Calls{{first, R, Fwd, c, kAlignBelow}, {second, L, Rev, c, kAlignBelow}};
        case 2:
        case 3:
          return Calls{{first, L, Fwd, c, kAlignBelow}, {second, R, Rev, c, kAlignBelow}};
        case 4:
          return Calls{{first, R, Fwd, c, kAlignBelow}, {second, L, Fwd, c, kAlignBelow}};
        default:
          return Calls{{first, L, Fwd, c, kAlignBelow}, {second, R, Fwd, c, kAlignBelow}};
      }
    case kArrangeTop:
      switch (ordering) {
        case 0:
        case 1:
          return Calls{{first, R, Fwd, c, kAlignAbove}, {second, L, Rev, c, kAlignAbove}};
        case 2:
          return Calls{{first, L, Fwd, c, kAlignAbove}, {second, R, Rev, c, kAlignAbove}};
        case 3:
          // With 4 topics the right side reads 1, 0 from the top and the left side 2, 3.
          return Calls{{first, R, Rev, c, kAlignAbove}, {second, L, Fwd, c, kAlignAbove}};
        case 4:
          return Calls{{first, R, Fwd, c, kAlignAbove}, {second, L, Fwd, c, kAlignAbove}};
        default:
          return Calls{{first, L, Fwd, c, kAlignAbove}, {second, R, Fwd, c, kAlignAbove}};
      }
    default:
      return {};
  }
}
