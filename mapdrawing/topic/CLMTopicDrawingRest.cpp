// A topic drawing at rest: after an open each topic keeps a small record instead of its snapshot.
// The values that follow from the page and the layout (parent, layer, style, tag, flags, the
// sizes and offsets of the parts, the box and the topic's size) repeat over many topics of a
// page and live in one counted record that those topics share.

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "drawing/zones/SXDPlacesAtRest.h"
#include "framework/core/CSXSmallPool.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"

namespace {

bool SameBits(const SXRectD& a, const SXRectD& b) {
  return SXSameBits(a.left, b.left) && SXSameBits(a.top, b.top) && SXSameBits(a.right, b.right) &&
         SXSameBits(a.bottom, b.bottom);
}

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

uint64_t Bits(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

}  // namespace

// Compared and hashed by every value, doubles by their bits and references by id and object.
struct CLMTopicDrawing::SShared : SLMTopicLaidPlaces {
  SXDRef<CSXDObject> parent;
  SXDRef<CSXDLayer> layer;
  SXDRef<CSXDStyle> ownStyle;
  int32_t tag = 0;
  int32_t baseStyleId = 0;
  int32_t followParent = 0;
  bool active = true;
  bool visible = true;
  SXPointD size;
  TLMSharedBlock<SLMTopicExtraFields> extras;
  uint64_t hash = 0;
  uint32_t holders = 0;

  bool Same(const SShared& o) const {
    return SXDSameRef(parent, o.parent) && SXDSameRef(layer, o.layer) &&
           SXDSameRef(ownStyle, o.ownStyle) && tag == o.tag && baseStyleId == o.baseStyleId &&
           followParent == o.followParent && active == o.active && visible == o.visible &&
           LMSameBits(textSize, o.textSize) && LMSameBits(numberOffset, o.numberOffset) &&
           LMSameBits(symbolStripOffset, o.symbolStripOffset) &&
           LMSameBits(pictureOffset, o.pictureOffset) && LMSameBits(textOffset, o.textOffset) &&
           SameBits(box, o.box) && LMSameBits(size, o.size) && extras.Equals(o.extras);
  }
  // What tells the records of a page apart; the rest is compared. The own style and the
  // objects of the topic's own (buttons, symbols, relations) are in it: a page whose topics
  // each have their own style, or each a note, and one layout would otherwise hold one chain of
  // records as long as the page.
  uint64_t Hash() const {
    uint64_t h = static_cast<uint32_t>(parent.GetID());
    for (int32_t id : {layer.GetID(), ownStyle.GetID(), tag, baseStyleId})
      h = Mix(h, static_cast<uint32_t>(id));
    const SLMTopicExtraFields& e = *extras;
    for (int32_t id :
         {e.taskNoteButton.GetID(), e.taskInfoButton.GetID(), e.hyperlinkButton.GetID(),
          e.symbolZones.empty() ? -1 : e.symbolZones.begin()->first,
          e.relations.empty() ? -1 : e.relations.front().GetID()})
      h = Mix(h, static_cast<uint32_t>(id));
    for (double v : {textSize.x, textSize.y, box.left, box.top, size.x, size.y})
      h = Mix(h, Bits(v));
    return h;
  }

  // The one record equal to `values`, counted once more.
  static SShared* Hold(SShared&& values);
  static void Release(SShared* shared);

 private:
  // Loads may run on several threads; a page holds a few dozen records.
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::unordered_multimap<uint64_t, SShared*>& Table() {
    static auto* table = new std::unordered_multimap<uint64_t, SShared*>();
    return *table;
  }
};

CLMTopicDrawing::SShared* CLMTopicDrawing::SShared::Hold(SShared&& values) {
  values.hash = values.Hash();
  std::lock_guard<std::mutex> guard(Lock());
  auto& table = Table();
  auto [first, last] = table.equal_range(values.hash);
  for (auto it = first; it != last; ++it) {
    if (it->second->Same(values)) {
      ++it->second->holders;
      return it->second;
    }
  }
  auto* shared = new SShared(std::move(values));
  shared->holders = 1;
  table.emplace(shared->hash, shared);
  return shared;
}

void CLMTopicDrawing::SShared::Release(SShared* shared) {
  if (!shared) return;
  std::lock_guard<std::mutex> guard(Lock());
  if (--shared->holders > 0) return;
  auto& table = Table();
  auto [first, last] = table.equal_range(shared->hash);
  for (auto it = first; it != last; ++it) {
    if (it->second == shared) {
      table.erase(it);
      break;
    }
  }
  delete shared;
}

// What a topic at rest keeps beside its place: the values few topics share, then its text, in
// one pool block sized to the text.
struct CLMTopicDrawing::SKept {
  CSXInplaceEditBaseData* editData = nullptr;
  SXDRef<CSXDActiveZone> textZone;
  TLMSharedBlock<SLMTopicBranchFields> branch;
  uint32_t length = 0;

