/*
 * Keeps the pane's values and the selected topics in step in both directions. A selection is
 * loaded with listening paused; a later change of a value arrives in OnValueStateChanged, which
 * writes that one value to the topics inside a command frame. Writing only raises wrote_, and the
 * pane is loaded again when ReloadIfWritten is called. Resource edits also note the ids of
 * resources they made in created_, so that a later edit of the same selection can delete those
 * left without assignments.
 */
#include "dialogs/taskinfo/CLMTaskInfoFloatDlgController.h"

#include <algorithm>
#include <cmath>

#include "dialogs/taskinfo/LMResourceText.h"
#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/values/CSXDateTime.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTask.h"

namespace {

// Only the success of the conversion matters; the converted date is thrown away.
bool IsDate(double dayNumber) {
  CSXDateTime date;
  return date.FromDayNumber(dayNumber);
}

int32_t IdOf(ILPResource* resource) {
  auto* object = dynamic_cast<CSXObject*>(resource);
  return object ? object->GetID() : -1;
}

}  // namespace

// The data start out invalid, so OnValueStateChanged ignores changes until Load has found a topic.
std::unique_ptr<CSXDlgData> CLMTaskInfoFloatDlgController::CreateData() {
  auto data = std::make_unique<CLMTaskInfoFloatDlgData>();
  data->SetListener(this);
  data->SetValid(false);
  EnableListener(true);
  return data;
}

void CLMTaskInfoFloatDlgController::SetMapSelection(
    const CLMIdeoraViewController::SelectionSplit& selection, CLMIdeoraViewController*,
    CLMDocument* document) {
  // A topic listed twice is taken once, or it would be written twice. The order is kept because
  // the first topic supplies the shown values.
  std::vector<ILMBranch*> topics;
  for (ILMBranch* branch : selection.branches) {
    if (branch && std::find(topics.begin(), topics.end(), branch) == topics.end())
      topics.push_back(branch);
  }
  SetSelection(document, std::move(topics));
}

SXString CLMTaskInfoFloatDlgController::GetResourceText(ILPTask* task) {
  auto* object = dynamic_cast<CSXObject*>(task);
  CSXKernel* kernel = object ? GetKernelOf(*object) : nullptr;
  return kernel ? LMGetResourceText(*kernel, task) : SXString();
}

void CLMTaskInfoFloatDlgController::SetSelection(CLMDocument* document,
                                                 std::vector<ILMBranch*> topics) {
  // Must be compared before the members are overwritten. Loading the same topics again keeps the
  // created ids; other topics, or the same ones in another order, drop them.
  if (document != document_ || topics != topics_) created_.clear();
  document_ = document;
  topics_ = document ? std::move(topics) : std::vector<ILMBranch*>{};
  ReloadFromModel();
}

void CLMTaskInfoFloatDlgController::ReloadFromModel() {
  if (!GetData()) InitData();
  {
    // Without the pause the values set by Load would come back as edits and be written to the
    // topics. The pause ends before the dialog is refreshed.
    const CSXListenerPause pause(*this);
    Load();
  }
  Refresh();
}

void CLMTaskInfoFloatDlgController::ResetData() {
  SetSelection(nullptr, {});
}

