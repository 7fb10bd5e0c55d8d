/*
 * Builds, edits, searches and stores a drawing made of figures that hold line, rectangle, ellipse,
 * arc and Bézier shapes. A builder creates its shape through the object manager, sets the geometry
 * and hands it to a figure: the last one for the Add calls, an indexed one for the Insert calls.
 * Line and Bézier points are fractions of the drawing's box. Fitting and vertex search first turn
 * them into absolute points, and fitting then writes them back as fractions of the new box.
 * Figures are managed objects of their own, so deleting, cloning and collecting ids walk the list
 * explicitly.
 */
#include "drawing/shapes/CSXDShapeDrawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/shapes/CSXDShapeToolStates.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/io/CSXArch.h"

SX_IMPLEMENT_RTTI(CSXDShapeDrawing, CSXDDrawing)

bool CSXDShapeDrawingProp::EqualValues(const CSXDObjectProp& other) const {
  // The cast is unchecked, so the other object must also be the properties of a shape drawing.
  const auto& o = static_cast<const CSXDShapeDrawingProp&>(other);
  return CSXDDrawingProp::EqualValues(other) && SXDSameIds(figures, o.figures);
}

void CSXDShapeDrawingProp::CopyValues(const CSXDObjectProp& other) {
  CSXDDrawingProp::CopyValues(other);
  // Takes over the list of references and clones no figure; separate figures come from
  // CopyShapesFrom.
  figures = static_cast<const CSXDShapeDrawingProp&>(other).figures;
}

// The keys are the addresses of the class ids, the same pointers that MakeShape, AppendFigure and
// Clone pass to CreateObject. Registering again just overwrites the entries.
void SXDRegisterShapeCreators(SXCreatorMapT<SXDClassID>& creators) {
  creators[&CSXDShapeLine::classID] = &SXDCreate<CSXDShapeLine>;
  creators[&CSXDShapeRectangle::classID] = &SXDCreate<CSXDShapeRectangle>;
  creators[&CSXDShapeEllipse::classID] = &SXDCreate<CSXDShapeEllipse>;
  creators[&CSXDShapeArc::classID] = &SXDCreate<CSXDShapeArc>;
  creators[&CSXDShapeBezier::classID] = &SXDCreate<CSXDShapeBezier>;
  creators[&CSXDShapeFigure::classID] = &SXDCreate<CSXDShapeFigure>;
  creators[&CSXDShapeDrawing::classID] = &SXDCreate<CSXDShapeDrawing>;
  // The tools that draw these drawings join the mouse-tool machine with them.
  SXDRegisterShapeTools();
}

namespace {

// Turns a fraction of the frame into an absolute point: x 0.25 in a frame from 100 to 300 gives
// 150. Fractions outside 0 to 1 are not clamped and land outside the frame.
SXPointD Framed(const SXPointD& p, const SXRectD& f) {
  return {f.left + p.x * (f.right - f.left), f.top + p.y * (f.bottom - f.top)};
}

// Within the radius, compared squared (the search runs for every pointer move).
bool Within(const SXPointD& a, const SXPointD& b, double radius) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  // The limit is inclusive: an offset of (3, 4) gives 25 and still counts for radius 5. A radius
  // of 0 accepts only an identical point, which FindVertices makes use of.
  return dx * dx + dy * dy <= radius * radius;
}

// Tells apart the shapes whose own points define a path; FitToContent measures and FindVertices
// searches these alone.
bool IsPathShape(const CSXDShape& s) {
  return SXIsKindOf<CSXDShapeLine>(&s) || SXIsKindOf<CSXDShapeBezier>(&s);
}

// The flag makes the first point replace the box, so the box's starting value never stretches the
// result.
void GrowBox(SXRectD& box, bool& empty, const SXPointD& p) {
  if (empty) {
    box = SXRectD(p.x, p.y, p.x, p.y);
    empty = false;
    return;
  }
  box.left = std::min(box.left, p.x);
  box.top = std::min(box.top, p.y);
  box.right = std::max(box.right, p.x);
  box.bottom = std::max(box.bottom, p.y);
}

}  // namespace

// ---- lifecycle

void CSXDShapeDrawing::InitDefaults() {
  CSXDDrawing::InitDefaults();
  overhang_ = 0.0;
  CSXObjectManager_RTTIObject* om = GetObjects();
  // A drawing being read takes its figures and handles from its record; made here as well they
  // would stay behind as objects nothing refers to, and be stored with every save.
  if (om && (om->IsLoading() || om->IsPasting())) return;
  // Leaves one empty figure, so the first builder call has a target.
  Reset();
  ShowHandles(255);
}

