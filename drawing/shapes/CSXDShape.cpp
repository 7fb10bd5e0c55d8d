/*
 * Stores, copies, serializes and draws the geometry of the shape primitives. Values() gives a
 * pointer straight into the current snapshot; setters write through it and do nothing when it is
 * null, while Value() reads through it and falls back to 0. Coordinates stay fractions of the
 * drawing's box until AddToPath multiplies them by the size it is given. Clone makes an empty
 * object of the same class and fills it through the ordinary setter.
 */
#include "drawing/shapes/CSXDShape.h"

#include <utility>

#include "framework/io/CSXArch.h"
#include "view/graphics/ITKGraphics.h"

SX_IMPLEMENT_RTTI(CSXDShape, CSXDObject)
SX_IMPLEMENT_RTTI(CSXDShapeLine, CSXDShape)
SX_IMPLEMENT_RTTI(CSXDShapeRectangle, CSXDShape)
SX_IMPLEMENT_RTTI(CSXDShapeEllipse, CSXDShape)
SX_IMPLEMENT_RTTI(CSXDShapeArc, CSXDShape)
SX_IMPLEMENT_RTTI(CSXDShapeBezier, CSXDShape)

namespace {

// Puts a box of left, top, right, bottom in ascending order, each axis by itself: {0.8, 0.1, 0.2,
// 0.5} becomes {0.2, 0.1, 0.8, 0.5}. Entries past the fourth are not touched, so an arc can pass
// its whole record.
void Order(double* v) {
  if (v[0] > v[2]) std::swap(v[0], v[2]);
  if (v[1] > v[3]) std::swap(v[1], v[3]);
}

}  // namespace

// ---- base

double* CSXDShape::Values() const {
  // The const_cast lets const readers and the setters share this one lookup; callers that only
  // read must not write through the result.
  CSXDShapeProp* s = const_cast<CSXDShape*>(this)->Prop<CSXDShapeProp>();
  if (!s) return nullptr;
  // Each class's snapshot is the values record of its own field count.
  switch (ValueCount()) {
    case 4:
      return static_cast<CSXDShapeValuesProp<4>*>(s)->v.data();
    case 6:
      return static_cast<CSXDShapeValuesProp<6>*>(s)->v.data();
    case 8:
      return static_cast<CSXDShapeValuesProp<8>*>(s)->v.data();
    // A shape class with another field count needs its own case above; without one its setters do
    // nothing, its values read as 0 and serializing it sets the archive's error.
    default:
      return nullptr;
  }
}

double CSXDShape::Value(size_t index) const {
  const double* v = Values();
  return v && index < ValueCount() ? v[index] : 0.0;
}

void CSXDShape::SerializeValues(CSXArch& ar) {
  // The base record comes first, then the fields in index order; reading and writing share this
  // path, so changing the order changes the stored format.
  CSXDObject::Serialize(ar);
  double* v = Values();
  if (!v) {
    ar.SetError();
    return;
  }
  const size_t n = ValueCount();
  // Straight into the snapshot: a stored box is not reordered, an angle not reduced.
  for (size_t i = 0; i < n && !ar.HasError(); ++i) {
    if (ar.IsStoring()) {
      ar.WriteDouble(v[i]);
    } else {
      ar.ReadDouble(v[i]);
    }
  }
}

CSXDShape* CSXDShape::MakeSibling() const {
  // Null without an object store or when the new object is not a shape, and Clone passes that null
  // on to its caller.
  CSXObjectManager_RTTIObject* om = GetObjects();
  return om ? SXDCast<CSXDShape>(om->CreateObject(GetClassID())) : nullptr;
}

// ---- line

void CSXDShapeLine::SetPoints(double x1, double y1, double x2, double y2) {
  if (double* v = Values()) {
    v[0] = x1;
    v[1] = y1;
    v[2] = x2;
    v[3] = y2;
  }
}

void CSXDShapeLine::SetPoints(const SXPointD& start, const SXPointD& end) {
  SetPoints(start.x, start.y, end.x, end.y);
}

void CSXDShapeLine::SetStartPoint(const SXPointD& point) {
  if (double* v = Values()) {
    v[0] = point.x;
    v[1] = point.y;
  }
}

void CSXDShapeLine::SetEndPoint(const SXPointD& point) {
  if (double* v = Values()) {
    v[2] = point.x;
    v[3] = point.y;
  }
}

void CSXDShapeLine::AddToPath(ITKGraphics* g, double sx, double sy) {
  if (!g) return;
  // Both ends are scaled separately: in a box of 200 by 80 the point (0.5, 1) lands at (100, 80).
  g->AddLine(Value(0) * sx, Value(1) * sy, Value(2) * sx, Value(3) * sy);
}

CSXDShape* CSXDShapeLine::Clone() {
  auto* copy = dynamic_cast<CSXDShapeLine*>(MakeSibling());
  if (copy) copy->SetPoints(GetStartPoint(), GetEndPoint());
  return copy;
}

// ---- rectangle

void CSXDShapeRectangle::SetRect(double x, double y, double width, double height) {
  // A negative size is allowed, as the corners are ordered afterwards: x 0.75 with width -0.5 is
  // stored as 0.25 to 0.75.
  SetRect(SXRectD(x, y, x + width, y + height));
}

void CSXDShapeRectangle::SetRect(const SXPointD& corner1, const SXPointD& corner2) {
  SetRect(SXRectD(corner1.x, corner1.y, corner2.x, corner2.y));
}

void CSXDShapeRectangle::SetRect(const SXRectD& rect) {
  if (double* v = Values()) {
    v[0] = rect.left;
    v[1] = rect.top;
    v[2] = rect.right;
    v[3] = rect.bottom;
    Order(v);
  }
}

