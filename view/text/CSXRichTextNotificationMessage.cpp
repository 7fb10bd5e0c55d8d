/*
 * Completes the run-time type information declared in the class, with CSXNotificationMessage as
 * base.
 */
#include "view/text/CSXRichTextNotificationMessage.h"

SX_IMPLEMENT_RTTI(CSXRichTextNotificationMessage, CSXNotificationMessage)
