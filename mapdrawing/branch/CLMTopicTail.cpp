#include "mapdrawing/branch/CLMTopicTail.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>

#include "drawing/drawings/SXDUnheardMoves.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "drawing/zones/SXDFinite.h"
#include "drawing/zones/SXDPlacesAtRest.h"
#include "framework/core/CSXSmallPool.h"
#include "framework/core/SXDouble.h"
#include "framework/core/TSXPointerTable.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "framework/io/CSXArch.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapdrawing/topic/LMChildAnchorsOnce.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKPen.h"

SX_IMPLEMENT_RTTI(CLMTopicTail, CSXDConnector)

namespace {

// How far a chain of anchors is followed to find one that comes back (as PlaceAgainst does).
constexpr int kMaxAnchorHops = 4096;

// Shapes 9 to 17 draw no branch line to their topic.
constexpr int32_t kFirstLinelessShape = 9;
constexpr int32_t kLastLinelessShape = 17;

void WritePoint(CSXArch& ar, const SXPointD& p) {
  ar.WriteDouble(p.x);
  ar.WriteDouble(p.y);
}

void ReadPoint(CSXArch& ar, SXPointD& p) {
  ar.ReadDouble(p.x);
  ar.ReadDouble(p.y);
}

// Where an end stands relative to the line's corner, as Lay measures it from the line's position.
SXPointD LocalOf(const SXPointD& end, const SXPointD& corner) {
  return {end.x - corner.x, end.y - corner.y};
}

TK_COLOR Explicit(const TK_COLOR& c) {
  return TK_COLOR::FromARGB(c.Alpha(), c.Red(), c.Green(), c.Blue());
}

}  // namespace

// Found through open-addressed tables, held in blocks: an opened page marks every line it has,
// and a node-based map takes a heap block for each. A line laid anew whatever its ends did (every
// line of an opened page) is only a key in a set: the moves of its ends are never asked.
class CLMTopicTail::CEnds {
 public:
  // The line's entry to add a move of its ends to, made (with no move) when missing; null when
  // the line is laid anew anyway.
  SLayOnceEnds* ForMove(const CLMTopicTail* line) {
    if (relayed_.Contains(line)) return nullptr;
    if (SLayOnceEnds* e = index_.Find(line)) return e;
    SLayOnceEnds* e = &ends_.emplace_back();
    index_.Add(line, e);
    return e;
  }
  void Relay(const CLMTopicTail* line) {
    if (SLayOnceEnds* e = index_.Find(line)) {
      e->relay = true;
    } else {
      relayed_.Insert(line);
    }
  }
  const SLayOnceEnds* Find(const CLMTopicTail* line) const {
    static const SLayOnceEnds kRelayed = [] {
      SLayOnceEnds e;
      e.relay = true;
      return e;
    }();
    return relayed_.Contains(line) ? &kRelayed : index_.Find(line);
  }
  void swap(CEnds& other) noexcept {
    relayed_.swap(other.relayed_);
    index_.swap(other.index_);
    ends_.swap(other.ends_);
  }
  void clear() {
    relayed_.clear();
    index_.clear();
    ends_.clear();
  }
  void ReserveRelayed(size_t lines) { relayed_.reserve(lines); }

 private:
  TSXPointerSet<const CLMTopicTail*> relayed_;
  TSXPointerTable<const CLMTopicTail*, SLayOnceEnds*> index_;
  std::deque<SLayOnceEnds> ends_;  // never moved while the index names them
};

namespace {

// The open CLayOnce scopes and the lines marked under them (with a watch: a line may be
// destroyed before they close). Batches run on the thread of their document.
struct SLayOnce {
  int depth = 0;
  std::vector<std::pair<CLMTopicTail*, CSXAliveWatch>> marked;
  // How each marked line's ends moved while the scopes were open.
  CLMTopicTail::CEnds ends;
  // While a round lays its lines: the line colour of the style read last. A page's sub-topics
  // share a few looks, and nothing a lay does changes one.
  bool laying = false;
  const CSXDStyle* colourOf = nullptr;
  TK_COLOR colour;
};
thread_local SLayOnce tLayOnce;

}  // namespace

bool CLMTopicTailProp::EqualValues(const CSXDObjectProp& other) const {
  const auto& o = static_cast<const CLMTopicTailProp&>(other);
  return CSXDConnectorProp::EqualValues(other) && LMSameBits(parentLocal, o.parentLocal) &&
         LMSameBits(childLocal, o.childLocal) && LMSameBits(parentAnchor, o.parentAnchor) &&
         LMSameBits(childAnchor, o.childAnchor) && kind == o.kind && colour == o.colour;
}

void CLMTopicTailProp::CopyValues(const CSXDObjectProp& other) {
  CSXDConnectorProp::CopyValues(other);
  const auto& o = static_cast<const CLMTopicTailProp&>(other);
  parentLocal = o.parentLocal;
  childLocal = o.childLocal;
  parentAnchor = o.parentAnchor;
  childAnchor = o.childAnchor;
  kind = o.kind;
  colour = o.colour;
}

