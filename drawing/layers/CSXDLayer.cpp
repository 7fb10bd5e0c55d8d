#include "drawing/layers/CSXDLayer.h"

#include <algorithm>
#include <utility>

#include "drawing/drawings/CSXDDrawing.h"
#include "framework/io/CSXArch.h"

SX_IMPLEMENT_RTTI(CSXDLayer, CSXDObject, CSXDDrawingStorage)
SX_IMPLEMENT_RTTI(CSXDLayerManager, CSXDManager)

bool CSXDLayerProp::EqualValues(const CSXDObjectProp& other) const {
  const auto& o = static_cast<const CSXDLayerProp&>(other);
  return CSXDObjectProp::EqualValues(other) && storage.Equals(o.storage) && visible == o.visible &&
         selectable == o.selectable;
}

void CSXDLayerProp::CopyValues(const CSXDObjectProp& other) {
  CSXDObjectProp::CopyValues(other);
  const auto& o = static_cast<const CSXDLayerProp&>(other);
  storage = o.storage;
  visible = o.visible;
  selectable = o.selectable;
}

namespace {

// The open batches of this thread and the layers holding what they noted.
thread_local int tBehindDepth = 0;
thread_local std::vector<const CSXDLayer*> tBehindLayers;

// Up to this many noted places are applied one move after another: a pass over a long list
// costs more.
constexpr size_t kFewBehind = 16;

}  // namespace

CSXDBehindBatch::CSXDBehindBatch() {
  ++tBehindDepth;
}

CSXDBehindBatch::~CSXDBehindBatch() {
  Close();
}

void CSXDBehindBatch::Close() {
  if (!open_) return;
  open_ = false;
  if (--tBehindDepth > 0) return;
  // A layer applying its list may be asked by another layer's drawings: taken one at a time.
  while (!tBehindLayers.empty()) {
    const CSXDLayer* layer = tBehindLayers.back();
    tBehindLayers.pop_back();
    layer->ApplyPlacedBehind();
  }
}

bool CSXDBehindBatch::IsOpen() {
  return tBehindDepth > 0;
}

void CSXDBehindBatch::Noted(const CSXDLayer* layer) {
  tBehindLayers.push_back(layer);
}

CSXDLayer::~CSXDLayer() {
  if (!behind_.empty()) std::erase(tBehindLayers, this);
}

bool CSXDLayer::PlaceBehindLater(const CSXDDrawing* drawing, const CSXDDrawing* other) {
  if (!CSXDBehindBatch::IsOpen() || !drawing || !other) return false;
  if (drawing == other) return true;
  // The pass keeps the order of one move after another while no drawing that goes is also one
  // that others go behind, and none goes twice: otherwise what was noted is applied first.
  if (behindMoved_.count(drawing) || behindTargets_.count(drawing) || behindMoved_.count(other))
    ApplyPlacedBehind();
  if (behind_.empty()) CSXDBehindBatch::Noted(this);
  behind_.push_back({drawing, other});
  behindMoved_.insert(drawing);
  behindTargets_.insert(other);
  return true;
}

void CSXDLayer::ApplyPlacedBehind() const {
  if (behind_.empty()) return;
  std::vector<SBehind> noted;
  noted.swap(behind_);
  behindMoved_.clear();
  behindTargets_.clear();
  if (noted.size() <= kFewBehind) {
    auto* self = const_cast<CSXDLayer*>(this);
    for (const SBehind& b : noted) {
      const int32_t j = IndexOf(b.other);
      const int32_t i = IndexOf(b.drawing);
      if (j >= 0 && i > j) self->MoveTo(const_cast<CSXDDrawing*>(b.drawing), j);
    }
    return;
  }
  CSXDLayerProp* f = const_cast<CSXDLayer*>(this)->Fields();
  if (!f) return;
  SXDRefList<CSXDDrawing>& list = f->storage.children;
  // The places of the drawings named, as the list stands: no drawing that goes is one that
  // others go behind, and those stay where they are, so each move keeps the order between the
  // two drawings of every later one. Read from the list's look-up table, which a page built in
  // one go has made already: a table of the named drawings' own would be as large, and made
  // when the build's memory stands near its top.
  f->storage.MakeIndex();
  // Each drawing that goes stands just behind its target, after those that went there before:
  // the goers are counted by their target's place, then laid out in the order noted.
  std::vector<uint32_t> ends(list.size() + 1, 0);
  std::vector<uint8_t> goes(list.size(), 0);
  std::vector<std::pair<uint32_t, uint32_t>> moves;
  moves.reserve(noted.size());
  // Sub-topics' lines are noted one after another behind their parent: its place is read once.
  const CSXDDrawing* lastOther = nullptr;
  int32_t target = -1;
  for (const SBehind& b : noted) {
    const int32_t at = f->storage.Find(b.drawing);
    if (b.other != lastOther) {
      lastOther = b.other;
      target = f->storage.Find(b.other);
    }
    if (at < 0 || target < 0 || at <= target) continue;
    moves.emplace_back(static_cast<uint32_t>(at), static_cast<uint32_t>(target));
    ++ends[static_cast<size_t>(target) + 1];
    goes[static_cast<size_t>(at)] = 1;
  }
  if (moves.empty()) return;
  for (size_t t = 1; t < ends.size(); ++t) ends[t] += ends[t - 1];
  // Filled from each target's start, which leaves ends[j] at the end of target j's goers and
  // ends[j - 1] at their start.
  std::vector<uint32_t> behind(moves.size());
  for (const auto& [i, j] : moves) behind[ends[j]++] = i;
  std::vector<SXDRef<CSXDDrawing>> order;
  order.reserve(list.size());
  uint32_t k = 0;
  for (auto it = list.begin(); it != list.end(); ++it, ++k) {
    if (goes[k]) continue;
    for (uint32_t g = k == 0 ? 0 : ends[k - 1]; g < ends[k]; ++g) order.push_back(list[behind[g]]);
    order.push_back(*it);
  }
  list.assign(order.begin(), order.end());
  f->storage.DropIndex();
}

