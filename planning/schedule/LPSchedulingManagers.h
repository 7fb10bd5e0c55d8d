#pragma once
// Makes the link, dependency, resource and assignment managers and the task recalculation
// strategies known to the kernel set-ups. Repeated calls do nothing.

void LPRegisterSchedulingManagers();
