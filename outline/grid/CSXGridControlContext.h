#pragma once
// The context of a grid kernel, through which its objects reach the store, the undo manager and
// the update bracket of the grid control; and the update bracket itself, which turns a batch of
// changes into one undo command (the grid view adds one layout and one redraw at its end).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/CSXAlive.h"
#include "outline/grid/CSXGridControlObject.h"

class CSXGridRestingCells;
class CSXStateUndoManager;

// The update bracket: a nesting counter, a busy mark while the outermost end commits, and a
// cancel mark. The outermost begin opens one undo command; the outermost end closes it, or
// cancels it when a level was closed with cancellation.
class CSXUpdaterBase {
 public:
  CSXUpdaterBase() = default;
  virtual ~CSXUpdaterBase() = default;
  CSXUpdaterBase(const CSXUpdaterBase&) = delete;
  CSXUpdaterBase& operator=(const CSXUpdaterBase&) = delete;

  void BeginUpdateLevel();
  void EndUpdateLevel();
  void EndUpdateLevelCancel();

  int32_t GetUpdateDepth() const { return depth_; }
  // The commit calls out (layout, drawing, undo listeners), which may end the bracket's owner.
  CSXAliveWatch WatchUpdater() const { return alive_.Watch(); }
  bool IsCommitting() const { return busy_; }
  bool IsCancelPending() const { return cancel_; }

  void SetUpdateUndoManager(CSXStateUndoManager* undo) { undo_ = undo; }
  CSXStateUndoManager* GetUpdateUndoManager() const { return undo_; }

 protected:
  // The grid view clears its layout marks here.
  virtual void OnUpdateBegin() {}
  // The grid view lays out and redraws here, before the undo command closes.
  virtual void OnUpdateCommit() {}

 private:
  void Finish();

  CSXAliveToken alive_;
  CSXStateUndoManager* undo_ = nullptr;
  int32_t depth_ = 0;
  bool busy_ = false;
  bool cancel_ = false;
};

class CSXGridControlContext : public CSXGridContextBase {
 public:
  // Layout marks the objects set when they change geometry.
  // kRowHeights: a laid-out row changed its height, which moves the rows below it.
  enum ELayoutFlag { kRowsLayout = 0, kColumnsLayout = 1, kExtent = 2, kRowHeights = 3 };

  explicit CSXGridControlContext(CSXStateUndoManager* undo);

  virtual void BeginUpdate();
  virtual void EndUpdate();
  virtual void EndUpdateCancel();

  // The store's bracket is the grid's update bracket.
  void BeginChange() override { BeginUpdate(); }
  bool EndChange() override {
    EndUpdate();
    return true;
  }
  void CancelChange() override { EndUpdateCancel(); }
  CSXStateUndoManager* GetUndoManager() const override { return undo_; }

  bool GetLayoutFlag(int flag) const;
  void SetLayoutFlag(int flag, bool on = true);
  void ClearLayoutFlags();

  // The bracket of the grid control the store holds, or the context's own before there is one.
  CSXUpdaterBase& GetUpdater();
  // The store's grid control (the manager of the header-manager kind), or null.
  class CSXGridControlHeaderManager* GetGridControl() const;
  CSXAliveWatch Watch() const { return alive_.Watch(); }
  // Snapshots of the cell values a load met last: loaded cells with the same values share their
  // field block until written (most cells of an outline hold the same few values).
  struct SCellValues {
    std::vector<std::unique_ptr<CSXStateUndoObjectData>> recent;
    size_t next = 0;  // the one to give way next
    // Keeps `copy` among the last `capacity` remembered, in place of the oldest.
    void Remember(std::unique_ptr<CSXStateUndoObjectData> copy, size_t capacity) {
      if (recent.size() < capacity) {
        recent.push_back(std::move(copy));
        return;
      }
      recent[next] = std::move(copy);
      next = (next + 1) % capacity;
    }
  };
  SCellValues& CellValues() { return cellValues_; }
  // The same for the fields of loaded rows beside their cells.
  SCellValues& RowValues() { return rowValues_; }
  // The keeper of the kernel's cells at rest; null for a store that keeps none.
  void SetRestingCells(CSXGridRestingCells* cells) { restingCells_ = cells; }
  CSXGridRestingCells* GetRestingCells() const { return restingCells_; }

 private:
  void AfterLevelClosed(CSXUpdaterBase* updater, const CSXAliveWatch& bracket);

  CSXAliveToken alive_;
  CSXStateUndoManager* undo_;
  CSXUpdaterBase own_;
  CSXUpdaterBase* active_ = nullptr;  // the bracket opened by the outermost begin
  mutable class CSXGridControlHeaderManager* grid_ = nullptr;
  bool flags_[4] = {false, false, false, false};
  SCellValues cellValues_;
  SCellValues rowValues_;
  CSXGridRestingCells* restingCells_ = nullptr;
};
