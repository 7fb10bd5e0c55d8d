/*
 * Keeps an ordered list of shape references with a start point, a current point and a closed flag,
 * and passes drawing, hit and load/save work on to the shapes. AddShape and InsertShape keep the
 * two points in step with the list. Close sets the flag, which switches Draw from stroking to
 * filling and lets HitTest and IntersectsRect accept the interior. A reference can be null after a
 * load, so loops test it before use.
 */
#include "drawing/shapes/CSXDShapeFigure.h"

#include <cmath>
#include <utility>

#include "framework/io/CSXArch.h"
#include "view/graphics/ITKGraphics.h"

SX_IMPLEMENT_RTTI(CSXDShapeFigure, CSXDObject)

bool CSXDShapeFigureProp::EqualValues(const CSXDObjectProp& other) const {
  const auto& o = static_cast<const CSXDShapeFigureProp&>(other);
  return CSXDObjectProp::EqualValues(other) && SXDSameIds(shapes, o.shapes) && start == o.start &&
         current == o.current && closed == o.closed;
}

// Copies the references, so both property sets point at the same shapes; Clone duplicates them
// instead. A new field has to be added here and in EqualValues, Clone and Serialize.
void CSXDShapeFigureProp::CopyValues(const CSXDObjectProp& other) {
  CSXDObjectProp::CopyValues(other);
  const auto& o = static_cast<const CSXDShapeFigureProp&>(other);
  shapes = o.shapes;
  start = o.start;
  current = o.current;
  closed = o.closed;
}

bool CSXDShapeFigure::IsClosed() const {
  const CSXDShapeFigureProp* f = std::as_const(*this).Fields();
  return f && f->closed;
}

SXPointD CSXDShapeFigure::GetStartPoint() const {
  const CSXDShapeFigureProp* f = std::as_const(*this).Fields();
  return f ? f->start : SXPointD();
}

SXPointD CSXDShapeFigure::GetCurrentPoint() const {
  const CSXDShapeFigureProp* f = std::as_const(*this).Fields();
  return f ? f->current : SXPointD();
}

size_t CSXDShapeFigure::GetShapeCount() const {
  const CSXDShapeFigureProp* f = std::as_const(*this).Fields();
  return f ? f->shapes.size() : 0;
}

SXDRef<CSXDShape> CSXDShapeFigure::GetShape(size_t index) const {
  const CSXDShapeFigureProp* f = std::as_const(*this).Fields();
  if (!f || index >= f->shapes.size()) return {};
  return f->shapes[index];
}

CSXDShape* CSXDShapeFigure::MakeLine(const SXPointD& a, const SXPointD& b) {
  CSXObjectManager_RTTIObject* om = GetObjects();
  auto* line = om ? SXDCast<CSXDShapeLine>(om->CreateObject(&CSXDShapeLine::classID)) : nullptr;
  if (line) line->SetPoints(a, b);
  return line;
}

void CSXDShapeFigure::AddShape(CSXDShape* shape, const SXPointD& start, const SXPointD& end) {
  CSXDShapeFigureProp* f = Fields();
  if (!shape || !f) return;
  if (f->shapes.empty()) {
    f->start = start;
  } else if (!(f->current == start)) {
    // With current at (1,0), adding a shape from (1,1) to (0,1) stores a line (1,0)-(1,1) and then
    // the shape, and current becomes (0,1). If the line cannot be made, the shape is still added.
    if (CSXDShape* link = MakeLine(f->current, start)) f->shapes.push_back(SXDRef<CSXDShape>(link));
  }
  f->current = end;
  f->shapes.push_back(SXDRef<CSXDShape>(shape));
}

void CSXDShapeFigure::InsertShape(CSXDShape* shape, const SXPointD& start, const SXPointD& end,
                                  size_t index) {
  CSXDShapeFigureProp* f = Fields();
  if (!shape || !f) return;
  const size_t count = f->shapes.size();
  // An index past the end means append. In an empty figure both start and current are set; at the
  // front of a longer list only start moves, in the middle neither. Unlike AddShape, this adds no
  // connecting line.
  if (index > count) index = count;
  if (index == 0) f->start = start;
  if (index == count) f->current = end;
  f->shapes.insert(index, SXDRef<CSXDShape>(shape));
}

