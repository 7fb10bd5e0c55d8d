#pragma once
// The parent of each topic of a page just read, asked of the model once: the topic's row and its
// drawing, and the sub-topics that ask whether their parent stands alone, share the answer (an
// answer is a search of the whole map's positions). Valid for one pass that changes no parent.

#include <cstddef>

#include "framework/core/TSXPointerTable.h"
#include "mapmodel/branch/ILMBranch.h"

class CLMLoadedParents {
 public:
  void reserve(size_t count) { known_.reserve(count); }
  // The placement's parent; null for a topic that stands alone.
  ILMBranchPos* Of(ILMBranchPos* placement) {
    if (ILMBranchPos* known = known_.Find(placement)) return known == placement ? nullptr : known;
    ILMBranchPos* parent = placement->GetParentBranchPos();
    known_.Set(placement, parent ? parent : placement);
    return parent;
  }

 private:
  // A topic without a parent is entered as its own: a placement is never its own parent.
  TSXPointerTable<const ILMBranchPos*, ILMBranchPos*> known_;
};
