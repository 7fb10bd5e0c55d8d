#pragma once
// The parent and the children of the topics of a page just read, as their placements answer
// GetParentBranchPos and GetChildBranchPos, for one pass that changes neither topics nor
// positions: a placement's answer is a search of the whole map's positions, so the positions
// are found by their items' ids in a table made once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/TSXPointerTable.h"
#include "framework/kernel/CSXObjectManager.h"

class CLMBranchManager;
class CLMBranchPos;
class CLPTreeItem;
class ILMBranchPos;

class CLMLoadedTree {
 public:
  // `positions`: the manager of the page's placements; null asks each placement.
  explicit CLMLoadedTree(const CLMBranchManager* positions);
  // The placement's parent; null for a topic that stands alone.
  ILMBranchPos* ParentOf(ILMBranchPos* placement);
  // The placement's child at `index` (0 to GetChildCount() - 1).
  ILMBranchPos* ChildOf(ILMBranchPos* placement, int32_t index) const;

 private:
  // The placement as a position of `positions`; null for any other.
  CLMBranchPos* Mine(ILMBranchPos* placement) const;
  CLMBranchPos* PosOf(const CLPTreeItem* item) const;

  const CLMBranchManager* positions_;
  const CSXObjectManager* objects_;  // the object manager of `positions`
  std::vector<CLMBranchPos*> byItemId_;
  // The parents of placements that are not of `positions`, asked of the placements once. A
  // topic without a parent is entered as its own: a placement is never its own parent.
  TSXPointerTable<const ILMBranchPos*, ILMBranchPos*> others_;
};
