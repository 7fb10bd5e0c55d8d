/*
 * Draws and edits a curved link between two topics: a cubic Bezier that starts and ends just
 * outside their boxes and is bent by two vectors. UpdateGeometry picks the vectors while
 * recompute_ is set, finds the end points through EdgePoint and lets LayoutFromPoints place the
 * drawing's box, the four handles and the hit path. Dragged handles come back through Move to
 * DragControl, which makes the shape the user's own, or DragEnd, which connects another topic.
 * Points in the snapshot use the coordinates of the topics' bounds, while handle origins and
 * painting are relative to the drawing's origin.
 */
#include "mapdrawing/relation/CLMRelationDrawing.h"

#include <algorithm>
#include <cmath>

#include "drawing/layers/CSXDLayer.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "framework/core/SXDouble.h"
#include "framework/io/CSXArch.h"
#include "view/graphics/ITKGraphics.h"

SX_IMPLEMENT_RTTI(CLMRelationDrawing, CSXDConnector)
SX_IMPLEMENT_RTTI(CLMRelationActiveZoneOne, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CLMRelationActiveZoneTwo, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CLMRelationActiveZoneBegin, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CLMRelationActiveZoneEnd, CSXDActiveZone)

namespace {

constexpr double kPi = 3.14159265359;
constexpr double kHalfPi = 1.57079632675;
// The round handles use this as their radius, the square ones as their whole side.
constexpr double kHandleRadius = 5.0;
constexpr double kInvalidationMargin = 10.0;

// Exact, as every snapshot compares: a point moved by less than 1e-6 is still a change to undo.
bool SamePoint(const SXPointD& a, const SXPointD& b) {
  return SXSameBits(a.x, b.x) && SXSameBits(a.y, b.y);
}

SXPointD Plus(const SXPointD& a, const SXPointD& b) {
  return {a.x + b.x, a.y + b.y};
}

SXPointD Sub(const SXPointD& a, const SXPointD& b) {
  return {a.x - b.x, a.y - b.y};
}

SXPointD Centre(const SXRectD& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void WritePoint(CSXArch& ar, const SXPointD& p) {
  ar.WriteDouble(p.x);
  ar.WriteDouble(p.y);
}

void ReadPoint(CSXArch& ar, SXPointD& p) {
  ar.ReadDouble(p.x);
  ar.ReadDouble(p.y);
}

// The box has to start from a real point: one that starts as (0, 0, 0, 0) would pull the
// coordinate origin into the result.
void Unite(SXRectD& r, const SXPointD& p) {
  r.left = std::min(r.left, p.x);
  r.top = std::min(r.top, p.y);
  r.right = std::max(r.right, p.x);
  r.bottom = std::max(r.bottom, p.y);
}

// One slot shared by all relations, returned by reference so that callers can assign it. This
// relies on one end being dragged at a time.
CSXDDrawing*& DropTarget() {
  static CSXDDrawing* target = nullptr;
  return target;
}

ILMRelationEnd* AsEnd(CSXDDrawing* d) {
  return dynamic_cast<ILMRelationEnd*>(d);
}

// The sides that describe `topic` in the relation it was last attached with.
bool SidesOfTopicIn(CLMRelationDrawing* relation, CSXDDrawing* topic, LMRelationSides& out) {
  const CLMRelationDrawingProp* f = relation ? relation->GetFields() : nullptr;
  if (!f) return false;
  // The destination's sides are taken only when the topic is the destination and not also the
  // source. A relation from a topic to itself therefore gives its source sides.
  out = relation->GetDestination() == topic && relation->GetSource() != topic ? f->destinationSides
                                                                              : f->sourceSides;
  return true;
}

}  // namespace

// ---- snapshot

bool CLMRelationDrawingProp::EqualValues(const CSXDObjectProp& other) const {
  // The cast relies on both snapshots being of this class. A new field belongs here, in
  // CopyValues, in Serialize and in CopyFrom; left out here, a change to it alone would compare as
  // no change.
  const auto& o = static_cast<const CLMRelationDrawingProp&>(other);
  return CSXDConnectorProp::EqualValues(other) && SamePoint(start, o.start) &&
         SamePoint(end, o.end) && SamePoint(draggedEnd, o.draggedEnd) &&
         SamePoint(draggedStart, o.draggedStart) && SamePoint(destinationEdge, o.destinationEdge) &&
         SamePoint(sourceEdge, o.sourceEdge) && SamePoint(sourceCentre, o.sourceCentre) &&
         SamePoint(destinationCentre, o.destinationCentre) &&
         SamePoint(firstVector, o.firstVector) && SamePoint(secondVector, o.secondVector) &&
         SamePoint({reserved.left, reserved.top}, {o.reserved.left, o.reserved.top}) &&
         SamePoint({reserved.right, reserved.bottom}, {o.reserved.right, o.reserved.bottom}) &&
         firstZone.GetID() == o.firstZone.GetID() && secondZone.GetID() == o.secondZone.GetID() &&
         startZone.GetID() == o.startZone.GetID() && endZone.GetID() == o.endZone.GetID() &&
         colour == o.colour && sourceSides == o.sourceSides &&
         destinationSides == o.destinationSides;
}

void CLMRelationDrawingProp::CopyValues(const CSXDObjectProp& other) {
  CSXDConnectorProp::CopyValues(other);
  const auto& o = static_cast<const CLMRelationDrawingProp&>(other);
  start = o.start;
  end = o.end;
  draggedEnd = o.draggedEnd;
  draggedStart = o.draggedStart;
  destinationEdge = o.destinationEdge;
  sourceEdge = o.sourceEdge;
  sourceCentre = o.sourceCentre;
  destinationCentre = o.destinationCentre;
  firstVector = o.firstVector;
  secondVector = o.secondVector;
  reserved = o.reserved;
  // A snapshot copy keeps references to the same handles, unlike CopyFrom, which fills a different
  // relation that has handles of its own.
  firstZone = o.firstZone;
  secondZone = o.secondZone;
  startZone = o.startZone;
  endZone = o.endZone;
  colour = o.colour;
  sourceSides = o.sourceSides;
  destinationSides = o.destinationSides;
}

// ---- life

CLMRelationDrawing::~CLMRelationDrawing() {
  // The shared slot is cleared only if it holds this relation's own hovered topic, so that the end
  // of one relation does not disturb a drag of another.
  if (DropTarget() == hover_ && hover_) DropTarget() = nullptr;
}

void CLMRelationDrawing::Attach() {
  CSXDConnector::Attach();
  CSXObjectManager_RTTIObject* om = GetObjects();
  const bool loading = om && om->IsLoading();
  BeginBatch();
  // While a file is read no handles are made, because Serialize reads references to the stored
  // ones; making them here as well would give the relation two sets.
  if (!loading) {
    auto make = [&](const ClassID* record) -> CSXDActiveZone* {
      CSXDActiveZone* zone = CreateZone(kZoneTag, record);
      if (!zone) return nullptr;
      zone->SetSize({kHandleSize, kHandleSize});
      zone->SetActive(true);
      return zone;
    };
    CSXDActiveZone* one = make(&CLMRelationActiveZoneOne::classID);
    CSXDActiveZone* two = make(&CLMRelationActiveZoneTwo::classID);
    CSXDActiveZone* begin = make(&CLMRelationActiveZoneBegin::classID);
    CSXDActiveZone* end = make(&CLMRelationActiveZoneEnd::classID);
    // The casts hold because the record passed to make names the class of the zone. A zone that
    // could not be made is stored as null, which LayoutFromPoints skips.
    if (CLMRelationDrawingProp* f = RelationFields()) {
      f->firstZone.Set(static_cast<CLMRelationActiveZoneOne*>(one));
      f->secondZone.Set(static_cast<CLMRelationActiveZoneTwo*>(two));
      f->startZone.Set(static_cast<CLMRelationActiveZoneBegin*>(begin));
      f->endZone.Set(static_cast<CLMRelationActiveZoneEnd*>(end));
    }
  }
  if (CLMRelationDrawingProp* f = RelationFields()) {
    // Both vectors start out vertical and pointing the same way. They remain until DefaultVectors
    // yields a pair, SetVectors stores others or a control handle is dragged.
    f->firstVector = {0.0, kDefaultVector};
    f->secondVector = {0.0, kDefaultVector};
  }
  EndBatch();
  hover_ = nullptr;
}

void CLMRelationDrawing::OnStateChanged(int kind) {
  CSXDConnector::OnStateChanged(kind);
  // The path depends on the points, the vectors and the line width, so any state change drops it.
  // EnsureHitPath builds it again at the next hit test.
  pathValid_ = 0;
  hitPath_.reset();
  // A state change during a drag takes the highlight off the drop target. DragEnd sets it again on
  // its next step over a topic.
  if (IsDragging() && DropTarget()) {
    CSXDDrawing* target = DropTarget();
    if (ILMRelationEnd* end = AsEnd(target)) end->SetHighlighted(false);
    target->InvalidateAll();
  }
}

void CLMRelationDrawing::ReconnectListeners(CSXListener* listener) {
  CSXDConnector::ReconnectListeners(listener);
  RebuildHitPath();
}

// ---- record

void CLMRelationDrawing::Serialize(CSXArch& ar) {
  CSXDConnector::Serialize(ar);
  CLMRelationDrawingProp* f = RelationFields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || !om || ar.HasError()) return;
  if (ar.IsStoring()) {
    // The order of this list is the file format and has to match the reading list below exactly.
    // It differs from the order in CopyValues: here draggedStart comes before draggedEnd, and the
    // source's points come before the destination's.
    for (const SXPointD* p :
         {&f->start, &f->end, &f->draggedStart, &f->draggedEnd, &f->sourceEdge, &f->destinationEdge,
          &f->sourceCentre, &f->destinationCentre, &f->firstVector, &f->secondVector}) {
      WritePoint(ar, *p);
    }
    ar.WriteDouble(f->reserved.left);
    ar.WriteDouble(f->reserved.top);
    ar.WriteDouble(f->reserved.right);
    ar.WriteDouble(f->reserved.bottom);
    f->colour.Serialize(ar);
    om->WriteObjectRef(ar, f->firstZone);
    om->WriteObjectRef(ar, f->secondZone);
    om->WriteObjectRef(ar, f->startZone);
    om->WriteObjectRef(ar, f->endZone);
    ar.WriteLong(f->sourceSides.horizontal);
    ar.WriteLong(f->sourceSides.vertical);
    ar.WriteLong(f->destinationSides.horizontal);
    ar.WriteLong(f->destinationSides.vertical);
    return;
  }
  for (SXPointD* p :
       {&f->start, &f->end, &f->draggedStart, &f->draggedEnd, &f->sourceEdge, &f->destinationEdge,
        &f->sourceCentre, &f->destinationCentre, &f->firstVector, &f->secondVector}) {
    ReadPoint(ar, *p);
  }
  ar.ReadDouble(f->reserved.left);
  ar.ReadDouble(f->reserved.top);
  ar.ReadDouble(f->reserved.right);
  ar.ReadDouble(f->reserved.bottom);
  f->colour.Serialize(ar);
  om->ReadObjectRef(ar, f->firstZone);
  om->ReadObjectRef(ar, f->secondZone);
  om->ReadObjectRef(ar, f->startZone);
  om->ReadObjectRef(ar, f->endZone);
  ar.ReadLong(f->sourceSides.horizontal);
  ar.ReadLong(f->sourceSides.vertical);
  ar.ReadLong(f->destinationSides.horizontal);
  ar.ReadLong(f->destinationSides.vertical);
  // A path built before the record was read would belong to the old points.
  pathValid_ = 0;
}

