#pragma once
// Makes the planning managers known to the kernel set-ups (CreateMapKernel and
// CreatePlanningKernel register every manager of their order whose creator is known).

// Call once at start-up, before the first kernel is made; repeated calls do nothing.
void LPRegisterPlanningManagers();
