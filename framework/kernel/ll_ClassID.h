/*
 * Fixes one distinct number per class, so that a stored id leads back to the same class.
 */
#pragma once
// Class ids of the model's objects; stored in files as 32-bit integers.

#include <cstdint>

// Each value is written out, so adding or reordering names leaves the others unchanged;
// renumbering one would break the ids in existing files.
enum ll_ClassID : int32_t {
  ll_None = -1,
  ll_KernelProperty = 0x2,
  ll_LPProject = 0x1001,
  ll_LPProjectManager = 0x1002,
  ll_LPLink = 0x1003,
  ll_LPLinkManager = 0x1004,
  ll_LPTask = 0x1005,
  ll_LPTaskManager = 0x1006,
  ll_LPTreeItem = 0x1007,
  ll_LPTreeItemObject = 0x1008,
  ll_LPTreeItemManager = 0x1009,
  // The values are hexadecimal: 0x1010 is seven above 0x1009, not one.
  ll_LPResource = 0x1010,
  ll_LPResourceManager = 0x1011,
  ll_LPAssignment = 0x1012,
  ll_LPResAssignObject = 0x1013,
  ll_LPAssignmentManager = 0x1014,
  ll_LPDependencyManager = 0x1015,
  ll_LPCalendarMS = 0x1016,
  ll_LPWPCalendarMS = 0x1017,
  ll_LPCalendarManagerMS = 0x1018,
  ll_LPEventManager = 0x1019,
  ll_LPLinkCycleCheckerEx = 0x1021,
  ll_LPOldKernelProp = 0x1025,
  ll_LMBranch = 0x2001,
  ll_LMBranchPos = 0x2002,
  ll_LMBranchManager = 0x2003,
  ll_LMRelation = 0x2004,
  ll_LMRelationPos = 0x2005,
  ll_LMRelationManager = 0x2006,
  ll_LMAttachedObject = 0x2007,
  ll_LMAttachedObjectManager = 0x2009,
  ll_LMEventManager = 0x200A,
};
