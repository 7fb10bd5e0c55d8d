#include "drawing/zones/CSXDActiveZone.h"

#include <algorithm>
#include <cmath>

#include "drawing/drawings/CSXDDrawing.h"
#include "framework/io/CSXArch.h"

SX_IMPLEMENT_RTTI(CSXDInnerMessage, CSXNotification)
SX_IMPLEMENT_RTTI(CSXDInnerMessageAZ, CSXDInnerMessage)
SX_IMPLEMENT_RTTI(CSXDInnerMessageAZChangeOrigin, CSXDInnerMessageAZ)
SX_IMPLEMENT_RTTI(CSXDInnerMessageAZChangeSize, CSXDInnerMessageAZ)
SX_IMPLEMENT_RTTI(CSXDInnerMessageAZChangeAngle, CSXDInnerMessageAZ)
SX_IMPLEMENT_RTTI(CSXDInnerMessageChangeVisible, CSXDInnerMessage)
SX_IMPLEMENT_RTTI(CSXDInnerMessageDeleteDrawing, CSXDInnerMessage)
SX_IMPLEMENT_RTTI(CSXDActiveZone, CSXDObject, CSXBroadcaster)
SX_IMPLEMENT_RTTI(CSXDHLActiveZone, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CSXDHRActiveZone, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CSXDVTActiveZone, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CSXDVBActiveZone, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CSXDRTActiveZone, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CSXDRBActiveZone, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CSXDLBActiveZone, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CSXDLTActiveZone, CSXDActiveZone)

// ---- the built-in active-zone service

namespace {
ISXDActiveZoneService* g_zoneService = nullptr;
}

int32_t ISXDActiveZoneService::GetHandleTag(int32_t handleBit) {
  switch (handleBit) {
    case 1:
    case 2:
      return SXDFourCC('r', 'h', 'o', 'r');
    case 4:
    case 8:
      return SXDFourCC('r', 'v', 'e', 'r');
    case 16:
    case 64:
      return SXDFourCC('d', 'g', 'r', 'g');
    case 32:
    case 128:
      return SXDFourCC('d', 'g', 'l', 'f');
    default:
      return 1;
  }
}

int32_t ISXDActiveZoneService::GetDrawingTag() {
  return SXDFourCC('m', 'a', 'i', 'n');
}

ISXDActiveZoneService& ISXDActiveZoneService::Instance() {
  static ISXDActiveZoneService builtIn;
  return g_zoneService ? *g_zoneService : builtIn;
}

void ISXDActiveZoneService::SetInstance(ISXDActiveZoneService* service) {
  g_zoneService = service;
}

// ---- snapshot

bool CSXDActiveZoneProp::EqualValues(const CSXDObjectProp& other) const {
  const auto& o = static_cast<const CSXDActiveZoneProp&>(other);
  return CSXDObjectProp::EqualValues(other) && tag == o.tag && active == o.active &&
         origin == o.origin && size == o.size && angle == o.angle && position == o.position;
}

void CSXDActiveZoneProp::CopyValues(const CSXDObjectProp& other) {
  CSXDObjectProp::CopyValues(other);
  const auto& o = static_cast<const CSXDActiveZoneProp&>(other);
  tag = o.tag;
  active = o.active;
  origin = o.origin;
  size = o.size;
  angle = o.angle;
  position = o.position;
}

// ---- zone

