#pragma once
// Anchored shape outlines: items whose points are resolved against a box before they are drawn.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/TSXRect.h"

enum TKOutlineItemKind : int32_t {
  TKOutlineBegin = 0,
  TKOutlineFigure = 1,
  TKOutlineClose = 2,
  TKOutlineMove = 3,
  TKOutlineLine = 4,
  TKOutlineBezier1 = 5,
  TKOutlineBezier2 = 6,
  TKOutlineBezier3 = 7,
  TKOutlineEllipse = 8,
};

// How a coordinate follows the box: 0 scales both, 1/3 pin x left/right, 2/4 pin y top/bottom,
// 5-8 pin both to the left-top, left-bottom, right-top and right-bottom corners.
enum TKOutlineAnchor : int32_t {
  TKAnchorScale = 0,
  TKAnchorLeft = 1,
  TKAnchorTop = 2,
  TKAnchorRight = 3,
  TKAnchorBottom = 4,
  TKAnchorLeftTop = 5,
  TKAnchorLeftBottom = 6,
  TKAnchorRightTop = 7,
  TKAnchorRightBottom = 8,
};

struct TKOutlineItem {
  double x = 0.0;
  double y = 0.0;
  int32_t anchor = TKAnchorScale;
  int32_t kind = TKOutlineBegin;
};

struct TKOutline {
  std::vector<std::unique_ptr<TKOutlineItem>> items;
  int cursor = 0;

  void AddBegin();
  void AddFigure(bool close);
  void MoveTo(double x, double y, int32_t anchor);
  void LineTo(double x, double y, int32_t anchor);
  // Kinds 3, 4, 8 take one point, 5 three (a bézier); other kinds are refused.
  bool AddItem(int32_t kind, const SXPointD* points, const int32_t* anchors);

  bool GetCurrent(int32_t& kind, SXPointD* points, int32_t* anchors) const;
  int CurrentPointCount() const;
  bool Next();
  void Clear();
};

void ResolveOutlinePoints(SXPointD* points, const int32_t* anchors, int count,
                          const SXPointD& origin, const SXPointD& size);
