#include "drawing/zones/CSXDActiveZone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/zones/SXDFinite.h"
#include "framework/io/CSXArch.h"
#include "framework/undo/SXRestChanges.h"
#include "drawing/zones/SXDBeingRead.h"
#include "drawing/zones/SXDLoadedEnds.h"
#include "drawing/zones/SXDPlacesAtRest.h"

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

bool CSXDZoneProp::EqualValues(const CSXDObjectProp& other) const {
  const auto& o = static_cast<const CSXDZoneProp&>(other);
  return CSXDObjectProp::EqualValues(other) && tag == o.tag && active == o.active;
}

void CSXDZoneProp::CopyValues(const CSXDObjectProp& other) {
  CSXDObjectProp::CopyValues(other);
  const auto& o = static_cast<const CSXDZoneProp&>(other);
  tag = o.tag;
  active = o.active;
}

bool CSXDActiveZoneProp::EqualValues(const CSXDObjectProp& other) const {
  return CSXDZoneProp::EqualValues(other) &&
         geometry == static_cast<const CSXDActiveZoneProp&>(other).geometry;
}

void CSXDActiveZoneProp::CopyValues(const CSXDObjectProp& other) {
  CSXDZoneProp::CopyValues(other);
  geometry = static_cast<const CSXDActiveZoneProp&>(other).geometry;
}

// ---- zone