namespace {

// What the lines of one storage have alike, kept once for the many lines at rest there. Counted:
// a line may end on another thread than the one that put it to rest.
struct SRestingPlace {
  SXDRef<CSXDObject> parent;
  SXDRef<CSXDLayer> layer;
  int32_t tag = 1;
  std::atomic<uint32_t> holders{1};
  static void* operator new(size_t size) { return SXSmallAllocate(size); }
  static void operator delete(void* block, size_t size) { SXSmallFree(block, size); }
};

void ReleasePlace(SRestingPlace* place) {
  if (place && place->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete place;
}

// The record the last line put to rest took (one count its own): the next line of the same
// storage takes it again.
struct SLastPlace {
  SRestingPlace* place = nullptr;
  ~SLastPlace() { ReleasePlace(place); }
};
thread_local SLastPlace tLastPlace;

SRestingPlace* HoldPlace(const SXDRef<CSXDObject>& parent, const SXDRef<CSXDLayer>& layer,
                         int32_t tag) {
  SRestingPlace* last = tLastPlace.place;
  if (!last || !SXDSameRef(last->parent, parent) || !SXDSameRef(last->layer, layer) ||
      last->tag != tag) {
    last = new SRestingPlace;
    last->parent = parent;
    last->layer = layer;
    last->tag = tag;
    ReleasePlace(std::exchange(tLastPlace.place, last));
  }
  last->holders.fetch_add(1, std::memory_order_relaxed);
  return last;
}

}  // namespace

// Sized as a drawing's geometry box, whose place in its pool it takes as the line goes to rest.
struct CLMTopicTail::SAside {
  SAside() = default;
  SAside(const SAside&) = delete;
  SAside& operator=(const SAside&) = delete;
  ~SAside() { ReleasePlace(place); }

  SRestingPlace* place = nullptr;
  SXDRef<CSXDDrawing> source;
  SXDRef<CSXDDrawing> destination;
  SXPointD parentAnchor;
  SXPointD childAnchor;
  SXPointD anchorBase;
  TK_COLOR colour;
  int32_t kind = kStraight;
  bool active = true;
  bool visible = true;
  bool placed = false;  // against its source (the one anchor kept at rest)
  // From the small pools: one for nearly every topic of a page.
  static void* operator new(size_t size) { return SXSmallAllocate(size); }
  static void operator delete(void* block, size_t size) { SXSmallFree(block, size); }
};

CLMTopicTail::CLMTopicTail(CSXDContextBase* context) : CSXDConnector(context) {}

CLMTopicTail::~CLMTopicTail() = default;

// ---- record

void CLMTopicTail::Serialize(CSXArch& ar) {
  const bool resting = ar.IsStoring() && Resting();
  CSXObjectManager_RTTIObject* om = GetObjects();
  const size_t mark = om && !ar.IsStoring() ? om->GetPendingRefCount() : 0;
  CSXDConnector::Serialize(ar);
  CLMTopicTailProp* f = ar.IsStoring()
                            ? const_cast<CLMTopicTailProp*>(std::as_const(*this).TailFields())
                            : TailFields();
  if (!f || ar.HasError()) return;
  if (ar.IsStoring()) {
    WritePoint(ar, f->parentLocal);
    WritePoint(ar, f->childLocal);
    // The file holds where the line runs now, wherever its topic carried it since it was laid.
    const SXPointD shift = GetPlacementShift();
    WritePoint(ar, {f->parentAnchor.x + shift.x, f->parentAnchor.y + shift.y});
    WritePoint(ar, {f->childAnchor.x + shift.x, f->childAnchor.y + shift.y});
    f->colour.Serialize(ar);
    ar.WriteLong(f->kind);
    ar.WriteBool(anchorsValid_ != 0);
    ar.WriteLong(0);
    ar.WriteDouble(0.0);
    // Reading it for the store changed nothing.
    if (resting) Rest();
    return;
  }
  ReadPoint(ar, f->parentLocal);
  ReadPoint(ar, f->childLocal);
  ReadPoint(ar, f->parentAnchor);
  ReadPoint(ar, f->childAnchor);
  f->colour.Serialize(ar);
  ar.ReadLong(f->kind);
  bool valid = false;
  ar.ReadBool(valid);
  int32_t reservedLong = 0;
  double reservedDouble = 0.0;
  ar.ReadLong(reservedLong);
  ar.ReadDouble(reservedDouble);
  anchorsValid_ = valid && !ar.HasError() ? 1 : 0;
  if (om && !ar.HasError()) RestAfterRead(*om, mark);
}

// ---- values

int32_t CLMTopicTail::GetKind() const {
  if (const SAside* rest = Resting()) return rest->kind;
  const CLMTopicTailProp* f = TailFields();
  return f ? f->kind : kStraight;
}

SXPointD CLMTopicTail::GetParentAnchor() const {
  const SEnds ends = ReadEnds();
  const SXPointD shift = GetPlacementShift();
  return {ends.parentAnchor.x + shift.x, ends.parentAnchor.y + shift.y};
}

SXPointD CLMTopicTail::GetChildAnchor() const {
  const SEnds ends = ReadEnds();
  const SXPointD shift = GetPlacementShift();
  return {ends.childAnchor.x + shift.x, ends.childAnchor.y + shift.y};
}

void CLMTopicTail::SetKind(int32_t kind) {
  if (IsDeleted() || GetKind() == kind) return;
  BeginBatch();
  if (CLMTopicTailProp* f = TailFields()) f->kind = kind;
  Invalidate();
  EndBatch();
}

// ---- ends

void CLMTopicTail::SetSource(CSXDDrawing* source) {
  if (source == GetSource()) return;
  if (tLayOnce.depth > 0) tLayOnce.ends.Relay(this);
  CSXDConnector::SetSource(source);
  // Under a lay-once scope the parent's spread is brought up to date once, when it closes: for
  // each of many sub-topics hung on one parent it walked all the parent's lines.
  auto* parent = SXDCast<CLMTopicDrawing>(GetDestination());
  if (parent && !MarkForLaying()) parent->UpdateChildSpread();
}

void CLMTopicTail::SetDestination(CSXDDrawing* destination) {
  if (destination == GetDestination()) return;
  if (tLayOnce.depth > 0) tLayOnce.ends.Relay(this);
  BeginBatch();
  if (auto* old = SXDCast<CLMTopicDrawing>(GetDestination())) old->RemoveChildTail(this);
  if (auto* parent = SXDCast<CLMTopicDrawing>(destination)) {
    parent->AddChildTail(this);
    PlaceBehind(destination);
  }
  CSXDConnector::SetDestination(destination);
  auto* parent = SXDCast<CLMTopicDrawing>(destination);
  if (parent && !MarkForLaying()) parent->UpdateChildSpread();
  EndBatch();
}

void CLMTopicTail::Connect(CSXDDrawing* source, CSXDDrawing* destination, bool update) {
  BeginBatch();
  SetSource(source);
  SetDestination(destination);
  if (update) UpdateGeometry(false);
  EndBatch();
}

bool CLMTopicTail::OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  if (!notification) return CSXDConnector::OnObjectNotification(sender, notification);
  auto* shift = SXCastTo<CSXDInnerMessageAZChangeOrigin>(notification);
  const bool moved = shift || SXCastTo<CSXDInnerMessageAZChangeSize>(notification);
  // Read once: a turned subtree tells every line of it twice, once for each end.
  CSXDDrawing* const source = GetSource();
  CSXDDrawing* const destination = GetDestination();
  // Either topic moved, was resized or shown: the line follows it. Nothing else re-lays a line
  // when a topic is dragged, relaid out or restyled.
  CSXDDrawing* end = SXCachedCast<CSXDDrawing>(sender);
  if (end && (end == source || end == destination) &&
      (moved || SXCastTo<CSXDInnerMessageChangeVisible>(notification))) {
    if (source && destination && !MarkForLaying()) UpdateGeometry(false);
    if (tLayOnce.depth > 0) {
      if (!shift) {
        tLayOnce.ends.Relay(this);
      } else if (SLayOnceEnds* e = tLayOnce.ends.ForMove(this); !e) {
        // Laid anew: the move changes nothing.
      } else if (end == source) {
        e->source = {e->source.x + shift->GetX(), e->source.y + shift->GetY()};
        e->sourceMoved = true;
      } else {
        e->destination = {e->destination.x + shift->GetX(), e->destination.y + shift->GetY()};
        e->destinationMoved = true;
        // A sub-topic placed against its parent went along unheard.
        if (source && source->GetPlacementAnchor() == end) {
          e->source = {e->source.x + shift->GetX(), e->source.y + shift->GetY()};
          e->sourceMoved = true;
        }
      }
    }
    // A drawing hears more of an end only when the end holds it (a drag's copy holds its line):
    // it follows that one's moves.
    if (end != GetParent()) return false;
    return CSXDConnector::OnObjectNotification(sender, notification);
  }
  if (moved && source) {
    if (auto* parent = SXDCast<CLMTopicDrawing>(destination)) parent->UpdateChildSpread();
  }
  return CSXDConnector::OnObjectNotification(sender, notification);
}

