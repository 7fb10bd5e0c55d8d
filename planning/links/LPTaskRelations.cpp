/*
 * Answers questions about two tasks by going from each task to its tree item and from there to the
 * item's project. An item can have placements, which may lie in other projects, so the
 * shared-project search and LPIsTaskUnder try the task's own item first and its placements after
 * that.
 */
#include "planning/links/LPTaskRelations.h"

#include <set>

#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

CLPTask* LPTaskImpl(ILPTask* task) {
  return dynamic_cast<CLPTask*>(task);
}

CLPProject* LPProjectOfItem(const ILPTreeItem* item) {
  // The cast yields null for a null item, so callers pass the result of GetTreeItem unchecked.
  auto* impl = dynamic_cast<const CLPTreeItem*>(item);
  return impl ? impl->GetProject() : nullptr;
}

namespace {

// Inserts the projects of the placements of the project's own item; the first that is in
// the set already is the answer.
CLPProject* FirstSharedPlacement(CLPProject* project, std::set<CLPProject*>& seen) {
  CLPTreeItem* item = project ? project->GetTreeItemOf() : nullptr;
  if (!item) return nullptr;
  for (int32_t i = 0; i < item->GetPlacementCount(); ++i) {
    CLPProject* p = LPProjectOfItem(item->GetPlacement(i));
    if (p && !seen.insert(p).second) return p;
  }
  return nullptr;
}

}  // namespace

CLPProject* LPGetRelatedProject(ILPTask* a, ILPTask* b) {
  if (!a || !b) return nullptr;
  CLPProject* p1 = LPProjectOfItem(a->GetTreeItem());
  CLPProject* p2 = LPProjectOfItem(b->GetTreeItem());
  if (p1 == p2) return p1;
  std::set<CLPProject*> seen{p1, p2};
  // The second pass reuses the set filled by the first. With tasks in A and B, both placed in C,
  // the first pass adds C and the second finds it.
  if (CLPProject* found = FirstSharedPlacement(p1, seen)) return found;
  return FirstSharedPlacement(p2, seen);
}

bool LPIsTaskUnder(ILPTask* task, ILPTask* other) {
  if (!task || !other) return false;
  ILPTreeItem* own = task->GetTreeItem();
  if (!own) return false;
  auto test = [&](ILPTreeItem* item) {
    ILPTreeItem* otherItem = other->GetTreeItemInProject(LPProjectOfItem(item));
    return otherItem == nullptr || item->IsDescendantOf(otherItem);
  };
  if (test(own)) return true;
  for (int32_t i = 0; i < own->GetPlacementCount(); ++i) {
    ILPTreeItem* placement = own->GetPlacement(i);
    if (placement && test(placement)) return true;
  }
  return false;
}

bool LPIsBelowPhase(ILPTask* task, ILPTask* phase) {
  if (!task || !phase || !phase->GetTreeItem()) return false;
  ILPTreeItem* phaseItem = phase->GetTreeItem();
  // A task with no item in the phase's project is not below it, whereas LPIsTaskUnder counts a
  // missing item as an ancestor.
  ILPTreeItem* item = task->GetTreeItemInProject(LPProjectOfItem(phaseItem));
  return item != nullptr && item->IsDescendantOf(phaseItem);
}