SXPointD CSXDActiveZone::Turn(const SXPointD& v, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

void CSXDActiveZone::InitDefaults() {
  // The record sets the parent, the tag, the active flag, the geometry and the anchor.
  if (SXDBeingRead(this)) return;
  // The fields, the geometry and the anchor from one look at the working snapshot: every drawing
  // and zone made comes here.
  if (CSXDPropBox* box = TouchBox()) {
    box->MakeFieldsWritable();
    auto* f = static_cast<CSXDZoneProp*>(box->Fields());
    f->parent.Reset();
    f->tag = 1;
    f->active = true;
    // A drawing keeps its geometry in the box, a zone in its fields.
    SXDGeometry* g = box->BoxGeometry();
    if (!g) g = &static_cast<CSXDActiveZoneProp*>(f)->geometry;
    g->size = {2.0, 2.0};
    g->angle = 0.0;
    if (SXDAnchor* anchor = box->BoxAnchor()) *anchor = {};
  }
  UpdatePosition();
}

void CSXDActiveZone::SetParent(CSXDObject* parent) {
  if (CSXDObject* old = GetParent()) RemoveListener(old->AsListener());
  CSXDObject::SetParent(parent);
  if (parent) AddListener(parent->AsListener());
}

CSXDActiveZone::SLoose& CSXDActiveZone::Loose() {
  if (!loose_) loose_ = std::make_unique<SLoose>();
  return *loose_;
}

CSXDActiveZone::SDrag& CSXDActiveZone::Drag() {
  SLoose& loose = Loose();
  if (!loose.drag) loose.drag = std::make_unique<SDrag>();
  return *loose.drag;
}

void CSXDActiveZone::ReleaseLoose() {
  if (!loose_) return;
  if (loose_->drag && !transientOriginOn_ && !transientSizeOn_ &&
      loose_->drag->dragRemainder == SXPointD()) {
    loose_->drag.reset();
  }
  if (loose_->listenerRefs.empty() && !loose_->drag) loose_.reset();
}

void CSXDActiveZone::CopyTransientFrom(const CSXDActiveZone& other) {
  transientOriginOn_ = other.transientOriginOn_;
  transientSizeOn_ = other.transientSizeOn_;
  if (const SDrag* theirs = other.PeekDrag(); theirs && (transientOriginOn_ || transientSizeOn_)) {
    SDrag& mine = Drag();
    mine.transientOrigin = theirs->transientOrigin;
    mine.transientSize = theirs->transientSize;
  }
  ReleaseLoose();
}

void CSXDActiveZone::CopyListenerRefsFrom(const CSXDActiveZone& other) {
  parentHeardLoaded_ = false;
  ListenerRefs refs;
  if (other.parentHeardLoaded_) {
    // The copy hears the object the original would have heard, whatever its own parent.
    const CSXDObjectProp* p = other.Prop<CSXDObjectProp>();
    refs.push_back(p ? p->parent : SXDRef<CSXDObject>());
  }
  for (const uint8_t end : {kSourceHeard, kDestinationHeard}) {
    if (other.endsHeardLoaded_ & end) refs.emplace_back(other.GetLoadedEnd(end));
  }
  endsHeardLoaded_ = 0;
  if (other.loose_) {
    const auto& theirs = other.loose_->listenerRefs;
    refs.insert(refs.end(), theirs.begin(), theirs.end());
  }
  if (!refs.empty()) {
    Loose().listenerRefs = std::move(refs);
  } else if (loose_) {
    loose_->listenerRefs.clear();
  }
  ReleaseLoose();
}

void CSXDActiveZone::DropUnresolvedListenerRefs() {
  // Asked as the drawing answers it: one at rest reads its parent from what it keeps.
  if (parentHeardLoaded_ && !GetParent()) parentHeardLoaded_ = false;
  if (!loose_) return;
  std::erase_if(loose_->listenerRefs, [](const auto& r) { return !r.Get(); });
  ReleaseLoose();
}

void CSXDActiveZone::CopyFrom(CSXDActiveZone& other) {
  if (&other == this) return;
  CopyTransientFrom(other);
  CSXDZoneProp* f = ZoneFields();
  const CSXDZoneProp* o = std::as_const(other).ZoneFields();
  if (f && o) f->active = o->active;
  const SXDGeometry* og = std::as_const(other).Geometry();
  SXDGeometry* g = og ? MutableGeometry() : nullptr;
  if (g) {
    *g = *og;
    // A copy stands where the other stands now, on its own.
    g->origin = other.GetPlacedOrigin();
    if (CSXDPropBox* box = TouchBox(); box && box->BoxAnchor()) *box->BoxAnchor() = {};
  }
  UpdatePosition();
}

void CSXDActiveZone::Move(const SXPointD& delta) {
  if ((delta.x == 0.0 && delta.y == 0.0) || !SXDIsFinite(delta)) return;
  Offset(delta);
  if (IsSending()) return;
  CSXDInnerMessageAZChangeOrigin message(this, delta.x, delta.y);
  BroadcastNotification(&message);
}

int32_t CSXDActiveZone::GetTag() const {
  const CSXDZoneProp* f = std::as_const(*this).ZoneFields();
  return f ? f->tag : 0;
}

void CSXDActiveZone::SetTag(int32_t tag) {
  if (CSXDZoneProp* f = ZoneFields()) f->tag = tag;
}

CSXDDrawing* CSXDActiveZone::GetDrawing() {
  return SXDCast<CSXDDrawing>(GetParent());
}

bool CSXDActiveZone::IsActive() const {
  const CSXDZoneProp* f = std::as_const(*this).ZoneFields();
  return f && f->active;
}

void CSXDActiveZone::SetActive(bool active) {
  // Read first: a loaded zone keeps sharing its fields with the base snapshot when nothing
  // changes (a drawing shows its handles again after every load and copy).
  const CSXDZoneProp* now = std::as_const(*this).ZoneFields();
  if (!now || now->active == active) return;
  if (CSXDZoneProp* f = ZoneFields()) f->active = active;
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

const SXDGeometry* CSXDActiveZone::Geometry() const {
  const CSXDPropBox* box = ReadBox();
  if (!box) return nullptr;
  if (const SXDGeometry* g = box->BoxGeometry()) return g;
  return &static_cast<const CSXDActiveZoneProp*>(box->Fields())->geometry;
}

SXDGeometry* CSXDActiveZone::MutableGeometry() {
  CSXDPropBox* box = TouchBox();
  if (!box) return nullptr;
  if (SXDGeometry* g = box->BoxGeometry()) return g;
  box->MakeFieldsWritable();
  return &static_cast<CSXDActiveZoneProp*>(box->Fields())->geometry;
}

SXPointD CSXDActiveZone::GetOrigin() const {
  if (transientOriginOn_) return loose_->drag->transientOrigin;
  return GetPlacedOrigin();
}

bool CSXDActiveZone::ReadGeometryAtRest(SXDGeometry& geometry) const {
  SXDAnchor anchor;
  return IsResting() && ReadRestingPlace(geometry, anchor);
}

bool CSXDActiveZone::ReadPlaceAtRest(SXDPlace& place) const {
  if (!IsResting()) return false;
  SXDGeometry g;
  if (!ReadRestingPlace(g, place.anchor)) return false;
  place.origin = g.origin;
  return true;
}

namespace {

// A chain of anchors is a path up a tree of topics; the bound only stops a broken one.
constexpr int kMaxAnchorDepth = 4096;

// Where the anchors of chains read wholly at rest stand: a page's topics are laid by reading the
// chains of their parents, and each parent is asked again for every topic and line under it.
// What a chain at rest reads changes only through what SXRestChanges counts and the places its
// zones write at rest (SXDForgetPlacesThrough), so the places are kept until then. Every zone of
// a kept place's chain is kept as well: a zone kept by none is on no kept chain. Kept per thread,
// as loads may run on several.
class CPlacesAtRest {
 public:
  struct SEntry {
    const CSXDActiveZone* zone = nullptr;
    SXPointD at;
    // The anchors followed from the zone to the end of its chain.
    int32_t hops = 0;
    uint32_t round = 0;
  };

  // The place kept for the zone; null when none is kept since the last change.
  const SEntry* Find(const CSXDActiveZone* zone) {
    if (count_ == 0 || !Current()) return nullptr;
    const size_t mask = table_.size() - 1;
    for (size_t at = Home(zone);; at = (at + 1) & mask) {
      const SEntry& e = table_[at];
      if (e.round != round_) return nullptr;
      if (e.zone == zone) return &e;
    }
  }

  void Keep(const CSXDActiveZone* zone, const SXPointD& at, int hops) {
    Current();
    if (2 * (count_ + 1) > table_.size() && !Grow()) {
      // Past the most kept, the chains kept would lose zones: none is kept until the next
      // change.
      Forget();
      full_ = true;
    }
    if (full_) return;
    const size_t mask = table_.size() - 1;
    for (size_t i = Home(zone);; i = (i + 1) & mask) {
      SEntry& e = table_[i];
      if (e.round == round_ && e.zone != zone) continue;
      if (e.round != round_) ++count_;
      e = {zone, at, hops, round_};
      return;
    }
  }

 private:
  // More than a page of a few hundred thousand topics holds as anchors.
  static constexpr size_t kMostEntries = size_t{1} << 20;

  // Forgets every place when something changed since they were kept.
  bool Current() {
    const uint64_t now = SXRestChanges();
    if (now == seen_) return true;
    seen_ = now;
    full_ = false;
    Forget();
    return false;
  }

  // An entry of an earlier round reads as empty.
  void Forget() {
    count_ = 0;
    if (++round_ == 0) {
      // Rounds came round: no entry may pass for one of the new round.
      std::fill(table_.begin(), table_.end(), SEntry{});
      round_ = 1;
    }
  }

  size_t Home(const CSXDActiveZone* zone) const {
    const auto key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(zone));
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }

  bool Grow() {
    if (table_.size() >= kMostEntries) return false;
    std::vector<SEntry> old(size_t{1} << (bits_ + 1));
    old.swap(table_);
    ++bits_;
    const uint32_t round = round_;
    count_ = 0;
    for (const SEntry& e : old)
      if (e.round == round) Keep(e.zone, e.at, e.hops);
    return true;
  }

  std::vector<SEntry> table_ = std::vector<SEntry>(size_t{1} << 10);
  unsigned bits_ = 10;
  size_t count_ = 0;
  uint32_t round_ = 1;
  uint64_t seen_ = SXRestChanges();
  bool full_ = false;
};

// The thread's own, made at its first read; none once it is destroyed, as zones may still be
// read while the thread ends. Plain pointers, read without a guard on every walk.
thread_local CPlacesAtRest* t_places = nullptr;
thread_local bool t_placesGone = false;

CPlacesAtRest* PlacesAtRest() {
  if (CPlacesAtRest* places = t_places) [[likely]]
    return places;
  if (t_placesGone) return nullptr;
  struct SHolder {
    CPlacesAtRest places;
    SHolder() { t_places = &places; }
    ~SHolder() {
      t_places = nullptr;
      t_placesGone = true;
    }
  };
  thread_local SHolder holder;
  return &holder.places;
}

const CPlacesAtRest::SEntry* FindKept(CPlacesAtRest* kept, const CSXDActiveZone* zone) {
  return kept ? kept->Find(zone) : nullptr;
}

// The snapshot an anchor's place is read from; none for a deleted anchor, which places nothing.
// Its working snapshot would answer only until the step that deleted it closes (and none is
// left after a redo), so the drawings against it would stand in one place during that step and
// jump to another, unheard, once it closes: the view's extent and the kept bounds measured in
// the step would be wrong from then on. (A topic lets go of what stands against it first.)
const CSXDPropBox* AnchorBox(CSXDActiveZone* anchor) {
  if (anchor->IsDeleted()) return nullptr;
  anchor->WakeFromRest();
  return static_cast<const CSXDPropBox*>(anchor->PeekCurrentState());
}

// The levels one loop of a chain walk keeps on the stack before it goes on in a nested call.
constexpr int kChainLevels = 32;
struct SChainLevel {
  double x;
  double y;
  double baseX;
  double baseY;
};

// Sums back from the far end, each level as origin + (anchor's place - base), so that every sum
// is the one a nested walk takes.
SXPointD SumBack(const SChainLevel* levels, int n, SXPointD at) {
  while (n-- > 0) {
    const SChainLevel& l = levels[n];
    at = {l.x + (at.x - l.baseX), l.y + (at.y - l.baseY)};
  }
  return at;
}

bool PlacedAtRestOf(const CSXDActiveZone* zone, int depth, bool keep, SXPointD& at);

// Where the geometry of `box` stands, its anchors followed up the chain; `depth` anchors were
// followed to reach it. Walked in a loop and summed back from the far end.
SXPointD PlacedOriginFrom(const CSXDPropBox* box, int depth) {
  // Left unset: only the levels walked are read.
  SChainLevel levels[kChainLevels];
  int n = 0;
  SXPointD at;
  for (const CSXDPropBox* level = box;;) {
    const SXDGeometry* g = level->BoxGeometry();
    if (!g) {
      at = static_cast<const CSXDActiveZoneProp*>(level->Fields())->geometry.origin;
      break;
    }
    const SXDAnchor* a = level->BoxAnchor();
    if (!a->zone) {
      at = g->origin;
      break;
    }
    if (a->zone->IsResting()) [[unlikely]] {
      // An anchor at rest that keeps its place answers without its snapshot.
      if (depth <= kMaxAnchorDepth && PlacedAtRestOf(a->zone, depth + 1, true, at)) {
        levels[n++] = {g->origin.x, g->origin.y, a->base.x, a->base.y};
        break;
      }
    }
    // An anchor at rest is read as it stood; a deleted one places nothing.
    const CSXDPropBox* next = AnchorBox(a->zone);
    if (!next || depth > kMaxAnchorDepth) {
      at = {g->origin.x + 0.0, g->origin.y + 0.0};
      break;
    }
    levels[n] = {g->origin.x, g->origin.y, a->base.x, a->base.y};
    ++depth;
    if (++n == kChainLevels) {
      at = PlacedOriginFrom(next, depth);
      break;
    }
    level = next;
  }
  return SumBack(levels, n, at);
}

// Where a zone at rest placed as `place` stands, its anchors followed (see
// CSXDActiveZone::PlacedOriginAtRest), with the thread's `kept` places (none: nothing is kept);
// `self` is the zone when known, kept once worked out when `keepSelf`. The anchors of a chain read
// wholly at rest are kept on the way, and a kept anchor ends the walk: its place is the one the
// rest of the walk would sum. `hops` gets the anchors followed from the zone to the end of its
// chain, -1 when the walk left the records at rest.
SXPointD WalkAtRest(CPlacesAtRest* kept, const CSXDActiveZone* self,
                    const CSXDActiveZone::SXDPlace& place, int depth, bool keepSelf, int& hops) {
  // Walked in a loop, as PlacedOriginFrom walks boxes: a load lays every topic by reading the
  // chains of its parents, and a call per level cost more than the level's own reading.
  SChainLevel levels[kChainLevels];
  const CSXDActiveZone* anchors[kChainLevels];
  int n = 0;
  CSXDActiveZone::SXDPlace level = place;
  SXPointD at;
  // The anchors followed past the last level's anchor, and whether that anchor was found kept.
  hops = -1;
  bool found = false;
  for (;;) {
    const CSXDActiveZone* anchor = level.anchor.zone;
    if (!anchor) {
      at = level.origin;
      hops = 0;
      break;
    }
    const SChainLevel sum{level.origin.x, level.origin.y, level.anchor.base.x, level.anchor.base.y};
    // Only an anchor at rest is ever kept.
    if (const CPlacesAtRest::SEntry* e =
            depth <= kMaxAnchorDepth && anchor->IsResting() ? FindKept(kept, anchor) : nullptr;
        e && depth + e->hops <= kMaxAnchorDepth) {
      levels[n] = sum;
      anchors[n++] = anchor;
      at = e->at;
      hops = e->hops;
      found = true;
      break;
    }
    if (CSXDActiveZone::SXDPlace rest; depth <= kMaxAnchorDepth && anchor->ReadPlaceAtRest(rest)) {
      levels[n] = sum;
      anchors[n] = anchor;
      ++depth;
      if (++n == kChainLevels) {
        at = WalkAtRest(kept, anchor, rest, depth, true, hops);
        found = true;
        break;
      }
      level = rest;
      continue;
    }
    const CSXDPropBox* box = AnchorBox(const_cast<CSXDActiveZone*>(anchor));
    if (!box || depth > kMaxAnchorDepth) {
      at = {level.origin.x + 0.0, level.origin.y + 0.0};
      break;
    }
    levels[n++] = sum;
    at = PlacedOriginFrom(box, depth + 1);
    break;
  }
  if (hops < 0 || !kept) return SumBack(levels, n, at);
  // Summed as SumBack sums, each anchor's place kept as the sum reaches it.
  while (n-- > 0) {
    if (!found) kept->Keep(anchors[n], at, hops);
    found = false;
    const SChainLevel& l = levels[n];
    at = {l.x + (at.x - l.baseX), l.y + (at.y - l.baseY)};
    ++hops;
  }
  if (self && keepSelf) kept->Keep(self, at, hops);
  return at;
}

// Where a zone at rest stands, `depth` anchors followed to reach it; false for a zone awake or
// one that keeps no place.
bool PlacedAtRestOf(const CSXDActiveZone* zone, int depth, bool keep, SXPointD& at) {
  if (!zone->IsResting()) return false;
  CPlacesAtRest* kept = PlacesAtRest();
  if (const CPlacesAtRest::SEntry* e = FindKept(kept, zone);
      e && depth + e->hops <= kMaxAnchorDepth) {
    at = e->at;
    return true;
  }
  CSXDActiveZone::SXDPlace place;
  if (!zone->ReadPlaceAtRest(place)) return false;
  int hops = -1;
  at = WalkAtRest(kept, zone, place, depth, keep, hops);
  return true;
}

}  // namespace

void SXDForgetPlacesThrough(const CSXDActiveZone* zone) {
  if (FindKept(PlacesAtRest(), zone)) SXNoteRestChange();
}

SXPointD CSXDActiveZone::GetPlacedOrigin() const {
  // Most zones at rest are no anchor of another: kept only when reached as one.
  if (SXPointD at; PlacedAtRestOf(this, 0, false, at)) return at;
  return PlacedOriginIn(ReadBox());
}

SXPointD CSXDActiveZone::PlacedOriginIn(const CSXDPropBox* box) const {
  return box ? PlacedOriginFrom(box, 0) : SXPointD();
}

SXPointD CSXDActiveZone::PlacedOriginAtRest(const SXDPlace& place, int depth) {
  int hops = -1;
  return WalkAtRest(PlacesAtRest(), nullptr, place, depth, false, hops);
}

SXPointD CSXDActiveZone::ShiftOf(const SXDAnchor& anchor) {
  if (!anchor.zone) return {};
  SXPointD at;
  // Not kept for itself: each topic is the anchor of its own branch line, and a large page
  // would keep a place for every topic.
  if (!PlacedAtRestOf(anchor.zone, 1, false, at)) {
    const CSXDPropBox* box = AnchorBox(anchor.zone);
    if (!box) return {};
    at = PlacedOriginFrom(box, 1);
  }
  return {at.x - anchor.base.x, at.y - anchor.base.y};
}

SXPointD CSXDActiveZone::GetPlacementShift() const {
  if (IsResting()) {
    SXDGeometry g;
    SXDAnchor rest;
    if (ReadRestingPlace(g, rest)) return ShiftOf(rest);
  }
  const CSXDPropBox* box = ReadBox();
  const SXDAnchor* a = box ? box->BoxAnchor() : nullptr;
  return a ? ShiftOf(*a) : SXPointD();
}

CSXDActiveZone* CSXDActiveZone::GetPlacementAnchor() const {
  if (IsResting()) {
    SXDGeometry g;
    SXDAnchor rest;
    if (ReadRestingPlace(g, rest)) return rest.zone;
  }
  const CSXDPropBox* box = ReadBox();
  const SXDAnchor* a = box ? box->BoxAnchor() : nullptr;
  return a ? a->zone : nullptr;
}

bool CSXDActiveZone::SettlePlacement() {
  const SXPointD shift = GetPlacementShift();
  if (shift.x == 0.0 && shift.y == 0.0) return false;
  const SXPointD at = GetPlacedOrigin();
  CSXDPropBox* box = TouchBox();
  if (!box || !box->BoxAnchor() || !box->BoxAnchor()->zone) return false;
  box->BoxGeometry()->origin = at;
  SXDAnchor& a = *box->BoxAnchor();
  const CSXDPropBox* anchorBox = AnchorBox(a.zone);
  if (anchorBox) a.base = a.zone->PlacedOriginIn(anchorBox);
  return true;
}

SXPointD CSXDActiveZone::GetStoredOrigin() const {
  if (IsResting()) {
    SXDGeometry rest;
    SXDAnchor a;
    if (ReadRestingPlace(rest, a)) return rest.origin;
  }
  const SXDGeometry* g = Geometry();
  return g ? g->origin : SXPointD();
}

bool CSXDActiveZone::PlaceAgainst(CSXDActiveZone* anchor) {
  const CSXDPropBox* now = ReadBox();
  const SXDAnchor* a = now ? now->BoxAnchor() : nullptr;
  if (!a || a->zone == anchor || anchor == this) return false;
  // A chain of anchors that comes back to this zone is refused: each read would go round the
  // loop, adding every move of it again, until the bound on a chain's depth stops it, and the
  // places would grow without end.
  int hops = 0;
  for (const CSXDActiveZone* up = anchor ? anchor->GetPlacementAnchor() : nullptr;
       up && hops < kMaxAnchorDepth; up = up->GetPlacementAnchor(), ++hops) {
    if (up == this) return false;
  }
  const SXPointD at = GetPlacedOrigin();
  CSXDPropBox* box = TouchBox();
  if (!box || !box->BoxAnchor()) return false;
  box->BoxGeometry()->origin = at;
  *box->BoxAnchor() = {anchor, anchor ? anchor->GetPlacedOrigin() : SXPointD()};
  OnPlacementChanged();
  return true;
}

SXPointD CSXDActiveZone::GetPosition() const {
  // Derived on every read from the origins of the zone and its zone ancestors, so that moving a
  // drawing writes nothing into the snapshots of its zones and child drawings.
  if (IsDeleted()) return {};
  return PositionUnder(GetOrigin(), GetParent());
}

SXPointD CSXDActiveZone::PositionUnder(SXPointD pos, CSXDObject* parent) {
  int hops = 0;
  for (CSXDObject* p = parent; p && hops < 4096; ++hops) {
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
  if (transientSizeOn_) return loose_->drag->transientSize;
  if (SXDGeometry rest; IsResting() && ReadGeometryAtRest(rest)) return rest.size;
  const SXDGeometry* g = Geometry();
  return g ? g->size : SXPointD();
}

double CSXDActiveZone::GetAngle() const {
  if (SXDGeometry rest; IsResting() && ReadGeometryAtRest(rest)) return rest.angle;
  const SXDGeometry* g = Geometry();
  return g ? g->angle : 0.0;
}

// A write of the value already stored takes no snapshot: a drawing lays its zones out again
// after every move, and most of them stay where they were.
void CSXDActiveZone::WriteOrigin(const SXPointD& origin) {
  if (!SXDIsFinite(origin)) return;
  if (transientOriginOn_) {
    loose_->drag->transientOrigin = origin;
    return;
  }
  const CSXDPropBox* now = ReadBox();
  if (!now) return;
  const SXDAnchor* a = now->BoxAnchor();
  if (!a || !a->zone) {
    const SXDGeometry* g = Geometry();
    if (!g || g->origin == origin) return;
    if (SXDGeometry* m = MutableGeometry()) m->origin = origin;
    return;
  }
  // A placed origin is written whole, its anchor's place with it, so that it reads back as
  // written; the same place reached by a move of the anchor is left as it is.
  const CSXDPropBox* anchorBox = AnchorBox(a->zone);
  const SXPointD base = anchorBox ? a->zone->PlacedOriginIn(anchorBox) : a->base;
  if (now->BoxGeometry()->origin == origin && a->base == base) return;
  CSXDPropBox* box = TouchBox();
  if (!box) return;
  box->BoxGeometry()->origin = origin;
  box->BoxAnchor()->base = base;
}

void CSXDActiveZone::WriteSize(const SXPointD& size) {
  if (!SXDIsFinite(size)) return;
  if (transientSizeOn_) {
    loose_->drag->transientSize = size;
    return;
  }
  const SXDGeometry* now = Geometry();
  if (!now || now->size == size) return;
  if (SXDGeometry* g = MutableGeometry()) g->size = size;
}

void CSXDActiveZone::WriteAngle(double angle) {
  if (!std::isfinite(angle)) return;
  const SXDGeometry* now = Geometry();
  if (!now || now->angle == angle) return;
  if (SXDGeometry* g = MutableGeometry()) g->angle = angle;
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
  // A finite step may still overflow: the sum is what is checked.
  const SXPointD grown(s.x + delta.x, s.y + delta.y);
  if (SXDIsFinite(grown)) SetSize(grown);
}

void CSXDActiveZone::Offset(const SXPointD& delta) {
  if (delta.x == 0.0 && delta.y == 0.0) return;
  const SXPointD o = GetOrigin();
  const SXPointD moved(o.x + delta.x, o.y + delta.y);
  if (SXDIsFinite(moved)) SetOrigin(moved);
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
  if (std::exchange(parentHeardLoaded_, false)) {
    // The parent reference was bound as the listener's would have been (same id, same class);
    // read as the drawing answers it, from what it keeps at rest.
    if (CSXDObject* parent = GetParent()) {
      AddListener(parent->AsListener());
    } else if (listener) {
      AddListener(listener);
    }
  }
  // The ends' references were bound as the listeners' would have been (same ids); one that did
  // not resolve is left out, as its listener reference would have been dropped.
  if (const uint8_t ends = std::exchange(endsHeardLoaded_, uint8_t{0})) {
    for (const uint8_t end : {kSourceHeard, kDestinationHeard}) {
      if (!(ends & end)) continue;
      if (CSXDObject* heard = GetLoadedEnd(end)) AddListener(heard->AsListener());
    }
  }
  if (!loose_) return;
  for (const SXDRef<CSXDObject>& ref : loose_->listenerRefs) {
    if (ref.Get()) {
      AddListener(ref->AsListener());
    } else if (listener) {
      AddListener(listener);
    }
  }
  // A store writes the listeners the zone has then, so the references are done with.
  loose_->listenerRefs = {};
  ReleaseLoose();
}

void CSXDActiveZone::UpdatePosition() {
  // Nothing to store: the position is derived when read (GetPosition).
}

void CSXDActiveZone::SetTransientOrigin(bool on) {
  if (on && !transientOriginOn_) Drag().transientOrigin = GetOrigin();
  transientOriginOn_ = on;
  ReleaseLoose();
}

void CSXDActiveZone::SetTransientSize(bool on) {
  if (on && !transientSizeOn_) Drag().transientSize = GetSize();
  transientSizeOn_ = on;
  ReleaseLoose();
}

void CSXDActiveZone::Serialize(CSXArch& ar) {
  CSXDObject::Serialize(ar);
  CSXDZoneProp* f =
      ar.IsStoring() ? const_cast<CSXDZoneProp*>(std::as_const(*this).ZoneFields()) : ZoneFields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || ar.HasError()) return;
  if (ar.IsStoring()) {
    const SXDGeometry g{GetOrigin(), GetSize(), GetAngle()};
    std::vector<SXDRef<CSXDObject>> listeners;
    listeners.reserve(GetListeners().size());
    for (CSXListener* l : GetListeners()) listeners.emplace_back(dynamic_cast<CSXDObject*>(l));
    StoreFields(ar, *om, f->tag, f->active, g, GetPosition(), listeners);
    return;
  }
  ar.ReadLong(f->tag);
  ar.ReadBool(f->active);
  SXDGeometry* g = MutableGeometry();
  if (!g) {
    ar.SetError();
    return;
  }
  ar.ReadDouble(g->origin.x);
  ar.ReadDouble(g->origin.y);
  // A file holds where a drawing stands, not where it stood against another.
  if (CSXDPropBox* box = TouchBox(); box && box->BoxAnchor()) *box->BoxAnchor() = {};
  ar.ReadDouble(g->size.x);
  ar.ReadDouble(g->size.y);
  ar.ReadDouble(g->angle);
  // The stored position is derived from the origins again whenever it is read.
  SXPointD stored;
  ar.ReadDouble(stored.x);
  ar.ReadDouble(stored.y);
  parentHeardLoaded_ = false;
  endsHeardLoaded_ = 0;
  SXDForgetLoadedEnds(this);
  if (loose_) loose_->listenerRefs.clear();
  // Every zone but a few hears its parent, and a drawing also its line, its picture or the mouse
  // tools: the parent takes a flag, and only the others a block of references. The ids are
  // looked over for the parent once, and read again as references only when others are left.
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
    ar.SetError();
    return;
  }
  int32_t parentAt = -1;
  SLoadedEnds ends;
  const bool mayBeEnds = HasLoadedEnds();
  const int32_t looked =
      SXDLookOverListeners(ar, count, f->parent.GetID(), mayBeEnds, parentAt, ends);
  if (ar.HasError()) return;
  parentHeardLoaded_ = parentAt >= 0;
  const auto others = static_cast<size_t>(count - (parentHeardLoaded_ ? 1 : 0));
  if (others == 0) {
    ReleaseLoose();
    return;
  }
  if (mayBeEnds && ends.others <= 2) {
    ends.zone = this;
    ends.count = count;
    ends.parentAt = parentAt;
    ends.listAt = ar.GetPosition() - 4 * static_cast<int64_t>(count);
    SXDKeepLoadedEnds(ends);
    return;
  }
  if (!ar.Seek(-4 * static_cast<int64_t>(looked), kSXSeekCurrent)) {
    ar.SetError();
    return;
  }
  ReadListenerRefs(ar, *om, count, parentAt);
}