// ---- geometry

CLMTopicTail::CLayOnce::CLayOnce() {
  ++tLayOnce.depth;
}

void CLMTopicTail::CLayOnce::Close() {
  if (!std::exchange(open_, false)) return;
  if (tLayOnce.depth == 1) LayMarked();
  --tLayOnce.depth;
}

void CLMTopicTail::CLayOnce::Expect(size_t lines) {
  if (!open_) return;
  // Sized once: doubling would hold the old array and the new one at the open's peak.
  tLayOnce.marked.reserve(tLayOnce.marked.size() + lines);
  tLayOnce.ends.ReserveRelayed(lines);
}

bool CLMTopicTail::MarkForLaying() {
  if (tLayOnce.depth == 0) return false;
  tLayOnce.marked.emplace_back(this, RTTIObject::WatchAlive());
  return true;
}

void CLMTopicTail::LayMarked() {
  // Laying may mark lines again (a line that moves tells its listeners): those follow in the
  // next round.
  while (!tLayOnce.marked.empty()) {
    std::vector<std::pair<CLMTopicTail*, CSXAliveWatch>> marked;
    marked.swap(tLayOnce.marked);
    CEnds ends;
    ends.swap(tLayOnce.ends);
    // Lines and parents taken already; an open-addressed set, as a round of an opened page
    // takes every line of it.
    TSXPointerSet<const void*> seen;
    seen.reserve(marked.size() * 2);
    auto take = [&seen](const void* item) { return seen.Insert(item); };
    std::vector<CLMTopicTail*> lines;
    std::vector<CLMTopicDrawing*> parents;
    lines.reserve(marked.size());
    for (auto& [line, watch] : marked) {
      if (!watch.IsAlive() || line->IsDeleted() || !take(line)) continue;
      lines.push_back(line);
      auto* parent = SXDCast<CLMTopicDrawing>(line->GetDestination());
      if (parent && line->GetSource() && take(parent)) parents.push_back(parent);
    }
    // Each parent's spread from where all its sub-topics now stand, then every line against it.
    // Laying lines moves no topic: each parent's values are read once for all its lines.
    const CLMChildAnchorsOnce anchorsOnce(lines.size());
    TSXPointerTable<const CLMTopicDrawing*, const CLMTopicDrawing*> spreadChanged;
    for (CLMTopicDrawing* parent : parents)
      if (!MovedWithAllItsLines(parent, ends) && parent->UpdateChildSpread())
        spreadChanged.Set(parent, parent);
    // A changed spread moves the parent's end of every line it holds, marked or not (a
    // sub-topic that went along with its parent was not).
    for (CLMTopicDrawing* parent : parents) {
      if (!spreadChanged.Find(parent)) continue;
      for (CSXDConnector* other : parent->GetChildTails()) {
        auto* line = SXDCast<CLMTopicTail>(other);
        if (line && !line->IsDeleted() && take(line)) lines.push_back(line);
      }
    }
    tLayOnce.laying = true;
    tLayOnce.colourOf = nullptr;
    for (CLMTopicTail* line : lines) {
      SXPointD by;
      if (line->MovedWithItsEnds(ends, spreadChanged, by)) {
        line->Translate(by);
      } else {
        line->Lay(false, false);
      }
    }
    tLayOnce.laying = false;
    tLayOnce.colourOf = nullptr;
  }
  tLayOnce.ends.clear();
}

