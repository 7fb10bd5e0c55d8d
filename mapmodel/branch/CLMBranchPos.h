#pragma once
// A branch position: where a topic stands on one page, whether its sub-tree is expanded and
// whether it is shown. The tree (parent, children, order) is read from its tree item.

#include <cstdint>
#include <memory>

#include "framework/kernel/CSXObjectManager.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/core/CLPStateT.h"

class CLPTreeItem;
class CLMBranch;
class CLMBranchManager;

struct SLMBranchPosFields {
  CSXObjectPtrT<CLPTreeItem> treeItem;
  double x = 0;
  double y = 0;
  bool mark = true;
  bool subBranchesVisible = true;
  bool visible = true;
  bool Equals(const SLMBranchPosFields& o) const;
};
using CLMBranchPosProp = CLPStateT<SLMBranchPosFields>;

class CLMBranchPos : public ILMBranchPos, public CSXKernelObject {
 public:
  static constexpr ll_ClassID kClassID = ll_LMBranchPos;

  explicit CLMBranchPos(CSXContext* context) : CSXKernelObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLMBranchPos(context); }

  ll_ClassID GetClassID() const override { return kClassID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kClassID; }
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMBranchPosProp>();
  }
  // Whether the topic takes part in layout and overlap handling; neither stored nor undone.
  bool IsPlaced() const { return placed_; }
  void SetPlaced(bool placed) { placed_ = placed; }

  ILMBranch* GetBranch() const override;
  ILMBranchPos* GetParentBranchPos() const override;
  ILPTreeItem* GetTreeItem() const override;
  void SetParent(ILMBranchPos* parent, int32_t index) override;
  ILMBranchPos* GetChildBranchPos(int32_t index) const override;
  int32_t GetChildCount() const override;
  void SetPosition(double x, double y, bool resolveOverlaps, bool mark, bool noArrange) override;
  void MoveTo(double x, double y) override;
  SLMPoint GetPosition() const override;
  bool IsMarked() const override;
  bool IsDescendantOf(const ILMBranchPos* other) const override;
  bool IsVisible() const override;
  void SetSubBranchesVisible(bool on) override;
  bool AreSubBranchesVisible() const override;
  bool IsCentralTopic() const override;
  bool IsPlacementOn(ILPProject* page) const override;

  CLPTreeItem* GetItem() const;
  CLMBranch* GetBranchObject() const;
  CLMBranchPos* GetParentPos() const;
  CLMBranchPos* GetChildPos(int32_t index) const;
  // The level of the tree item: -1 the page, 0 the central and floating topics.
  int32_t GetLevel() const;
  SLMSize GetSize() const;
  SLMBranchPosFields* Fields();
  const SLMBranchPosFields* Fields() const;

 private:
  CLMBranchManager* Manager() const;
  bool placed_ = true;
  // The branch last found for the item's task; a task keeps its branch while both live.
  mutable const ILPTask* cachedTask_ = nullptr;
  mutable CLMBranch* cachedBranch_ = nullptr;
  mutable bool centralKnown_ = false;
  mutable bool central_ = false;
};
