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

SXDStorageFields* CSXDLayer::GetStorageState() const {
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
