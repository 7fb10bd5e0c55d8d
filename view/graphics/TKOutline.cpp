/*
 * Builds a flat list of outline items and walks it with a cursor. Each item holds one point, so a
 * bézier takes three items in a row, which GetCurrent gathers and Next steps over as one. The
 * cursor starts on the first item: a reader calls GetCurrent, then Next until it returns false,
 * and gives the points with their anchors to ResolveOutlinePoints to place them in a box.
 */
#include "view/graphics/TKOutline.h"

namespace {

void Append(TKOutline& o, int32_t kind, double x = 0.0, double y = 0.0, int32_t anchor = 0) {
  auto item = std::make_unique<TKOutlineItem>();
  item->x = x;
  item->y = y;
  item->anchor = anchor;
  item->kind = kind;
  o.items.push_back(std::move(item));
}

}  // namespace

void TKOutline::AddBegin() {
  Append(*this, TKOutlineBegin);
}

void TKOutline::AddFigure(bool close) {
  Append(*this, close ? TKOutlineClose : TKOutlineFigure);
}

void TKOutline::MoveTo(double x, double y, int32_t anchor) {
  Append(*this, TKOutlineMove, x, y, anchor);
}

void TKOutline::LineTo(double x, double y, int32_t anchor) {
  Append(*this, TKOutlineLine, x, y, anchor);
}

bool TKOutline::AddItem(int32_t kind, const SXPointD* points, const int32_t* anchors) {
  if (!points || !anchors) return false;
  switch (kind) {
    case TKOutlineMove:
    case TKOutlineLine:
    case TKOutlineEllipse:
      Append(*this, kind, points[0].x, points[0].y, anchors[0]);
      return true;
    case TKOutlineBezier1:
      // The three bézier kinds are consecutive numbers, so kind + i yields 5, 6 and 7.
      for (int i = 0; i < 3; ++i) Append(*this, kind + i, points[i].x, points[i].y, anchors[i]);
      return true;
    default:
      return false;
  }
}

// Returns false past the end or on an incomplete bézier; in the second case kind is already set.
// The arrays need room for three points; begin, figure and close items leave them untouched.
bool TKOutline::GetCurrent(int32_t& kind, SXPointD* points, int32_t* anchors) const {
  if (cursor < 0 || cursor >= static_cast<int>(items.size())) return false;
  const auto at = [this](int i) { return items[static_cast<size_t>(i)].get(); };
  const TKOutlineItem* item = at(cursor);
  kind = item->kind;
  switch (kind) {
    case TKOutlineBegin:
    case TKOutlineFigure:
    case TKOutlineClose:
      return true;
    case TKOutlineMove:
    case TKOutlineLine:
    case TKOutlineEllipse:
      points[0] = {item->x, item->y};
      anchors[0] = item->anchor;
      return true;
    case TKOutlineBezier1: {
      if (cursor + 2 >= static_cast<int>(items.size())) return false;
      if (at(cursor + 1)->kind != TKOutlineBezier2 || at(cursor + 2)->kind != TKOutlineBezier3)
        return false;
      for (int i = 0; i < 3; ++i) {
        points[i] = {at(cursor + i)->x, at(cursor + i)->y};
        anchors[i] = at(cursor + i)->anchor;
      }
      return true;
    }
    default:
      return false;
  }
}

// Judges by the current item alone: 3 does not promise that the next two items complete the
// bézier. -1 means no readable item.
int TKOutline::CurrentPointCount() const {
  if (cursor < 0 || cursor >= static_cast<int>(items.size())) return -1;
  switch (items[static_cast<size_t>(cursor)]->kind) {
    case TKOutlineBegin:
    case TKOutlineFigure:
    case TKOutlineClose:
      return 0;
    case TKOutlineMove:
    case TKOutlineLine:
    case TKOutlineEllipse:
      return 1;
    case TKOutlineBezier1:
      return 3;
    default:
      return -1;
  }
}

bool TKOutline::Next() {
  const int n = static_cast<int>(items.size());
  for (int i = cursor + 1; i < n; ++i) {
    const int32_t k = items[static_cast<size_t>(i)]->kind;
    // Kinds 6 and 7 are passed over as parts of the bézier before them: from a bézier at index 2
    // the cursor goes to 5.
    if ((k >= TKOutlineBegin && k <= TKOutlineBezier1) || k == TKOutlineEllipse) {
      cursor = i;
      return true;
    }
  }
  cursor = n;
  return false;
}

void TKOutline::Clear() {
  items.clear();
  cursor = 0;
}

// Overwrites the points, so a set must be resolved only once. x and y are decided separately: for
// a box at x 10, 200 wide, a scaled 0.5 gives 110 and a right-pinned -5 gives 205, while anchor 3
// still scales y.
void ResolveOutlinePoints(SXPointD* points, const int32_t* anchors, int count, const SXPointD& o,
                          const SXPointD& size) {
  for (int i = 0; i < count; ++i) {
    SXPointD& p = points[i];
    const int32_t a = anchors[i];
    double x;
    double y;
    if (a == 1 || a == 5 || a == 6)
      x = o.x + p.x;
    else if (a == 3 || a == 7 || a == 8)
      x = o.x + size.x + p.x;
    else
      x = o.x + size.x * p.x;
    if (a == 2 || a == 5 || a == 7)
      y = o.y + p.y;
    else if (a == 4 || a == 6 || a == 8)
      y = o.y + size.y + p.y;
    else
      y = o.y + size.y * p.y;
    p = {x, y};
  }
}
