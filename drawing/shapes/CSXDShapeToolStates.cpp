/*
 * Turns mouse gestures into shape drawings (lines, rectangles, ellipses, freehand curves) or moves
 * the vertices of an existing one. The begin-draw state waits for the first move, which starts
 * either the vertex drag or a tool state. Vertices hit by the press travel between states in the
 * shared gesture record, where CommitSegment reads them to extend a figure instead of starting a
 * new drawing. On release a tool's Build converts document points to unit coordinates of the
 * drawing's frame inside an update batch, and Finish then selects the result. Since shapes keep
 * unit points, a frame change has to remap them.
 */
#include "drawing/shapes/CSXDShapeToolStates.h"

#include <algorithm>
#include <cmath>

#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/states/CSXDPointerStates.h"
#include "drawing/states/CSXDStateManager.h"
#include "framework/app/CSXDocument.h"
#include "view/graphics/ITKGraphics.h"

SX_IMPLEMENT_RTTI(CSXDStateBeginDraw, CSXDState)
SX_IMPLEMENT_RTTI(CSXDStateShapeTool, CSXDStateDrawingTool)
SX_IMPLEMENT_RTTI(CSXDStateLineTo, CSXDStateShapeTool)
SX_IMPLEMENT_RTTI(CSXDStateBoxTool, CSXDStateShapeTool)
SX_IMPLEMENT_RTTI(CSXDStateRectTo, CSXDStateBoxTool)
SX_IMPLEMENT_RTTI(CSXDStateEllipseTo, CSXDStateBoxTool)
SX_IMPLEMENT_RTTI(CSXDStateSplineTo, CSXDStateShapeTool)
SX_IMPLEMENT_RTTI(CSXDStateActivePointDrag, CSXDState)

