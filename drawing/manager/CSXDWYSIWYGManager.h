#pragma once
// The working copies of a live drag: copies of the dragged drawings painted at their new place
// while the button is held; the real drawings move only at the release. The copies are kept out
// of the undo history and out of files, and freed (with everything the copy made) when the
// preview ends.

#include <memory>
#include <vector>

#include "drawing/drawings/CSXDDrawingStorage.h"
#include "drawing/kernel/CSXDObject.h"
#include "drawing/manager/CSXDDrawManager.h"

class CSXDWYSIWYGManagerProp : public CSXDObjectProp {
 public:
  SXDStorageFields storage;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDWYSIWYGManager : public CSXDManager,
                           public CSXDDrawingStorage,
                           public ISXDPreviewPainter {
  SX_DECLARE_RTTI(CSXDWYSIWYGManager)

 public:
  explicit CSXDWYSIWYGManager(CSXDContextBase* context) : CSXDManager(context) {}
  ~CSXDWYSIWYGManager() override;

  // Never written to a file.
  bool IsAlive() const override { return false; }
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDWYSIWYGManagerProp>();
  }
  SXDStorageFields* GetStorageState() const override;
  // Its own snapshots never take part in an undo step.
  void Reset() override;
  void OnDelete() override { RemoveAll(); }

  CSXDDrawManager* GetDrawManager() const;
  // Adds a working copy of the drawing (nothing for null or for one of its own copies).
  void AddDrawing(CSXDDrawing* drawing);
  void Add(CSXDDrawing* drawing) override { AddDrawing(drawing); }
  bool Remove(CSXDDrawing* drawing) override;
  // Takes a copy out and frees it.
  bool DeleteChild(CSXDDrawing* drawing) override;
  void RemoveAll() override;
  void PaintAll(ITKGraphics& graphics, const SXRectD& area) override;
  void InvalidateAll();

 private:
  CSXDWYSIWYGManagerProp* Fields() { return Prop<CSXDWYSIWYGManagerProp>(); }
  const CSXDWYSIWYGManagerProp* Fields() const { return Prop<CSXDWYSIWYGManagerProp>(); }
  // Destroys a copy and every object made while it was made.
  void Free(CSXDDrawing* copy);

  struct Made {
    SXDRef<CSXDDrawing> copy;
    std::vector<SXDRef<CSXDObject>> objects;
  };
  std::vector<Made> made_;
};
