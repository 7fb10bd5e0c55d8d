/*
 * Defines the runtime type information deriving this message from CSXNotificationMessage.
 */
#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"

SX_IMPLEMENT_RTTI(CSXDrawKernelNotificationMessage, CSXNotificationMessage)