void CSXDActiveZone::StoreFields(CSXArch& ar, CSXObjectManager_RTTIObject& om, int32_t tag,
                                 bool active, const SXDGeometry& geometry, const SXPointD& position,
                                 std::vector<SXDRef<CSXDObject>>& listeners) {
  ar.WriteLong(tag);
  ar.WriteBool(active);
  ar.WriteDouble(geometry.origin.x);
  ar.WriteDouble(geometry.origin.y);
  ar.WriteDouble(geometry.size.x);
  ar.WriteDouble(geometry.size.y);
  ar.WriteDouble(geometry.angle);
  ar.WriteDouble(position.x);
  ar.WriteDouble(position.y);
  // The set is ordered by address; ids give the same bytes on every store.
  std::stable_sort(listeners.begin(), listeners.end(),
                   [](const auto& a, const auto& b) { return a.GetID() < b.GetID(); });
  om.WriteObjectRefVector(ar, listeners);
}

// ---- records kept at rest

bool CSXDActiveZone::ReadRestingRecord(CSXArch& ar, SXDRestingZone& zone, int32_t& storedParent) {
  // The reads of Serialize, in its order, so that malformed data fails alike.
  storedParent = ar.ReadObjectRef();
  ar.ReadLong(zone.tag);
  ar.ReadBool(zone.active);
  ar.ReadDouble(zone.geometry.origin.x);
  ar.ReadDouble(zone.geometry.origin.y);
  ar.ReadDouble(zone.geometry.size.x);
  ar.ReadDouble(zone.geometry.size.y);
  ar.ReadDouble(zone.geometry.angle);
  SXPointD stored;
  ar.ReadDouble(stored.x);
  ar.ReadDouble(stored.y);
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count != 1) return false;
  // Only the parent as the one listener, as every drawing's own zone is stored.
  const int32_t listener = ar.ReadObjectRef();
  if (ar.HasError() || listener == -1 || listener != storedParent) return false;
  zone.heard = false;
  zone.heardLoaded = true;
  return true;
}