namespace {

// Bit of the mouse flags that makes the line, rectangle and ellipse tools constrain the pointer.
constexpr int32_t kShiftBit = 1;

double Distance(const SXPointD& a, const SXPointD& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

SXRectD Inflated(const SXRectD& r, double d) {
  return {r.left - d, r.top - d, r.right + d, r.bottom + d};
}

SXRectD United(const SXRectD& a, const SXRectD& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The point is treated as a rectangle of no size, so the result is the smallest rectangle holding
// both.
SXRectD WithPoint(const SXRectD& r, const SXPointD& p) {
  return United(r, SXRectD(p.x, p.y, p.x, p.y));
}

SXPointD Lerp(const SXPointD& a, const SXPointD& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Bernstein form of the cubic: the four weights add up to 1, t = 0 gives the start and t = 1 the
// end. AddPoint samples it to find the area a new segment covers.
SXPointD CubicAt(const SXDCubic& c, double t) {
  const double u = 1 - t;
  const double a = u * u * u;
  const double b = 3 * u * u * t;
  const double d = 3 * u * t * t;
  const double e = t * t * t;
  return {a * c.start.x + b * c.control1.x + d * c.control2.x + e * c.end.x,
          a * c.start.y + b * c.control1.y + d * c.control2.y + e * c.end.y};
}

// Null both when the record has no extra data and when the data belongs to another kind of
// gesture, so callers must test the result.
SXDShapeGestureVertices* GestureVertices() {
  return dynamic_cast<SXDShapeGestureVertices*>(SXDGestureRecord::Get().extra.get());
}

// Extra data of another type stays in the record untouched.
void FreeGestureVertices() {
  if (GestureVertices()) SXDGestureRecord::Get().extra.reset();
}

// The drawing of the gesture's vertices while it is still alive.
CSXDShapeDrawing* VertexDrawing(const SXDShapeGestureVertices* v) {
  // The hits may outlast their drawing, so the watching reference is asked each time and a drawing
  // that is no longer alive counts as none.
  CSXDShapeDrawing* d = v ? v->owner.Get() : nullptr;
  return d && d->IsAlive() ? d : nullptr;
}

void MarkModified(CSXDDrawManager& dm) {
  if (ISXDocument* doc = dm.GetDocument()) doc->SetModified(true);
}

// What every tool does once it built or changed a drawing.
void AnnounceEdit(CSXDDrawManager& dm, CSXDShapeDrawing& d) {
  d.UpdateOverhangMargin();
  d.InvalidateAll();
  dm.Ask(CSXDrawKernelNotificationMessage::kRefreshPreviews, nullptr);
  MarkModified(dm);
}

template <class State>
CSXDState* MakeState(CSXDStateManager& manager) {
  return new State(manager);
}

// A press with a drawing tool on a shape drawing: its vertices decide.
int32_t ShapeToolPress(CSXDStateManager& manager, CSXDActiveZone* hot, const SXPointD& point) {
  auto* shape = SXDCast<CSXDShapeDrawing>(hot);
  // The rule only speaks for shape drawings; -1 is its answer for anything else under the pointer.
  if (!shape) return -1;
  const int32_t tool = manager.GetDrawManager().GetToolMode();
  const SXDVertexHits hits = shape->FindVertices(point);
  // Tools 2 and 3 (rectangle and ellipse) ignore vertices, so pressing a selected shape holds it.
  // With the other tools a hit vertex leads to the begin-draw state even on a selected shape,
  // which is what allows extending a figure or dragging its points.
  if (tool == 2 || tool == 3 || hits.hits.empty()) {
    return shape->IsSelected() ? kSXDStateHolding : kSXDStateBeginDraw;
  }
  return kSXDStateBeginDraw;
}

}  // namespace

// One instance for the whole program, handed out by non-const reference: a change made through it
// is what the next Build reads.
SXDShapeStyleParams& SXDDrawingToolLook() {
  static SXDShapeStyleParams look;
  return look;
}

// Has to run before the state manager is asked for one of these states, since it supplies both
// their creators and the rule that picks a state on press.
void SXDRegisterShapeTools() {
  CSXDStateManager::RegisterStateCreator(kSXDStateBeginDraw, &MakeState<CSXDStateBeginDraw>);
  CSXDStateManager::RegisterStateCreator(kSXDStateLineTo, &MakeState<CSXDStateLineTo>);
  CSXDStateManager::RegisterStateCreator(kSXDStateEllipseTo, &MakeState<CSXDStateEllipseTo>);
  CSXDStateManager::RegisterStateCreator(kSXDStateRectTo, &MakeState<CSXDStateRectTo>);
  CSXDStateManager::RegisterStateCreator(kSXDStateSplineTo, &MakeState<CSXDStateSplineTo>);
  CSXDStateManager::RegisterStateCreator(kSXDStateActivePointDrag,
                                         &MakeState<CSXDStateActivePointDrag>);
  CSXDStateManager::SetToolPressRule(&ShapeToolPress);
}

// ---- press with a tool

void CSXDStateBeginDraw::OnMouseMove(int32_t, const SXPointD&) {
  CSXDDrawManager& dm = GetDrawManager();
  const int32_t tool = dm.GetToolMode();
  auto* shape = dynamic_cast<CSXDShapeDrawing*>(HotDrawing());
  if (shape && shape->IsSelected() && tool != 2 && tool != 3) {
    // The search uses the press position, not the current pointer, which has already moved away
    // from the vertex the user aimed at.
    auto found = std::make_unique<SXDShapeGestureVertices>(shape->FindVertices(Gesture().press));
    const std::vector<SXDVertexHit>& hits = found->hits.hits;
    // Several hits at one spot, or a lone control point, mean a drag. A lone first or last vertex
    // leaves this false, so the tool started below continues the figure from it in CommitSegment.
    const bool drag = hits.size() >= 2 ||
                      (hits.size() == 1 &&
                       (hits[0].kind == kSXDVertexControl1 || hits[0].kind == kSXDVertexControl2));
    // Stored before the state changes, because the next state finds the vertices only through the
    // gesture record.
    Gesture().extra = std::move(found);
    if (drag) {
      GoTo(kSXDStateActivePointDrag);
      return;
    }
  } else {
    // Vertices left from an earlier gesture would make CommitSegment extend that drawing instead
    // of creating a new one.
    FreeGestureVertices();
  }
  switch (tool) {
    case 1:
      GoTo(kSXDStateLineTo);
      break;
    case 2:
      GoTo(kSXDStateRectTo);
      break;
    case 3:
      GoTo(kSXDStateEllipseTo);
      break;
    case 4:
      GoTo(kSXDStateSplineTo);
      break;
    default:
      break;
  }
}

// A release in this state is a plain click: the old selection is dropped and the drawing under the
// pointer, if there is one, becomes the selection. A click on empty space therefore just
// deselects.
void CSXDStateBeginDraw::OnLButtonUp(int32_t flags, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  CSXDDrawing* d = HotDrawing();
  const bool anySelected = dm.GetSelection() && !dm.GetSelection()->GetSelected().empty();
  if (anySelected) dm.DeselectAll();
  // Tested after DeselectAll, so a drawing that was part of the old selection is selected again on
  // its own.
  if (d && !d->IsSelected()) dm.Select(d);
  SXDPostChangeSelection(dm);
  dm.InvalidateView();
  GoToAndMove(kSXDStateNothing, flags, point);
}

// ---- common steps of the shape tools

CSXDStateShapeTool::~CSXDStateShapeTool() {
  FreeGestureVertices();
}

// Both the tool point and the repaint area start collapsed on the press, so later unions include
// the press point and a first move to the same spot is ignored.
void CSXDStateShapeTool::OnEnter() {
  toolPoint_ = Gesture().press;
  repaint_ = SXRectD(toolPoint_.x, toolPoint_.y, toolPoint_.x, toolPoint_.y);
}

void CSXDStateShapeTool::JoinRepaint(const SXRectD& rect) {
  repaint_ = United(repaint_, rect);
}

// Maps a document point to fractions of the rectangle: x = 15 in a rectangle from 10 to 30 gives
// 0.25. Points outside give values below 0 or above 1. The rectangle needs a width and height
// other than zero, which is why the frames built here are widened first.
SXPointD CSXDStateShapeTool::ToUnitPoint(const SXPointD& p, const SXRectD& r) {
  return {(p.x - r.left) / (r.right - r.left), (p.y - r.top) / (r.bottom - r.top)};
}

void CSXDStateShapeTool::InvalidateFeedback() {
  const SXRectD r = SXDRectOf(Gesture().press, toolPoint_);
  GetDrawManager().InvalidateDrawingArea(&r, true);
}

// Shared by the tools: the path and pen are set up here and the subclass only adds its outline
// through AddOutline.
void CSXDStateShapeTool::DrawFeedback(ITKGraphics* g) {
  if (!g) return;
  g->BeginPath();
  AddOutline(*g);
  g->NewFigure(false);
  TK_PEN pen;
  pen.InitWith(TK_COLOR(), 1.0, TKPenSolid);
  g->StrokePath(pen);
}

// Makes a drawing whose frame spans the press and `end`, with one empty figure and the given look.
// The caller adds the shapes afterwards in unit coordinates of that frame; null means that no
// drawing could be created.
CSXDShapeDrawing* CSXDStateShapeTool::CreateShapeDrawing(const SXPointD& end,
                                                         const SXDShapeStyleParams& look) {
  SXRectD frame = SXDRectOf(Gesture().press, end);
  auto* d = SXDCast<CSXDShapeDrawing>(GetDrawManager().CreateDrawing(&CSXDShapeDrawing::classID));
  if (!d) return nullptr;
  d->AppendFigure();
  d->SetShapeStyle(look);
  // A straight vertical line from (50, 10) to (50, 90) has no width, and ToUnitPoint would divide
  // by zero. The frame becomes 50 to 51 wide instead.
  if (frame.right - frame.left == 0.0) frame.right = frame.left + 1.0;
  if (frame.bottom - frame.top == 0.0) frame.bottom = frame.top + 1.0;
  d->SetSize({frame.right - frame.left, frame.bottom - frame.top});
  d->SetOrigin({frame.left, frame.top});
  return d;
}

CSXDShapeDrawing* CSXDStateShapeTool::CommitSegment(const SXPointD& end, int32_t& figureIndex,
                                                    int32_t& shapeIndex, SXPointD& first,
                                                    SXPointD& second,
                                                    const SXDShapeStyleParams& look) {
  SXDShapeGestureVertices* v = GestureVertices();
  CSXDShapeDrawing* d = VertexDrawing(v);
  // Only a single hit can continue a figure; with none or several, or with a drawing that is gone,
  // the segment goes to a new drawing.
  const SXDVertexHit* hit = d && v->hits.hits.size() == 1 ? &v->hits.hits[0] : nullptr;
  prepended_ = false;
  // In this case `first` and `second` keep the values the caller passed in, and the indices point
  // at the start of the new figure.
  if (!hit || (hit->kind != kSXDVertexFirst && hit->kind != kSXDVertexLast)) {
    figureIndex = 0;
    shapeIndex = 0;
    return CreateShapeDrawing(end, look);
  }
  // Taken before any resize, because the shapes' unit points are still relative to this frame both
  // for `absolute` and for RemapShapes.
  const SXRectD oldFrame = d->GetBounds();
  CSXDShapeFigure* figure = d->GetFigure(static_cast<size_t>(hit->figure)).Get();
  const size_t count = figure ? figure->GetShapeCount() : 0;
  auto absolute = [&](const SXPointD& p) {
    return SXPointD(oldFrame.left + p.x * (oldFrame.right - oldFrame.left),
                    oldFrame.top + p.y * (oldFrame.bottom - oldFrame.top));
  };
  figureIndex = hit->figure;
  prepended_ = hit->kind == kSXDVertexFirst;
  if (hit->kind == kSXDVertexFirst) {
    // Before the first vertex the segment runs from the release point to that vertex, so the
    // direction is the reverse of the drawn one. Build of the freehand tool turns its segments
    // round for this, guided by prepended_.
    shapeIndex = 0;
    first = end;
    second = hit->position;
    // Ending on the other end of the figure closes it.
    CSXDShape* last = count ? figure->GetShape(count - 1).Get() : nullptr;
    if (last && (SXIsKindOf<CSXDShapeLine>(last) || SXIsKindOf<CSXDShapeBezier>(last))) {
      const SXPointD tail = absolute(last->GetEndPoint());
      // An end within 5 units of the figure's tail is moved exactly onto it, so the closed outline
      // has no small gap.
      if (Distance(tail, end) <= kSnap) {
        first = tail;
        figure->Close(false);
      }
    }
  } else {
    // Appending goes after the hit shape and starts at its vertex; `second` stays as the caller
    // set it unless it snaps to the figure's start below.
    shapeIndex = hit->shape + 1;
    first = hit->position;
    CSXDShape* head = count ? figure->GetShape(0).Get() : nullptr;
    if (head && (SXIsKindOf<CSXDShapeLine>(head) || SXIsKindOf<CSXDShapeBezier>(head))) {
      const SXPointD start = absolute(head->GetStartPoint());
      if (Distance(start, second) <= kSnap) {
        second = start;
        figure->Close(false);
      }
    }
  }
  SXRectD frame = WithPoint(oldFrame, end);
  if (frame.right - frame.left == 0.0) frame.right = frame.left + 1.0;
  if (frame.bottom - frame.top == 0.0) frame.bottom = frame.top + 1.0;
  // The frame grows to include the new end, so existing points need new fractions to stay in
  // place: a point at 50 is 0.5 in a frame from 0 to 100 but 0.25 once the frame reaches 200. This
  // has to happen with both frames known, before shapes are inserted against the new one.
  d->RemapShapes(oldFrame, frame);
  d->SetSize({frame.right - frame.left, frame.bottom - frame.top});
  d->SetOrigin({frame.left, frame.top});
  return d;
}

void CSXDStateShapeTool::OnLButtonUp(int32_t flags, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  // A release less than 10 units from the press builds nothing. The check comes before
  // BeginUpdate, so no batch has to be closed on this path.
  if (Distance(Gesture().press, point) < kMinGesture) {
    repaint_ = WithPoint(repaint_, point);
    const SXRectD r = repaint_;
    GoTo(kSXDStateNothing);
    dm.InvalidateDrawingArea(&r, false);
    GoToAndMove(kSXDStateNothing, flags, point);
    return;
  }
  dm.BeginUpdate();
  // The release counts as a last move by default, so Shift constrains the final point just as it
  // did the feedback.
  FinalPoint(flags, point);
  CSXDShapeDrawing* built = Build();
  // Every tool closes its batch before the selection changes, so the new drawing is one step.
  dm.EndUpdate();
  Finish(flags, point, built);
}

// With a null `built` the selection and the document's modified flag stay as they were, and only
// the state changes.
void CSXDStateShapeTool::Finish(int32_t flags, const SXPointD& point, CSXDShapeDrawing* built) {
  CSXDDrawManager& dm = GetDrawManager();
  if (built) {
    dm.DeselectAll();
    built->Select();
    SXDPostChangeSelection(dm);
    AnnounceEdit(dm, *built);
  }
  GoToAndMove(kSXDStateNothing, flags, point);
}

// ---- line

void CSXDStateLineTo::OnMouseMove(int32_t, const SXPointD& point) {
  if (point == toolPoint_) return;
  CSXDDrawManager& dm = GetDrawManager();
  const SXPointD press = Gesture().press;
  if (dm.GetLastMouseFlags() & kShiftBit) {
    // Shift offers eight end points around the press, at the larger of the two offsets, and takes
    // the one nearest the pointer. For an offset of (100, 30) the horizontal (100, 0) is 30 away
    // and the diagonal (100, 100) is 70 away, so the line becomes horizontal. At (100, 50) both
    // are 50 away and the diagonal wins, being listed first.
    const double d = std::max(std::fabs(point.x - press.x), std::fabs(point.y - press.y));
    const SXPointD steps[8] = {{d, d},   {0, d},  {-d, d}, {-d, 0},
                               {-d, -d}, {0, -d}, {d, -d}, {d, 0}};
    double best = 1e8;
    for (const SXPointD& s : steps) {
      const SXPointD candidate(press.x + s.x, press.y + s.y);
      const double dist = Distance(candidate, point);
      if (dist < best) {
        best = dist;
        toolPoint_ = candidate;
      }
    }
  } else {
    toolPoint_ = point;
  }
  // The area only grows during the gesture, so it also covers the outline drawn at earlier
  // positions and erases it. The margin of 4 leaves room for the pen.
  JoinRepaint(Inflated(SXDRectOf(press, toolPoint_), 4.0));
  dm.InvalidateDocRect(repaint_);
}

CSXDShapeDrawing* CSXDStateLineTo::Build() {
  int32_t figure = 0;
  int32_t shape = 0;
  SXPointD first = Gesture().press;
  SXPointD second = toolPoint_;
  CSXDShapeDrawing* d =
      CommitSegment(toolPoint_, figure, shape, first, second, SXDDrawingToolLook());
  if (!d) return nullptr;
  // Read after CommitSegment, which may have resized the drawing; the unit points must refer to
  // the frame now in force.
  const SXRectD frame = d->GetBounds();
  d->InsertLine(ToUnitPoint(first, frame), ToUnitPoint(second, frame), figure, shape);
  return d;
}

void CSXDStateLineTo::AddOutline(ITKGraphics& g) {
  g.AddLine(Gesture().press, toolPoint_);
}

// ---- rectangle and ellipse

void CSXDStateBoxTool::OnMouseMove(int32_t, const SXPointD& point) {
  if (point == toolPoint_) return;
  CSXDDrawManager& dm = GetDrawManager();
  const SXPointD press = Gesture().press;
  if (dm.GetLastMouseFlags() & kShiftBit) {
    const double dx = point.x - press.x;
    const double dy = point.y - press.y;
    // The longer offset sets both sides and each keeps its own direction: an offset of (30, -50)
    // gives the corner (50, -50). An offset of exactly 0 counts as positive.
    const double side = std::max(std::fabs(dx), std::fabs(dy));
    toolPoint_ = {press.x + (dx < 0 ? -side : side), press.y + (dy < 0 ? -side : side)};
  } else {
    toolPoint_ = point;
  }
  JoinRepaint(Inflated(SXDRectOf(press, toolPoint_), 4.0));
  dm.InvalidateDocRect(repaint_);
}

CSXDShapeDrawing* CSXDStateRectTo::Build() {
  CSXDShapeDrawing* d = CreateShapeDrawing(toolPoint_, SXDDrawingToolLook());
  if (!d) return nullptr;
  const SXRectD frame = d->GetBounds();
  const SXPointD press = Gesture().press;
  // The press is repeated as the fifth corner so that the four lines, each from one corner to the
  // next, end where they began.
  const SXPointD corners[5] = {
      press, {press.x, toolPoint_.y}, toolPoint_, {toolPoint_.x, press.y}, press};
  for (int i = 0; i < 4; ++i) {
    d->AddLine(ToUnitPoint(corners[i], frame), ToUnitPoint(corners[i + 1], frame));
  }
  if (CSXDShapeFigure* last = d->GetFigure(d->GetFigureCount() - 1).Get()) last->Close(false);
  return d;
}

void CSXDStateRectTo::AddOutline(ITKGraphics& g) {
  SXRectD r = SXDRectOf(Gesture().press, toolPoint_);
  g.AddRectangle(r);
}

CSXDShapeDrawing* CSXDStateEllipseTo::Build() {
  CSXDShapeDrawing* d = CreateShapeDrawing(toolPoint_, SXDDrawingToolLook());
  // The unit square is the whole frame, so the ellipse touches all four sides of the dragged
  // rectangle.
  if (d) d->AddEllipse(0, 0, 1, 1);
  return d;
}

void CSXDStateEllipseTo::AddOutline(ITKGraphics& g) {
  const SXRectD r = SXDRectOf(Gesture().press, toolPoint_);
  g.AddEllipse(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// ---- freehand

double CSXDStateSplineTo::DistanceToChord(const SXPointD& p, const SXPointD& s, const SXPointD& e) {
  const double d = Distance(p, s);
  const double a1 = std::atan2(p.y - s.y, p.x - s.x);
  const double a2 = std::atan2(e.y - s.y, e.x - s.x);
  return std::fabs(d * std::sin(a1 - a2));
}

std::array<SXPointD, 2> CSXDStateSplineTo::MakeTangents(const SXPointD& previous,
                                                        const SXPointD& joint,
                                                        const SXPointD& next) {
  const double dx = next.x - previous.x;
  const double dy = next.y - previous.y;
  const double len = std::hypot(dx, dy);
  // If the neighbours coincide there is no direction to follow, and both tangent points fall on
  // the joint instead of dividing by zero.
  if (!(len > 0.0)) return {joint, joint};
  // Scaled so that each handle is 0.4 times the shorter neighbour distance. For previous (0, 0),
  // joint (20, 0) and next (30, 40), len is 50 and reach 0.16, so the handles lie 8 units away at
  // (15.2, -6.4) and (24.8, 6.4).
  const double reach =
      kTangentFactor * std::min(Distance(joint, previous), Distance(joint, next)) / len;
  return {SXPointD(joint.x - dx * reach, joint.y - dy * reach),
          SXPointD(joint.x + dx * reach, joint.y + dy * reach)};
}

SXPointD CSXDStateSplineTo::MakeEndTangent(const SXPointD& a, const SXPointD& b,
                                           const SXPointD& c) {
  const double len = Distance(b, c);
  if (!(len > 0.0)) return b;
  // For a = (0, 0), b = (10, 0) and c = (10, 20), reach is 10 / 2 / 20 = 0.25 and the result (10,
  // 5), which is 5 units from b.
  const double reach = Distance(a, b) / 2 / len;
  return {b.x + (c.x - b.x) * reach, b.y + (c.y - b.y) * reach};
}

void CSXDStateSplineTo::OnEnter() {
  CSXDStateShapeTool::OnEnter();
  raw_.assign(1, Gesture().press);
  fitted_.clear();
}

void CSXDStateSplineTo::OnMouseMove(int32_t, const SXPointD& point) {
  if (point == toolPoint_) return;
  repaint_ = WithPoint(repaint_, point);
  toolPoint_ = point;
  AddPoint(point, false);
  GetDrawManager().InvalidateDocRect(Inflated(repaint_, 8.0));
}

// Collects pointer positions in raw_ until they bend away from a straight chord, then turns them
// into one cubic joined to the previous one. With `final` set a segment is added whatever the
// shape of the rest, so the stroke reaches the release point.
void CSXDStateSplineTo::AddPoint(const SXPointD& point, bool final) {
  raw_.push_back(point);
  // A segment ends at the last but one raw point, so the release point is stored twice to make it
  // the end.
  if (final) raw_.push_back(point);
  // Short runs are left to grow: at least 6 points, with 20 units between first and last, are
  // needed before their bend is judged.
  if (!final && (raw_.size() < kMinPoints || Distance(raw_.front(), raw_.back()) < kMinSpan)) {
    return;
  }
  bool bent = false;
  for (size_t i = 1; i + 1 < raw_.size() && !bent; ++i) {
    bent = DistanceToChord(raw_[i], raw_.front(), raw_.back()) > kChordLimit;
  }
  if (!bent && !final) return;
  const SXPointD end = raw_[raw_.size() - 2];
  SXDCubic segment;
  // The first segment has no neighbour to take a direction from, so it starts as a straight cubic
  // with controls at one and two thirds: from 0 to 30 they sit at 10 and 20.
  if (fitted_.empty()) {
    const SXPointD start = raw_.front();
    segment = {start, Lerp(start, end, 0.3333333333333333), Lerp(end, start, 0.3333333333333333),
               end};
  } else {
    SXDCubic& last = fitted_.back();
    const SXPointD joint = last.end;
    const std::array<SXPointD, 2> t = MakeTangents(last.start, joint, end);
    // The previous segment is changed again here. Its second control and the new first control lie
    // on one line through the joint, which keeps the curve smooth there.
    last.control2 = t[0];
    segment = {joint, t[1], MakeEndTangent(joint, end, t[1]), end};
  }
  fitted_.push_back(segment);
  // Sampling in steps of 0.05 covers the bulge of the curve, which can reach beyond the raw
  // points.
  for (double t = 0.0; t <= 1.0; t += 0.05) repaint_ = WithPoint(repaint_, CubicAt(segment, t));
  if (!final) {
    SXDCubic& head = fitted_.front();
    // The stroke's start has no neighbour before it, so its handle is aimed at the head's second
    // control, which moves when a second segment joins.
    head.control1 = MakeEndTangent(head.end, head.start, head.control2);
  }
  // The last two points stay: the segment's end, which becomes the start of the next run, and the
  // newest point after it. This relies on raw_ holding at least two points, which the checks above
  // or the double push guarantee.
  raw_.erase(raw_.begin(), raw_.end() - 2);
}

void CSXDStateSplineTo::InvalidateFeedback() {
  CSXDStateShapeTool::InvalidateFeedback();
  raw_.clear();
  fitted_.clear();
}

SXRectD CSXDStateSplineTo::GetFeedbackRect() const {
  return Inflated(repaint_, 8.0);
}

void CSXDStateSplineTo::OnLButtonUp(int32_t flags, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  if (Distance(Gesture().press, point) < kMinGesture) {
    CSXDStateShapeTool::OnLButtonUp(flags, point);
    return;
  }
  dm.BeginUpdate();
  AddPoint(point, true);
  if (fitted_.empty() ||
      (fitted_.size() < 3 && Distance(fitted_.front().start, fitted_.back().end) < kMinGesture)) {
    // The batch opened above has to be closed on this path too, although nothing was built.
    dm.EndUpdate();
    InvalidateFeedback();
    repaint_ = WithPoint(repaint_, point);
    const SXRectD r = repaint_;
    GoTo(kSXDStateNothing);
    dm.InvalidateDocRect(r);
    GoToAndMove(kSXDStateNothing, flags, point);
    return;
  }
  CSXDShapeDrawing* built = Build();
  dm.EndUpdate();
  // Cleared only after Build, which reads the fitted segments.
  fitted_.clear();
  raw_.clear();
  Finish(flags, point, built);
}

CSXDShapeDrawing* CSXDStateSplineTo::Build() {
  int32_t figure = 0;
  int32_t shape = 0;
  SXPointD first = fitted_.front().start;
  SXPointD second = fitted_.back().end;
  CSXDShapeDrawing* d =
      CommitSegment(toolPoint_, figure, shape, first, second, SXDDrawingToolLook());
  if (!d) return nullptr;
  std::vector<SXDCubic> segments = fitted_;
  // Put before a figure's first point, the stroke must run towards that point.
  if (prepended_) {
    // A stroke A-B-C becomes C-B-A: the order of the segments is reversed and each one swaps its
    // ends and its controls, which leaves the curve's form unchanged.
    std::reverse(segments.begin(), segments.end());
    for (SXDCubic& s : segments) {
      std::swap(s.start, s.end);
      std::swap(s.control1, s.control2);
    }
  }
  // Takes over the ends CommitSegment chose, so the stroke starts or stops exactly on the hit
  // vertex or the snapped closing point.
  segments.front().start = first;
  segments.back().end = second;
  const SXRectD frame = d->GetBounds();
  for (const SXDCubic& s : segments) {
    // The index rises with each insert, so the segments follow one another in the figure instead
    // of each landing before the last.
    d->InsertBezier(ToUnitPoint(s.start, frame), ToUnitPoint(s.control1, frame),
                    ToUnitPoint(s.control2, frame), ToUnitPoint(s.end, frame), figure, shape++);
  }
  // The frame so far covers only the end points and the old frame, while a freehand curve can
  // bulge outside it.
  d->FitToContent();
  return d;
}

void CSXDStateSplineTo::AddOutline(ITKGraphics& g) {
  if (fitted_.empty()) {
    g.AddLine(Gesture().press, toolPoint_);
    return;
  }
  for (const SXDCubic& s : fitted_) {
    g.AddBezier(s.start.x, s.start.y, s.control1.x, s.control1.y, s.control2.x, s.control2.y,
                s.end.x, s.end.y);
  }
  // The stretch from the last fitted end to the pointer is not fitted yet, so a provisional cubic
  // is drawn for it with the same tangent rules; the stored segments are not changed.
  const SXDCubic& last = fitted_.back();
  const std::array<SXPointD, 2> t = MakeTangents(last.start, last.end, toolPoint_);
  const SXPointD c2 = MakeEndTangent(last.end, toolPoint_, t[1]);
  g.AddBezier(last.end.x, last.end.y, t[1].x, t[1].y, c2.x, c2.y, toolPoint_.x, toolPoint_.y);
}

// ---- vertex drag

namespace {

// The shape's points as a cubic in unit coordinates (a line's controls sit on its ends).
SXDCubic ShapeCurve(CSXDShape& s) {
  if (auto* b = dynamic_cast<CSXDShapeBezier*>(&s)) {
    return {b->GetStartPoint(), b->GetControlPoint1(), b->GetControlPoint2(), b->GetEndPoint()};
  }
  return {s.GetStartPoint(), s.GetStartPoint(), s.GetEndPoint(), s.GetEndPoint()};
}

// The vertex moved to u, as the release does it.
void MoveVertex(SXDCubic& c, int32_t kind, const SXPointD& u, bool bezier) {
  switch (kind) {
    case kSXDVertexStart:
    case kSXDVertexFirst:
      // The handle moves by the same amount as its vertex, and must do so before the vertex is
      // overwritten, as the old position is needed for the difference. With start (0, 0), control
      // (0.2, 0) and u = (0.1, 0.1) it goes to (0.3, 0.1).
      if (bezier) c.control1 = {c.control1.x + u.x - c.start.x, c.control1.y + u.y - c.start.y};
      c.start = u;
      if (!bezier) c.control1 = u;
      break;
    case kSXDVertexEnd:
    case kSXDVertexLast:
      if (bezier) c.control2 = {c.control2.x + u.x - c.end.x, c.control2.y + u.y - c.end.y};
      c.end = u;
      if (!bezier) c.control2 = u;
      break;
    case kSXDVertexControl1:
      c.control1 = u;
      break;
    case kSXDVertexControl2:
      c.control2 = u;
      break;
    default:
      break;
  }
}

SXRectD DrawingFrame(const CSXDShapeDrawing& d) {
  const SXPointD o = d.GetOrigin();
  const SXPointD s = d.GetSize();
  return SXDRectOf(o, SXPointD(o.x + s.x, o.y + s.y));
}

// The inverse of ToUnitPoint for the same frame.
SXPointD FromUnit(const SXPointD& p, const SXRectD& f) {
  return {f.left + p.x * (f.right - f.left), f.top + p.y * (f.bottom - f.top)};
}

}  // namespace

void CSXDStateActivePointDrag::OnEnter() {
  for (auto& p : previews_) p.reset();
  count_ = 0;
  repaintSet_ = false;
}

void CSXDStateActivePointDrag::OnLeave() {
  for (auto& p : previews_) p.reset();
  count_ = 0;
}

// Null also for a slot within the count whose shape was not found during the last move.
const CSXDStateActivePointDrag::Preview* CSXDStateActivePointDrag::GetPreview(size_t index) const {
  return index < previews_.size() && static_cast<int32_t>(index) < count_ ? previews_[index].get()
                                                                          : nullptr;
}

// Works on copies of the curves, so the drawing itself does not change until the release. Every
// hit vertex goes to the same pointer position, which keeps the joined ends of neighbouring shapes
// together.
void CSXDStateActivePointDrag::OnMouseMove(int32_t, const SXPointD& point) {
  SXDShapeGestureVertices* v = GestureVertices();
  CSXDShapeDrawing* d = VertexDrawing(v);
  if (!d) return;
  const SXRectD frame = DrawingFrame(*d);
  const SXPointD u = CSXDStateShapeTool::ToUnitPoint(point, frame);
  // Three preview slots: further vertices move on release but show no preview.
  count_ = static_cast<int32_t>(std::min(v->hits.hits.size(), kPreviewSlots));
  for (int32_t i = 0; i < count_; ++i) {
    const SXDVertexHit& hit = v->hits.hits[static_cast<size_t>(i)];
    previews_[static_cast<size_t>(i)].reset();
    CSXDShapeFigure* figure = d->GetFigure(static_cast<size_t>(hit.figure)).Get();
    CSXDShape* s = figure ? figure->GetShape(static_cast<size_t>(hit.shape)).Get() : nullptr;
    if (!s) continue;
    SXDCubic c = ShapeCurve(*s);
    MoveVertex(c, hit.kind, u, SXIsKindOf<CSXDShapeBezier>(s));
    auto preview = std::make_unique<Preview>();
    preview->curve = {FromUnit(c.start, frame), FromUnit(c.control1, frame),
                      FromUnit(c.control2, frame), FromUnit(c.end, frame)};
    preview->startSide = hit.kind == kSXDVertexStart || hit.kind == kSXDVertexFirst ||
                         hit.kind == kSXDVertexControl1;
    const SXDCubic& a = preview->curve;
    SXRectD box = SXDRectOf(a.start, a.end);
    box = WithPoint(box, preview->startSide ? a.control1 : a.control2);
    // The first preview sets the area and later ones only extend it, so earlier preview positions
    // are repainted as well.
    repaint_ = repaintSet_ ? United(repaint_, Inflated(box, 2.0)) : Inflated(box, 2.0);
    repaintSet_ = true;
    previews_[static_cast<size_t>(i)] = std::move(preview);
  }
  if (repaintSet_) GetDrawManager().InvalidateDocRect(repaint_);
}

void CSXDStateActivePointDrag::OnLButtonUp(int32_t flags, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  SXDShapeGestureVertices* v = GestureVertices();
  CSXDShapeDrawing* d = VertexDrawing(v);
  if (!d) {
    GoToAndMove(kSXDStateNothing, flags, point);
    return;
  }
  dm.BeginUpdate();
  // Computed once for all hits: the frame stays the same through the loop because FitToContent
  // runs only after it.
  const SXPointD u = CSXDStateShapeTool::ToUnitPoint(point, DrawingFrame(*d));
  for (const SXDVertexHit& hit : v->hits.hits) {
    CSXDShapeFigure* figure = d->GetFigure(static_cast<size_t>(hit.figure)).Get();
    const size_t n = figure ? figure->GetShapeCount() : 0;
    const auto index = static_cast<size_t>(hit.shape);
    // The index test also covers a missing figure, where n is 0, and a negative shape number,
    // which becomes a huge value in the cast.
    CSXDShape* s = index < n ? figure->GetShape(index).Get() : nullptr;
    if (!s) continue;
    auto* b = dynamic_cast<CSXDShapeBezier*>(s);
    SXDCubic c = ShapeCurve(*s);
    MoveVertex(c, hit.kind, u, b != nullptr);
    if (b) {
      // Lines have no control points of their own, so a control hit on one changes nothing in the
      // branch below.
      b->SetPoints(c.start, c.control1, c.control2, c.end);
    } else if (hit.kind != kSXDVertexControl1 && hit.kind != kSXDVertexControl2) {
      s->SetStartPoint(c.start);
      s->SetEndPoint(c.end);
    }
    // A control point drags its neighbour's across the joint, so the curve stays smooth.
    if (hit.kind == kSXDVertexControl1 && index > 0) {
      if (auto* prev = dynamic_cast<CSXDShapeBezier*>(figure->GetShape(index - 1).Get())) {
        const SXPointD j = c.start;
        // The neighbour's control is mirrored through the joint: with j = (0.5, 0.5) and u = (0.6,
        // 0.7) it becomes (0.4, 0.3). Only a neighbouring Bezier shape has such a control; a line
        // is left alone.
        prev->SetControlPoint2({2 * j.x - u.x, 2 * j.y - u.y});
      }
    } else if (hit.kind == kSXDVertexControl2 && index + 1 < n) {
      if (auto* next = dynamic_cast<CSXDShapeBezier*>(figure->GetShape(index + 1).Get())) {
        const SXPointD j = c.end;
        next->SetControlPoint1({2 * j.x - u.x, 2 * j.y - u.y});
      }
    }
  }
  for (auto& p : previews_) p.reset();
  count_ = 0;
  // Moved points may lie outside the old frame, or no longer fill it, so the frame is fitted again
  // before the batch closes.
  d->FitToContent();
  dm.EndUpdate();
  AnnounceEdit(dm, *d);
  GoToAndMove(kSXDStateNothing, flags, point);
}

void CSXDStateActivePointDrag::DrawFeedback(ITKGraphics* g) {
  if (!g) return;
  TK_PEN pen;
  pen.InitWith(TK_COLOR(), 1.0, TKPenSolid);
  for (int32_t i = 0; i < count_; ++i) {
    const Preview* p = previews_[static_cast<size_t>(i)].get();
    // A slot stays empty when its shape was not found, although it is included in count_.
    if (!p) continue;
    const SXDCubic& c = p->curve;
    g->BeginPath();
    g->AddBezier(c.start.x, c.start.y, c.control1.x, c.control1.y, c.control2.x, c.control2.y,
                 c.end.x, c.end.y);
    g->NewFigure(false);
    g->StrokePath(pen);
    g->BeginPath();
    // Besides the curve, the handle on the dragged side is drawn; for a line it has no length,
    // because the control sits on the vertex.
    if (p->startSide) {
      g->AddLine(c.start, c.control1);
    } else {
      g->AddLine(c.end, c.control2);
    }
    g->NewFigure(false);
    g->StrokePath(pen);
  }
}