SXDStorageFields* CSXDLayer::GetStorageState() const {
  ApplyPlacedBehind();
  CSXDLayerProp* f = const_cast<CSXDLayer*>(this)->Fields();
  return f ? &f->storage : nullptr;
}

bool CSXDLayer::IsSelectable() const {
  const CSXDLayerProp* f = std::as_const(*this).Fields();
  return f && f->selectable;
}

bool CSXDLayer::IsVisible() const {
  const CSXDLayerProp* f = std::as_const(*this).Fields();
  return f && f->visible;
}

void CSXDLayer::SetVisible(bool visible) {
  CSXDLayerProp* f = Fields();
  if (f && f->visible != visible) f->visible = visible;
}

void CSXDLayer::SetSelectable(bool selectable) {
  CSXDLayerProp* f = Fields();
  if (f && f->selectable != selectable) f->selectable = selectable;
}

void CSXDLayer::DropUnresolved() {
  ApplyPlacedBehind();
  CSXDLayerProp* f = Fields();
  if (!f) return;
  SXDDropNull(f->storage.children);
  f->storage.DropIndex();
}

void CSXDLayer::Serialize(CSXArch& ar) {
  CSXDObject::Serialize(ar);
  CSXDLayerProp* f = Fields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || !om || ar.HasError()) return;
  SerializeChildren(ar, *om);
  if (ar.HasError()) return;
  if (ar.IsStoring()) {
    ar.WriteBool(f->visible);
    ar.WriteBool(f->selectable);
  } else {
    ar.ReadBool(f->visible);
    ar.ReadBool(f->selectable);
  }
}

// ---- layer manager

bool CSXDLayerManagerProp::EqualValues(const CSXDObjectProp& other) const {
  return CSXDObjectProp::EqualValues(other) &&
         SXDSameIds(layers, static_cast<const CSXDLayerManagerProp&>(other).layers);
}

void CSXDLayerManagerProp::CopyValues(const CSXDObjectProp& other) {
  CSXDObjectProp::CopyValues(other);
  layers = static_cast<const CSXDLayerManagerProp&>(other).layers;
}

const SXDRefList<CSXDLayer>& CSXDLayerManager::Layers() const {
  static const SXDRefList<CSXDLayer> kEmpty;
  const CSXDLayerManagerProp* f = std::as_const(*this).LayerFields();
  return f ? f->layers : kEmpty;
}

int32_t CSXDLayerManager::GetLayerCount() const {
  return static_cast<int32_t>(Layers().size());
}

CSXDLayer* CSXDLayerManager::GetLayerAt(int32_t index) const {
  const auto& layers = Layers();
  return index >= 0 && static_cast<size_t>(index) < layers.size()
             ? layers[static_cast<size_t>(index)].Get()
             : nullptr;
}

int32_t CSXDLayerManager::IndexOfLayer(const CSXDLayer* layer) const {
  if (!layer) return -1;
  const auto& layers = Layers();
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].Get() == layer) return static_cast<int32_t>(i);
  }
  return -1;
}

void CSXDLayerManager::RemoveAllLayers() {
  if (CSXDLayerManagerProp* f = LayerFields()) f->layers.clear();
}

void CSXDLayerManager::AppendLayer(CSXDLayer* layer) {
  CSXDLayerManagerProp* f = LayerFields();
  if (f && layer && IndexOfLayer(layer) < 0) f->layers.emplace_back(layer);
}

bool CSXDLayerManager::RemoveLayer(CSXDLayer* layer) {
  CSXDLayerManagerProp* f = LayerFields();
  const int32_t i = IndexOfLayer(layer);
  if (!f || i < 0) return false;
  f->layers.erase(static_cast<size_t>(i));
  return true;
}

bool CSXDLayerManager::RemoveAndDelete(CSXDLayer* layer) {
  if (!RemoveLayer(layer)) return false;
  layer->Delete();
  return true;
}

void CSXDLayerManager::MoveLayerTo(CSXDLayer* layer, int32_t index) {
  CSXDLayerManagerProp* f = LayerFields();
  const int32_t i = IndexOfLayer(layer);
  if (!f || index < 0 || index >= GetLayerCount() || i < 0 || i == index) return;
  const SXDRef<CSXDLayer> ref = f->layers[static_cast<size_t>(i)];
  f->layers.erase(static_cast<size_t>(i));
  f->layers.insert(static_cast<size_t>(index), ref);
}

void CSXDLayerManager::MoveLayerToFirst(CSXDLayer* layer) {
  if (IndexOfLayer(layer) > 0) MoveLayerTo(layer, 0);
}

void CSXDLayerManager::MoveLayerToLast(CSXDLayer* layer) {
  const int32_t i = IndexOfLayer(layer);
  if (i >= 0 && i + 1 < GetLayerCount()) MoveLayerTo(layer, GetLayerCount() - 1);
}

void CSXDLayerManager::Serialize(CSXArch& ar) {
  CSXDLayerManagerProp* f = LayerFields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || !om) {
    ar.SetError();
    return;
  }
  if (ar.IsStoring()) {
    om->WriteObjectRefVector(ar, f->layers);
    return;
  }
  const SXDRefList<CSXDLayer> old = f->layers;
  for (const auto& ref : old) {
    if (ref.Get()) ref->Delete();
  }
  if (!(f = LayerFields())) return;
  f->layers.clear();
  om->ReadObjectRefVector(ar, f->layers);
}