void CSXDShapeFigure::Close(bool addClosingLine) {
  CSXDShapeFigureProp* f = Fields();
  if (!f || f->closed) return;
  f->closed = true;
  // The line leads from current back to start and is skipped when they already meet; current keeps
  // its value afterwards.
  if (addClosingLine && !(f->start == f->current)) {
    if (CSXDShape* link = MakeLine(f->current, f->start))
      f->shapes.push_back(SXDRef<CSXDShape>(link));
  }
}

CSXDShapeFigure* CSXDShapeFigure::Clone() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  auto* copy = om ? SXDCast<CSXDShapeFigure>(om->CreateObject(&CSXDShapeFigure::classID)) : nullptr;
  CSXDShapeFigureProp* mine = Fields();
  CSXDShapeFigureProp* theirs = copy ? copy->Fields() : nullptr;
  if (!theirs || !mine) return copy;
  theirs->start = mine->start;
  theirs->current = mine->current;
  theirs->closed = mine->closed;
  for (const auto& ref : SXDRefList<CSXDShape>(mine->shapes)) {
    // The copy gets shapes of its own. A null reference stays as a null entry, so indexes match in
    // both figures.
    CSXDShape* shape = ref.Get() ? ref->Clone() : nullptr;
    theirs->shapes.push_back(SXDRef<CSXDShape>(shape));
  }
  return copy;
}

void CSXDShapeFigure::OnDelete() {
  CSXDShapeFigureProp* f = Fields();
  if (f) {
    // Goes through a copy of the list, so a change to the stored one during the deletions cannot
    // upset the loop.
    for (const auto& ref : SXDRefList<CSXDShape>(f->shapes)) {
      if (ref.Get()) ref->Delete();
    }
  }
  CSXDObject::OnDelete();
}

void CSXDShapeFigure::DropUnresolved() {
  if (CSXDShapeFigureProp* f = Fields()) SXDDropNull(f->shapes);
}

// ---- painting

namespace {

constexpr double kRadToDegInv = 0.3183098861837907;

// Angle in radians after scaling, because unequal scales turn a line: (0,0) to (1,1) with sx 200
// and sy 100 gives atan2(100, 200), about 26.6 degrees and not 45.
double Direction(const SXPointD& from, const SXPointD& to, double sx, double sy) {
  return std::atan2(to.y * sy - from.y * sy, to.x * sx - from.x * sx);
}

int Degrees(double radians) {
  const double d = radians * 180 * kRadToDegInv;
  // The cast drops the fraction, so 26.6 becomes 26. An infinite or NaN angle becomes 0, since
  // converting it to int is undefined.
  return std::isfinite(d) ? static_cast<int>(d) : 0;
}

}  // namespace

void CSXDShapeFigure::Draw(ITKGraphics* g, double sx, double sy, const TK_PEN& pen,
                           const CTKBrush& fill, int startEndType, int endEndType) {
  const CSXDShapeFigureProp* f = std::as_const(*this).Fields();
  if (!g || !f) return;
  const TK_PEN penCopy = pen;
  const CTKBrush brush = fill;
  // Only live shapes are drawn: a damaged file may leave a reference that resolved to nothing.
  std::vector<CSXDShape*> shapes;
  for (const auto& ref : f->shapes) {
    if (ref.Get()) shapes.push_back(ref.Get());
  }
  if (shapes.empty()) return;
  g->BeginPath();
  for (CSXDShape* s : shapes) s->AddToPath(g, sx, sy);
  g->NewFigure(f->closed);
  if (f->closed) {
    // A pen of width 0 would make the combined call paint nothing at all.
    if (penCopy.width > 0) {
      g->FillStrokePath(penCopy, brush);
    } else {
      g->FillPath(brush);
    }
    return;
  }
  g->StrokePath(penCopy);
  CSXDShape* first = shapes.front();
  CSXDShape* last = shapes.back();
  // Both angles point from the free end into the figure: towards the nearer control point of a
  // curve, or the other end of a line. Other shape types keep angle 0.
  double startAngle = 0.0;
  if (auto* b = dynamic_cast<CSXDShapeBezier*>(first)) {
    startAngle = Direction(b->GetStartPoint(), b->GetControlPoint1(), sx, sy);
  } else if (dynamic_cast<CSXDShapeLine*>(first)) {
    startAngle = Direction(first->GetStartPoint(), first->GetEndPoint(), sx, sy);
  }
  double endAngle = 0.0;
  if (auto* b = dynamic_cast<CSXDShapeBezier*>(last)) {
    endAngle = Direction(b->GetEndPoint(), b->GetControlPoint2(), sx, sy);
  } else if (dynamic_cast<CSXDShapeLine*>(last)) {
    endAngle = Direction(last->GetEndPoint(), last->GetStartPoint(), sx, sy);
  }
  const SXPointD s = first->GetStartPoint();
  const SXPointD e = last->GetEndPoint();
  DrawLineEndShape(*g, s.x * sx, s.y * sy, startEndType, Degrees(startAngle), penCopy.color,
                   penCopy);
  DrawLineEndShape(*g, e.x * sx, e.y * sy, endEndType, Degrees(endAngle), penCopy.color, penCopy);
}

