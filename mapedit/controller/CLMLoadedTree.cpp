#include "mapedit/controller/CLMLoadedTree.h"

#include "framework/rtti/SXCachedCast.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "planning/tree/CLPTreeItem.h"

CLMLoadedTree::CLMLoadedTree(const CLMBranchManager* positions)
    : positions_(positions), objects_(positions ? positions->GetObjectManager() : nullptr) {
  if (objects_) byItemId_ = positions_->PositionsByItemId();
}

CLMBranchPos* CLMLoadedTree::Mine(ILMBranchPos* placement) const {
  // A placement of another kernel (or of another kind) answers for itself.
  auto* pos = objects_ ? SXCachedCast<CLMBranchPos>(placement) : nullptr;
  return pos && pos->GetObjectManager() == objects_ ? pos : nullptr;
}

CLMBranchPos* CLMLoadedTree::PosOf(const CLPTreeItem* item) const {
  if (!item) return nullptr;
  const int32_t id = item->GetID();
  if (id >= 0 && static_cast<size_t>(id) < byItemId_.size())
    return byItemId_[static_cast<size_t>(id)];
  return positions_->FindPos(item);
}

ILMBranchPos* CLMLoadedTree::ParentOf(ILMBranchPos* placement) {
  // Found by the item's id as cheaply as in a table of answers, which would hold an entry per
  // topic while the open is at its highest.
  if (CLMBranchPos* pos = Mine(placement)) {
    CLPTreeItem* item = pos->GetItem();
    return item ? PosOf(item->ParentItem()) : nullptr;
  }
  if (ILMBranchPos* known = others_.Find(placement)) return known == placement ? nullptr : known;
  ILMBranchPos* parent = placement->GetParentBranchPos();
  others_.Set(placement, parent ? parent : placement);
  return parent;
}

ILMBranchPos* CLMLoadedTree::ChildOf(ILMBranchPos* placement, int32_t index) const {
  CLMBranchPos* pos = Mine(placement);
  if (!pos) return placement->GetChildBranchPos(index);
  CLPTreeItem* item = pos->GetItem();
  if (!item || index < 0 || index >= item->GetChildCount()) return nullptr;
  return PosOf(item->ChildItem(index));
}
