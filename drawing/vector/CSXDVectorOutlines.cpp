/*
 * Turns a display list into hit-test paths grouped by line width, and those paths into one
 * bounding rectangle. A rebuild clears the groups and walks the shapes in list order, adding each
 * geometry, text or picture to the group of some width. Order matters, because a geometry shape
 * without a pen takes the width left by the one before it. The bounds are worked out on first
 * request and then cached, so a changed list shows in them after another rebuild.
 */
#include "drawing/vector/CSXDVectorOutlines.h"

#include <algorithm>
#include <cmath>

#include "drawing/vector/CSXDVectorPlayer.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;

void Include(SXRectD& r, double x, double y) {
  r.left = std::min(r.left, x);
  r.top = std::min(r.top, y);
  r.right = std::max(r.right, x);
  r.bottom = std::max(r.bottom, y);
}

bool IsDrawingRecord(int32_t type) {
  return type == VF_TYPE_LINE || type == VF_TYPE_ARC || type == VF_TYPE_SPLINE ||
         type == VF_TYPE_ELLIPSE || type == VF_TYPE_RECT || type == VF_TYPE_POLYLINE;
}

// Adds the drawing records of one geometry to the path.
void AddGeometry(ISXDPath& path, const CSXDVectorFormat& list, const SXDVectorSpan& geometry) {
  SXPointD current;
  for (size_t i = geometry.begin + 1; i < geometry.end; ++i) {
    const VF_RECORD* r = list.GetRecord(i);
    switch (r->GetType()) {
      case VF_TYPE_GSTART:
        current = static_cast<const VF_GSTART*>(r)->point;
        break;
      case VF_TYPE_LINE: {
        const SXPointD p = static_cast<const VF_LINE*>(r)->point;
        path.AddLine(current.x, current.y, p.x, p.y);
        current = p;
        break;
      }
      case VF_TYPE_ARC: {
        const auto* arc = static_cast<const VF_ARC*>(r);
        // The records hold angles in radians and this path takes degrees: a sweep of 1.5708
        // becomes 90.
        path.AddArc(arc->box.left, arc->box.top, arc->box.Width(), arc->box.Height(),
                    arc->startAngle * kRadToDeg, arc->sweepAngle * kRadToDeg);
        break;
      }
      case VF_TYPE_SPLINE: {
        const SXPointD* p = static_cast<const VF_SPLINE*>(r)->points;
        path.AddBezier(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
        current = p[3];
        break;
      }
      case VF_TYPE_ELLIPSE: {
        const SXRectD& b = static_cast<const VF_ELLIPSE*>(r)->box;
        path.AddEllipse(b.left, b.top, std::fabs(b.Width()), std::fabs(b.Height()));
        break;
      }
      case VF_TYPE_RECT: {
        SXRectD b = static_cast<const VF_RECT*>(r)->box;
        b.Normalize();
        path.AddRectangle(b.left, b.top, b.Width(), b.Height());
        break;
      }
      case VF_TYPE_POLYLINE: {
        const auto& points = static_cast<const VF_POLYLINE*>(r)->points;
        std::vector<TSXPoint<float>> narrow;
        narrow.reserve(points.size());
        for (const SXPointD& p : points) {
          narrow.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        }
        // An empty polyline adds nothing and leaves the current point alone; calling back() on it
        // would be undefined.
        if (!narrow.empty()) {
          path.AddLines(narrow.data(), static_cast<int>(narrow.size()));
          current = points.back();
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

void CSXDVectorOutlines::Clear() {
  groups_.clear();
  built_ = false;
  boundsComputed_ = false;
}

// Finds the group by exact comparison, so widths 1.0 and 1.0001 make two groups, and creates it on
// a miss. The reference points into groups_: a later call that adds a group may move the elements
// and leave it dangling, so do not hold it across calls.
CSXDVectorOutlines::Group& CSXDVectorOutlines::GroupOf(double width) {
  for (Group& g : groups_) {
    if (g.width == width) return g;
  }
  Group g;
  g.width = width;
  g.filled = CSXDPath::Create(width, true, false);
  g.outline = CSXDPath::Create(width, false, true);
  groups_.push_back(std::move(g));
  return groups_.back();
}

void CSXDVectorOutlines::Rebuild(const CSXDVectorFormat& list, ISXDVectorPlayDefaults& defaults) {
  Clear();
  built_ = true;
  SXDVectorSpan shape;
  for (bool more = list.FirstShape(shape); more; more = list.NextShape(shape)) {
    if (list.IsGeometryShape(shape)) {
      AddGeometryShape(list, shape, defaults);
    } else if (list.HasText(shape)) {
      AddTextShape(list, shape, defaults);
    } else if (list.HasRaster(shape)) {
      AddRasterShape(list, shape);
    }
  }
}

void CSXDVectorOutlines::AddGeometryShape(const CSXDVectorFormat& list, const SXDVectorSpan& shape,
                                          ISXDVectorPlayDefaults& defaults) {
  SXDVectorSpan geometry;
  if (!list.FirstGeometry(shape, geometry)) return;
  std::optional<double> width;
  for (size_t i = shape.begin + 1; i < geometry.begin; ++i) {
    if (list.GetRecordType(i) == VF_TYPE_PEN) {
      width = static_cast<const VF_PEN*>(list.GetRecord(i))->width;
      break;
    }
  }
  // Without a pen the shape inherits the width of the last geometry shape; 0.0 means there is none
  // to inherit, and the default pen decides. Pens of 3, none, 5 and none give widths 3, 3, 5 and
  // 5.
  if (!width) width = groupLineWidth_ == 0.0 ? defaults.DefaultPen().width : groupLineWidth_;
  groupLineWidth_ = *width;
  Group& group = GroupOf(*width);
  do {
    const auto* begin = static_cast<const VF_GBEGIN*>(list.GetRecord(geometry.begin));
    // Counts the drawing records after VF_GSTART to choose the path below. A filled geometry of
    // one rectangle counts 1 and joins the shared filled path; one built of three lines counts 3
    // and gets a path of its own in extra, as does one that counts 0.
    size_t drawn = 0;
    bool started = false;
    for (size_t i = geometry.begin + 1; i < geometry.end; ++i) {
      const int32_t type = list.GetRecordType(i);
      if (type == VF_TYPE_GSTART) started = true;
      if (started && IsDrawingRecord(type)) ++drawn;
    }
    if (!begin->fill) {
      AddGeometry(*group.outline, list, geometry);
    } else if (drawn == 1) {
      AddGeometry(*group.filled, list, geometry);
    } else {
      group.extra.push_back(CSXDPath::Create(group.width, true, true));
      AddGeometry(*group.extra.back(), list, geometry);
    }
  } while (list.NextGeometry(shape, geometry));
}

void CSXDVectorOutlines::AddTextShape(const CSXDVectorFormat& list, const SXDVectorSpan& shape,
                                      ISXDVectorPlayDefaults& defaults) {
  const auto* text = static_cast<const VF_TEXT*>(list.FindInShape(shape, VF_TYPE_TEXT));
  if (!text) return;
  const auto* fontRecord = static_cast<const VF_FONT*>(list.FindInShape(shape, VF_TYPE_FONT));
  std::optional<CTKFont> own;
  if (fontRecord) {
    own.emplace(fontRecord->faceName, fontRecord->size, fontRecord->styleBits, TKUnitPoint);
  } else if (!cachedFont_) {
    cachedFont_ = defaults.DefaultFont();
  }
  SXDTextBox box;
  box.text = text->text;
  box.font = own ? &*own : &*cachedFont_;
  box.formatFlags = fontRecord ? fontRecord->textFlags : 0;
  box.x = text->box.left;
  box.y = text->box.top;
  const double w = text->box.Width();
  const double h = text->box.Height();
  if (w > 0.0 && h > 0.0) {
    box.width = w;
    box.height = h;
  }
  box.limitHeight = text->bounded;
  // Text and pictures go under a fixed width of 1.0 and leave the inherited line width untouched.
  GroupOf(1.0).outline->AddTextBox(box);
}

void CSXDVectorOutlines::AddRasterShape(const CSXDVectorFormat& list, const SXDVectorSpan& shape) {
  const auto* raster = static_cast<const VF_RASTER*>(list.FindInShape(shape, VF_TYPE_RASTER));
  if (!raster) return;
  const SXRectD& p = raster->placement;
  // Starts as the natural size set at the placement's corner; a record with a size of its own uses
  // the placement instead, the same choice the player makes.
  SXRectD r(p.left, p.top, p.left + raster->naturalSize.x, p.top + raster->naturalSize.y);
  if (raster->hasSize) r = p;
  if (raster->clip) {
    const SXRectD& c = raster->clipBox;
    // Intersects with the clip box. A picture from 10 to 110 clipped to 50 to 80 leaves 50 to 80;
    // clipped to 200 to 300 it gives left 200 and right 110, an inverted box that must be dropped
    // before Normalize turns it into a real one.
    r = {std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
         std::min(r.bottom, c.bottom)};
    if (r.right < r.left || r.bottom < r.top) return;
  }
  r.Normalize();
  GroupOf(1.0).filled->AddRectangle(r.left, r.top, r.Width(), r.Height());
}

SXRectD CSXDVectorOutlines::ComputeBounds() {
  if (boundsComputed_) return bounds_;
  SXRectD b;
  const auto includeBox = [&](const SXRectD& box) {
    Include(b, box.left, box.top);
    Include(b, box.right, box.bottom);
  };
  for (Group& g : groups_) {
    const SXRectD filled = g.filled->GetBounds();
    const SXRectD outline = g.outline->GetBounds();
    const bool filledFlat = filled.Width() == 0.0 || filled.Height() == 0.0;
    const bool outlineFlat = outline.Width() == 0.0 || outline.Height() == 0.0;
    // A flat box (an empty path among them) adds only its far corner.
    if (filledFlat) {
      Include(b, filled.right, filled.bottom);
    } else {
      includeBox(filled);
    }
    // When the filled path is flat too, a flat outline counts with both corners, so a group whose
    // outline bounds are (-5, 3, 20, 3) still reaches left to -5.
    if (outlineFlat && !filledFlat) {
      Include(b, outline.right, outline.bottom);
    } else {
      includeBox(outline);
    }
    for (auto& path : g.extra) includeBox(path->GetBounds());
  }
  bounds_ = b;
  boundsComputed_ = true;
  return bounds_;
}