void CSXDShapeDrawing::OnDelete() {
  if (CSXDShapeDrawingProp* f = Fields()) {
    // The loop runs over a copy of the list, so it does not depend on the property's list while
    // figures are being deleted. The base class clean-up comes afterwards.
    for (const auto& ref : SXDRefList<CSXDShapeFigure>(f->figures)) {
      if (ref.Get()) ref->Delete();
    }
  }
  CSXDDrawing::OnDelete();
}

void CSXDShapeDrawing::ReconnectListeners(CSXListener* listener) {
  CSXDDrawing::ReconnectListeners(listener);
  // The overhang is not part of the record, so the margin has to be worked out from the shapes
  // again.
  UpdateOverhangMargin();
}

void CSXDShapeDrawing::DropUnresolved() {
  CSXDDrawing::DropUnresolved();
  CSXDShapeDrawingProp* f = Fields();
  if (!f) return;
  // Null references must go first, because the loop below calls through each reference without
  // testing it.
  SXDDropNull(f->figures);
  for (const auto& ref : SXDRefList<CSXDShapeFigure>(f->figures)) ref->DropUnresolved();
}

CSXDDrawing* CSXDShapeDrawing::Clone() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  auto* copy =
      om ? SXDCast<CSXDShapeDrawing>(om->CreateObject(&CSXDShapeDrawing::classID)) : nullptr;
  // Null is returned when there is no manager or the object cannot be created, so callers have to
  // test the result.
  if (copy) copy->CopyShapesFrom(*this);
  return copy;
}

void CSXDShapeDrawing::CopyShapesFrom(CSXDShapeDrawing& other) {
  CSXDDrawing::CopyFrom(other);
  CSXDShapeDrawingProp* f = Fields();
  CSXDShapeDrawingProp* o = other.Fields();
  // Copying a drawing onto itself stops here; otherwise its figures would be doubled.
  if (!f || !o || &other == this) return;
  for (const auto& ref : SXDRefList<CSXDShapeFigure>(o->figures)) {
    CSXDShapeFigure* clone = ref.Get() ? ref->Clone() : nullptr;
    // A figure that cannot be cloned is left out and the remaining ones are still copied.
    if (clone) f->figures.push_back(SXDRef<CSXDShapeFigure>(clone));
  }
}

void CSXDShapeDrawing::CollectDependentIds(std::vector<int32_t>& ids,
                                           CSXObjectManager_RTTIObject& om) const {
  // Takes an id only if the object belongs to this manager and is the one found there under that
  // id. Objects of another manager, or no longer registered, are passed over, so each collected id
  // can be looked up in om.
  auto take = [&](const CSXDObject* o) {
    if (o && o->GetObjects() == &om && om.FindObject(o->GetId()) == o) ids.push_back(o->GetId());
  };
  CollectZoneIds(ids, om);
  for (const auto& ref : Children()) take(ref.Get());
  const CSXDShapeDrawingProp* f = std::as_const(*this).Fields();
  if (!f) return;
  for (const auto& ref : f->figures) {
    CSXDShapeFigure* figure = ref.Get();
    if (!figure) continue;
    take(figure);
    const size_t n = figure->GetShapeCount();
    for (size_t i = 0; i < n; ++i) take(figure->GetShape(i).Get());
  }
}

// ---- figures

SXDRef<CSXDShapeFigure> CSXDShapeDrawing::AppendFigure() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  CSXDShapeDrawingProp* f = Fields();
  auto* figure =
      om && f ? SXDCast<CSXDShapeFigure>(om->CreateObject(&CSXDShapeFigure::classID)) : nullptr;
  // An empty reference reports a missing manager, missing properties or a failed creation; nothing
  // has been added to the list then.
  if (!figure) return {};
  SXDRef<CSXDShapeFigure> ref(figure);
  f->figures.push_back(ref);
  return ref;
}

size_t CSXDShapeDrawing::GetFigureCount() const {
  const CSXDShapeDrawingProp* f = std::as_const(*this).Fields();
  return f ? f->figures.size() : 0;
}

SXDRef<CSXDShapeFigure> CSXDShapeDrawing::GetFigure(size_t index) const {
  const CSXDShapeDrawingProp* f = std::as_const(*this).Fields();
  if (!f || index >= f->figures.size()) return {};
  return f->figures[index];
}