bool CLMTopicTail::MovedWithAllItsLines(const CLMTopicDrawing* parent, const CEnds& ends) {
  // The spread is measured from the parent's centre to its sub-topics' anchors: the parent and
  // every sub-topic moved by one offset leave it as it was.
  const SLMTopicBranchFields& branch = parent->ReadBranch();
  if (parent->IsDeleted() || branch.childLines.empty()) return false;
  const SXPointD* by = nullptr;
  for (const auto& ref : branch.childLines) {
    auto* line = SXDCast<CLMTopicTail>(ref.Get());
    const SLayOnceEnds* e = line ? ends.Find(line) : nullptr;
    if (!e) return false;
    const SLayOnceEnds& moved = *e;
    if (moved.relay || !moved.sourceMoved || !moved.destinationMoved ||
        !(moved.source == moved.destination) || (by && !(*by == moved.source)))
      return false;
    by = &moved.source;
  }
  return true;
}

bool CLMTopicTail::MovedWithItsEnds(
    const CEnds& ends,
    const TSXPointerTable<const CLMTopicDrawing*, const CLMTopicDrawing*>& spreadChanged,
    SXPointD& by) const {
  const SLayOnceEnds* mine = ends.Find(this);
  if (!mine || !anchorsValid_) return false;
  const SLayOnceEnds& e = *mine;
  if (e.relay || !e.sourceMoved || !e.destinationMoved || !(e.source == e.destination))
    return false;
  auto* parent = SXDCast<CLMTopicDrawing>(GetDestination());
  if (!parent || spreadChanged.Find(parent)) return false;
  // The parent's anchor takes the side of its own parent it stands on: that side must be the
  // one it stood on before the move.
  if (CSXDDrawing* grand = parent->GetParentTopicDrawing()) {
    auto* upper = dynamic_cast<CLMTopicTail*>(parent->GetOwnTail());
    const SLayOnceEnds* above = upper ? ends.Find(upper) : nullptr;
    if (!above || above->relay || !above->sourceMoved) return false;
    const SXPointD grandBy = above->destinationMoved ? above->destination : SXPointD{0.0, 0.0};
    const double g = grand->GetPosition().x + grand->GetSize().x / 2;
    const double p = parent->GetPosition().x + parent->GetSize().x / 2;
    // The parent's own move as its line heard it: a parent placed against its parent went
    // along with every move of that one as well.
    if ((g < p) != (g - grandBy.x < p - above->source.x)) return false;
  }
  by = e.source;
  return true;
}

void CLMTopicTail::Settle() {
  const SXPointD shift = GetPlacementShift();
  if (shift.x == 0.0 && shift.y == 0.0) return;
  if (CLMTopicTailProp* f = TailFields()) {
    f->parentAnchor = {f->parentAnchor.x + shift.x, f->parentAnchor.y + shift.y};
    f->childAnchor = {f->childAnchor.x + shift.x, f->childAnchor.y + shift.y};
  }
  SettlePlacement();
}

void CLMTopicTail::Translate(const SXPointD& by) {
  BeginBatch();
  InvalidateAll();
  if (GetPlacementAnchor() && GetPlacementAnchor() == GetSource()) {
    // It went along with its topic already, and its anchors with it: they are read (and stored)
    // as kept plus the shift the topic carried the line by, so nothing is written. A whole
    // subtree that moves then records only the topics it moved, not every line below them.
    EndBatch();
    return;
  }
  if (CLMTopicTailProp* f = TailFields()) {
    f->parentAnchor = {f->parentAnchor.x + by.x, f->parentAnchor.y + by.y};
    f->childAnchor = {f->childAnchor.x + by.x, f->childAnchor.y + by.y};
  }
  const SXPointD o = GetOrigin();
  SetOrigin({o.x + by.x, o.y + by.y});
  InvalidateAll();
  EndBatch();
}

void CLMTopicTail::RequestGeometry() {
  if (!GetSource() || !GetDestination()) return;
  if (!MarkForLaying()) {
    UpdateGeometry(false);
    return;
  }
  tLayOnce.ends.Relay(this);
}

void CLMTopicTail::ForbidTranslation() {
  if (tLayOnce.depth > 0) tLayOnce.ends.Relay(this);
}

void CLMTopicTail::RequestFollow() {
  if (!GetSource() || !GetDestination()) return;
  // Without a heard move of an end the line is laid in full.
  if (!MarkForLaying()) UpdateGeometry(false);
}

void CLMTopicTail::UpdateGeometry(bool quick) {
  Lay(quick, true);
}

inline void CLMTopicTail::Span(const SXPointD& p, const SXPointD& c, SXPointD& topLeft,
                               SXPointD& size) {
  topLeft = {std::min(p.x, c.x), std::min(p.y, c.y)};
  size = {std::fabs(p.x - c.x), std::fabs(p.y - c.y)};
  if (size.x == 0.0) size.x = 1.0;
  if (size.y == 0.0) size.y = 1.0;
}