// ---- ends

void CLMRelationDrawing::SetSource(CSXDDrawing* source) {
  // Setting the same topic again must not set recompute_, or a curve the user has shaped would
  // fall back to the automatic vectors at the next update.
  if (source == GetSource()) return;
  CSXDConnector::SetSource(source);
  recompute_ = 1;
}

void CLMRelationDrawing::SetDestination(CSXDDrawing* destination) {
  if (destination == GetDestination()) return;
  CSXDConnector::SetDestination(destination);
  recompute_ = 1;
}

// Both ends are set before the one UpdateGeometry, which does nothing but mark the path stale
// while an end is missing.
void CLMRelationDrawing::Connect(CSXDDrawing* source, CSXDDrawing* destination) {
  BeginBatch();
  SetSource(source);
  SetDestination(destination);
  UpdateGeometry();
  EndBatch();
}

// Only stores the sides. They take effect at the next UpdateGeometry, and only while recompute_ is
// set.
void CLMRelationDrawing::SetSourceSides(int32_t horizontal, int32_t vertical) {
  if (CLMRelationDrawingProp* f = RelationFields()) f->sourceSides = {horizontal, vertical};
}

void CLMRelationDrawing::SetDestinationSides(int32_t horizontal, int32_t vertical) {
  if (CLMRelationDrawingProp* f = RelationFields()) f->destinationSides = {horizontal, vertical};
}

