#pragma once
// Start-up of the mind-map kernel: makes its managers known to the kernel set-ups, builds a
// map document's kernel and adds pages with their central topic.

#include <memory>

#include "framework/kernel/CSXKernel.h"

class ISXUndoManager;
class CLPProject;

// Call once at start-up (repeated calls do nothing); also makes the planning managers known,
// the link, resource and assignment managers included.
void LMRegisterMapModelManagers();

// The kernel of a map document: the planning and mind-map managers and the default properties,
// with an empty undo history.
std::unique_ptr<CSXKernel> LMCreateMapKernel(ISXUndoManager* undoManager);

// A new page with its central topic "Main Idea" at (x, y), in one change; null on failure.
CLPProject* LMAddMapPage(CSXKernel& kernel, double x = 0, double y = 0);
