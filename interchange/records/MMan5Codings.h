#pragma once
// How the values of an imported map's records read in this program's style attributes: the one
// table of codings between the records (and the MindManager lists they hold) and the codes the
// map drawings and the format dialogs use. A value with no counterpart answers kMMan5NoCode, and
// the attribute keeps what the theme gives it.

#include <cstdint>

inline constexpr int32_t kMMan5NoCode = -100;

namespace mman5coding {

// Topic shapes (attribute 285). The record lists None .. Image (0-8) as the dialogs do; its
// balloon shapes (CalloutLine 9 .. Highlight 14) stand one further on (10-15), after the
// dialogs' None of those shapes (9).
inline constexpr int32_t kTopicShape[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};

// Lines to the sub-topics (attribute 286): None, Straight, Arc, Curve, Elbow, RoundedElbow,
// ShearedElbow, Angle; the dialogs keep the sheared elbow at 5 and the rounded one at 6.
inline constexpr int32_t kLineKind[] = {0, 1, 2, 3, 4, 6, 5, 7};

// Vertical alignment of text and picture side by side (record: 2 top, 3 bottom, 4 centre) as
// attribute 290 (0 top, 1 centre, 2 bottom).
inline constexpr int32_t kVerticalAlignment[] = {kMMan5NoCode, kMMan5NoCode, 0, 2, 1};
// Horizontal alignment of text and picture one above the other (record: 0 left, 1 right,
// 4 centre) as attribute 290 (3 left, 4 centre, 5 right).
inline constexpr int32_t kHorizontalAlignment[] = {3, 5, kMMan5NoCode, kMMan5NoCode, 4};

// Relation dash styles (attribute 4, where 0 draws no line and 1 a solid one): Solid, RoundDot,
// SquareDot, Dash, DashDot, LongDash, LongDashDot, LongDashDotDot as the nearest rows of the
// line-style table.
inline constexpr int32_t kDashStyle[] = {1, 10, 5, 11, 3, 2, 16, 9};

// Relation ends (attributes 21 and 22): NoArrow, Arrow, OpenArrow, StealthArrow, DiamondArrow,
// OvalArrow as the line-end shapes none, triangle, open arrow, barbed arrow, diamond, circle.
inline constexpr int32_t kArrow[] = {0, 1, 4, 5, 3, 2};

template <class T, int32_t N>
constexpr int32_t Lookup(const T (&table)[N], int32_t value) {
  return value >= 0 && value < N ? table[value] : kMMan5NoCode;
}

}  // namespace mman5coding

// Each answers kMMan5NoCode for a value the table does not hold.
constexpr int32_t MMan5TopicShapeCode(int32_t shape) {
  return mman5coding::Lookup(mman5coding::kTopicShape, shape);
}
constexpr int32_t MMan5LineKindCode(int32_t kind) {
  return mman5coding::Lookup(mman5coding::kLineKind, kind);
}
// Attribute 290 from the record's alignments: the vertical one when the picture stands beside
// the text (placement 0 or 1), else the horizontal one.
constexpr int32_t MMan5AlignmentCode(int32_t placement, int32_t vertical, int32_t horizontal) {
  return placement == 0 || placement == 1
             ? mman5coding::Lookup(mman5coding::kVerticalAlignment, vertical)
             : mman5coding::Lookup(mman5coding::kHorizontalAlignment, horizontal);
}
constexpr int32_t MMan5DashStyleCode(int32_t dash) {
  return mman5coding::Lookup(mman5coding::kDashStyle, dash);
}
constexpr int32_t MMan5ArrowCode(int32_t arrow) {
  return mman5coding::Lookup(mman5coding::kArrow, arrow);
}