void CLMRelationDrawing::GetSourceSides(int32_t& horizontal, int32_t& vertical) const {
  const CLMRelationDrawingProp* f = RelationFields();
  horizontal = f ? f->sourceSides.horizontal : 0;
  vertical = f ? f->sourceSides.vertical : 0;
}

void CLMRelationDrawing::GetDestinationSides(int32_t& horizontal, int32_t& vertical) const {
  const CLMRelationDrawingProp* f = RelationFields();
  horizontal = f ? f->destinationSides.horizontal : 0;
  vertical = f ? f->destinationSides.vertical : 0;
}

SXPointD CLMRelationDrawing::GetStartPoint() const {
  const CLMRelationDrawingProp* f = RelationFields();
  return f ? f->start : SXPointD{};
}

SXPointD CLMRelationDrawing::GetEndPoint() const {
  const CLMRelationDrawingProp* f = RelationFields();
  return f ? f->end : SXPointD{};
}

SXPointD CLMRelationDrawing::GetFirstVector() const {
  const CLMRelationDrawingProp* f = RelationFields();
  return f ? f->firstVector : SXPointD{};
}

SXPointD CLMRelationDrawing::GetSecondVector() const {
  const CLMRelationDrawingProp* f = RelationFields();
  return f ? f->secondVector : SXPointD{};
}

// Only stores the vectors, without a new layout. While recompute_ is set, the next UpdateGeometry
// may replace them with automatic ones.
void CLMRelationDrawing::SetVectors(const SXPointD& first, const SXPointD& second) {
  BeginBatch();
  if (CLMRelationDrawingProp* f = RelationFields()) {
    f->firstVector = first;
    f->secondVector = second;
  }
  EndBatch();
}

// The indices follow the order in which Attach makes the handles: 0 and 1 are the control points
// of source and destination, 2 and 3 their end points. Any other index gives null, as does a
// handle that was not made.
CSXDActiveZone* CLMRelationDrawing::GetHandle(int index) const {
  const CLMRelationDrawingProp* f = RelationFields();
  if (!f) return nullptr;
  switch (index) {
    case 0:
      return f->firstZone.Get();
    case 1:
      return f->secondZone.Get();
    case 2:
      return f->startZone.Get();
    case 3:
      return f->endZone.Get();
    default:
      return nullptr;
  }
}

CSXDDrawing* CLMRelationDrawing::GetDropTarget() {
  return DropTarget();
}

void CLMRelationDrawing::SetStartPoint(const SXPointD& p) {
  CLMRelationDrawingProp* f = RelationFields();
  if (!f) return;
  f->start = p;
  // During a drag the dragged point follows the pointer through DragEnd and must not be pulled
  // back to the topic's edge. At any other time both points stay equal.
  if (!IsDragging()) f->draggedStart = p;
}

