#pragma once
// The selected drawings of one drawing view, in the order they were selected; entry 0 is the
// primary one. The list refers to drawings without owning them and keeps each drawing's selected
// flag in step with it. It is never stored: the selection of a loaded page is empty.

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/drawings/CSXDDrawingStorage.h"
#include "drawing/kernel/CSXDObject.h"
#include "drawing/manager/CSXDDrawManager.h"

class CSXDSelectionManagerProp : public CSXDObjectProp {
 public:
  SXDStorageFields storage;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDSelectionManager : public CSXDManager,
                             public CSXDDrawingStorage,
                             public ISXDDrawingSelection {
  SX_DECLARE_RTTI(CSXDSelectionManager)

 public:
  explicit CSXDSelectionManager(CSXDContextBase* context);
  ~CSXDSelectionManager() override;

  // Kept out of files: the store writes only objects that answer alive.
  bool IsAlive() const override { return false; }
  void Serialize(CSXArch&) override {}
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDSelectionManagerProp>();
  }
  SXDStorageFields* GetStorageState() const override;
  void OnDelete() override { Clear(); }
  // Undo or redo of drawing changes (or of the selection itself) empties the selection.
  bool OnUndoNotification(CSXNotification* notification);

  void Add(CSXDDrawing* drawing) override;
  bool Remove(CSXDDrawing* drawing) override;
  bool DeleteChild(CSXDDrawing* drawing) override { return Remove(drawing); }
  void Clear();
  // Makes a selected drawing the primary one.
  void SendToBack(CSXDDrawing* drawing) override {
    CSXDDrawingStorage::SendToBack(drawing);
    ++changes_;
  }
  CSXDDrawing* GetPrimary() const { return GetAt(0); }

  // ---- the draw manager's view of the selection
  bool SelectDrawing(CSXDDrawing* drawing) override;
  bool DeselectDrawing(CSXDDrawing* drawing) override { return Remove(drawing); }
  bool ClearSelection() override;
  std::vector<CSXDDrawing*> GetSelected() const override;
  void MakePrimary(CSXDDrawing* drawing) override { SendToBack(drawing); }
  // Grows with every change of the list or of its order, however it was made.
  uint64_t GetChangeCount() const { return changes_; }

  // The selection rules of the mouse tools; each answers whether the selection changed (the
  // caller then posts the change of selection). Modifiers: 1 Shift, 2 Ctrl.
  // A plain press on an unselected drawing selects it alone; Shift or Ctrl toggles it; a press
  // on a selected drawing makes it the primary one.
  bool ApplyPress(CSXDDrawing* drawing, int32_t modifiers);
  // A rubber band selects the drawings among the zones it touched (never a handle: handles are
  // zones, not drawings), replacing the selection or, with add, adding to it.
  bool ApplyBand(const SXDZoneList& touched, bool add);

  // The owner reference; outside every snapshot.
  void SetOwner(CSXDObject* owner) { owner_.Set(owner); }
  CSXDObject* GetOwner() const { return owner_.Get(); }

 private:
  CSXDSelectionManagerProp* Fields() { return Prop<CSXDSelectionManagerProp>(); }
  const CSXDSelectionManagerProp* Fields() const { return Prop<CSXDSelectionManagerProp>(); }
  // Drops the flag of every drawing that carries it and empties the list.
  void Forget();

  // Hears the undo manager: the object itself answers not alive (to stay out of files), and a
  // kernel object that is not alive hears nothing.
  class UndoWatch : public CSXListener {
   public:
    explicit UndoWatch(CSXDSelectionManager& owner) : owner_(owner) {}
    bool HandleNotification(CSXBroadcaster*, CSXNotification* notification) override {
      return owner_.OnUndoNotification(notification);
    }

   private:
    CSXDSelectionManager& owner_;
  };

  UndoWatch undoWatch_{*this};
  SXDRef<CSXDObject> owner_;
  // Every drawing whose flag this selection set, outside the snapshots: an undo step that
  // brings back an older list must still find the flags it has to clear.
  std::vector<SXDRef<CSXDDrawing>> flagged_;
  // Outside the snapshots too: it only grows, undo included.
  uint64_t changes_ = 0;
};