void CLMTaskInfoFloatDlgController::Load() {
  CLMTaskInfoFloatDlgData* d = Data();
  if (!d) return;
  d->SetValid(!topics_.empty());
  ILMBranch* first = topics_.empty() ? nullptr : topics_.front();
  ILPTask* shown = first ? first->GetTask() : nullptr;
  if (!shown) return;
  const int32_t flags = first->GetFlags();
  // One selected task without subtasks is enough to make the pane editable. If there is none, the
  // three shown values below are off whatever the topic's flags say.
  const bool editable = std::any_of(topics_.begin(), topics_.end(), [](ILMBranch* b) {
    return b->GetTask() && b->GetTask()->GetSubtaskCount() == 0;
  });
  const int32_t keep = kSXValueStateCompute;
  d->editable.SetValue(editable, keep);
  d->start.SetValue(shown->GetDesignStartDate(), keep);
  d->startShown.SetValue((flags & lmtaskfield::kStart) != 0 && editable, keep);
  d->due.SetValue(shown->GetDesignFinishDate(), keep);
  d->dueShown.SetValue((flags & lmtaskfield::kDue) != 0 && editable, keep);
  d->duration.SetValue(shown->GetDesignDurationInUnits(), keep);
  d->unit.SetValue(shown->GetDurationUnit(), keep);
  d->durationShown.SetValue((flags & lmtaskfield::kDuration) != 0 && editable, keep);
  const SXString resources = GetResourceText(shown);
  d->resources.SetValue(resources, keep);
  d->completion.SetValue(shown->GetComplete(), keep);
  // The first topic's values stay in place and only the state tells of a difference: completions
  // 0.5 and 1.0 show 0.5 marked as mixed. Topics without a task are passed over and so cause no
  // mixed state.
  for (size_t i = 1; i < topics_.size(); ++i) {
    ILPTask* other = topics_[i]->GetTask();
    if (!other) continue;
    if (other->GetStartDate() != shown->GetStartDate()) d->start.SetState(kSXValueStateMixed);
    if (other->GetFinishDate() != shown->GetFinishDate()) d->due.SetState(kSXValueStateMixed);
    if (other->GetDesignDuration() != shown->GetDesignDuration())
      d->duration.SetState(kSXValueStateMixed);
    if (GetResourceText(other) != resources) d->resources.SetState(kSXValueStateMixed);
    if (other->GetComplete() != shown->GetComplete()) d->completion.SetState(kSXValueStateMixed);
  }
}

void CLMTaskInfoFloatDlgController::Refresh() {
  if (CSXDialog* dialog = GetDialog()) dialog->UpdateFromController();
}

void CLMTaskInfoFloatDlgController::OnValueStateChanged(CSXBaseValueState*, int32_t id) {
  // Ids 0 to 8 can be written; id 9, editable, is worked out by Load and has no place in the
  // model.
  if (!Data() || !Data()->IsValid() || topics_.empty() || id < 0 || id > 8) return;
  const CLMCommandFrame step(document_);
  Write(id);
}

void CLMTaskInfoFloatDlgController::ReloadIfWritten() {
  if (!wrote_) return;
  wrote_ = false;
  ReloadFromModel();
}

void CLMTaskInfoFloatDlgController::Write(int32_t id) {
  wrote_ = true;
  // One kernel change spans all topics and the clean-up after them.
  const CLMKernelChange change(document_);
  for (ILMBranch* branch : topics_) WriteTo(branch, id);
  // Runs after the last topic is written, since a resource dropped from one topic may still be
  // assigned to another.
  if (id == 5) DropUnusedCreated();
}

void CLMTaskInfoFloatDlgController::WriteTo(ILMBranch* branch, int32_t id) {
  const CLMTaskInfoFloatDlgData& d = *Data();
  ILPTask* task = branch->GetTask();
  switch (id) {
    // The check value (0) changes only the topic's flag. The date value (3) also sets the task's
    // date, provided the field is shown and the number converts to a date. Due date and its check
    // below work alike.
    case 0:
    case 3:
      branch->SetFlags(lmtaskfield::kStart, d.startShown.GetValue());
      if (task && id == 3 && d.startShown.GetValue() && IsDate(d.start.GetValue()))
        task->SetStartDate(d.start.GetValue());
      break;
    case 1:
    case 4:
      branch->SetFlags(lmtaskfield::kDue, d.dueShown.GetValue());
      if (task && id == 4 && d.dueShown.GetValue() && IsDate(d.due.GetValue()))
        task->SetFinishDate(d.due.GetValue());
      break;
    // Duration and unit are written together whichever of them changed, as the number means
    // nothing without its unit: 3 with the unit going from 2 to 3 turns three days into three
    // weeks. Negative or non-finite numbers and units outside 1 to 4 leave the task alone.
    case 2:
    case 6:
    case 8: {
      branch->SetFlags(lmtaskfield::kDuration, d.durationShown.GetValue());
      const double duration = d.duration.GetValue();
      const int32_t unit = d.unit.GetValue();
      if (task && d.durationShown.GetValue() && std::isfinite(duration) && duration >= 0 &&
          unit >= 1 && unit <= 4)
        task->SetDurationInUnits(duration, unit);
      break;
    }
    case 5: {
      const SXString& text = d.resources.GetValue();
      // The flag follows the names, not the text: " ; " holds no name and turns it off.
      branch->SetFlags(lmtaskfield::kResources, !LMSplitResourceNames(text).empty());
      auto* object = dynamic_cast<CSXObject*>(task);
      CSXKernel* kernel = object ? GetKernelOf(*object) : nullptr;
      if (!kernel) break;
      std::vector<ILPResource*> made;
      LMApplyResourceText(*kernel, task, text, &made);
      // Ids are kept instead of pointers, so an entry is only compared later, never dereferenced.
      for (ILPResource* resource : made) created_.push_back(IdOf(resource));
      break;
    }
    case 7: {
      // Values outside the range are pulled to its ends, 1.3 to 1.0 for example. The symbol is set
      // even on a topic that has no task.
      const double completion = std::clamp(d.completion.GetValue(), 0.0, 1.0);
      branch->SetFlags(lmtaskfield::kCompletion, true);
      if (task) task->SetComplete(completion);
      branch->SetCompleteSymbol(completion);
      break;
    }
    default:
      break;
  }
}

