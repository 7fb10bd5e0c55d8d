/*
 * Passes each built event to the kernel's event manager.
 */
#include "planning/events/CLPEventManager.h"

#include "framework/kernel/CSXKernel.h"

bool CLPEventManager::Dispatch(CSXKernelEventBase* event) {
  CSXKernel* kernel = GetKernelOf(*this);
  CSXKernelEventManager* events = kernel ? kernel->GetKernelEventManager() : nullptr;
  if (!events) {
    // Nobody has taken ownership yet, so the event is freed here.
    delete event;
    return false;
  }
  events->PostEvent(event, false);
  return true;
}