  static size_t BlockSize(size_t length) { return sizeof(SKept) + length * sizeof(char16_t); }
  static SKept* Make(const SXString& text) {
    void* block = SXSmallAllocate(BlockSize(text.size()));
    auto* kept = new (block) SKept();
    kept->length = static_cast<uint32_t>(text.size());
    std::memcpy(kept->Chars(), text.data(), text.size() * sizeof(char16_t));
    return kept;
  }
  static void Free(SKept* kept) {
    if (!kept) return;
    const size_t size = BlockSize(kept->length);
    kept->~SKept();
    SXSmallFree(kept, size);
  }
  char16_t* Chars() { return reinterpret_cast<char16_t*>(this + 1); }
  SXString Text() { return SXString(Chars(), length); }
};

// Sized as a drawing's geometry box, whose place in its pool it takes as the topic goes to rest.
struct CLMTopicDrawing::SAside {
  SAside() = default;
  SAside(const SAside&) = delete;
  SAside& operator=(const SAside&) = delete;
  ~SAside() {
    SShared::Release(shared);
    SKept::Free(kept);
  }

  SShared* shared = nullptr;
  SKept* kept = nullptr;
  SXDRef<CSXDConnector> branchLine;
  SXDRefList<CSXDActiveZone> zones;
  // Its one child, the picture.
  SXDStorageFields storage;
  SXPointD origin;
  SXDAnchor anchor;
  // From the small pools: one for every topic of a page.
  static void* operator new(size_t size) { return SXSmallAllocate(size); }
  static void operator delete(void* block, size_t size) { SXSmallFree(block, size); }
};

// Here, where the record is complete.
CLMTopicDrawing::CLMTopicDrawing(CSXDContextBase* context) : CSXDDrawing(context) {}

CLMTopicDrawing::~CLMTopicDrawing() = default;

void CLMTopicDrawing::OnBaselineSettled() {
  Rest();
}

void CLMTopicDrawing::OnLoadRead() {
  // Everything the load binds is bound by now.
  restedInRead_ = 0;
  Rest();
}

void CLMTopicDrawing::RestAgainWhileOpening() {
  // Rests only in the step that made it (EnterRest): no step reaches what it held.
  Rest();
}

const SLMTopicBranchFields& CLMTopicDrawing::ReadBranch() const {
  if (const SAside* rest = Resting()) return *rest->kept->branch;
  static const TLMSharedBlock<SLMTopicBranchFields> kNone;
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? *f->branch : *kNone;
}

const SLMTopicExtraFields& CLMTopicDrawing::ReadExtras() const {
  if (const SAside* rest = Resting()) return *rest->shared->extras;
  static const TLMSharedBlock<SLMTopicExtraFields> kNone;
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? *f->extras : *kNone;
}

bool CLMTopicDrawing::ReadLaidPlaces(LaidPlaces& laid) const {
  if (const SAside* rest = Resting()) {
    laid = *rest->shared;
    return true;
  }
  const CLMTopicDrawingProp* f = TopicFields();
  if (!f) return false;
  laid = *f;
  return true;
}

const SXDRefList<CSXDActiveZone>* CLMTopicDrawing::ReadRestingZoneRefs() const {
  const SAside* rest = Resting();
  return rest ? &rest->zones : nullptr;
}

const SXDRef<CSXDActiveZone>* CLMTopicDrawing::ReadTextZoneRef() const {
  if (const SAside* rest = Resting()) return &rest->kept->textZone;
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? &f->textZone : nullptr;
}

bool CLMTopicDrawing::ReadStoredText(StoredText& stored) const {
  if (const SAside* rest = Resting()) {
    stored.text = SXStringView(rest->kept->Chars(), rest->kept->length);
    stored.textSize = rest->shared->textSize;
    stored.extras = &*rest->shared->extras;
    return true;
  }
  const CLMTopicDrawingProp* f = TopicFields();
  if (!f) return false;
  stored.text = f->text;
  stored.textSize = f->textSize;
  stored.extras = &*f->extras;
  return true;
}

std::unique_ptr<CLMTopicDrawing::SAside> CLMTopicDrawing::MakeAside() const {
  if (aside_ || HasVisibilityOverride() || HasTransientOrigin() || HasTransientSize()) return {};
  const auto* box = static_cast<const CSXDPropBox*>(PeekCurrentState());
  const SXDGeometry* g = box ? box->BoxGeometry() : nullptr;
  if (!g || !SXSameBits(g->angle, 0.0)) return {};
  const auto* f = static_cast<const CLMTopicDrawingProp*>(box->Fields());
  // The picture is the one child: the record keeps it there alone.
  const SXDRefList<CSXDDrawing>& children = f->storage.children;
  if (children.size() != 1 || !SXDSameRef(children[0], f->pictureDrawing)) return {};
  static_assert(sizeof(SAside) <= sizeof(CSXDGeomBox));
  SShared values;
  values.parent = f->parent;
  values.layer = f->layer;
  values.ownStyle = f->ownStyle;
  values.tag = f->tag;
  values.baseStyleId = f->baseStyleId;
  values.followParent = f->followParent;
  values.active = f->active;
  values.visible = f->visible;
  static_cast<SLMTopicLaidPlaces&>(values) = *f;
  values.size = g->size;
  values.extras = f->extras;
  auto rest = std::make_unique<SAside>();
  rest->shared = SShared::Hold(std::move(values));
  rest->kept = SKept::Make(f->text);
  rest->kept->editData = f->editData;
  rest->kept->textZone = f->textZone;
  rest->kept->branch = f->branch;
  rest->branchLine = f->branchLine;
  rest->zones = f->zones;
  rest->storage = f->storage;
  rest->origin = g->origin;
  rest->anchor = *box->BoxAnchor();
  return rest;
}

void CLMTopicDrawing::Rest() {
  std::unique_ptr<SAside> rest = MakeAside();
  if (rest && EnterRest()) aside_ = std::move(rest);
}

void CLMTopicDrawing::RestAfterRead(CSXObjectManager_RTTIObject& om, size_t mark) {
  // Only a document's open: a paste's objects are steps of their own.
  if (!om.IsCollecting() || !om.IsLoading() || om.IsPasting() || aside_) return;
  // Only a load that starts the history lets what it made rest (EnterRest).
  if (!GetOwner() || !GetOwner()->IsStepBaseline()) return;
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (!f || PeekCurrentState() == nullptr) return;
  // The lists and blocks the record shares with the snapshot stay where they are, and their
  // references are bound there; what the extras name is left to the end of the read.
  const SLMTopicExtraFields& x = *f->extras;
  if (x.taskNoteButton.GetID() != -1 || x.taskInfoButton.GetID() != -1 ||
      x.hyperlinkButton.GetID() != -1 || !x.relations.empty()) {
    return;
  }
  const SXDRefList<CSXDDrawing>& children = f->storage.children;
  if (children.size() != 1 || children[0].GetID() != f->pictureDrawing.GetID()) return;
  // What the topics of a page share is compared by its objects: bound now, from records read
  // before this one (a page's parents, layers and styles come first).
  if (!om.BindReadRefNow(mark, f->parent) || !om.BindReadRefNow(mark, f->layer) ||
      !om.BindReadRefNow(mark, f->ownStyle) || !ResolveBaseStyleWhileReading(*f)) {
    return;
  }
  const bool picture = f->pictureDrawing.GetID() != -1;
  if (picture && !om.HasPendingRef(mark, f->pictureDrawing)) return;
  std::unique_ptr<SAside> rest = MakeAside();
  if (!rest) return;
  // The references the record keeps in place of the snapshot's are bound there.
  struct SMove {
    CSXObjectManager_RTTIObject::RefBase* from;
    CSXObjectManager_RTTIObject::RefBase* to;
  };
  const SMove moves[] = {{&f->textZone, &rest->kept->textZone},
                         {&f->branchLine, &rest->branchLine}};
  size_t moved = 0;
  bool ok = true;
  for (const SMove& m : moves) {
    if (m.from->GetID() == -1) {
      ++moved;
      continue;
    }
    if (!om.MovePendingRef(mark, *m.from, *m.to)) {
      ok = false;
      break;
    }
    ++moved;
  }
  if (ok && MayEnterRest()) {
    // The snapshot's picture reference is its first child's, which the record binds. Dropped
    // before the rest frees the snapshot that holds it.
    if (picture) om.DropPendingRef(mark, f->pictureDrawing);
    EnterRest();
    aside_ = std::move(rest);
    restedInRead_ = 1;
    return;
  }
  for (size_t i = 0; i < moved; ++i) {
    if (moves[i].from->GetID() != -1) om.MovePendingRef(mark, *moves[i].to, *moves[i].from);
  }
}

const SXDRefList<CSXDActiveZone>* CLMTopicDrawing::RestingZoneRefs() const {
  // Only to the end of the load that put it to rest, whose walks of the list write no topic:
  // a walk that wakes the topic would lose the list under it.
  const SAside* rest = Resting();
  return rest && restedInRead_ ? &rest->zones : nullptr;
}

std::unique_ptr<CSXStateUndoObjectData> CLMTopicDrawing::MakeRestingState() {
  // Made from what was kept alone: reading the topic now would make a fresh snapshot.
  std::unique_ptr<SAside> rest = std::move(aside_);
  std::unique_ptr<CSXStateUndoObjectData> state = CreateStateData();
  auto* box = static_cast<CSXDPropBox*>(state.get());
  if (!rest || !box->BoxGeometry()) return state;
  auto* f = static_cast<CLMTopicDrawingProp*>(box->Fields());
  const SShared& s = *rest->shared;
  f->parent = s.parent;
  f->tag = s.tag;
  f->active = s.active;
  f->visible = s.visible;
  f->followParent = s.followParent;
  f->baseStyleId = s.baseStyleId;
  f->storage = rest->storage;
  f->ownStyle = s.ownStyle;
  f->layer = s.layer;
  f->zones = rest->zones;
  f->textZone = rest->kept->textZone;
  f->pictureDrawing = rest->storage.children[0];
  f->branchLine = rest->branchLine;
  static_cast<SLMTopicLaidPlaces&>(*f) = s;
  f->text = rest->kept->Text();
  f->branch = rest->kept->branch;
  f->extras = s.extras;
  f->editData = rest->kept->editData;
  if (std::exchange(restedInRead_, 0) != 0) {
    // Woken before its load bound what it keeps: bound where the snapshot holds it instead.
    CSXObjectManager_RTTIObject* om = GetObjects();
    if (om && om->IsBindingLoad()) {
      om->MovePendingRef(0, rest->kept->textZone, f->textZone);
      om->MovePendingRef(0, rest->branchLine, f->branchLine);
      om->BindPendingRefAlso(rest->storage.children[0], f->pictureDrawing);
    }
  }
  SXDGeometry& g = *box->BoxGeometry();
  g.origin = rest->origin;
  g.size = s.size;
  g.angle = 0.0;
  *box->BoxAnchor() = rest->anchor;
  return state;
}

bool CLMTopicDrawing::ReadRestingPlace(SXDGeometry& geometry, SXDAnchor& anchor) const {
  const SAside* rest = Resting();
  if (!rest) return false;
  geometry.origin = rest->origin;
  geometry.size = rest->shared->size;
  geometry.angle = 0.0;
  anchor = rest->anchor;
  return true;
}

bool CLMTopicDrawing::Place(CSXDActiveZone* anchor) {
  SAside* rest = aside_.get();
  if (!rest || anchor == this) return PlaceAgainst(anchor);
  if (rest->anchor.zone == anchor) return false;
  if (!MayChangeAtRest()) return PlaceAgainst(anchor);
  // As PlaceAgainst: the topic stays where it stands, placed against the anchor where that
  // stands now.
  const SXPointD at = GetPlacedOrigin();
  const SXDAnchor placed{anchor, anchor ? anchor->GetPlacedOrigin() : SXPointD()};
  SXDForgetPlacesThrough(this);
  rest->origin = at;
  rest->anchor = placed;
  OnPlacementChanged();
  return true;
}

CSXDObject* CLMTopicDrawing::GetParent() const {
  const SAside* rest = Resting();
  return rest ? rest->shared->parent.Get() : CSXDDrawing::GetParent();
}

bool CLMTopicDrawing::IsVisible() const {
  const SAside* rest = Resting();
  return rest && !HasVisibilityOverride() ? rest->shared->visible : CSXDDrawing::IsVisible();
}

bool CLMTopicDrawing::IsActive() const {
  const SAside* rest = Resting();
  return rest ? rest->shared->active : CSXDDrawing::IsActive();
}

int32_t CLMTopicDrawing::GetTag() const {
  const SAside* rest = Resting();
  return rest ? rest->shared->tag : CSXDDrawing::GetTag();
}

const SXDStorageFields* CLMTopicDrawing::ReadStorageState() const {
  const SAside* rest = Resting();
  return rest ? &rest->storage : CSXDDrawing::ReadStorageState();
}

CSXDStyle* CLMTopicDrawing::GetStyle(bool ownOnly) {
  const SAside* rest = Resting();
  if (!rest) return CSXDDrawing::GetStyle(ownOnly);
  // As the drawing reads its fields.
  const SShared& s = *rest->shared;
  if (CSXDStyle* own = s.ownStyle.Get()) return own;
  if (ownOnly) return nullptr;
  if (s.baseStyleId < 1) {
    CSXDContext* c = GetDContext();
    CSXDStyleManager* sm = c ? c->GetStyleManager() : nullptr;
    return sm ? sm->GetDefaultStyle() : nullptr;
  }
  CSXObjectManager_RTTIObject* om = GetObjects();
  auto* style = om ? SXDCast<CSXDStyle>(om->FindObject(s.baseStyleId)) : nullptr;
  return style && style->IsAlive() ? style : nullptr;
}

CSXDConnector* CLMTopicDrawing::GetOwnTail() const {
  if (const SAside* rest = Resting()) return rest->branchLine.Get();
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? f->branchLine.Get() : nullptr;
}

CSXDDrawing* CLMTopicDrawing::GetPictureDrawing() const {
  if (const SAside* rest = Resting()) return rest->storage.children[0].Get();
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? f->pictureDrawing.Get() : nullptr;
}

CSXInplaceEditBaseData* CLMTopicDrawing::GetEditData() const {
  if (CSXInplaceEditBaseData* own = OwnEditData()) return own;
  // Made when an edit asks: an opened map makes none for its topics.
  auto* self = const_cast<CLMTopicDrawing*>(this);
  return calculator_ ? calculator_->TopicEditData(self, true) : nullptr;
}

CSXInplaceEditBaseData* CLMTopicDrawing::PeekEditData() const {
  if (CSXInplaceEditBaseData* own = OwnEditData()) return own;
  auto* self = const_cast<CLMTopicDrawing*>(this);
  return calculator_ ? calculator_->TopicEditData(self, false) : nullptr;
}

CSXInplaceEditBaseData* CLMTopicDrawing::OwnEditData() const {
  if (const SAside* rest = Resting()) return rest->kept->editData;
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? f->editData : nullptr;
}

void CLMTopicDrawing::SetEditData(CSXInplaceEditBaseData* data) {
  // Not stored and not undone: the open binds it into what the topic keeps.
  if (aside_ && MayChangeAtRest()) {
    aside_->kept->editData = data;
    return;
  }
  if (CLMTopicDrawingProp* f = MutableTopicFields()) f->editData = data;
}