void CLMTopicTail::Lay(bool quick, bool spread) {
  CSXDDrawing* source = GetSource();
  CSXDDrawing* destination = GetDestination();
  if (!source || !destination) return;
  auto* child = SXDCast<CLMTopicDrawing>(source);
  auto* parent = SXDCast<CLMTopicDrawing>(destination);
  const bool live = !IsDeleted();
  BeginBatch();
  // A whole view waiting for its repaint waits through the lay: each of the line's invalidations
  // would find so again (the lines of a page built in one go).
  const CSXDDrawManager* dm = GetDrawManager();
  const bool repaint = !dm || !dm->IsWholeViewPending();
  // Where the line's topic carried it since it was laid, when that is all the line's anchors and
  // origin owe: the lay below writes both anew, so they are not written twice.
  SXPointD carried;
  bool settleAfter = false;
  CSXDActiveZone* placeAfter = nullptr;
  if (!quick) {
    if (repaint) InvalidateAll();
    // A line goes along with its topic when the topic goes along with its parent.
    CSXDActiveZone* against =
        child && parent && child->GetPlacementAnchor() == parent ? child : nullptr;
    CSXDActiveZone* placedAgainst = GetPlacementAnchor();
    if (live && placedAgainst == against) {
      carried = GetPlacementShift();
      settleAfter = carried.x != 0.0 || carried.y != 0.0;
    } else if (live && against && !placedAgainst && !Resting()) {
      // Not placed yet (a new line): placed once it stands where it is laid, as placing keeps
      // where it stands. Placed first, the origin's write and read would each follow the
      // topic's chain of places up to the central topic.
      placeAfter = against;
    } else {
      Settle();
      Place(against);
    }
    const SEnds stored = ReadEnds();
    SEnds was = stored;
    was.parentAnchor = {was.parentAnchor.x + carried.x, was.parentAnchor.y + carried.y};
    was.childAnchor = {was.childAnchor.x + carried.x, was.childAnchor.y + carried.y};
    SEnds ends = was;
    // The parent's centre as its end measured it: the child's end is measured from it too.
    SXPointD parentCentre;
    bool centred = false;
    // The child's end, when the parent's end was measured from it (a spread).
    SXPointD childEnd;
    bool childMeasured = false;
    if (live && child && parent) {
      int32_t kind = ends.kind;
      SXPointD anchor = ends.parentAnchor;
      centred = parent->GetChildAttachPoint(child, kind, anchor, &parentCentre, &childEnd,
                                            &childMeasured);
      anchorsValid_ = centred ? 1 : 0;
      if (anchorsValid_) {
        ends.kind = kind;
        ends.parentAnchor = anchor;
      }
    }
    anchorsValid_ = 0;
    if (child) {
      SXPointD anchor = childEnd;
      bool attached = centred && childMeasured;
      if (!attached)
        attached = centred ? child->GetTailAttachPointUnder(parent, parentCentre, anchor)
                           : child->GetTailAttachPoint(anchor);
      anchorsValid_ = attached ? 1 : 0;
      if (anchorsValid_ && live) {
        ends.childAnchor = anchor;
        CSXDStyle* style = child->GetStyle(false);
        if (!style) {
          anchorsValid_ = 0;
        } else if (tLayOnce.laying && style == tLayOnce.colourOf) {
          ends.colour = tLayOnce.colour;
        } else {
          ends.colour = Explicit(style->ReadColor(SXDLineColor));
          if (tLayOnce.laying) {
            tLayOnce.colourOf = style;
            tLayOnce.colour = ends.colour;
          }
        }
      }
    }
    if (live) WriteEnds(stored, ends);
  }
  if (parent && spread) parent->UpdateChildSpread();
  if (quick) {
    EndBatch();
    return;
  }
  if (repaint) InvalidateAll();
  SEnds ends = live ? ReadEnds() : SEnds();
  if (live && anchorsValid_) {
    SXPointD topLeft;
    SXPointD size;
    Span(ends.parentAnchor, ends.childAnchor, topLeft, size);
    // Origins are relative to the storage the line sits in.
    SXPointD base;
    if (CSXDObject* parent = GetParent()) {
      if (CSXDActiveZone* holder = parent->AsActiveZone()) base = holder->GetPosition();
    }
    SetBounds({topLeft.x - base.x, topLeft.y - base.y}, size, repaint);
  }
  // Placing keeps where the line stands, which is read before: read after, it would follow the
  // topic's chain of places up to the central topic once more. Placed, the origin reads as the
  // walk sums it, each level adding its anchor's move since (none).
  const bool stoodKnown = placeAfter && live && !HasTransientOrigin();
  const SXPointD stood = stoodKnown ? GetOrigin() : SXPointD();
  if (SXPointD childAt; placeAfter && LMKeptPlacedOrigin(child, childAt)) {
    PlaceAgainstAt(placeAfter, childAt);
  } else if (placeAfter) {
    Place(placeAfter);
  }
  // An origin the lay left where it stood keeps what the topic carried it by.
  if (settleAfter) SettlePlacement();
  if (live) {
    // Moving and sizing the line changed none of its values.
    SEnds laid = ends;
    const SXPointD o = !stoodKnown ? GetPosition()
                       : GetPlacementAnchor() == placeAfter
                           ? PositionUnder({stood.x + 0.0, stood.y + 0.0}, GetParent())
                           : PositionUnder(stood, GetParent());
    laid.parentLocal = LocalOf(laid.parentAnchor, o);
    laid.childLocal = LocalOf(laid.childAnchor, o);
    WriteEnds(ends, laid);
  }
  EndBatch();
}

void CLMTopicTail::PlaceAgainstAt(CSXDActiveZone* anchor, const SXPointD& anchorAt) {
  // As PlaceAgainst, which reads where the anchor stands again.
  const CSXDPropBox* now = ReadBox();
  const SXDAnchor* a = now ? now->BoxAnchor() : nullptr;
  if (!a || a->zone == anchor || anchor == this) return;
  int hops = 0;
  for (const CSXDActiveZone* up = anchor ? anchor->GetPlacementAnchor() : nullptr;
       up && hops < kMaxAnchorHops; up = up->GetPlacementAnchor(), ++hops) {
    if (up == this) return;
  }
  const SXPointD at = GetPlacedOrigin();
  CSXDPropBox* box = TouchBox();
  if (!box || !box->BoxAnchor()) return;
  box->BoxGeometry()->origin = at;
  *box->BoxAnchor() = {anchor, anchorAt};
  OnPlacementChanged();
}

