/*
 * Completes the runtime type information that the class declares, with CSXBroadcaster as base.
 */
#include "view/text/ISXRichTextService.h"

SX_IMPLEMENT_RTTI(ISXRichTextService, CSXBroadcaster)
