#pragma once
// The arithmetic of the map layout, free of the model: child orderings and sorts, the
// horizontal tree layout, the calls of the whole-map arrangements, mirroring and the point
// where a relation leaves a topic's box. Coordinates are top-left corners, y grows downwards.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/SXString.h"

struct SLMPoint {
  double x = 0;
  double y = 0;
  bool operator==(const SLMPoint&) const = default;
};

struct SLMSize {
  double width = 0;
  double height = 0;
  bool operator==(const SLMSize&) const = default;
};

// Arrangements of the central topic's children (kept in the central topic's side field).
enum ELMArrangement : int32_t {
  kArrangeRadial = 0,
  kArrangeRight = 1,
  kArrangeLeft = 2,
  kArrangeBottom = 3,
  kArrangeTop = 4,
};

// Orderings of children around their parent, and the further sort codes.
enum ELMSortCode : int32_t {
  kOrderClockwiseFromTop = 0,
  kOrderClockwiseFromRight = 1,
  kOrderAnticlockwiseFromTop = 2,
  kOrderAnticlockwiseFromLeft = 3,
  kOrderDownRightFirst = 4,
  kOrderDownLeftFirst = 5,
  kSortAlphanumeric = 6,
  kSortAlphabetic = 7,
  kSortComplete = 8,
  kSortNumber = 9,
};

// The box mirrored about the vertical centre line of the reference box: its new x.
double LMMirrorX(double x, double width, double refX, double refWidth);

// Where a ray from the centre of the box (x, y, w, h) in direction (vx, vy) leaves the box.
// A zero vector, or a vector along an edge of an empty box, gives the middle of the edge the
// ray would leave by (the right edge for a zero vector).
SLMPoint LMBorderPoint(double x, double y, double w, double h, double vx, double vy);

// True when child a comes strictly before child b around the parent p under ordering 0..5.
// A child whose x equals the parent's counts as right of it, one whose y equals the parent's
// as below it, so that every ordering is a strict weak order.
bool LMOrderingLess(int32_t ordering, SLMPoint a, SLMPoint b, SLMPoint p);

// Sorts 6 and 7 on plain names, strict: equal keys are left to the stable sort.
bool LMAlphanumericLess(SXStringView a, SXStringView b, bool backwards);
bool LMAlphabeticLess(SXStringView a, SXStringView b, bool backwards);
// Compares two runs of decimal digits by value, of any length: <0, 0, >0.
int LMCompareDigitRuns(SXStringView a, SXStringView b);
// The number symbol of a topic: its last quick symbol in 90..98 gives 1..9, 99 gives 0; -1 none.
int32_t LMNumberSymbolValue(const std::vector<int32_t>& quickSymbols);

// The new order of n items under a strict comparator of their indexes; ties keep their order.
std::vector<size_t> LMStableOrder(size_t n, const std::function<bool(size_t, size_t)>& less);

// One topic of a sub-tree to lay out.
struct SLMLayoutNode {
  double width = 0;
  double height = 0;
  double gap = 0;      // distance from parent
  double spacing = 0;  // distance between siblings
  bool expanded = true;
  std::vector<int32_t> children;  // indexes into the node list, in tree order
};

struct SLMLayoutTarget {
  int32_t node = -1;
  SLMPoint point;
  bool block = false;  // the topic moves with its whole sub-tree
};

struct SLMLayoutOutput {
  std::vector<SLMLayoutTarget> targets;            // children before their parent
  std::vector<std::pair<int32_t, int32_t>> sides;  // node, side 1 or 2; parents first
};

// Lays out node t as a horizontal tree at x from y = start; answers the end of its span.
double LMLayoutTree(const std::vector<SLMLayoutNode>& nodes, int32_t t, bool left, double start,
                    double x, SLMLayoutOutput& out);

enum ELMAlignment : int32_t { kAlignCentred = 0, kAlignAbove = 1, kAlignBelow = 2 };

// Lays out a group of siblings beside the edge and aligns the block on y0.
void LMLayoutSide(const std::vector<SLMLayoutNode>& nodes, std::vector<int32_t> group, bool left,
                  bool reverse, double y0, double edge, double spacing, double gap,
                  int32_t alignment, SLMLayoutOutput& out);

// One side call of a whole-map arrangement: which children (indexes in tree order), where.
struct SLMSideCall {
  std::vector<int32_t> members;
  bool left = false;
  bool reverse = false;
  double y0 = 0;
  int32_t alignment = kAlignCentred;
};

// The side calls of an arrangement and ordering for count children around the centre line c
// with the half spacing e; none for an ordering above 5 or an unknown arrangement.
std::vector<SLMSideCall> LMArrangeCalls(int32_t arrangement, int32_t ordering, int32_t count,
                                        double c, double e);