// Only the last figure is considered, and it is returned even when closed. Whoever closes a figure
// must therefore append a new one, as NewFigure and AddInOwnFigure do, or the next shape joins the
// closed one.
CSXDShapeFigure* CSXDShapeDrawing::CurrentFigure() {
  CSXDShapeDrawingProp* f = Fields();
  if (!f) return nullptr;
  if (!f->figures.empty() && f->figures.back().Get()) return f->figures.back().Get();
  return AppendFigure().Get();
}

// With three figures, indexes 0 to 2 select directly, while -1 or 3 falls back to the last figure.
// A valid index whose reference is unresolved still gives null, so callers test the result.
CSXDShapeFigure* CSXDShapeDrawing::FigureForInsert(int32_t figureIndex) {
  CSXDShapeDrawingProp* f = Fields();
  if (!f) return nullptr;
  if (figureIndex < 0 || static_cast<size_t>(figureIndex) >= f->figures.size()) {
    return CurrentFigure();
  }
  return f->figures[static_cast<size_t>(figureIndex)].Get();
}

void CSXDShapeDrawing::Reset() {
  CSXDShapeDrawingProp* f = Fields();
  if (!f) return;
  // The list is read afresh on each pass, and null references are erased along with the live ones.
  while (!f->figures.empty()) {
    if (CSXDShapeFigure* figure = f->figures.front().Get()) figure->Delete();
    f->figures.erase(0);
  }
  AppendFigure();
}

void CSXDShapeDrawing::NewFigure(bool closeCurrent) {
  if (closeCurrent) {
    // Closing has to come before the append, since afterwards CurrentFigure would return the new,
    // empty figure.
    if (CSXDShapeFigure* figure = CurrentFigure()) figure->Close(true);
  }
  AppendFigure();
}

// ---- builders

template <class T>
T* CSXDShapeDrawing::MakeShape() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  return om ? SXDCast<T>(om->CreateObject(&T::classID)) : nullptr;
}

void CSXDShapeDrawing::AddLine(double x1, double y1, double x2, double y2) {
  AddLine(SXPointD(x1, y1), SXPointD(x2, y2));
}

void CSXDShapeDrawing::AddLine(const SXPointD& start, const SXPointD& end) {
  auto* line = MakeShape<CSXDShapeLine>();
  CSXDShapeFigure* figure = CurrentFigure();
  if (!line || !figure) return;
  // The points are stored as given. Later code reads them as fractions of the box, so absolute
  // points fit only if the caller converts them or the box is set up to match.
  line->SetPoints(start, end);
  figure->AddShape(line, start, end);
}

void CSXDShapeDrawing::AddInOwnFigure(CSXDShape* shape, const SXPointD& corner) {
  CSXDShapeFigure* figure = CurrentFigure();
  if (!shape || !figure) return;
  // An empty last figure is reused. Starting from one empty figure, two rectangles give rectangle,
  // rectangle, empty, with no unused figure in between.
  if (figure->GetShapeCount() > 0) figure = AppendFigure().Get();
  if (!figure) return;
  // The same corner serves as start and end, because the outline returns to where it began.
  figure->AddShape(shape, corner, corner);
  figure->Close(true);
  // Keeps lines added next out of the closed figure.
  AppendFigure();
}

void CSXDShapeDrawing::AddRectangle(double x, double y, double width, double height) {
  auto* rect = MakeShape<CSXDShapeRectangle>();
  if (!rect) return;
  rect->SetRect(x, y, width, height);
  AddInOwnFigure(rect, {x, y});
}

void CSXDShapeDrawing::AddRectangle(const SXPointD& corner1, const SXPointD& corner2) {
  auto* rect = MakeShape<CSXDShapeRectangle>();
  if (!rect) return;
  rect->SetRect(corner1, corner2);
  // The first corner is passed as given, even if it is not the top left one.
  AddInOwnFigure(rect, corner1);
}

void CSXDShapeDrawing::AddRectangle(const SXRectD& r) {
  auto* rect = MakeShape<CSXDShapeRectangle>();
  if (!rect) return;
  rect->SetRect(r);
  AddInOwnFigure(rect, {r.left, r.top});
}

void CSXDShapeDrawing::AddEllipse(double x, double y, double width, double height) {
  auto* ellipse = MakeShape<CSXDShapeEllipse>();
  if (!ellipse) return;
  ellipse->SetEllipse(x, y, width, height);
  AddInOwnFigure(ellipse, {x, y});
}

