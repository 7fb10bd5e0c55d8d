/*
 * Registers the creators of the planning managers under their class ids, from which the kernel
 * set-ups make them.
 */
#include "planning/core/LPPlanningManagers.h"

#include "framework/kernel/CSXKernelSetup.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/events/CLPEventManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTaskManager.h"

// A new planning manager needs a line here, or the set-ups will pass over it.
void LPRegisterPlanningManagers() {
  RegisterKernelManagerCreator(ll_LPEventManager, &CLPEventManager::Create);
  RegisterKernelManagerCreator(ll_LPTaskManager, &CLPTaskManager::Create);
  RegisterKernelManagerCreator(ll_LPProjectManager, &CLPProjectManager::Create);
  RegisterKernelManagerCreator(ll_LPCalendarManagerMS, &CLPCalendarManagerMS::Create);
  RegisterKernelManagerCreator(ll_LPOldKernelProp, &CLPOldKernelProp::Create);
}