void CLMTopicTail::SetBounds(const SXPointD& origin, const SXPointD& size, bool repaint) {
  const bool sizes = SXDIsFinite(size) && !(GetSize() == size);
  if (!sizes || HasTransientOrigin() || HasTransientSize() || HasPlacedDrawings() ||
      !CSXDUnheardMoves::Covers(this)) {
    SetOrigin(origin);
    SetSize(size);
    return;
  }
  // What SetOrigin and SetSize do to a line whose moves go unheard, in one batch: its handles
  // stand against its size alone, laid once after both.
  const bool moves = SXDIsFinite(origin) && !(GetOrigin() == origin);
  BeginBatch();
  if (repaint) InvalidateAll();
  if (moves) {
    WriteOrigin(origin);
    if (repaint) InvalidateAll();
  }
  WriteSize(size);
  LayoutHandles();
  if (repaint) InvalidateAll();
  EndBatch();
}

CLMTopicTail::SEnds CLMTopicTail::ReadEnds() const {
  SEnds ends;
  if (const SAside* rest = Resting()) {
    SXPointD topLeft;
    SXPointD size;
    Span(rest->parentAnchor, rest->childAnchor, topLeft, size);
    ends.parentLocal = LocalOf(rest->parentAnchor, topLeft);
    ends.childLocal = LocalOf(rest->childAnchor, topLeft);
    ends.parentAnchor = rest->parentAnchor;
    ends.childAnchor = rest->childAnchor;
    ends.kind = rest->kind;
    ends.colour = rest->colour;
  } else if (const CLMTopicTailProp* f = TailFields()) {
    ends.parentLocal = f->parentLocal;
    ends.childLocal = f->childLocal;
    ends.parentAnchor = f->parentAnchor;
    ends.childAnchor = f->childAnchor;
    ends.kind = f->kind;
    ends.colour = f->colour;
  }
  return ends;
}

void CLMTopicTail::WriteEnds(const SEnds& now, const SEnds& ends) {
  if (LMSameBits(now.parentLocal, ends.parentLocal) &&
      LMSameBits(now.childLocal, ends.childLocal) &&
      LMSameBits(now.parentAnchor, ends.parentAnchor) &&
      LMSameBits(now.childAnchor, ends.childAnchor) && now.kind == ends.kind &&
      now.colour == ends.colour) {
    return;
  }
  CLMTopicTailProp* f = TailFields();
  if (!f) return;
  f->parentLocal = ends.parentLocal;
  f->childLocal = ends.childLocal;
  f->parentAnchor = ends.parentAnchor;
  f->childAnchor = ends.childAnchor;
  f->kind = ends.kind;
  f->colour = ends.colour;
}

bool CLMTopicTail::PlaceAsLaid() {
  if (!aside_ || !anchorsValid_ || IsDeleted()) return false;
  auto* child = SXDCast<CLMTopicDrawing>(GetSource());
  auto* parent = SXDCast<CLMTopicDrawing>(GetDestination());
  if (!child || !parent) return false;
  Place(child->GetPlacementAnchor() == parent ? child : nullptr);
  return aside_ != nullptr;
}

void CLMTopicTail::Place(CSXDActiveZone* anchor) {
  SAside* rest = aside_.get();
  CSXDDrawing* source = rest ? rest->source.Get() : nullptr;
  if (!rest || (anchor && anchor != source)) {
    PlaceAgainst(anchor);
    return;
  }
  if ((rest->placed ? source : nullptr) == anchor) return;
  // As PlaceAgainst: the line stays where it stands, placed against the anchor where that
  // stands now. At rest its origin is where its anchors put it.
  SXPointD topLeft;
  SXPointD size;
  Span(rest->parentAnchor, rest->childAnchor, topLeft, size);
  if (!MayChangeAtRest() || !LMSameBits(RestingOrigin(), topLeft)) {
    PlaceAgainst(anchor);
    return;
  }
  SXDForgetPlacesThrough(this);
  rest->placed = anchor != nullptr;
  rest->anchorBase = anchor ? anchor->GetPlacedOrigin() : SXPointD();
  OnPlacementChanged();
}

void CLMTopicTail::CornerPoints(const SXPointD& p, const SXPointD& c, SXPointD& a, SXPointD& b,
                                bool& legs) {
  a = {p.x, c.y};
  if (std::fabs(p.y - c.y) <= kCornerCut) {
    a.y = p.y;
  } else {
    a.y = p.y > c.y ? c.y + kCornerCut : c.y - kCornerCut;
  }
  b = {p.x, c.y};
  if (std::fabs(p.x - c.x) <= kCornerCut) {
    b.x = c.x;
  } else {
    b.x = c.x > p.x ? p.x + kCornerCut : p.x - kCornerCut;
  }
  legs = std::fabs(p.x - c.x) > kCornerCut || std::fabs(p.y - c.y) > kCornerCut;
}

bool CLMTopicTail::AddKindPath(ITKGraphics& g, int32_t kind, const SXPointD& p, const SXPointD& c) {
  const double mx = (p.x + c.x) / 2;
  const double my = (p.y + c.y) / 2;
  SXPointD a;
  SXPointD b;
  bool legs = false;
  switch (kind) {
    case kStraight:
      g.AddLine(p.x, p.y, c.x, c.y);
      return true;
    case kArc:
      g.AddBezier(p.x, p.y, p.x, my, mx, c.y, c.x, c.y);
      return true;
    case kCurve:
      g.AddBezier(p.x, p.y, mx, p.y, mx, c.y, c.x, c.y);
      return true;
    case kElbow:
      g.AddLine(p.x, p.y, p.x, c.y);
      g.AddLine(p.x, c.y, c.x, c.y);
      return true;
    case kShearedElbow:
      CornerPoints(p, c, a, b, legs);
      if (legs) g.AddLine(p.x, p.y, a.x, a.y);
      g.AddLine(a.x, a.y, b.x, b.y);
      if (legs) g.AddLine(b.x, b.y, c.x, c.y);
      return true;
    case kRoundedElbow:
      CornerPoints(p, c, a, b, legs);
      if (legs) g.AddLine(p.x, p.y, a.x, a.y);
      g.AddBezier(a.x, a.y, a.x, (a.y + b.y) / 2, (a.x + b.x) / 2, b.y, b.x, b.y);
      if (legs) g.AddLine(b.x, b.y, c.x, c.y);
      return true;
    case kAngle:
      CornerPoints(p, c, a, b, legs);
      g.AddLine(p.x, p.y, b.x, b.y);
      if (legs) g.AddLine(b.x, b.y, c.x, c.y);
      return true;
    default:
      return false;
  }
}