void CSXDShapeDrawing::AddArc(double x, double y, double width, double height, double start,
                              double sweep) {
  // Width and height become edges: x 10 with width 30 gives a right edge of 40.
  AddArc(SXRectD(x, y, x + width, y + height), start, sweep);
}

void CSXDShapeDrawing::AddArc(const SXRectD& rect, double start, double sweep) {
  auto* arc = MakeShape<CSXDShapeArc>();
  CSXDShapeFigure* figure = CurrentFigure();
  if (!arc || !figure) return;
  arc->SetArc(rect, start, sweep);
  // The arc must have its rectangle before PointAt is asked for the ends. The end angle is start
  // plus sweep, so start 30 and sweep 90 end at 120.
  figure->AddShape(arc, arc->PointAt(start), arc->PointAt(start + sweep));
}

void CSXDShapeDrawing::AddBezier(const SXPointD& start, const SXPointD& control1,
                                 const SXPointD& control2, const SXPointD& end) {
  auto* bezier = MakeShape<CSXDShapeBezier>();
  CSXDShapeFigure* figure = CurrentFigure();
  if (!bezier || !figure) return;
  bezier->SetPoints(start, control1, control2, end);
  // The figure is told only where the curve starts and ends; the control points stay with the
  // shape.
  figure->AddShape(bezier, start, end);
}

void CSXDShapeDrawing::InsertLine(double x1, double y1, double x2, double y2, int32_t figureIndex,
                                  int32_t shapeIndex) {
  InsertLine(SXPointD(x1, y1), SXPointD(x2, y2), figureIndex, shapeIndex);
}

void CSXDShapeDrawing::InsertLine(const SXPointD& start, const SXPointD& end, int32_t figureIndex,
                                  int32_t shapeIndex) {
  auto* line = MakeShape<CSXDShapeLine>();
  CSXDShapeFigure* figure = FigureForInsert(figureIndex);
  if (!line || !figure) return;
  line->SetPoints(start, end);
  // A negative index would turn into a huge unsigned number, so it is raised to 0 and inserts at
  // the front.
  figure->InsertShape(line, start, end, static_cast<size_t>(std::max(shapeIndex, 0)));
}

void CSXDShapeDrawing::InsertArc(double x, double y, double width, double height, double start,
                                 double sweep, int32_t figureIndex, int32_t shapeIndex) {
  InsertArc(SXRectD(x, y, x + width, y + height), start, sweep, figureIndex, shapeIndex);
}

void CSXDShapeDrawing::InsertArc(const SXRectD& rect, double start, double sweep,
                                 int32_t figureIndex, int32_t shapeIndex) {
  auto* arc = MakeShape<CSXDShapeArc>();
  CSXDShapeFigure* figure = FigureForInsert(figureIndex);
  if (!arc || !figure) return;
  arc->SetArc(rect, start, sweep);
  // As in AddArc, the end points are read from the arc after SetArc; a negative shape index again
  // means the front.
  figure->InsertShape(arc, arc->PointAt(start), arc->PointAt(start + sweep),
                      static_cast<size_t>(std::max(shapeIndex, 0)));
}

void CSXDShapeDrawing::InsertBezier(const SXPointD& start, const SXPointD& control1,
                                    const SXPointD& control2, const SXPointD& end,
                                    int32_t figureIndex, int32_t shapeIndex) {
  auto* bezier = MakeShape<CSXDShapeBezier>();
  CSXDShapeFigure* figure = FigureForInsert(figureIndex);
  if (!bezier || !figure) return;
  bezier->SetPoints(start, control1, control2, end);
  figure->InsertShape(bezier, start, end, static_cast<size_t>(std::max(shapeIndex, 0)));
}

// ---- style