void CLMTaskInfoFloatDlgController::DropUnusedCreated() {
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  if (!kernel || created_.empty()) return;
  auto* resources =
      GetManagerAs<CLPResourceManager>(*kernel->GetObjectManager(), ll_LPResourceManager);
  auto* assignments =
      GetManagerAs<CLPAssignmentManager>(*kernel->GetObjectManager(), ll_LPAssignmentManager);
  if (!resources || !assignments) return;
  // Collected first and deleted afterwards, so that the list is not changed while the iterator
  // walks it.
  std::vector<ILPResource*> unused;
  for (auto it = resources->GetResources(); !it.IsEnd(); it.Next()) {
    ILPResource* r = it.Get();
    // Both conditions are needed: resources that did not come from this pane stay even when
    // nothing uses them.
    if (r && std::find(created_.begin(), created_.end(), IdOf(r)) != created_.end() &&
        assignments->GetResourceAssignments(r, 0).IsEnd())
      unused.push_back(r);
  }
  for (ILPResource* r : unused) {
    // The id is read from the resource, so it has to be erased before the resource is deleted.
    std::erase(created_, IdOf(r));
    resources->DeleteResource(r);
  }
}

void CLMTaskInfoFloatDlgController::ClearTaskInfo() {
  CLMTaskInfoFloatDlgData* d = Data();
  if (!d || topics_.empty()) return;
  {
    const CLMCommandFrame step(document_);
    {
      // Every selected topic is cleared, also where the shown values are already empty.
      const CSXListenerPause pause(*this);
      d->startShown.SetValue(false);
      d->dueShown.SetValue(false);
      d->durationShown.SetValue(false);
      d->resources.SetValue(SXString());
      d->completion.SetValue(0.0);
    }
    // The date, duration and unit ids are left out: the fields are hidden, but the tasks keep
    // their dates and durations. Id 5 also deletes resources made for this selection, which is why
    // created_ is cleared only afterwards.
    for (const int32_t id : {0, 1, 2, 5, 7}) Write(id);
    const CLMKernelChange change(document_);
    for (ILMBranch* branch : topics_) branch->SetFlags(0, false);
  }
  created_.clear();
  wrote_ = false;
  ReloadFromModel();
}

void CLMTaskInfoFloatDlgController::ResetCompletion() {
  if (!Data() || topics_.empty()) return;
  {
    const CLMCommandFrame step(document_);
    const CLMKernelChange change(document_);
    for (ILMBranch* branch : topics_) {
      // Topics without a progress symbol keep their completion.
      if (!HasProgressSymbol(branch)) continue;
      if (ILPTask* task = branch->GetTask()) task->SetComplete(0.0);
      branch->RemoveProgressSymbol();
    }
  }
  wrote_ = false;
  ReloadFromModel();
}

bool CLMTaskInfoFloatDlgController::HasProgressSymbol(const ILMBranch* branch) {
  // Symbols 81 and 89 both count. A null branch ends the loop at once and gives false.
  for (int32_t i = 0; branch && i < branch->GetQuickSymbolCount(); ++i) {
    const int32_t symbol = branch->GetQuickSymbol(i);
    if (symbol >= 81 && symbol <= 89) return true;
  }
  return false;
}