// ---- painting

void CLMTopicTail::DrawContent(ITKGraphics& g) {
  CSXDDrawing* child = GetSource();
  CSXDStyle* style = child ? child->GetStyle(false) : nullptr;
  if (!style || IsDeleted() || !anchorsValid_) return;
  const int32_t shape = style->ReadLong(kLMTopicShape);
  if (shape >= kFirstLinelessShape && shape <= kLastLinelessShape) return;
  const SEnds ends = ReadEnds();
  if (ends.kind <= kNoLine || ends.kind > kAngle) return;
  TK_PEN pen;
  MakeDashedPen(pen, 1, Explicit(style->ReadColor(SXDLineColor)), style->ReadDouble(SXDLineWidth));
  g.BeginPath();
  AddKindPath(g, ends.kind, ends.parentLocal, ends.childLocal);
  g.NewFigure(false);
  g.StrokePath(pen);
}

// ---- at rest

void CLMTopicTail::ReconnectListeners(CSXListener* listener) {
  CSXDConnector::ReconnectListeners(listener);
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (om && om->IsLoading()) Rest();
}

void CLMTopicTail::OnBaselineSettled() {
  Rest();
}

void CLMTopicTail::OnLoadRead() {
  // Everything the load binds is bound by now.
  restedInRead_ = 0;
  Rest();
}

void CLMTopicTail::Rest() {
  // Asked first: a load that does not start the history asks every line it read.
  if (!MayEnterRest()) return;
  std::unique_ptr<SAside> rest = MakeAside();
  if (rest && EnterRest()) aside_ = std::move(rest);
}

void CLMTopicTail::RestAfterRead(CSXObjectManager_RTTIObject& om, size_t mark) {
  // Only a document's open: a paste's objects are steps of their own.
  if (!om.IsCollecting() || !om.IsLoading() || om.IsPasting() || aside_) return;
  // Only a load that starts the history lets what it made rest (EnterRest).
  if (!GetOwner() || !GetOwner()->IsStepBaseline() || !MayEnterRest()) return;
  CLMTopicTailProp* f = TailFields();
  if (!f || f->ownStyle.GetID() != -1 || f->baseStyleId != 0 || !f->storage.children.empty() ||
      !f->zones.empty()) {
    return;
  }
  // The lines of a storage share their parent and layer, compared by their objects: bound now,
  // from records read before this one (a page and its layers come before its lines).
  if (!om.BindReadRefNow(mark, f->parent) || !om.BindReadRefNow(mark, f->layer)) return;
  std::unique_ptr<SAside> rest = MakeAside();
  if (!rest) return;
  // The ends are bound where the record keeps them: the ids are there already.
  const bool source = f->source.GetID() != -1;
  if (source && !om.MovePendingRef(mark, f->source, rest->source)) return;
  const bool destination = f->destination.GetID() != -1;
  if ((!destination || om.MovePendingRef(mark, f->destination, rest->destination)) &&
      MayEnterRest()) {
    EnterRest();
    aside_ = std::move(rest);
    restedInRead_ = 1;
    return;
  }
  if (destination) om.MovePendingRef(mark, rest->destination, f->destination);
  if (source) om.MovePendingRef(mark, rest->source, f->source);
}

std::unique_ptr<CLMTopicTail::SAside> CLMTopicTail::MakeAside() const {
  if (aside_ || HasVisibilityOverride() || HasTransientOrigin() || HasTransientSize() ||
      HasRestingZones()) {
    return {};
  }
  const auto* box = static_cast<const CSXDPropBox*>(PeekCurrentState());
  const SXDGeometry* g = box ? box->BoxGeometry() : nullptr;
  if (!g) return {};
  const auto* f = static_cast<const CLMTopicTailProp*>(box->Fields());
  const SXDAnchor& a = *box->BoxAnchor();
  const bool defaults = f->followParent == 0 && f->baseStyleId == 0 &&
                        f->storage.children.empty() && f->zones.empty() &&
                        SXDSameRef(f->ownStyle, SXDRef<CSXDStyle>());
  if (!defaults || !SXSameBits(g->angle, 0.0) || (a.zone && a.zone != f->source.Get())) return {};
  SXPointD topLeft;
  SXPointD size;
  Span(f->parentAnchor, f->childAnchor, topLeft, size);
  if (!LMSameBits(g->origin, topLeft) || !LMSameBits(g->size, size) ||
      !LMSameBits(f->parentLocal, LocalOf(f->parentAnchor, topLeft)) ||
      !LMSameBits(f->childLocal, LocalOf(f->childAnchor, topLeft))) {
    return {};
  }
  static_assert(sizeof(SAside) <= sizeof(CSXDGeomBox));
  auto rest = std::make_unique<SAside>();
  rest->place = HoldPlace(f->parent, f->layer, f->tag);
  rest->source = f->source;
  rest->destination = f->destination;
  rest->parentAnchor = f->parentAnchor;
  rest->childAnchor = f->childAnchor;
  rest->anchorBase = a.base;
  rest->colour = f->colour;
  rest->kind = f->kind;
  rest->active = f->active;
  rest->visible = f->visible;
  rest->placed = a.zone != nullptr;
  return rest;
}

