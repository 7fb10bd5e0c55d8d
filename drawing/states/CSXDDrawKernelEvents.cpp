/*
 * Caps the event manager's delivery passes at four, and asks listeners about a release on empty
 * space through a point copy that lives only for that call.
 */
#include "drawing/states/CSXDDrawKernelEvents.h"

#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/manager/CSXDDrawManager.h"

CSXDDrawKernelEventManager::CSXDDrawKernelEventManager() {
  SetRepeatPassLimit(kPassLimit);
}

bool SXDNotifyReleaseOnFreeSpace(CSXDDrawManager& manager, const SXPointD& point) {
  SXDOwnedPoint copy(point);
  CSXDrawKernelNotificationMessage message(CSXDrawKernelNotificationMessage::kFloatingTopic, &copy);
  manager.BroadcastNotification(&message);
  return message.GetAnswer() != 0;
}