void CLMRelationDrawing::SetEndPoint(const SXPointD& p) {
  CLMRelationDrawingProp* f = RelationFields();
  if (!f) return;
  f->end = p;
  if (!IsDragging()) f->draggedEnd = p;
}

// ---- geometry

SXPointD CLMRelationDrawing::EdgePoint(const SXRectD& b, double angle, SXPointD& edge) {
  // Sends a ray from the box's centre and returns where it leaves, pushed outwards by kEndOffset,
  // with the point on the box itself in edge. Angles run anticlockwise from the right, so 90
  // degrees is up although y grows downwards. For a box from (0, 0) to (100, 50) and an angle of
  // 45 degrees the ray leaves through the top: edge is (50 + 25 / 1, 0) = (75, 0).
  const double w = b.right - b.left;
  const double h = b.bottom - b.top;
  const double cx = b.left + w / 2;
  const double cy = b.top + h / 2;
  // phi is the angle of the diagonal to the upper right corner, and it splits the circle into the
  // four sides. For a 100 by 50 box it is about 0.464, or 26.6 degrees. A box with next to no
  // width gets a right angle, which leaves almost every direction to its left and right sides.
  double phi = std::atan2(h, w);
  if (w <= 0.001 * h) phi = kHalfPi;
  double t = std::fmod(angle, 2 * kPi);
  // fmod keeps the sign of its input and atan2 gives negative angles, while the comparisons below
  // expect 0 to 2 pi.
  if (t < 0) t += 2 * kPi;
  // Within 0.001 radian of straight up the middle of the top is used directly, without the huge
  // tangent found there.
  if (std::fabs(t - kHalfPi) < 0.001) {
    edge = {cx, b.top};
    return {cx, b.top - kEndOffset};
  }
  const double tn = std::tan(t);
  // The right side is the one range that crosses zero, hence two tests joined by "or".
  if (t <= phi || t >= 2 * kPi - phi) {
    edge = {b.right, cy - tn * w / 2};
    return {b.right + kEndOffset, cy - tn * (w + kHitWidening) / 2};
  }
  if (t <= kPi - phi) {
    edge = {cx + (h / 2) / tn, b.top};
    return {cx + ((h + kHitWidening) / 2) / tn, b.top - kEndOffset};
  }
  // Straight down needs no case of its own: the tangent is huge there, the quotient is nearly 0
  // and x comes out at the centre.
  if (t > kPi + phi) {
    edge = {cx - (h / 2) / tn, b.bottom};
    return {cx - ((h + kHitWidening) / 2) / tn, b.bottom + kEndOffset};
  }
  // What remains is the left side, from pi - phi to pi + phi. At exactly pi the tangent is nearly
  // 0, so the edge point lies halfway up.
  edge = {b.left, cy + tn * w / 2};
  return {b.left - kEndOffset, cy + tn * (w + kHitWidening) / 2};
}

bool CLMRelationDrawing::DefaultVectors(const SXRectD& s, const SXRectD& d,
                                        const LMRelationSides& sides, SXPointD& first,
                                        SXPointD& second) {
  // The gaps between the boxes, vertical and horizontal; a negative value means that they overlap
  // in that direction.
  const double v = std::max(s.top - d.bottom, d.top - s.bottom);
  const double h = std::max(s.left - d.right, d.left - s.right);
  const SXPointD delta = Sub(Centre(d), Centre(s));
  const double q = std::sqrt((h / 2) * (h / 2) + (v / 2) * (v / 2));
  // Boxes one above the other: both vectors lean to the same side by q, half the diagonal of the
  // two gaps, so the curve bows out sideways. With the source at (0, 0)-(100, 50) and the
  // destination at (0, 150)-(100, 200), v is 100 and h is -100, so q is about 70.7. With
  // horizontal side 1 the vectors are (70.7, 10) and (70.7, -10); with any other value they lean
  // left.
  if (v >= h && v > 0) {
    const double w = sides.horizontal == 1 ? q : -q;
    const double a = delta.y > 0 ? 1.0 : -1.0;
    first = {w, 10 * a};
    second = {w, -10 * a};
    return true;
  }
  // The same with the axes swapped: vertical side 3 bows the curve downwards, any other value
  // upwards. Overlapping boxes come here too when their horizontal gap is the larger number.
  if (v < h) {
    const double w = sides.vertical == 3 ? q : -q;
    const double a = delta.x > 0 ? 1.0 : -1.0;
    first = {10 * a, w};
    second = {-10 * a, w};
    return true;
  }
  // Overlapping or touching boxes with v at least as large as h get no new vectors. Both outputs
  // are left alone, so UpdateGeometry goes on with the ones it had.
  return false;
}

