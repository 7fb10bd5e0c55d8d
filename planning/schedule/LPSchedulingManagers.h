#pragma once
// Makes the link, dependency, resource and assignment managers and the task recalculation
// strategies known to the kernel set-ups. Repeated calls do nothing.

void LPRegisterSchedulingManagers();
// Takes back what LPRegisterSchedulingManagers made known (kernels made later lack them).
void LPUnregisterSchedulingManagers();
