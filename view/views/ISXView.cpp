/*
 * Defines the runtime type information that links the view interfaces to their bases.
 */
#include "view/views/ISXView.h"

SX_IMPLEMENT_RTTI(ISXViewDelegate, RTTIObject)
SX_IMPLEMENT_RTTI(ISXViewController, RTTIObject)
SX_IMPLEMENT_RTTI(ISXView, ISXViewDelegate, ISXViewController)