void CLMRelationDrawing::UpdateGeometry() {
  pathValid_ = 0;
  CSXDDrawing* source = GetSource();
  CSXDDrawing* destination = GetDestination();
  // The layout below changes sizes, and a size message leads back here through
  // OnObjectNotification. The updating_ flag stops that second run.
  if (!source || !destination || updating_) return;
  updating_ = true;
  BeginBatch();
  // Invalidated before and after the change: first the area the old curve covered, then that of
  // the new one. Without the first call the old curve could remain on screen.
  InvalidateAll();
  CLMRelationDrawingProp* f = RelationFields();
  if (f) {
    const SXRectD s = source->GetBounds();
    const SXRectD d = destination->GetBounds();
    f->sourceCentre = Centre(s);
    f->destinationCentre = Centre(d);
    // recompute_ is not cleared here, so an automatic curve adapts on every update until
    // DragControl clears the flag. Only the source's sides steer the choice.
    if (recompute_) DefaultVectors(s, d, f->sourceSides, f->firstVector, f->secondVector);
    SXPointD edge;
    // The minus turns the downward y into the upward angle EdgePoint expects. With the vector
    // (70.7, 10) and a source from (0, 0) to (100, 50) the curve leaves through the right side,
    // slightly below the middle: the edge point is about (100, 32.1).
    SetStartPoint(EdgePoint(s, std::atan2(-f->firstVector.y, f->firstVector.x), edge));
    f->sourceEdge = edge;
    SetEndPoint(EdgePoint(d, std::atan2(-f->secondVector.y, f->secondVector.x), edge));
    f->destinationEdge = edge;
    LayoutFromPoints();
  }
  InvalidateAll();
  EndBatch();
  updating_ = false;
}

double CLMRelationDrawing::HitWidth() const {
  CSXObjectManager_RTTIObject* om = GetObjects();
  // During a load the style is not consulted, and the path gets the widening alone.
  if (om && om->IsLoading()) return kHitWidening;
  CSXDStyle* style = const_cast<CLMRelationDrawing*>(this)->GetStyle(false);
  return (style ? style->ReadDouble(SXDLineWidth) : 0.0) + kHitWidening;
}

void CLMRelationDrawing::RebuildHitPath() {
  pathValid_ = 0;
  hitPath_.reset();
  const CLMRelationDrawingProp* f = RelationFields();
  // Without both topics there is no curve to hit, and pathValid_ stays 0. EnsureHitPath then tries
  // again at the next question.
  if (!f || !GetSource() || !GetDestination()) return;
  hitPath_ = CSXDPath::Create(HitWidth(), false, false);
  const SXPointD c1 = Plus(f->start, f->firstVector);
  const SXPointD c2 = Plus(f->end, f->secondVector);
  hitPath_->AddBezier(f->start.x, f->start.y, c1.x, c1.y, c2.x, c2.y, f->end.x, f->end.y);
  pathValid_ = 1;
}

void CLMRelationDrawing::EnsureHitPath() {
  if (!pathValid_) RebuildHitPath();
}

void CLMRelationDrawing::LayoutFromPoints() {
  RebuildHitPath();
  CLMRelationDrawingProp* f = RelationFields();
  if (!f || !hitPath_) return;
  const SXPointD c1 = Plus(f->start, f->firstVector);
  const SXPointD c2 = Plus(f->end, f->secondVector);
  // The curve's own box: the hit path is widened only when it is asked about points.
  SXRectD box(f->start.x, f->start.y, f->start.x, f->start.y);
  Unite(box, f->end);
  Unite(box, c1);
  Unite(box, c2);
  const SXRectD curve = hitPath_->GetBounds();
  // Bounds without any extent are left out, since their position would otherwise stretch the box.
  if (curve.Width() > 0.0 || curve.Height() > 0.0) {
    Unite(box, {curve.left, curve.top});
    Unite(box, {curve.right, curve.bottom});
  }
  SetOrigin({box.left, box.top});
  SetSize({box.Width(), box.Height()});
  // The fields are fetched again because SetOrigin and SetSize change the drawing's state; the
  // pointer from before those calls is not used any further.
  f = RelationFields();
  if (!f) return;
  const SXPointD origin{box.left, box.top};
  auto centreOn = [&](CSXDActiveZone* zone, const SXPointD& p) {
    if (!zone) return;
    const SXPointD s = zone->GetSize();
    // Handle origins are relative to the drawing, so its new origin is subtracted. A handle of
    // size 10 centred on (120, 80) in a drawing at (100, 50) gets the origin (15, 25).
    zone->SetOrigin({p.x - s.x / 2 - origin.x, p.y - s.y / 2 - origin.y});
    zone->UpdatePosition();
  };
  centreOn(f->firstZone.Get(), c1);
  centreOn(f->secondZone.Get(), c2);
  // The end handles sit on the topics' outlines, not on the curve's own ends, which lie kEndOffset
  // further out.
  centreOn(f->startZone.Get(), f->sourceEdge);
  centreOn(f->endZone.Get(), f->destinationEdge);
  // The changes above may have dropped the path through OnStateChanged, so it is built once more
  // to leave a valid one.
  RebuildHitPath();
}

// The topic edge points lie outside the box that LayoutFromPoints sets, yet line ends and handles
// are painted there. The margin of 10 also covers the handles, which reach 5 beyond their centres.
void CLMRelationDrawing::AdjustBounds(SXRectD& bounds) {
  const CLMRelationDrawingProp* f = RelationFields();
  if (f) {
    Unite(bounds, Plus(f->start, f->firstVector));
    Unite(bounds, Plus(f->end, f->secondVector));
    Unite(bounds, f->sourceEdge);
    Unite(bounds, f->destinationEdge);
  }
  bounds.left -= kInvalidationMargin;
  bounds.top -= kInvalidationMargin;
  bounds.right += kInvalidationMargin;
  bounds.bottom += kInvalidationMargin;
}

// ---- hit testing

