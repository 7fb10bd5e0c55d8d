#pragma once
// Layers: ordered, undoable lists of top-level drawings with a visible and a selectable switch,
// held in painting order by the layer manager (a base of the draw manager).

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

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
  ~CSXDLayer() override;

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

  // While a CSXDBehindBatch is open: notes that `drawing` goes just behind `other` (as
  // CSXDDrawing::PlaceBehind does, when it stands in front of it), and answers true. The list
  // is put in order once, before anything reads or edits it, or when the batch closes.
  bool PlaceBehindLater(const CSXDDrawing* drawing, const CSXDDrawing* other);
  // Puts the noted drawings in their places now.
  void ApplyPlacedBehind() const;

 private:
  struct SBehind {
    const CSXDDrawing* drawing;
    const CSXDDrawing* other;
  };
  CSXDLayerProp* Fields() { return Prop<CSXDLayerProp>(); }
  const CSXDLayerProp* Fields() const { return Prop<CSXDLayerProp>(); }
  // Not part of the snapshot: the batch is applied within the step that noted it.
  mutable std::vector<SBehind> behind_;
  mutable std::unordered_set<const CSXDDrawing*> behindMoved_;
  mutable std::unordered_set<const CSXDDrawing*> behindTargets_;
};

// Many drawings placed behind others in one step (the branch lines of a page of new topics,
// each behind its parent): each move of a long list looks both places up in it and shifts
// what lies between, so the layers keep the wishes and apply them in one pass over the list,
// with the same order as one move after another.
class CSXDBehindBatch {
 public:
  CSXDBehindBatch();
  ~CSXDBehindBatch();
  CSXDBehindBatch(const CSXDBehindBatch&) = delete;
  CSXDBehindBatch& operator=(const CSXDBehindBatch&) = delete;
  // Applies what the layers noted; the outermost batch of the thread does, inner ones wait.
  void Close();
  static bool IsOpen();
  static void Noted(const CSXDLayer* layer);

 private:
  bool open_ = true;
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
