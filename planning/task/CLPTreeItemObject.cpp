/*
 * Answers placement queries through the object's tree item; an object without one has no
 * placements: null and 0.
 */
#include "planning/task/CLPTreeItemObject.h"

CLPTreeItem* CLPTreeItemObject::GetPlacementOf(int32_t index) const {
  CLPTreeItem* item = GetTreeItemOf();
  return item ? item->PlacementItem(index) : nullptr;
}

int32_t CLPTreeItemObject::GetPlacementCountOf() const {
  CLPTreeItem* item = GetTreeItemOf();
  return item ? item->GetPlacementCount() : 0;
}