CSXDActiveZone* CLMRelationDrawing::HitTest(const SXPointD& point) {
  if (!IsVisible()) return nullptr;
  // Handles answer only while the relation is selected, and before the curve, as they may lie on
  // top of it. Going backwards asks the last zone in the list first.
  if (IsSelected()) {
    const SXDRefList<CSXDActiveZone> zones = Zones();
    for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
      if (!it->Get()) continue;
      if (CSXDActiveZone* hit = it->Get()->HitTest(point)) return hit;
    }
  }
  EnsureHitPath();
  return pathValid_ && hitPath_ && hitPath_->HitTest(point.x, point.y) ? this : nullptr;
}

void CLMRelationDrawing::CollectInRect(SXDZoneList& out, const SXRectD& rect) {
  if (!IsVisible()) return;
  if (IsSelected()) {
    const SXDRefList<CSXDActiveZone> zones = Zones();
    for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
      if (it->Get() && it->Get()->BoundsIntersect(rect)) out.push_back(it->Get());
    }
  }
  EnsureHitPath();
  // The curve is tested itself, not its box: a rubber band in the hollow of a bowed curve does not
  // catch the relation.
  if (pathValid_ && hitPath_ &&
      hitPath_->IntersectsRect(rect.left, rect.top, rect.Width(), rect.Height())) {
    out.push_back(this);
  }
}

// ---- messages

bool CLMRelationDrawing::OnObjectNotification(CSXBroadcaster* sender,
                                              CSXNotification* notification) {
  if (!dynamic_cast<CSXDActiveZone*>(sender) || !notification) {
    return CSXDConnector::OnObjectNotification(sender, notification);
  }
  // LayoutFromPoints sets the handles' origins itself, also from DragControl, where updating_ is
  // not set. A new layout in answer to an origin message could therefore start itself again.
  if (SXCastTo<CSXDInnerMessageAZChangeOrigin>(notification)) return true;
  if (SXCastTo<CSXDInnerMessageAZChangeSize>(notification)) {
    UpdateGeometry();
    return true;
  }
  if (auto* gone = SXCastTo<CSXDInnerMessageDeleteDrawing>(notification)) {
    BeginBatch();
    // The base class setters leave recompute_ as it was. Source and destination are checked
    // separately, because one topic may be both.
    if (gone->GetDrawing() && gone->GetDrawing() == GetSource()) CSXDConnector::SetSource(nullptr);
    if (gone->GetDrawing() && gone->GetDrawing() == GetDestination()) {
      CSXDConnector::SetDestination(nullptr);
    }
    // With an end gone this lays nothing out, but it marks the hit path stale, so the relation can
    // no longer be hit.
    UpdateGeometry();
    EndBatch();
    return true;
  }
  return CSXDConnector::OnObjectNotification(sender, notification);
}

// ---- handles

void CLMRelationDrawing::DragControl(bool first, const SXPointD& delta) {
  CLMRelationDrawingProp* f = RelationFields();
  CSXDDrawing* topic = first ? GetSource() : GetDestination();
  if (!f) return;
  // From here on the shape is the user's: UpdateGeometry keeps these vectors when the topics move,
  // until another topic is connected.
  recompute_ = 0;
  BeginBatch();
  InvalidateAll();
  if ((f = RelationFields())) {
    const SXPointD anchor = first ? f->start : f->end;
    const SXPointD vector = first ? f->firstVector : f->secondVector;
    // k is the control point after the move. The curve's end slides along the topic's outline to
    // face it, and the vector is then measured from the new end, which leaves k exactly where it
    // was dragged. For a topic at (0, 0)-(100, 50) and k at (50, -100) the edge point is (50, 0)
    // and the vector points straight up.
    const SXPointD k = Plus(Plus(anchor, vector), delta);
    const SXRectD bounds = topic ? topic->GetBounds() : SXRectD();
    const SXPointD centre = Centre(bounds);
    SXPointD edge;
    const SXPointD outer =
        topic ? EdgePoint(bounds, std::atan2(-(k.y - centre.y), k.x - centre.x), edge) : SXPointD{};
    if (first) {
      f->sourceEdge = topic ? edge : SXPointD{};
      SetStartPoint(outer);
      f->firstVector = Sub(k, outer);
    } else {
      f->destinationEdge = topic ? edge : SXPointD{};
      SetEndPoint(outer);
      f->secondVector = Sub(k, outer);
    }
    if (GetSource() && GetDestination()) LayoutFromPoints();
  }
  InvalidateAll();
  EndBatch();
}

CSXDDrawing* CLMRelationDrawing::TopicAt(const SXPointD& point) const {
  CSXDDrawManager* dm = GetDrawManager();
  if (!dm) return nullptr;
  // Layers and their drawings are searched from the last to the first, so the one painted on top
  // is found first.
  for (int32_t i = dm->GetLayerCount() - 1; i >= 0; --i) {
    CSXDLayer* layer = dm->GetLayerAt(i);
    if (!layer || !layer->IsVisible()) continue;
    const SXDRefList<CSXDDrawing> drawings = layer->Children();
    for (auto it = drawings.rbegin(); it != drawings.rend(); ++it) {
      CSXDDrawing* d = it->Get();
      // Lines (this relation, others, branch lines) never hide a topic from a dropped end.
      if (!d || SXDCast<CSXDConnector>(d) || !d->IsVisible() || !d->HitTest(point)) continue;
      // The first drawing hit decides: one that cannot hold a relation hides a topic beneath it,
      // and the end counts as dropped on nothing.
      return AsEnd(d) ? d : nullptr;
    }
  }
  return nullptr;
}