void CSXDShapeRectangle::AddToPath(ITKGraphics* g, double sx, double sy) {
  if (!g) return;
  const SXRectD r = GetRect();
  // The path wants a corner and a size, not two corners: 0.25 to 0.75 at sx 200 gives x 100 · 0.5
  // = 50 and width 100.
  g->AddRectangle(r.left * sx, r.top * sy, (r.right - r.left) * sx, (r.bottom - r.top) * sy);
}

CSXDShape* CSXDShapeRectangle::Clone() {
  auto* copy = dynamic_cast<CSXDShapeRectangle*>(MakeSibling());
  // SetRect orders the corners, so a box read from a file with left beyond right comes out ordered
  // in the copy.
  if (copy) copy->SetRect(GetRect());
  return copy;
}

// ---- ellipse

void CSXDShapeEllipse::SetEllipse(double x, double y, double width, double height) {
  // Unlike the rectangle and the arc, this record holds a position and a size, and Order must not
  // be run on it: it would compare x with the width.
  if (double* v = Values()) {
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
  }
}

void CSXDShapeEllipse::AddToPath(ITKGraphics* g, double sx, double sy) {
  if (!g) return;
  g->AddEllipse(GetX() * sx, GetY() * sy, GetWidth() * sx, GetHeight() * sy);
}

CSXDShape* CSXDShapeEllipse::Clone() {
  auto* copy = dynamic_cast<CSXDShapeEllipse*>(MakeSibling());
  if (copy) copy->SetEllipse(GetX(), GetY(), GetWidth(), GetHeight());
  return copy;
}

// ---- arc

void CSXDShapeArc::SetArc(double x, double y, double width, double height, double start,
                          double sweep) {
  SetArc(SXRectD(x, y, x + width, y + height), start, sweep);
}

void CSXDShapeArc::SetArc(const SXRectD& rect, double start, double sweep) {
  if (double* v = Values()) {
    v[0] = rect.left;
    v[1] = rect.top;
    v[2] = rect.right;
    v[3] = rect.bottom;
    v[4] = start;
    v[5] = sweep;
    // Only the box is ordered; start and sweep stay as given, so a box passed right to left is not
    // turned into a mirrored arc.
    Order(v);
  }
}

SXPointD CSXDShapeArc::PointAt(double angle) const {
  // The angle is the ellipse's parameter, scaled by half the width and half the height. For the
  // box (0, 0, 1, 0.5), angle 0 gives (1, 0.25) and π/2 gives (0.5, 0.5). The result is in box
  // fractions, not yet scaled.
  const SXRectD r = GetRect();
  return {(r.left + r.right) / 2 + std::cos(angle) * (r.right - r.left) / 2,
          (r.top + r.bottom) / 2 + std::sin(angle) * (r.bottom - r.top) / 2};
}

void CSXDShapeArc::AddToPath(ITKGraphics* g, double sx, double sy) {
  if (!g) return;
  const SXRectD r = GetRect();
  // Only the box is scaled; the angles go out as stored, in radians and unreduced, even when sx
  // and sy differ.
  g->AddArc(r.left * sx, r.top * sy, (r.right - r.left) * sx, (r.bottom - r.top) * sy,
            GetStartAngle(), GetSweepAngle());
}

CSXDShape* CSXDShapeArc::Clone() {
  auto* copy = dynamic_cast<CSXDShapeArc*>(MakeSibling());
  if (copy) copy->SetArc(GetRect(), GetStartAngle(), GetSweepAngle());
  return copy;
}

// ---- Bézier

void CSXDShapeBezier::SetPoints(const SXPointD& start, const SXPointD& control1,
                                const SXPointD& control2, const SXPointD& end) {
  // Record order is start, first control, second control, end, so the end point sits at 6 and 7
  // here, not at 2 and 3 as in a line.
  if (double* v = Values()) {
    v[0] = start.x;
    v[1] = start.y;
    v[2] = control1.x;
    v[3] = control1.y;
    v[4] = control2.x;
    v[5] = control2.y;
    v[6] = end.x;
    v[7] = end.y;
  }
}

void CSXDShapeBezier::SetStartPoint(const SXPointD& point) {
  if (double* v = Values()) {
    v[0] = point.x;
    v[1] = point.y;
  }
}

void CSXDShapeBezier::SetEndPoint(const SXPointD& point) {
  if (double* v = Values()) {
    v[6] = point.x;
    v[7] = point.y;
  }
}

void CSXDShapeBezier::SetControlPoint1(const SXPointD& point) {
  // Moves this control point alone; the ends and the other control point stay where they are.
  if (double* v = Values()) {
    v[2] = point.x;
    v[3] = point.y;
  }
}

void CSXDShapeBezier::SetControlPoint2(const SXPointD& point) {
  if (double* v = Values()) {
    v[4] = point.x;
    v[5] = point.y;
  }
}

void CSXDShapeBezier::AddToPath(ITKGraphics* g, double sx, double sy) {
  if (!g) return;
  g->AddBezier(Value(0) * sx, Value(1) * sy, Value(2) * sx, Value(3) * sy, Value(4) * sx,
               Value(5) * sy, Value(6) * sx, Value(7) * sy);
}

CSXDShape* CSXDShapeBezier::Clone() {
  auto* copy = dynamic_cast<CSXDShapeBezier*>(MakeSibling());
  if (copy) copy->SetPoints(GetStartPoint(), GetControlPoint1(), GetControlPoint2(), GetEndPoint());
  return copy;
}
