/*
 * Ties each notification class to its base for runtime type information.
 */
#include "framework/notify/CSXNotification.h"

SX_IMPLEMENT_RTTI(CSXNotification, RTTIObject)
SX_IMPLEMENT_RTTI(CSXNotificationMessage, CSXNotification)
SX_IMPLEMENT_RTTI(CSXCmdUI, CSXNotification)
