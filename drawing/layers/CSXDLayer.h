#pragma once
// Layers: ordered, undoable lists of top-level drawings with a visible and a selectable switch,
// held in painting order by the layer manager (a base of the draw manager).

#include <cstdint>
#include <memory>

#include "drawing/drawings/CSXDDrawingStorage.h"
#include "drawing/kernel/CSXDObject.h"

class CSXDLayerProp : public CSXDObjectProp {
 public:
  SXDStorageFields storage;
  bool visible = true;
  bool selectable = true;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDLayer : public CSXDDrawingStorage, public CSXDObject {
  SX_DECLARE_RTTI(CSXDLayer)

 public:
  explicit CSXDLayer(CSXDContextBase* context) : CSXDObject(context) {}

  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDLayerProp>();
  }
  SXDStorageFields* GetStorageState() const override;

  bool IsSelectable() const;
  bool IsVisible() const;
  // Neither repaints; the caller invalidates.
  void SetVisible(bool visible);
  void SetSelectable(bool selectable);
  void DropUnresolved();

 private:
  CSXDLayerProp* Fields() { return Prop<CSXDLayerProp>(); }
  const CSXDLayerProp* Fields() const { return Prop<CSXDLayerProp>(); }
};

class CSXDLayerManagerProp : public CSXDObjectProp {
 public:
  // Index 0 is painted first (bottom).
  SXDRefList<CSXDLayer> layers;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDLayerManager : public CSXDManager {
  SX_DECLARE_RTTI(CSXDLayerManager)

 public:
  using CSXDManager::CSXDManager;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDLayerManagerProp>();
  }
  // The layer list record: count, then the ids.
  void Serialize(CSXArch& ar) override;

  int32_t GetLayerCount() const;
  bool HasNoLayers() const { return GetLayerCount() == 0; }
  CSXDLayer* GetLayerAt(int32_t index) const;
  int32_t IndexOfLayer(const CSXDLayer* layer) const;
  void RemoveAllLayers();
  void AppendLayer(CSXDLayer* layer);
  bool RemoveLayer(CSXDLayer* layer);
  // Removes it and deletes it with the undoable delete.
  bool RemoveAndDelete(CSXDLayer* layer);
  void MoveLayerToFirst(CSXDLayer* layer);
  void MoveLayerToLast(CSXDLayer* layer);
  void MoveLayerTo(CSXDLayer* layer, int32_t index);
  const SXDRefList<CSXDLayer>& Layers() const;

 protected:
  CSXDLayerManagerProp* LayerFields() { return Prop<CSXDLayerManagerProp>(); }
  const CSXDLayerManagerProp* LayerFields() const { return Prop<CSXDLayerManagerProp>(); }
};