void CSXDActiveZone::StoreRestingRecord(CSXArch& ar, CSXObjectManager_RTTIObject& om,
                                        const SXDRestingZone& zone, CSXDObject* parent) {
  om.WriteObjectRef(ar, SXDRef<CSXDObject>(parent));
  std::vector<SXDRef<CSXDObject>> listeners;
  if (zone.heard) listeners.emplace_back(parent);
  StoreFields(ar, om, zone.tag, zone.active, zone.geometry,
              PositionUnder(zone.geometry.origin, parent), listeners);
}

void CSXDActiveZone::TakeRestingRecord(const SXDRestingZone& zone, CSXDObject* parent) {
  CSXDZoneProp* f = ZoneFields();
  if (!f) return;
  f->parent.Set(parent);
  f->tag = zone.tag;
  f->active = zone.active;
  if (SXDGeometry* g = MutableGeometry()) *g = zone.geometry;
  if (zone.heard && parent) AddListener(parent->AsListener());
  parentHeardLoaded_ = zone.heardLoaded;
  ReleaseLoose();
}

// ---- handles

#define SXD_IMPLEMENT_HANDLE(Name, Tag)   \
  void Name::InitDefaults() {             \
    CSXDActiveZone::InitDefaults();       \
    if (!SXDBeingRead(this)) SetTag(Tag); \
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

const ClassID* SXDHandleRecord(int32_t bit) {
  switch (bit) {
    case CSXDHLActiveZone::kBit:
      return &CSXDHLActiveZone::classID;
    case CSXDHRActiveZone::kBit:
      return &CSXDHRActiveZone::classID;
    case CSXDVTActiveZone::kBit:
      return &CSXDVTActiveZone::classID;
    case CSXDVBActiveZone::kBit:
      return &CSXDVBActiveZone::classID;
    case CSXDRTActiveZone::kBit:
      return &CSXDRTActiveZone::classID;
    case CSXDRBActiveZone::kBit:
      return &CSXDRBActiveZone::classID;
    case CSXDLBActiveZone::kBit:
      return &CSXDLBActiveZone::classID;
    case CSXDLTActiveZone::kBit:
      return &CSXDLTActiveZone::classID;
    default:
      return nullptr;
  }
}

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
