/*
 * Translates class numbers stored by old files into current class identifiers through a fixed
 * table.
 */
#include "planning/core/CLPKernelClassIDDecoder.h"

#include <cstdint>

namespace {

struct OldId {
  int32_t stored;
  ll_ClassID id;
};

// The stored numbers are file format: changing one would make old files decode to another class.
constexpr OldId kOldIds[] = {
    {0, static_cast<ll_ClassID>(0)},  // the kernel properties
    {2, ll_LPResource},
    {4, ll_LPAssignment},
    {5, ll_LPResAssignObject},
    {6, ll_LPTask},
    {7, ll_LPTaskManager},
    {8, ll_LPLink},
    {9, ll_LPAssignmentManager},
    {10, ll_LPResourceManager},
    {11, ll_LPLinkManager},
    {12, ll_LPProject},
    {13, ll_LPProjectManager},
    {14, ll_LPDependencyManager},
    {15, ll_LPCalendarManagerMS},
    {17, ll_LPTreeItem},
    {18, ll_LPTreeItemObject},
    {19, ll_LPTreeItemManager},
    {20, ll_LPCalendarMS},
    {21, ll_LPWPCalendarMS},
    {22, ll_LPOldKernelProp},
    {23, ll_LPLinkCycleCheckerEx},
};

}  // namespace

ll_ClassID CLPKernelClassIDDecoder::Decode(ll_ClassID stored, int32_t loadedVersion) const {
  // Versions above 9 already store current identifiers, so the table applies to 9 and below.
  if (loadedVersion > 9) return stored;
  for (const OldId& old : kOldIds) {
    if (static_cast<int32_t>(stored) == old.stored) return old.id;
  }
  // A number absent from the table, such as 16, becomes ll_None.
  return ll_None;
}