void CSXDShapeDrawing::SetShapeStyle(const SXDShapeStyleParams& params) {
  CSXDContext* context = GetDContext();
  CSXDStyleManager* sm = context ? context->GetStyleManager() : nullptr;
  // The new style is filled completely before SetOwnStyle hands it to the drawing. If it cannot be
  // created, the drawing keeps its present look.
  CSXDStyle* style = sm ? sm->CreateStyle(GetStyle(false), false) : nullptr;
  if (!style) return;
  // Red sits in the lowest byte, so 0xFF0000FF becomes alpha 255, red 255, green 0, blue 0. An
  // existing attribute of the style is reused; one that is not a colour attribute is left alone.
  auto color = [&](int32_t id, uint32_t c) {
    CSXDStyleAttrib* a = style->GetOwnAttrib(id);
    if (!a) a = style->AddAttrib(id, &CSXDStyleAttribColor::classID);
    if (auto* ca = dynamic_cast<CSXDStyleAttribColor*>(a)) {
      ca->SetColor(TK_COLOR::FromARGB(static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c),
                                      static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                                      TKColorRGB));
    }
  };
  auto variant = [&](int32_t id) {
    CSXDStyleAttrib* a = style->GetOwnAttrib(id);
    if (!a) a = style->AddAttrib(id, &CSXDStyleAttribVariant::classID);
    return dynamic_cast<CSXDStyleAttribVariant*>(a);
  };
  color(SXDLineColor, params.lineColor);
  if (auto* a = variant(SXDLineStyle)) a->SetLong(params.lineStyle);
  // Stored as a double because painting reads the width with ReadDouble.
  if (auto* a = variant(SXDLineWidth)) a->SetDouble(params.lineWidth);
  color(SXDFillColor, params.fillColor);
  color(SXDFillBackColor, params.fillBackColor);
  if (auto* a = variant(SXDFillStyle)) a->SetLong(params.fillStyle);
  if (auto* a = variant(SXDLineStartCap)) a->SetLong(params.startLineEnd);
  if (auto* a = variant(SXDLineEndCap)) a->SetLong(params.endLineEnd);
  SetOwnStyle(style);
}

// ---- fitting

SXRectD CSXDShapeDrawing::UnturnedRect() const {
  const SXPointD p = GetPosition();
  const SXPointD s = GetSize();
  return {p.x, p.y, p.x + s.x, p.y + s.y};
}

// Rewrites fractions of the old box as fractions of the new one, keeping absolute positions. With
// an old box from 0 to 100 and a new one from 0 to 200, x 0.5 is absolute 50 and becomes 0.25. The
// new box must have a width and height other than zero, since both are divisors.
void CSXDShapeDrawing::RemapShapes(const SXRectD& oldRect, const SXRectD& newRect) {
  const double nw = newRect.right - newRect.left;
  const double nh = newRect.bottom - newRect.top;
  auto map = [&](const SXPointD& p) {
    const SXPointD a = Framed(p, oldRect);
    return SXPointD((a.x - newRect.left) / nw, (a.y - newRect.top) / nh);
  };
  ForEachShape([&](int32_t, int32_t, CSXDShapeFigure&, CSXDShape& s) {
    // Shapes other than lines and Béziers keep their fractions and so follow the new box.
    if (auto* line = dynamic_cast<CSXDShapeLine*>(&s)) {
      line->SetPoints(map(line->GetStartPoint()), map(line->GetEndPoint()));
    } else if (auto* b = dynamic_cast<CSXDShapeBezier*>(&s)) {
      b->SetPoints(map(b->GetStartPoint()), map(b->GetControlPoint1()), map(b->GetControlPoint2()),
                   map(b->GetEndPoint()));
    }
  });
}

void CSXDShapeDrawing::FitToContent() {
  const SXRectD r = GetBounds();
  SXRectD box;
  bool empty = true;
  ForEachShape([&](int32_t, int32_t, CSXDShapeFigure&, CSXDShape& s) {
    if (!IsPathShape(s)) return;
    GrowBox(box, empty, Framed(s.GetStartPoint(), r));
    GrowBox(box, empty, Framed(s.GetEndPoint(), r));
    // A curve can bulge past its end points, so it adds its own extent.
    if (auto* b = dynamic_cast<CSXDShapeBezier*>(&s)) b->ExtendBounds(box, r);
  });
  // A horizontal or vertical line has no extent in one direction, and RemapShapes would divide by
  // zero. A line from (10, 20) to (60, 20) gets a box of height 1.
  if (box.right - box.left == 0.0) box.right += 1;
  if (box.bottom - box.top == 0.0) box.bottom += 1;
  BeginBatch();
  // The points are remapped from the bounds read at the top to the new box, and the drawing then
  // takes that same box. Leaving out either half would shift the shapes on the page.
  RemapShapes(r, box);
  SetSize({box.right - box.left, box.bottom - box.top});
  SetOrigin({box.left, box.top});
  EndBatch();
}

