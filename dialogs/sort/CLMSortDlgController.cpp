/*
 * The dialog's choices become the sort's arguments: key 2 gives kind 8, depth 2 with level 1500
 * gives 1000 levels, an unknown depth one.
 */
#include "dialogs/sort/CLMSortDlgController.h"

#include <algorithm>

SLMSortArguments LMSortArguments(const CLMSortDlgData& data) {
  SLMSortArguments out;
  out.kind = 6 + std::clamp<int32_t>(data.key.GetValue(), 0, 3);
  switch (data.depth.GetValue()) {
    case 1:
      out.levels = -1;
      break;
    case 2:
      out.levels = std::clamp<int32_t>(data.level.GetValue(), 0, kLMSortLevelMax);
      break;
    default:
      out.levels = 1;
      break;
  }
  out.backwards = data.order.GetValue() == 1;
  return out;
}