std::unique_ptr<CSXStateUndoObjectData> CLMTopicTail::MakeRestingState() {
  // Made from what was kept alone: reading the line now would make a fresh snapshot.
  std::unique_ptr<SAside> rest = std::move(aside_);
  std::unique_ptr<CSXStateUndoObjectData> state = CreateStateData();
  auto* box = static_cast<CSXDPropBox*>(state.get());
  if (!rest || !box->BoxGeometry()) return state;
  auto* f = static_cast<CLMTopicTailProp*>(box->Fields());
  f->parent = rest->place->parent;
  f->tag = rest->place->tag;
  f->active = rest->active;
  f->visible = rest->visible;
  f->layer = rest->place->layer;
  f->source = rest->source;
  f->destination = rest->destination;
  f->parentAnchor = rest->parentAnchor;
  f->childAnchor = rest->childAnchor;
  f->kind = rest->kind;
  f->colour = rest->colour;
  if (std::exchange(restedInRead_, 0) != 0) {
    // Woken before its load bound the ends: bound where the snapshot holds them instead.
    CSXObjectManager_RTTIObject* om = GetObjects();
    if (om && om->IsBindingLoad()) {
      om->MovePendingRef(0, rest->source, f->source);
      om->MovePendingRef(0, rest->destination, f->destination);
    }
  }
  SXDGeometry& g = *box->BoxGeometry();
  Span(rest->parentAnchor, rest->childAnchor, g.origin, g.size);
  g.angle = 0.0;
  f->parentLocal = LocalOf(rest->parentAnchor, g.origin);
  f->childLocal = LocalOf(rest->childAnchor, g.origin);
  *box->BoxAnchor() = {rest->placed ? rest->source.Get() : nullptr, rest->anchorBase};
  return state;
}

bool CLMTopicTail::ReadRestingPlace(SXDGeometry& geometry, SXDAnchor& anchor) const {
  const SAside* rest = Resting();
  if (!rest) return false;
  Span(rest->parentAnchor, rest->childAnchor, geometry.origin, geometry.size);
  geometry.angle = 0.0;
  anchor = {rest->placed ? rest->source.Get() : nullptr, rest->anchorBase};
  return true;
}

SXPointD CLMTopicTail::RestingOrigin() const {
  const SAside& rest = *aside_;
  const SXPointD origin{std::min(rest.parentAnchor.x, rest.childAnchor.x),
                        std::min(rest.parentAnchor.y, rest.childAnchor.y)};
  // As the walk from a box holding it: the origin alone, or carried by the anchor's moves.
  CSXDDrawing* anchor = rest.placed ? rest.source.Get() : nullptr;
  if (!anchor) return origin;
  const SXPointD shift = ShiftOf({anchor, rest.anchorBase});
  return {origin.x + shift.x, origin.y + shift.y};
}

SXPointD CLMTopicTail::GetOrigin() const {
  return Resting() && !HasTransientOrigin() ? RestingOrigin() : CSXDConnector::GetOrigin();
}

SXPointD CLMTopicTail::GetSize() const {
  const SAside* rest = Resting();
  if (!rest || HasTransientSize()) return CSXDConnector::GetSize();
  SXPointD topLeft;
  SXPointD size;
  Span(rest->parentAnchor, rest->childAnchor, topLeft, size);
  return size;
}

double CLMTopicTail::GetAngle() const {
  return Resting() ? 0.0 : CSXDConnector::GetAngle();
}

CSXDObject* CLMTopicTail::GetParent() const {
  const SAside* rest = Resting();
  return rest ? rest->place->parent.Get() : CSXDConnector::GetParent();
}

bool CLMTopicTail::IsVisible() const {
  const SAside* rest = Resting();
  return rest && !HasVisibilityOverride() ? rest->visible : CSXDConnector::IsVisible();
}

bool CLMTopicTail::IsActive() const {
  const SAside* rest = Resting();
  return rest ? rest->active : CSXDConnector::IsActive();
}

int32_t CLMTopicTail::GetTag() const {
  const SAside* rest = Resting();
  return rest ? rest->place->tag : CSXDConnector::GetTag();
}

CSXDStyle* CLMTopicTail::GetStyle(bool ownOnly) {
  if (!Resting()) return CSXDConnector::GetStyle(ownOnly);
  CSXDContext* c = ownOnly ? nullptr : GetDContext();
  CSXDStyleManager* sm = c ? c->GetStyleManager() : nullptr;
  return sm ? sm->GetDefaultStyle() : nullptr;
}

const SXDRefList<CSXDActiveZone>* CLMTopicTail::RestingZoneRefs() const {
  static const SXDRefList<CSXDActiveZone> kNoZones;
  return Resting() ? &kNoZones : nullptr;
}

const SXDStorageFields* CLMTopicTail::ReadStorageState() const {
  static const SXDStorageFields kNoChildren;
  return Resting() ? &kNoChildren : CSXDConnector::ReadStorageState();
}

CSXDDrawing* CLMTopicTail::GetSource() const {
  const SAside* rest = Resting();
  return rest ? rest->source.Get() : CSXDConnector::GetSource();
}

CSXDDrawing* CLMTopicTail::GetDestination() const {
  const SAside* rest = Resting();
  return rest ? rest->destination.Get() : CSXDConnector::GetDestination();
}

CSXDActiveZone* CLMTopicTail::HitTest(const SXPointD& point) {
  if (!Resting()) return CSXDConnector::HitTest(point);
  // As the drawing's walk goes with no child and no zone.
  if (!IsVisible()) return nullptr;
  return CSXDActiveZone::HitTest(point);
}

void CLMTopicTail::CollectInRect(SXDZoneList& out, const SXRectD& rect) {
  if (!Resting()) {
    CSXDConnector::CollectInRect(out, rect);
    return;
  }
  if (IsVisible()) CSXDActiveZone::CollectInRect(out, rect);
}
