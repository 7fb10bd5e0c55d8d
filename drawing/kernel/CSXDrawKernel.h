#pragma once
// The root of one drawing model (one per map page): it owns the context, the object store and,
// unless given one, the undo manager; it registers the kernel's managers and fills the default
// style.

#include <atomic>
#include <cstdint>
#include <memory>

#include "drawing/kernel/CSXDObject.h"

class CSXStateUndoManager;
class CSXDDrawManager;
class CSXDStyleManager;
class CSXDRestingZoneReader;

// The change bracket of the drawing model; the draw manager's update batch answers it.
class ISXDUpdateBatch {
 public:
  virtual ~ISXDUpdateBatch() = default;
  virtual void BeginUpdate() = 0;
  virtual bool EndUpdate() = 0;
  virtual void CancelUpdate() = 0;
};

class CSXDContext : public CSXDContextBase {
 public:
  explicit CSXDContext(CSXStateUndoManager* undoManager) : undoManager_(undoManager) {}

  // Into the draw manager's update batch; before there is one, straight into the undo manager.
  void BeginChange() override;
  bool EndChange() override;
  void CancelChange() override;
  CSXStateUndoManager* GetUndoManager() const override { return undoManager_; }

  void SetUpdateBatch(ISXDUpdateBatch* batch) { batch_ = batch; }
  ISXDUpdateBatch* GetUpdateBatch() const { return batch_; }
  // Drawings ask for these all the time; a manager once registered stays for the life of the
  // store, so the first answer found is kept.
  CSXDDrawManager* GetDrawManager() const {
    if (CSXDDrawManager* found = drawManager_.load(std::memory_order_relaxed)) return found;
    return FindDrawManager();
  }
  CSXDStyleManager* GetStyleManager() const {
    if (CSXDStyleManager* found = styleManager_.load(std::memory_order_relaxed)) return found;
    return FindStyleManager();
  }

 private:
  CSXDDrawManager* FindDrawManager() const;
  CSXDStyleManager* FindStyleManager() const;

  CSXStateUndoManager* undoManager_;
  ISXDUpdateBatch* batch_ = nullptr;
  mutable std::atomic<CSXDDrawManager*> drawManager_{nullptr};
  mutable std::atomic<CSXDStyleManager*> styleManager_{nullptr};
};

class CSXDrawKernel {
 public:
  static constexpr int32_t kRecordVersion = 2;

  // Shares the given undo manager, or makes and owns one when it is null.
  explicit CSXDrawKernel(CSXStateUndoManager* undoManager = nullptr);
  virtual ~CSXDrawKernel();
  CSXDrawKernel(const CSXDrawKernel&) = delete;
  CSXDrawKernel& operator=(const CSXDrawKernel&) = delete;

  // Called once right after construction; a subclass calls it first, then adds its own.
  virtual void InitializeKernel();
  // Registers the draw manager (a subclass registers its own class under its own record).
  virtual bool RegisterDrawManagerFactory();

  CSXDDrawManager* GetDrawManager() const;
  CSXDStyleManager* GetStyleManager() const;
  CSXDContext* GetContext() const { return context_.get(); }
  CSXObjectManager_RTTIObject* GetObjectManager() const { return objects_.get(); }
  CSXStateUndoManager* GetUndoManager() const { return undo_; }
  bool HasExternalUndo() const { return externalUndo_; }

 private:
  std::unique_ptr<CSXStateUndoManager> ownUndo_;
  CSXStateUndoManager* undo_;
  bool externalUndo_;
  std::unique_ptr<CSXDContext> context_;
  // Keeps the resize handles of loads at rest; outlives the store.
  std::unique_ptr<CSXDRestingZoneReader> restingReader_;
  std::unique_ptr<CSXObjectManager_RTTIObject> objects_;
};