void CSXDShapeDrawing::UpdateOverhangMargin() {
  const SXRectD r = GetBounds();
  SXRectD box;
  bool empty = true;
  ForEachShape([&](int32_t, int32_t, CSXDShapeFigure&, CSXDShape& s) {
    const bool bezier = SXIsKindOf<CSXDShapeBezier>(&s);
    if (!bezier && !SXIsKindOf<CSXDShapeLine>(&s) && !SXIsKindOf<CSXDShapeEllipse>(&s)) return;
    GrowBox(box, empty, Framed(s.GetStartPoint(), r));
    GrowBox(box, empty, Framed(s.GetEndPoint(), r));
    if (bezier) {
      auto& b = static_cast<CSXDShapeBezier&>(s);
      // Control points count as well, because painting puts marks and guide lines there even when
      // the curve stays inside the box.
      GrowBox(box, empty, Framed(b.GetControlPoint1(), r));
      GrowBox(box, empty, Framed(b.GetControlPoint2(), r));
    }
  });
  const double ox = std::max(r.left - box.left, box.right - r.right);
  const double oy = std::max(r.top - box.top, box.bottom - r.bottom);
  const double overhang = std::max(std::fabs(ox), std::fabs(oy)) + 14.0;
  // The larger of the present and previous overhang is used, so the area painted before is still
  // covered after shapes shrink. Going from 40 to 20 gives a margin of 40 now and 20 on the next
  // call.
  SetInvalidationMargin(std::max(overhang, overhang_));
  overhang_ = overhang;
}

// ---- vertices

SXDVertexHits CSXDShapeDrawing::FindVertices(const SXPointD& point) {
  SXDVertexHits out;
  out.drawing = this;
  const CSXDShapeDrawingProp* f = std::as_const(*this).Fields();
  if (!f) return out;
  const SXRectD frame = UnturnedRect();
  auto add = [&](int32_t fi, int32_t si, int32_t kind, const SXPointD& at) {
    // Hits beyond the capacity are dropped silently.
    if (out.hits.size() < SXDVertexHits::kCapacity) out.hits.push_back({fi, si, kind, at});
  };
  int32_t fi = 0;
  for (const auto& ref : SXDRefList<CSXDShapeFigure>(f->figures)) {
    CSXDShapeFigure* figure = ref.Get();
    const size_t n = figure ? figure->GetShapeCount() : 0;
    for (size_t i = 0; i < n; ++i) {
      CSXDShape* s = figure->GetShape(i).Get();
      if (!s || !IsPathShape(*s)) continue;
      const auto si = static_cast<int32_t>(i);
      // Control points are tried only while nothing has been found. A match ends the search of
      // this figure, but the following figures are still searched for start and end points.
      if (auto* b = dynamic_cast<CSXDShapeBezier*>(s); b && out.hits.empty()) {
        const SXPointD c1 = Framed(b->GetControlPoint1(), frame);
        const SXPointD c2 = Framed(b->GetControlPoint2(), frame);
        if (Within(c1, point, kVertexRadius)) {
          add(fi, si, kSXDVertexControl1, c1);
          break;
        }
        if (Within(c2, point, kVertexRadius)) {
          add(fi, si, kSXDVertexControl2, c2);
          break;
        }
      }
      double limit = kVertexRadius;
      const SXPointD start = Framed(s->GetStartPoint(), frame);
      if (Within(start, point, kVertexRadius)) {
        add(fi, si, si > 0 ? kSXDVertexStart : kSXDVertexFirst, start);
        // Once the start matches, the end counts only if it lies exactly on the point. A line
        // shorter than the radius thus does not normally report both its ends.
        limit = 0.0;
      }
      const SXPointD end = Framed(s->GetEndPoint(), frame);
      if (Within(end, point, limit)) {
        // A figure with a single line reports its ends as first and last. Where two lines meet,
        // the end of one and the start of the next are both reported.
        add(fi, si, i + 1 == n ? kSXDVertexLast : kSXDVertexEnd, end);
      }
    }
    // Unresolved figures are counted too, so the index agrees with GetFigure.
    ++fi;
  }
  return out;
}

// ---- record

void CSXDShapeDrawing::Serialize(CSXArch& ar) {
  CSXDDrawing::Serialize(ar);
  CSXDShapeDrawingProp* f = Fields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  // The references cannot be stored or resolved without both, so the archive is marked as failed.
  if (!f || !om) {
    ar.SetError();
    return;
  }
  // After a failure in the base record the position in the archive is not reliable, so the figures
  // are not touched.
  if (ar.HasError()) return;
  if (ar.IsStoring()) {
    om->WriteObjectRefVector(ar, f->figures);
    return;
  }
  if (!om->ReadObjectRefVector(ar, f->figures)) ar.SetError();
}
