/*
 * Converts between a task's assignments and a line of names. Reading joins the names of the
 * assigned resources; applying splits the line, finds or creates a resource for each name, then
 * removes, adds and cleans up in that order. Both get their managers from the kernel's object
 * manager and give an empty text or false when one is absent.
 */
#include "dialogs/taskinfo/LMResourceText.h"

#include <algorithm>
#include <vector>

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXObjectManager.h"
#include "planning/resources/CLPAssignment.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/CLPResourceManager.h"

namespace {

ILPAssignmentManager* Assignments(CSXKernel& kernel) {
  return GetManagerAs<CLPAssignmentManager>(*kernel.GetObjectManager(), ll_LPAssignmentManager);
}

ILPResourceManager* Resources(CSXKernel& kernel) {
  return GetManagerAs<CLPResourceManager>(*kernel.GetObjectManager(), ll_LPResourceManager);
}

// Returns a separate list, so callers can delete assignments while going through it.
std::vector<ILPResource*> AssignedResources(ILPAssignmentManager& assignments, ILPTask* task) {
  std::vector<ILPResource*> out;
  for (auto it = assignments.GetTaskAssignments(task, 0); !it.IsEnd(); it.Next())
    if (ILPAssignment* a = it.Get(); a && a->GetResource()) out.push_back(a->GetResource());
  return out;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\u00A0';
}

SXString Trimmed(const SXString& name) {
  size_t first = 0;
  size_t last = name.size();
  while (first < last && IsBlank(name[first])) ++first;
  while (last > first && IsBlank(name[last - 1])) --last;
  return name.substr(first, last - first);
}

}  // namespace

std::vector<SXString> LMSplitResourceNames(const SXString& text) {
  std::vector<SXString> names;
  size_t from = 0;
  // The equal case looks at the piece after the last separator, and from then passes the end. "a;
  // ;b" is cut into "a", " " and "b", which leaves two names.
  while (from <= text.size()) {
    size_t to = text.find(u';', from);
    if (to == SXString::npos) to = text.size();
    SXString name = Trimmed(text.substr(from, to - from));
    if (!name.empty()) names.push_back(std::move(name));
    from = to + 1;
  }
  return names;
}

SXString LMGetResourceText(CSXKernel& kernel, ILPTask* task) {
  ILPAssignmentManager* assignments = Assignments(kernel);
  if (!assignments || !task) return {};
  SXString text;
  for (ILPResource* resource : AssignedResources(*assignments, task)) {
    if (!text.empty()) text += u';';
    text += resource->GetName();
  }
  return text;
}

bool LMApplyResourceText(CSXKernel& kernel, ILPTask* task, const SXString& text,
                         std::vector<ILPResource*>* made) {
  ILPAssignmentManager* assignments = Assignments(kernel);
  ILPResourceManager* resources = Resources(kernel);
  if (!assignments || !resources || !task) return false;
  const std::vector<SXString> names = LMSplitResourceNames(text);
  bool changed = false;
  std::vector<ILPResource*> created;
  std::vector<ILPResource*> wanted;
  for (const SXString& name : names) {
    ILPResource* found = nullptr;
    // The first resource with the name wins; upper and lower case differ.
    for (auto it = resources->GetResources(); !it.IsEnd() && !found; it.Next())
      if (ILPResource* r = it.Get(); r && Trimmed(r->GetName()) == name) found = r;
    if (!found) {
      found = resources->AddResource(1, true);
      if (!found) continue;
      found->SetName(name);
      created.push_back(found);
    }
    // A name given twice, as in "a;a", leads to one assignment.
    if (std::find(wanted.begin(), wanted.end(), found) == wanted.end()) wanted.push_back(found);
  }
  for (ILPResource* had : AssignedResources(*assignments, task)) {
    if (std::find(wanted.begin(), wanted.end(), had) != wanted.end()) continue;
    assignments->DeleteAssignment(had, task);
    changed = true;
  }
  for (ILPResource* resource : wanted) {
    // Existing assignments are left as they are instead of being made anew.
    if (assignments->FindAssignment(resource, task)) continue;
    // The call stands left of the "or" so that it runs even when changed is already true.
    changed = assignments->AddAssignment(resource, task, 1.0) != nullptr || changed;
  }
  for (ILPResource* resource : created) {
    // Happens when the assignment could not be added. Resources that did get one are appended to
    // the caller's list, which is not emptied first.
    if (assignments->GetResourceAssignments(resource, 0).IsEnd()) {
      resources->DeleteResource(resource);
    } else {
      changed = true;
      if (made) made->push_back(resource);
    }
  }
  return changed;
}