SXPointD CSXDActiveZone::Turn(const SXPointD& v, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

void CSXDActiveZone::InitDefaults() {
  if (CSXDActiveZoneProp* f = ZoneFields()) {
    f->parent.Reset();
    f->tag = 1;
    f->active = true;
    f->size = {2.0, 2.0};
    f->angle = 0.0;
  }
  UpdatePosition();
}

void CSXDActiveZone::SetParent(CSXDObject* parent) {
  if (CSXDObject* old = GetParent()) RemoveListener(old->AsListener());
  CSXDObject::SetParent(parent);
  if (parent) AddListener(parent->AsListener());
}

void CSXDActiveZone::CopyTransientFrom(const CSXDActiveZone& other) {
  transientOrigin_ = other.transientOrigin_;
  transientSize_ = other.transientSize_;
  transientOriginOn_ = other.transientOriginOn_;
  transientSizeOn_ = other.transientSizeOn_;
}

void CSXDActiveZone::CopyFrom(CSXDActiveZone& other) {
  if (&other == this) return;
  CopyTransientFrom(other);
  CSXDActiveZoneProp* f = ZoneFields();
  const CSXDActiveZoneProp* o = other.ZoneFields();
  if (f && o) {
    f->active = o->active;
    f->origin = o->origin;
    f->size = o->size;
    f->angle = o->angle;
  }
  UpdatePosition();
}

void CSXDActiveZone::Move(const SXPointD& delta) {
  if (delta.x == 0.0 && delta.y == 0.0) return;
  Offset(delta);
  if (IsSending()) return;
  CSXDInnerMessageAZChangeOrigin message(this, delta.x, delta.y);
  BroadcastNotification(&message);
}

int32_t CSXDActiveZone::GetTag() const {
  const CSXDActiveZoneProp* f = ZoneFields();
  return f ? f->tag : 0;
}

void CSXDActiveZone::SetTag(int32_t tag) {
  if (CSXDActiveZoneProp* f = ZoneFields()) f->tag = tag;
}

CSXDDrawing* CSXDActiveZone::GetDrawing() {
  return SXDCast<CSXDDrawing>(GetParent());
}

bool CSXDActiveZone::IsActive() const {
  const CSXDActiveZoneProp* f = ZoneFields();
  return f && f->active;
}

void CSXDActiveZone::SetActive(bool active) {
  CSXDActiveZoneProp* f = ZoneFields();
  if (f && f->active != active) f->active = active;
}

SXRectD CSXDActiveZone::GetBounds() const {
  const SXPointD p = GetPosition();
  const SXPointD s = GetSize();
  const double a = GetAngle();
  if (a >= -kAngleEpsilon && a <= kAngleEpsilon) return {p.x, p.y, p.x + s.x, p.y + s.y};
  const SXPointD corners[4] = {
      {0.0, 0.0}, Turn({s.x, s.y}, a), Turn({0.0, s.y}, a), Turn({s.x, 0.0}, a)};
  SXRectD r(p.x, p.y, p.x, p.y);
  for (const SXPointD& c : corners) {
    r.left = std::min(r.left, p.x + c.x);
    r.right = std::max(r.right, p.x + c.x);
    r.top = std::min(r.top, p.y + c.y);
    r.bottom = std::max(r.bottom, p.y + c.y);
  }
  return r;
}

SXPointD CSXDActiveZone::GetOrigin() const {
  if (transientOriginOn_) return transientOrigin_;
  const CSXDActiveZoneProp* f = ZoneFields();
  return f ? f->origin : SXPointD();
}

SXPointD CSXDActiveZone::GetPosition() const {
  // Derived on every read from the origins of the zone and its zone ancestors, so that moving a
  // drawing writes nothing into the snapshots of its zones and child drawings.
  if (!ZoneFields()) return {};
  SXPointD pos = GetOrigin();
  int hops = 0;
  for (CSXDObject* p = GetParent(); p && hops < 4096; ++hops) {
    CSXDActiveZone* zone = p->AsActiveZone();
    if (!zone) break;
    const SXPointD o = zone->GetOrigin();
    pos.x += o.x;
    pos.y += o.y;
    p = zone->GetParent();
  }
  return pos;
}

SXPointD CSXDActiveZone::GetSize() const {
  if (transientSizeOn_) return transientSize_;
  const CSXDActiveZoneProp* f = ZoneFields();
  return f ? f->size : SXPointD();
}

double CSXDActiveZone::GetAngle() const {
  const CSXDActiveZoneProp* f = ZoneFields();
  return f ? f->angle : 0.0;
}

void CSXDActiveZone::WriteOrigin(const SXPointD& origin) {
  if (transientOriginOn_) {
    transientOrigin_ = origin;
  } else if (CSXDActiveZoneProp* f = ZoneFields()) {
    f->origin = origin;
  }
  UpdatePosition();
}

void CSXDActiveZone::WriteSize(const SXPointD& size) {
  if (transientSizeOn_) {
    transientSize_ = size;
  } else if (CSXDActiveZoneProp* f = ZoneFields()) {
    f->size = size;
  }
}

void CSXDActiveZone::WriteAngle(double angle) {
  if (CSXDActiveZoneProp* f = ZoneFields()) f->angle = angle;
}

void CSXDActiveZone::SetOrigin(const SXPointD& origin) {
  WriteOrigin(origin);
}

void CSXDActiveZone::SetSize(const SXPointD& size) {
  WriteSize(size);
}

void CSXDActiveZone::SetAngle(double angle) {
  WriteAngle(angle);
}

void CSXDActiveZone::Grow(const SXPointD& delta) {
  if (delta.x == 0.0 && delta.y == 0.0) return;
  const SXPointD s = GetSize();
  SetSize({s.x + delta.x, s.y + delta.y});
}

void CSXDActiveZone::Offset(const SXPointD& delta) {
  if (delta.x == 0.0 && delta.y == 0.0) return;
  const SXPointD o = GetOrigin();
  SetOrigin({o.x + delta.x, o.y + delta.y});
}

void CSXDActiveZone::BringToFront() {
  if (CSXDDrawing* d = GetDrawing()) d->BringZoneToFront(this);
}

void CSXDActiveZone::SendToBack() {
  if (CSXDDrawing* d = GetDrawing()) d->SendZoneToBack(this);
}

void CSXDActiveZone::CollectInRect(SXDZoneList& out, const SXRectD& rect) {
  if (!IsActive()) return;
  const SXPointD p = GetPosition();
  const SXPointD s = GetSize();
  if (p.x + s.x < rect.left || p.x > rect.right || p.y + s.y < rect.top || p.y > rect.bottom) {
    return;
  }
  out.push_back(this);
}

double CSXDActiveZone::HitGrowth() {
  CSXDDrawing* d = GetDrawing();
  return d ? d->GetHitGrowth() : 0.0;
}

CSXDActiveZone* CSXDActiveZone::HitTest(const SXPointD& point) {
  if (!IsActive()) return nullptr;
  const SXPointD p = GetPosition();
  const SXPointD s = GetSize();
  // Into the zone's unturned frame: turned by minus the angle about the position (an angle
  // within the epsilon of zero counts as zero, and most zones are not turned).
  const double angle = GetAngle();
  SXPointD local(point.x - p.x, point.y - p.y);
  if (angle < -kAngleEpsilon || angle > kAngleEpsilon) local = Turn(local, -angle);
  const double g = HitGrowth();
  const SXRectD box(p.x - g, p.y - g, p.x + s.x + g, p.y + s.y + g);
  return box.ContainsPoint(p.x + local.x, p.y + local.y) ? this : nullptr;
}

bool CSXDActiveZone::BoundsContain(const SXPointD& point) const {
  return GetBounds().ContainsPoint(point.x, point.y);
}

bool CSXDActiveZone::BoundsIntersect(const SXRectD& rect) const {
  const SXRectD b = GetBounds();
  return !(b.right < rect.left || b.left > rect.right || b.bottom < rect.top ||
           b.top > rect.bottom);
}

void CSXDActiveZone::ReconnectListeners(CSXListener* listener) {
  for (const SXDRef<CSXDObject>& ref : listenerRefs_) {
    if (ref.Get()) {
      AddListener(ref->AsListener());
    } else if (listener) {
      AddListener(listener);
    }
  }
}

void CSXDActiveZone::UpdatePosition() {
  // Nothing to store: the position is derived when read (GetPosition).
}

void CSXDActiveZone::SetTransientOrigin(bool on) {
  if (on && !transientOriginOn_) transientOrigin_ = GetOrigin();
  transientOriginOn_ = on;
}

void CSXDActiveZone::SetTransientSize(bool on) {
  if (on && !transientSizeOn_) transientSize_ = GetSize();
  transientSizeOn_ = on;
}

void CSXDActiveZone::RebuildListenerRefs() {
  listenerRefs_.clear();
  for (CSXListener* l : GetListeners()) {
    auto* o = dynamic_cast<CSXDObject*>(l);
    listenerRefs_.emplace_back(o);
  }
  // The set is ordered by address; ids give the same bytes on every store.
  std::stable_sort(listenerRefs_.begin(), listenerRefs_.end(),
                   [](const auto& a, const auto& b) { return a.GetID() < b.GetID(); });
}

void CSXDActiveZone::Serialize(CSXArch& ar) {
  CSXDObject::Serialize(ar);
  CSXDActiveZoneProp* f = ZoneFields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || ar.HasError()) return;
  if (ar.IsStoring()) {
    const SXPointD o = transientOriginOn_ ? transientOrigin_ : f->origin;
    const SXPointD s = transientSizeOn_ ? transientSize_ : f->size;
    ar.WriteLong(f->tag);
    ar.WriteBool(f->active);
    ar.WriteDouble(o.x);
    ar.WriteDouble(o.y);
    ar.WriteDouble(s.x);
    ar.WriteDouble(s.y);
    ar.WriteDouble(f->angle);
    const SXPointD at = GetPosition();
    ar.WriteDouble(at.x);
    ar.WriteDouble(at.y);
    RebuildListenerRefs();
    om->WriteObjectRefVector(ar, listenerRefs_);
    return;
  }
  ar.ReadLong(f->tag);
  ar.ReadBool(f->active);
  ar.ReadDouble(f->origin.x);
  ar.ReadDouble(f->origin.y);
  ar.ReadDouble(f->size.x);
  ar.ReadDouble(f->size.y);
  transientOrigin_ = f->origin;
  transientSize_ = f->size;
  ar.ReadDouble(f->angle);
  ar.ReadDouble(f->position.x);
  ar.ReadDouble(f->position.y);
  om->ReadObjectRefVector(ar, listenerRefs_);
}

