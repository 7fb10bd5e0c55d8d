#pragma once
// The grid kernel: the small model container behind one tree grid. It owns the store of grid
// objects (the grid control, its rows, cells, columns, styles and attributes), the context
// through which they reach the store and the undo manager, and, unless given one, the undo
// manager. Its object set is what a page view stores in the native file.

#include <cstdint>
#include <memory>
#include <vector>

#include "outline/grid/CSXGridControlContext.h"
#include "outline/grid/CSXGridControlHeaderManager.h"
#include "outline/grid/CSXGridControlStyleManager.h"

class CSXArch;
class CSXGridRestingCells;
class CSXStateUndoManager;

class CSXGridKernel {
 public:
  static constexpr int32_t kSetVersion = 2;

  // Without an undo manager the kernel makes and owns its own.
  explicit CSXGridKernel(CSXStateUndoManager* undo = nullptr);
  virtual ~CSXGridKernel();
  CSXGridKernel(const CSXGridKernel&) = delete;
  CSXGridKernel& operator=(const CSXGridKernel&) = delete;

  // Called once by the creator right after construction: the grid control and the default
  // style's twenty attributes.
  virtual void InitializeKernel();
  // False when the class was registered already.
  virtual bool RegisterGridControl();

  // The grid control the framework kernel registers; the view layer installs it at start-up.
  static void SetFrameworkGridControl(const ClassID* record, SXGridCreator creator);

  CSXGridControlContext* GetContext() const { return context_.get(); }
  CSXGridObjectManager* GetObjectManager() const { return store_.get(); }
  CSXStateUndoManager* GetUndoManager() const { return undo_; }
  bool IsUndoManagerShared() const { return shared_; }
  CSXGridControlStyleManager* GetStyleManager() const;
  // The registered grid control seen as the header manager, or null.
  CSXGridControlHeaderManager* GetHeaderManager() const;

  // Stores the object set, or loads one and keeps it only when it is sound: counts within the
  // data, every reference of the right class, style chains without cycles, display order and
  // cells in line with the columns. A sound load replaces everything the kernel held; a failed
  // one leaves the kernel as it was.
  bool Serialize(CSXArch& ar);
  // A load that the owner follows by clearing the kernel's own history: the load ends as the
  // history's start instead of a step in it (no copies of the read objects are kept for it).
  void SetLoadStartsHistory(bool starts) { loadStartsHistory_ = starts; }

 protected:
  // The grid control's class record.
  virtual const ClassID* GetGridControlClass() const;
  // The framework kernel forgets the set-up, so that it cannot be undone.
  virtual bool KeepsSetUpInHistory() const { return false; }
  virtual bool ValidateLoaded() const;
  bool RegisterGridControlClass(const ClassID* record, SXGridCreator creator);

 private:
  void FillDefaultStyle();
  // The ids of the objects a load replaces (those it does not read over).
  std::vector<int32_t> ReplaceableObjects() const;
  // The load's checks, passing over the objects it replaces.
  bool ValidateReplacing(const CSXGridIdMarks& replaced) const;

  CSXStateUndoManager* undo_;
  std::unique_ptr<CSXStateUndoManager> ownUndo_;
  bool shared_;
  std::unique_ptr<CSXGridControlContext> context_;
  std::unique_ptr<CSXGridObjectManager> store_;
  // Keeps the cells of a load that starts the history at rest.
  std::unique_ptr<CSXGridRestingCells> restingCells_;
  bool setUpOpen_ = false;
  bool loadStartsHistory_ = false;
};