// ---- hit testing

bool CSXDShapeFigure::HitTest(const SXPointD& point, double sx, double sy, double tolerance) {
  const CSXDShapeFigureProp* f = std::as_const(*this).Fields();
  if (!f || f->shapes.empty()) return false;
  const SXDRefList<CSXDShape> shapes = f->shapes;
  if (f->closed) {
    // Only the parity matters, so wrapping at 256, an even number, does not change the answer. An
    // odd sum means the point is inside.
    uint8_t crossings = 0;
    for (const auto& ref : shapes) {
      if (ref.Get())
        crossings = static_cast<uint8_t>(crossings + ref->CountCrossings(point, sx, sy));
    }
    if (crossings & 1) return true;
  }
  // Closed figures are tried here too, since a point just outside may be within tolerance of the
  // outline.
  for (const auto& ref : shapes) {
    if (ref.Get() && ref->HitTest(point, sx, sy, tolerance)) return true;
  }
  return false;
}

bool CSXDShapeFigure::IntersectsRect(const SXRectD& rect, const SXRectD& frame) {
  const CSXDShapeFigureProp* f = std::as_const(*this).Fields();
  if (!f) return false;
  const SXDRefList<CSXDShape> shapes = f->shapes;
  for (const auto& ref : shapes) {
    if (ref.Get() && ref->IntersectsRect(rect, frame)) return true;
  }
  if (!f->closed) return false;
  // The band may begin inside the figure.
  const SXPointD corner{rect.left - frame.left, rect.top - frame.top};
  // No shape met the rectangle, so it lies wholly inside or wholly outside and one corner decides.
  // The corner is relative to the frame, as CountCrossings expects: rect.left 30 with frame.left
  // 10 gives 20.
  uint8_t crossings = 0;
  for (const auto& ref : shapes) {
    if (ref.Get()) {
      crossings =
          static_cast<uint8_t>(crossings + ref->CountCrossings(corner, frame.right - frame.left,
                                                               frame.bottom - frame.top));
    }
  }
  return (crossings & 1) != 0;
}

// ---- record

void CSXDShapeFigure::Serialize(CSXArch& ar) {
  CSXDObject::Serialize(ar);
  CSXDShapeFigureProp* f = Fields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || !om) {
    ar.SetError();
    return;
  }
  if (ar.HasError()) return;
  if (ar.IsStoring()) {
    // This order is the record layout; the reads below must follow it exactly.
    ar.WriteBool(f->closed);
    ar.WriteDouble(f->start.x);
    ar.WriteDouble(f->start.y);
    ar.WriteDouble(f->current.x);
    ar.WriteDouble(f->current.y);
    om->WriteObjectRefVector(ar, f->shapes);
    return;
  }
  ar.ReadBool(f->closed);
  ar.ReadDouble(f->start.x);
  ar.ReadDouble(f->start.y);
  ar.ReadDouble(f->current.x);
  ar.ReadDouble(f->current.y);
  if (ar.HasError() || !om->ReadObjectRefVector(ar, f->shapes)) ar.SetError();
}
