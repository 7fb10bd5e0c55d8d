#pragma once
// A task's resources as one line of names separated by ";", as the task pane shows and edits
// them, and the edit of that line applied to the task's assignments.

#include <cstdint>
#include <vector>

#include "framework/core/SXString.h"

class CSXKernel;
class ILPResource;
class ILPTask;

// The names of the resources of the task's assignments, in assignment order, joined by ";".
SXString LMGetResourceText(CSXKernel& kernel, ILPTask* task);

// The names of a resources text: cut at every ";", blanks around a name dropped, empty names
// left out.
std::vector<SXString> LMSplitResourceNames(const SXString& text);

// Makes the task's assignments those the text names: a name of an existing resource assigns it
// (names compared without the blanks around them), a new name creates a work resource; empty names
// are ignored. Assignments to resources no longer named are removed, and a resource this call
// created that is left without any assignment is deleted again. Runs inside the caller's change.
// Answers whether anything changed; the resources made are added to `created` when given.
bool LMApplyResourceText(CSXKernel& kernel, ILPTask* task, const SXString& text,
                         std::vector<ILPResource*>* created = nullptr);