void CLMRelationDrawing::DragEnd(bool start, const SXPointD& delta) {
  CLMRelationDrawingProp* f = RelationFields();
  if (!f) return;
  // The same method serves the steps of a drag and its final drop: while tracking, the relation is
  // only previewed on the topic under the pointer; otherwise the change is made for good.
  const bool tracking = IsDragging();
  BeginBatch();
  SXPointD& dragged = start ? f->draggedStart : f->draggedEnd;
  // While tracking, the deltas add up in the dragged point; a drop starts again from the current
  // end and adds its delta once.
  if (!tracking) dragged = start ? f->start : f->end;
  dragged = Plus(dragged, delta);
  const SXPointD at = dragged;
  CSXDDrawing* topic = TopicAt(at);
  // The previous topic loses its highlight before the new one is known to be different, so at most
  // one topic is left highlighted by this relation.
  if (hover_) {
    if (ILMRelationEnd* end = AsEnd(hover_)) end->SetHighlighted(false);
    hover_ = nullptr;
  }
  if (!topic) {
    DropTarget() = nullptr;
  } else {
    hover_ = topic;
    ILMRelationEnd* end = AsEnd(topic);
    CSXDDrawing* own = start ? GetSource() : GetDestination();
    CSXDDrawing* other = start ? GetDestination() : GetSource();
    // Takes over the sides from the topic's last relation, so that the new curve leaves it in the
    // same manner. Without such a relation the present sides stay.
    auto copySides = [&] {
      LMRelationSides sides;
      if (!SidesOfTopicIn(end->GetLastRelation(), topic, sides)) return;
      if (start) {
        SetSourceSides(sides.horizontal, sides.vertical);
      } else {
        SetDestinationSides(sides.horizontal, sides.vertical);
      }
    };
    if (tracking) {
      // Over either of its present ends the relation is not reconnected. The topics' relation
      // lists and the events wait for the drop.
      if (topic != own && topic != other) {
        copySides();
        if (start) {
          SetSource(topic);
        } else {
          SetDestination(topic);
        }
        UpdateGeometry();
      }
      DropTarget() = topic;
      end->SetHighlighted(true);
    } else {
      // A drop on the topic at the other end changes nothing, as it would tie the topic to itself.
      // A drop on its own topic does pass: the relation is removed from the topic and added again,
      // and SetSource or SetDestination then returns early.
      if (topic != other) {
        if (ILMRelationEnd* old = AsEnd(own)) old->RemoveRelation(this);
        end->AddRelation(this);
        if (CSXDDrawManager* dm = GetDrawManager()) {
          auto* relation = static_cast<ISXDDrawing*>(this);
          auto* oldTopic = own ? static_cast<ISXDDrawing*>(own) : nullptr;
          auto* newTopic = static_cast<ISXDDrawing*>(topic);
          if (start) {
            dm->PostEvent(new CSXDDrawKernelEventUpdateRelationSource(oldTopic, newTopic, relation),
                          true);
          } else {
            // The arguments are swapped against the source event: here the new topic comes before
            // the old one.
            dm->PostEvent(
                new CSXDDrawKernelEventUpdateRelationDestination(newTopic, oldTopic, relation),
                true);
          }
        }
        copySides();
        if (own) own->InvalidateAll();
        if (start) {
          SetSource(topic);
        } else {
          SetDestination(topic);
        }
        if (CSXDDrawManager* dm = GetDrawManager()) {
          dm->DeselectAll();
          dm->Select(this);
        }
        UpdateGeometry();
      }
      end->SetHighlighted(false);
      hover_ = nullptr;
    }
  }
  // This also serves a drop on empty ground: the ends are laid out on the topics they still have,
  // and SetStartPoint and SetEndPoint bring the dragged points back.
  if (!tracking) UpdateGeometry();
  EndBatch();
}

// The handle keeps no position of its own here: the relation works out the new geometry and places
// the handle again. Under a parent of another kind the move does nothing.
void CLMRelationActiveZoneOne::Move(const SXPointD& delta) {
  if (auto* r = SXDCast<CLMRelationDrawing>(GetParent())) r->DragControl(true, delta);
}

void CLMRelationActiveZoneTwo::Move(const SXPointD& delta) {
  if (auto* r = SXDCast<CLMRelationDrawing>(GetParent())) r->DragControl(false, delta);
}

void CLMRelationActiveZoneBegin::Move(const SXPointD& delta) {
  if (auto* r = SXDCast<CLMRelationDrawing>(GetParent())) r->DragEnd(true, delta);
}

void CLMRelationActiveZoneEnd::Move(const SXPointD& delta) {
  if (auto* r = SXDCast<CLMRelationDrawing>(GetParent())) r->DragEnd(false, delta);
}

// ---- copies

void CLMRelationDrawing::CopyFrom(CSXDDrawing& other) {
  if (auto* relation = SXDCast<CLMRelationDrawing>(&other)) {
    CopyFrom(*relation);
  } else {
    CSXDConnector::CopyFrom(other);
  }
}