// ---- handles

#define SXD_IMPLEMENT_HANDLE(Name, Tag) \
  void Name::InitDefaults() {           \
    CSXDActiveZone::InitDefaults();     \
    SetTag(Tag);                        \
  }
SXD_IMPLEMENT_HANDLE(CSXDHLActiveZone, 2)
SXD_IMPLEMENT_HANDLE(CSXDHRActiveZone, 2)
SXD_IMPLEMENT_HANDLE(CSXDVTActiveZone, 3)
SXD_IMPLEMENT_HANDLE(CSXDVBActiveZone, 3)
SXD_IMPLEMENT_HANDLE(CSXDRTActiveZone, 3)
SXD_IMPLEMENT_HANDLE(CSXDRBActiveZone, 3)
SXD_IMPLEMENT_HANDLE(CSXDLBActiveZone, 3)
SXD_IMPLEMENT_HANDLE(CSXDLTActiveZone, 3)
#undef SXD_IMPLEMENT_HANDLE

int32_t SXDHandleBit(const ClassID* record) {
  if (record == &CSXDHLActiveZone::classID) return CSXDHLActiveZone::kBit;
  if (record == &CSXDHRActiveZone::classID) return CSXDHRActiveZone::kBit;
  if (record == &CSXDVTActiveZone::classID) return CSXDVTActiveZone::kBit;
  if (record == &CSXDVBActiveZone::classID) return CSXDVBActiveZone::kBit;
  if (record == &CSXDRTActiveZone::classID) return CSXDRTActiveZone::kBit;
  if (record == &CSXDRBActiveZone::classID) return CSXDRBActiveZone::kBit;
  if (record == &CSXDLBActiveZone::classID) return CSXDLBActiveZone::kBit;
  if (record == &CSXDLTActiveZone::classID) return CSXDLTActiveZone::kBit;
  return 0;
}
