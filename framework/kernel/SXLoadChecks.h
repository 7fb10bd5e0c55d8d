#pragma once
// Checks a store runs once a load has bound its references and before any end-of-load handler
// walks what was read: one refusal takes the whole load back, as a tree read from a file may run
// in a circle. A subsystem registers the check of its manager class once; a check is asked of
// every manager of the store that is of its class.

#include "framework/rtti/ClassID.h"

class RTTIObject;

using SXLoadCheck = bool (*)(RTTIObject& manager);

void SXRegisterLoadCheck(const ClassID* managerClass, SXLoadCheck check);
// Whether every check registered for the manager's classes accepts what it read.
bool SXPassesLoadChecks(RTTIObject& manager);
