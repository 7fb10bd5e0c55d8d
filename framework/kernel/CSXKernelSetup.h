#pragma once
// The two kernel set-ups: the mind-map document's and the planning-only one used to import
// planning documents. Each registers its managers in a fixed order and sets the default
// kernel properties. The managers of the planning and mind-map kernels live in higher
// libraries: they make their creators known here at start-up (RegisterKernelManagerCreator),
// and a set-up registers every manager of its order whose creator is known.

#include <memory>
#include <span>

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/ll_ClassID.h"

class ISXUndoManager;

// Process-wide; false when the class id already has a creator.
bool RegisterKernelManagerCreator(ll_ClassID classId, SXObjectCreator creator);
SXObjectCreator FindKernelManagerCreator(ll_ClassID classId);
void UnregisterKernelManagerCreator(ll_ClassID classId);

// The registration orders of the two set-ups.
std::span<const ll_ClassID> GetMapKernelManagerOrder();
std::span<const ll_ClassID> GetPlanningKernelManagerOrder();

std::unique_ptr<CSXKernel> CreateMapKernel(ISXUndoManager* undoManager);
std::unique_ptr<CSXKernel> CreatePlanningKernel(ISXUndoManager* undoManager);

// A kernel with only the given managers (in that order), for tools and tests.
std::unique_ptr<CSXKernel> CreateKernelWithManagers(ISXUndoManager* undoManager,
                                                    std::span<const ll_ClassID> order);