void CLMRelationDrawing::CopyFrom(CLMRelationDrawing& other) {
  if (&other == this) return;
  BeginBatch();
  CSXDConnector::CopyFrom(static_cast<CSXDDrawing&>(other));
  CLMRelationDrawingProp* f = RelationFields();
  const CLMRelationDrawingProp* o = other.RelationFields();
  // The four handle references are left out on purpose: a handle's Move goes to its parent, so a
  // shared one would change the other relation.
  if (f && o) {
    f->start = o->start;
    f->end = o->end;
    f->draggedEnd = o->draggedEnd;
    f->draggedStart = o->draggedStart;
    f->destinationEdge = o->destinationEdge;
    f->sourceEdge = o->sourceEdge;
    f->sourceCentre = o->sourceCentre;
    f->destinationCentre = o->destinationCentre;
    f->firstVector = o->firstVector;
    f->secondVector = o->secondVector;
    f->reserved = o->reserved;
    f->colour = o->colour;
    f->sourceSides = o->sourceSides;
    f->destinationSides = o->destinationSides;
  }
  // Setting a different topic sets recompute_, so the other's flag can be copied only after these
  // two calls.
  SetSource(other.GetSource());
  SetDestination(other.GetDestination());
  // The copy keeps the other's shape until its topics move.
  recompute_ = other.recompute_;
  pathValid_ = 0;
  EndBatch();
}

// ---- painting

void CLMRelationDrawing::DrawContent(ITKGraphics& g) {
  const CLMRelationDrawingProp* f = RelationFields();
  if (!f || !GetSource() || !GetDestination()) return;
  CSXDStyle* style = GetStyle(false);
  if (!style) return;
  const SXPointD o = GetOrigin();
  auto local = [&](const SXPointD& p) { return SXPointD{p.x - o.x, p.y - o.y}; };
  // A relation being dragged is painted half transparent, with alpha 128 of 255.
  const TK_COLOR colour =
      SXDColorWithAlpha(style->ReadColor(SXDLineColor), IsDragging() ? 128 : 255);
  TK_PEN pen;
  MakeDashedPen(pen, style->ReadLong(SXDLineStyle), colour,
                std::max(1.0, style->ReadDouble(SXDLineWidth)));
  const SXPointD s = local(f->start);
  const SXPointD e = local(f->end);
  // The vectors are differences between points, so they are added to the local ends without
  // shifting them by the origin.
  const SXPointD c1 = Plus(s, f->firstVector);
  const SXPointD c2 = Plus(e, f->secondVector);
  g.BeginPath();
  g.AddBezier(s.x, s.y, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
  g.NewFigure(false);
  g.StrokePath(pen);

  // A vector of a damaged file can be NaN (from bounds beyond what a double sums), which no
  // int holds.
  auto degrees = [](const SXPointD& v) {
    // Whole degrees, cut towards zero: the vector (70.7, 10) gives 8.05 and so 8, and (70.7, -10)
    // gives -8. Angles here run clockwise, as y is not negated.
    const double angle = std::atan2(v.y, v.x) * 180.0 / kPi;
    return std::isfinite(angle) ? static_cast<int>(std::trunc(angle)) : 0;
  };
  const SXPointD se = local(f->sourceEdge);
  const SXPointD de = local(f->destinationEdge);
  // The end shapes sit on the topics' outlines, ahead of the points where the curve stops, and
  // turn with the vectors.
  DrawLineEndShape(g, se.x, se.y, style->ReadLong(SXDLineStartCap), degrees(f->firstVector), colour,
                   pen);
  DrawLineEndShape(g, de.x, de.y, style->ReadLong(SXDLineEndCap), degrees(f->secondVector), colour,
                   pen);

  CSXDDrawManager* dm = GetDrawManager();
  // Handles are an editing aid and are kept out of prints and bitmaps. Without a draw manager only
  // selection and printing count.
  if (!IsSelected() || g.IsPrinting() || (dm && dm->IsRenderingToBitmap())) return;
  TK_PEN handlePen;
  handlePen.InitWith(TK_COLOR::FromARGB(255, 96, 96, 96), 1.0, TKPenDot);
  const CTKBrush handleFill(TKBrushSolid, TK_COLOR::FromARGB(255, 255, 255, 255),
                            TK_COLOR::FromARGB(255, 255, 255, 255));
  for (const auto& [from, to] : {std::pair{s, c1}, std::pair{e, c2}}) {
    g.BeginPath();
    g.AddLine(from.x, from.y, to.x, to.y);
    g.StrokePath(handlePen);
  }
  TK_PEN outline;
  outline.InitWith(TK_COLOR::FromARGB(255, 0, 0, 0), 1.0, TKPenSolid);
  for (const SXPointD& c : {c1, c2}) {
    g.BeginPath();
    g.AddEllipse(c.x - kHandleRadius, c.y - kHandleRadius, 2 * kHandleRadius, 2 * kHandleRadius);
    g.FillStrokePath(outline, handleFill);
  }
  // Squares of side 5 around the edge points: one centred on (20, 30) runs from 17.5 to 22.5
  // across.
  for (const SXPointD& c : {se, de}) {
    g.BeginPath();
    g.AddRectangle(c.x - kHandleRadius / 2, c.y - kHandleRadius / 2, kHandleRadius, kHandleRadius);
    g.FillStrokePath(outline, handleFill);
  }
}
