#pragma once
// A tree item: one place of a task in a project's tree. A main item may have copies
// (placements) under items of other projects when its project is shown inside them.

#include <cstdint>
#include <vector>

#include "framework/kernel/CSXObjectManager.h"
#include "framework/undo/CSXChunkedList.h"
#include "framework/undo/CSXRareFields.h"
#include "planning/core/CLPStateT.h"

class ILPTask;
class ILPProject;
class ILPTreeItemManager;
class CLPTreeItem;
class CLPTreeItemManager;
class CLPTreeItemObject;
class CLPProject;

class ILPTreeItem {
 public:
  virtual ~ILPTreeItem() = default;
  virtual bool IsTreeObject() const = 0;
  virtual bool IsProjectRoot() const = 0;
  virtual ILPTask* GetTask() const = 0;
  virtual ILPProject* GetRootProject() const = 0;
  virtual int32_t GetIndex() const = 0;
  virtual int32_t GetLevel() const = 0;
  virtual int32_t GetTreePosition() const = 0;
  virtual void ShiftLeft() = 0;
  virtual void ShiftRight() = 0;
  virtual void MoveUp() = 0;
  virtual void MoveDown() = 0;
  virtual bool IsDescendantOf(const ILPTreeItem* item) const = 0;
  virtual ILPTreeItem* ChangeParent(ILPTreeItem* newParent, int32_t index) = 0;
  virtual ILPTreeItem* GetParent() const = 0;
  virtual int32_t GetChildCount() const = 0;
  virtual ILPTreeItem* GetChild(int32_t index) const = 0;
  virtual int32_t GetPlacementCount() const = 0;
  virtual ILPTreeItem* GetPlacement(int32_t index) const = 0;
  virtual ILPTreeItemManager* GetTreeItemManager() const = 0;
};

using LPTreeItemRef = CSXObjectPtrT<CLPTreeItem>;

// Where a task stands in other projects too: a main item's copies, or a copy's main item. Most
// items of a map are neither, so these take a block only once set (see CSXRareFields).
struct SLPTreeItemPlacing {
  CSXChunkedList<LPTreeItemRef> placements;
  LPTreeItemRef mainItem;

  bool Equals(const SLPTreeItemPlacing& o) const;
  bool IsDefault() const { return placements.empty() && mainItem.GetID() == -1; }
};

struct SLPTreeItemFields {
  CSXObjectPtrT<CLPTreeItemObject> object;
  LPTreeItemRef parent;
  CSXChunkedList<LPTreeItemRef> children;
  CSXRareFields<SLPTreeItemPlacing> placing;
  // The number the item was made or read with; the tree's own numbers are derived (see
  // CLPTreeItemManager::NumberOf), never written here on a change.
  int32_t treePosition = -1;

  const CSXChunkedList<LPTreeItemRef>& Placements() const { return placing.Get().placements; }
  const LPTreeItemRef& MainRef() const { return placing.Get().mainItem; }
  // A block back to the defaults goes (after a write that cleared it).
  void DropDefaultPlacing() {
    if (placing.HasBlock() && placing.Get().IsDefault()) placing = {};
  }
  bool Equals(const SLPTreeItemFields& o) const;
};
using CLPTreeItemProp = CLPStateT<SLPTreeItemFields>;

class CLPTreeItem : public ILPTreeItem, public CSXKernelObject {
 public:
  explicit CLPTreeItem(CSXContext* context) : CSXKernelObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLPTreeItem(context); }

  // Kernel object.
  ll_ClassID GetClassID() const override { return ll_LPTreeItem; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPTreeItem; }
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPTreeItemProp>();
  }
  ~CLPTreeItem() override { ReleaseKeptFields<CLPTreeItemProp>(); }
  // Read by an open: at rest from here, so that the rest of the open reuses the snapshot.
  void OnLoadRead() override { RestKeepingFields<CLPTreeItemProp>(); }

  // ILPTreeItem.
  bool IsTreeObject() const override;
  bool IsProjectRoot() const override;
  ILPTask* GetTask() const override;
  ILPProject* GetRootProject() const override;
  int32_t GetIndex() const override;
  int32_t GetLevel() const override;
  int32_t GetTreePosition() const override;
  void ShiftLeft() override;
  void ShiftRight() override;
  void MoveUp() override;
  void MoveDown() override;
  bool IsDescendantOf(const ILPTreeItem* item) const override;
  ILPTreeItem* ChangeParent(ILPTreeItem* newParent, int32_t index) override;
  ILPTreeItem* GetParent() const override { return ParentItem(); }
  int32_t GetChildCount() const override;
  ILPTreeItem* GetChild(int32_t index) const override { return ChildItem(index); }
  int32_t GetPlacementCount() const override;
  ILPTreeItem* GetPlacement(int32_t index) const override { return PlacementItem(index); }
  ILPTreeItemManager* GetTreeItemManager() const override;

  // Used by the managers of the planning kernel.
  CLPTreeItemManager* GetManager() const;
  void SetManager(CLPTreeItemManager* manager);
  CLPProject* GetProject() const;
  bool IsRoot() const { return ParentItem() == nullptr; }
  bool IsMain() const { return MainItem() == nullptr; }
  CLPTreeItem* MainItem() const;
  CLPTreeItem* GetMainOrSelf() { return IsMain() ? this : MainItem(); }
  CLPTreeItem* ParentItem() const;
  CLPTreeItem* ChildItem(int32_t index) const;
  CLPTreeItem* PlacementItem(int32_t index) const;
  CLPTreeItemObject* GetItemObject() const;
  void SetItemObject(CLPTreeItemObject* object);
  // From the main item: the object of the main item and of every placement.
  void SetItemObjectEverywhere(CLPTreeItemObject* object);
  CLPTreeItem* AddChild(int32_t index);
  void DeleteChild(int32_t index);
  void DeleteItem();
  void DeleteChildEverywhere(int32_t index);
  CLPTreeItem* InsertPlacement(int32_t index, CLPTreeItem* rootItem);

  // The working snapshot (null when deleted); only the managers write through it.
  SLPTreeItemFields* Fields();
  // How often any item's snapshot was taken for writing: the derived numbers hold while it
  // stays the same.
  static uint64_t WriteCount();
  // How many children this thread has looked up (every walk over a tree does): what a pass
  // that must not walk the tree can be held to.
  static uint64_t ChildVisits();
  const SLPTreeItemFields* Fields() const;

 protected:
  // A large map holds one per topic: once a step that starts the history has settled it, it
  // keeps only its field block until first written.
  void OnBaselineSettled() override { RestKeepingFields<CLPTreeItemProp>(); }
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override {
    return WakeKeptFields<CLPTreeItemProp>();
  }

 private:
  size_t WalkLimit() const;
  CSXObjectPtrT<CLPTreeItemManager> manager_;
};
