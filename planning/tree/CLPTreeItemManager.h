#pragma once
// The tree of one project: creates and deletes its items, moves, promotes, demotes and
// re-parents them, keeps the copies of placed projects in step and numbers the tree's items.

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "framework/kernel/CSXEventManager.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXObjectManager.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/IteratorT.h"
#include "planning/tree/CLPTreeItem.h"

class CLPEventManager;
class CLPProject;
class CLPTask;

// Told to the kernel's message listeners the moment an item has a new parent, before the events
// of the change are delivered: what stands against an item's parent must follow it at once.
struct SLPTreeItemParentMessage : SXKernelMessage {
  static constexpr int32_t kKind = 0x0703;
  SLPTreeItemParentMessage() { kind = kKind; }
  ILPTreeItem* item = nullptr;
};

class ILPTreeItemManager {
 public:
  virtual ~ILPTreeItemManager() = default;
  virtual ILPTreeItem* GetRootItem() const = 0;
  virtual ILPProject* GetProject() const = 0;
  // Pre-order below the start item (the root for null); the start item is not yielded.
  virtual IteratorT<ILPTreeItem*> GetItems(ILPTreeItem* start, bool withPlacedProjects) const = 0;
  virtual IteratorT<ILPTreeItem*> GetItemsBackward(ILPTreeItem* start,
                                                   bool withPlacedProjects) const = 0;
  virtual IteratorT<ILPTreeItem*> GetTaskItems(ILPTreeItem* start,
                                               bool withPlacedProjects) const = 0;
  virtual IteratorT<ILPTreeItem*> GetTaskItemsBackward(ILPTreeItem* start,
                                                       bool withPlacedProjects) const = 0;
};

struct SLPTreeItemManagerFields {
  LPTreeItemRef root;
  bool Equals(const SLPTreeItemManagerFields& o) const { return root.GetID() == o.root.GetID(); }
};
using CLPTreeItemManagerProp = CLPStateT<SLPTreeItemManagerFields>;

class CLPTreeItemManager : public ILPTreeItemManager, public CSXKernelManager {
 public:
  explicit CLPTreeItemManager(CSXContext* context);
  static CSXObject* Create(CSXContext* context) { return new CLPTreeItemManager(context); }

  ll_ClassID GetClassID() const override { return ll_LPTreeItemManager; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPTreeItemManager; }
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPTreeItemManagerProp>();
  }

  // ILPTreeItemManager.
  ILPTreeItem* GetRootItem() const override { return Root(); }
  ILPProject* GetProject() const override;
  IteratorT<ILPTreeItem*> GetItems(ILPTreeItem* start, bool withPlacedProjects) const override;
  IteratorT<ILPTreeItem*> GetItemsBackward(ILPTreeItem* start,
                                           bool withPlacedProjects) const override;
  IteratorT<ILPTreeItem*> GetTaskItems(ILPTreeItem* start, bool withPlacedProjects) const override;
  IteratorT<ILPTreeItem*> GetTaskItemsBackward(ILPTreeItem* start,
                                               bool withPlacedProjects) const override;
  // The same walks over the implementation.
  IteratorT<CLPTreeItem*> Items(CLPTreeItem* start, bool withPlacedProjects,
                                bool taskOnly = false) const;

  CLPTreeItem* Root() const;
  CLPProject* Project() const { return project_.Get(); }
  void SetProject(CLPProject* project) { project_.Set(project); }

  // Structure; AddChild, DeleteChild, DeleteItem and InsertPlacement run inside the caller's
  // change bracket, the moves open their own.
  CLPTreeItem* CreateRootItem();
  CLPTreeItem* AddChild(CLPTreeItem* parent, int32_t index);
  void DeleteChild(CLPTreeItem* parent, int32_t index);
  void DeleteChildEverywhere(CLPTreeItem* parent, int32_t index);
  void DeleteItem(CLPTreeItem* item);
  // Null (and no change) for a move to another project, under the item itself or into its own
  // sub-tree, or of an item without parent.
  CLPTreeItem* ChangeParent(CLPTreeItem* item, CLPTreeItem* newParent, int32_t index);
  void MoveUp(CLPTreeItem* item);
  void MoveDown(CLPTreeItem* item);
  void ShiftLeft(CLPTreeItem* item);
  void ShiftRight(CLPTreeItem* item);
  CLPTreeItem* InsertPlacement(CLPTreeItem* parent, int32_t index, CLPTreeItem* rootItem);

  // The item's number in pre-order below the root, the items of placed projects counted: what
  // a file stores for it. Found by walking the tree once after a change, when first asked.
  int32_t NumberOf(const CLPTreeItem* item) const;

  // A paste: attaches the tree items read (params: 0 the target item, 1 the insert index).
  void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) override;

 private:
  CLPTreeItem* AddItem(CLPTreeItem* parent, int32_t index, CLPTreeItem* mainItem);
  void MakePlacement(CLPTreeItem* item, CLPTreeItem* mainItem);
  void SetParent(CLPTreeItem* item, CLPTreeItem* newParent, int32_t index);
  void DeleteSubtree(CLPTreeItem* item);
  void CopyChildren(CLPTreeItem* target, CLPTreeItem* source);
  void SwapChildren(CLPTreeItem* parent, int32_t upper, CLPTreeItem* movedUp,
                    CLPTreeItem* movedDown);
  void BeginBatch();
  void EndBatch();
  CSXObjectPtrT<CLPProject> project_;
  int32_t batchDepth_ = 0;
  std::set<CLPTask*> deletedTasks_;
  std::set<CLPTask*> addedTasks_;
  // Pre-order numbers by item, as the last walk found them, and what the tree was then.
  mutable std::unordered_map<const CLPTreeItem*, int32_t> numbers_;
  mutable bool numbersValid_ = false;
  mutable uint64_t numbersAtWrites_ = 0;
  mutable uint64_t numbersAtRewind_ = 0;
};
