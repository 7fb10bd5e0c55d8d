/*
 * Gives access to a task's record: the getters read its fields directly, while the setters pass
 * the change to the task manager. The non-const Fields() is the way to write and warns the kept
 * phase sums first; the const one reads the kept record of a resting task or else its snapshot.
 * Attach names and dates a new task, and Serialize stores or loads the record in a fixed order.
 * Whether a task is a phase, and which subtasks and project it has, comes from its tree item.
 */
#include "planning/task/CLPTask.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/core/LPKernel.h"
#include "framework/core/SXDouble.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPPhaseSums.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItemManager.h"

// Comparing doubles by their bits keeps 0.0 and -0.0 apart and lets a NaN equal itself, so two
// equal records can replace each other without a trace. A new field has to be added here too.
bool SLPTaskRareFields::Equals(const SLPTaskRareFields& o) const {
  return note == o.note && hyperlink == o.hyperlink && hyperlinkNumber == o.hyperlinkNumber &&
         hasDeadline == o.hasDeadline && milestone == o.milestone &&
         SXSameBits(baseCost, o.baseCost) && SXSameBits(cost, o.cost) &&
         SXSameBits(complete, o.complete) && SXSameBits(deadline, o.deadline);
}

// DropDefaultRare discards the block when this returns true, so a field that is not tested here
// would lose its value. The hyperlink number counts as unset at -1, not at 0.
bool SLPTaskRareFields::IsDefault() const {
  // By the bits: a stored -0.0 must come back as it was.
  auto zero = [](double v) { return std::bit_cast<uint64_t>(v) == 0; };
  return note.empty() && hyperlink.empty() && hyperlinkNumber == -1 && !hasDeadline && !milestone &&
         zero(complete) && zero(baseCost) && zero(cost) && zero(deadline);
}

bool SLPTaskPathFields::Equals(const SLPTaskPathFields& o) const {
  return critical == o.critical && SXSameBits(earlyStart, o.earlyStart) &&
         SXSameBits(earlyFinish, o.earlyFinish) && SXSameBits(lateStart, o.lateStart) &&
         SXSameBits(lateFinish, o.lateFinish) && SXSameBits(startSlack, o.startSlack) &&
         SXSameBits(finishSlack, o.finishSlack);
}

// Comparing with a fresh record follows the member defaults by itself; a new field only needs its
// place in Equals.
bool SLPTaskPathFields::IsDefault() const {
  // Equals compares by the bits, so a -0.0 is no default.
  return Equals(SLPTaskPathFields());
}

bool SLPTaskSchedule::Equals(const SLPTaskSchedule& o) const {
  return durationUnit == o.durationUnit && lastChanged == o.lastChanged &&
         changedBefore == o.changedBefore && SXSameBits(start, o.start) &&
         SXSameBits(finish, o.finish) && SXSameBits(duration, o.duration) &&
         SXSameBits(designStart, o.designStart) && SXSameBits(designFinish, o.designFinish) &&
         SXSameBits(designDuration, o.designDuration);
}

bool SLPTaskCommon::Equals(const SLPTaskCommon& o) const {
  return dates.Equals(o.dates) && rare.Equals(o.rare) && path.Equals(o.path);
}

// The tests come before Write(), so a task without the block, or with something set in it, does
// not ask for a writable common record.
void SLPTaskFields::DropDefaultRare() {
  if (HasRareBlock() && Rare().IsDefault()) common.Write().rare = {};
}

void SLPTaskFields::DropDefaultPath() {
  if (HasPathBlock() && Path().IsDefault()) common.Write().path = {};
}

bool SLPTaskFields::Equals(const SLPTaskFields& o) const {
  return name == o.name && common.Equals(o.common);
}

// The warning goes out before the pointer is returned, because the caller writes through it
// afterwards. It goes out for callers that merely read as well, so reading code should take the
// const overload, as Serialize does with std::as_const when storing. AnyKept keeps the usual case
// cheap.
SLPTaskFields* CLPTask::Fields() {
  if (CLPPhaseSums::AnyKept()) {
    if (CLPTaskManager* m = Manager()) m->PhaseSums().TaskWritten(*this);
  }
  return LPFieldsOf<CLPTaskProp>(*this);
}

// A resting task has its fields in the record that RestKeepingOwnFields put aside, so that place
// is asked before the snapshot.
const SLPTaskFields* CLPTask::Fields() const {
  if (const auto* kept = KeptRecord<SLPTaskFields>()) return kept;
  return LPReadFieldsOf<CLPTaskProp>(*this);
}

void CLPTask::RestKeepingOwnFields() {
  // The kept record has to fit a room of fixed size; fields that outgrow it stop the build here.
  static_assert(sizeof(SLPTaskFields) <= CSXStateUndoStateList::kRoomBytes);
  if (!MayEnterRest()) return;
  auto* state = static_cast<CLPTaskProp*>(PeekCurrentState());
  // The fields move out of a block this snapshot holds alone.
  state->MakeWritable();
  SLPTaskFields kept = std::move(state->v);
  // When the record is refused, the fields go back into the snapshot they were moved out of.
  // Without this the task would be left with moved-from fields.
  if (!RestKeepingRecord(std::move(kept))) state->v = std::move(kept);
}

// The reverse of RestKeepingOwnFields: the fields are taken out of the kept record and become the
// content of a new snapshot.
std::unique_ptr<CSXStateUndoObjectData> CLPTask::MakeRestingState() {
  auto state = std::make_unique<CLPTaskProp>();
  state->v = TakeKeptRecord<SLPTaskFields>();
  return state;
}

CLPTaskManager* CLPTask::Manager() const {
  return LPManager<CLPTaskManager>(*this, ll_LPTaskManager);
}

namespace {
CLPCalendarManagerMS* Calendars(const CSXObject& o) {
  return LPManager<CLPCalendarManagerMS>(o, ll_LPCalendarManagerMS);
}
}  // namespace

void CLPTask::Attach() {
  SLPTaskFields* f = Fields();
  if (!f) return;
  // A task read from a file or a copy gets its name from its record; numbering it would only
  // use up (and, for a refused paste, change) the document's counter.
  CSXObjectManager* om = GetObjectManager();
  const bool reading = om && om->IsCollecting();
  std::optional<SXString> word;
  // A named build counts its tasks instead, and its builder names them.
  CLPTaskManager* tasks = reading ? nullptr : Manager();
  if (!reading && !(tasks && tasks->TakeBuilderName()))
    word = LPGetStringProperty(*this, LPProp::TaskName);
  // A word of "Task" with the counter at 3 gives "Task3" and leaves the counter at 4; a missing
  // counter counts as 1. Without a word the name is left alone and no number is used up.
  if (word) {
    const int32_t number = LPGetIntProperty(*this, LPProp::TaskCounter).value_or(1);
    LPSetIntProperty(*this, LPProp::TaskCounter, number + 1);
    // The fields are fetched again after the counter was written, so the name does not go through
    // a pointer taken before that write.
    f = Fields();
    f->name = *word + SXFromUtf8(std::to_string(number));
  }
  // A task being read takes its dates from its record.
  if (reading) return;
  const double date = LPGetDoubleProperty(*this, LPProp::DefaultStart).value_or(0.0);
  // The dates are set in a copy that is then handed over as a whole. All four start out equal, at
  // 0.0 when no default start is set, and the durations are left as they were.
  SLPTaskCommon c = f->common.Get();
  c.dates.start = c.dates.finish = c.dates.designStart = c.dates.designFinish = date;
  if (CLPTaskManager* m = tasks) {
    m->AssignCommon(f->common, std::move(c));
  } else {
    f->common.Write() = std::move(c);
  }
}

// The order of the calls is the stored layout, so both branches must name the same values in the
// same order. A value added to the format needs a version test on the reading side, or older
// records would be read out of step from there on.
void CLPTask::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  if (ar.IsStoring()) {
    // Storing only reads: the snapshot stays shared and the object stays out of the step.
    const SLPTaskFields* f = std::as_const(*this).Fields();
    if (!om || !f) return;
    const SLPTaskRareFields& r = f->Rare();
    const SLPTaskPathFields& p = f->Path();
    const SLPTaskSchedule& d = f->Dates();
    om->WriteObjectRef(ar, treeItem_);
    ar.WriteBool(r.hasDeadline);
    ar.WriteBool(r.milestone);
    for (double v : {r.baseCost, d.duration, d.finish, d.start, r.complete, r.cost, r.deadline,
                     d.designDuration, d.designFinish, d.designStart, p.earlyStart, p.earlyFinish,
                     p.lateStart, p.lateFinish, p.startSlack, p.finishSlack}) {
      ar.WriteDouble(v);
    }
    ar.WriteBool(p.critical);
    ar.WriteWString(f->name.str());
    ar.WriteWString(r.note);
    ar.WriteLong(d.lastChanged);
    ar.WriteLong(d.changedBefore);
    ar.WriteLong(d.durationUnit);
    ar.WriteWString(r.hyperlink);
    ar.WriteLong(r.hyperlinkNumber);
    return;
  }
  SLPTaskFields* f = Fields();
  if (!om || !f) return;
  const int32_t version = LPStoredVersion(*this);
  // The rarely set fields are read apart and keep their block only when one is not a default.
  SLPTaskRareFields r = f->Rare();
  SLPTaskPathFields p = f->Path();
  SLPTaskSchedule d = f->Dates();
  om->ReadObjectRef(ar, treeItem_);
  ar.ReadBool(r.hasDeadline);
  ar.ReadBool(r.milestone);
  for (double* v : {&r.baseCost, &d.duration, &d.finish, &d.start, &r.complete, &r.cost,
                    &r.deadline, &d.designDuration, &d.designFinish, &d.designStart}) {
    ar.ReadDouble(*v);
  }
  // Records below version 10 hold no schedule values, and those below 11 no hyperlink. What the
  // task already had then stays in the local copies and is assigned with the rest.
  if (version >= 10) {
    for (double* v : {&p.earlyStart, &p.earlyFinish, &p.lateStart, &p.lateFinish, &p.startSlack,
                      &p.finishSlack}) {
      ar.ReadDouble(*v);
    }
    ar.ReadBool(p.critical);
  }
  SXString name;
  r.note.clear();
  ar.ReadWString(name);
  f->name = name;
  ar.ReadWString(r.note);
  ar.ReadLong(d.lastChanged);
  ar.ReadLong(d.changedBefore);
  ar.ReadLong(d.durationUnit);
  if (version >= 11) {
    r.hyperlink.clear();
    ar.ReadWString(r.hyperlink);
    ar.ReadLong(r.hyperlinkNumber);
  }
  // Dates, durations, costs and schedule values feed the calendar walks: one that is not a
  // real number would hang the first recalculation.
  for (double v : {r.baseCost, d.duration, d.finish, d.start, r.complete, r.cost, r.deadline,
                   d.designDuration, d.designFinish, d.designStart, p.earlyStart, p.earlyFinish,
                   p.lateStart, p.lateFinish, p.startSlack, p.finishSlack}) {
    // Both infinities and NaN mark the whole archive as failed. The loop and the assignments below
    // still run, so the failure is reported through the archive alone.
    if (!std::isfinite(v)) ar.SetError();
  }
  // An entered duration of -2.0 becomes 0.0 instead of failing the read. A NaN passes this
  // comparison, but the loop above has already marked it.
  if (d.duration < 0) d.duration = 0.0;
  SLPTaskCommon c;
  c.dates = d;
  c.rare.Assign(std::move(r));
  c.path.Assign(std::move(p));
  if (CLPTaskManager* m = Manager()) {
    m->AssignCommon(f->common, std::move(c));
  } else if (!c.Equals(f->common.Get())) {
    f->common.Write() = std::move(c);
  }
}

bool CLPTask::IsRootTask() const {
  CLPTreeItem* item = treeItem_.Get();
  return item && !item->ParentItem() && item->GetProject();
}

// Answers for root tasks alone. A subtask gets null whatever project its item reports, so null
// does not prove that the task is outside a project.
CLPProject* CLPTask::GetProjectOf() const {
  CLPTreeItem* item = treeItem_.Get();
  return (item && !item->ParentItem()) ? item->GetProject() : nullptr;
}

// The link runs both ways, so the item is told as well. A null item is ignored, which means that
// this call cannot detach a task.
void CLPTask::SetTreeItem(CLPTreeItem* item) {
  if (!item) return;
  treeItem_.Set(item);
  item->SetItemObjectEverywhere(this);
}

void CLPTask::RequestRecalc(int32_t mode) {
  if (IsDeleted()) return;
  if (CLPTaskManager* m = Manager()) m->RecalcTask(this, mode);
}

int32_t CLPTask::GetKind() const {
  CLPTreeItem* item = treeItem_.Get();
  // Subtasks outrank the milestone flag: a milestone that gets a subtask counts as a phase, and
  // becomes a milestone again once its last subtask goes, because the flag itself is not touched
  // here.
  if (item && item->GetChildCount() > 0) return LPKindPhase;
  const SLPTaskFields* f = Fields();
  return (f && f->Rare().milestone) ? LPKindMilestone : LPKindTask;
}

// The fallback is returned when the task has no readable fields. As the getters are const they use
// the const Fields(), so reading does not drop any kept phase sums.
#define LP_READ(Getter, field, fallback) \
  Getter const {                         \
    const SLPTaskFields* f = Fields();   \
    return f ? f->field : fallback;      \
  }

// The fallbacks are not all zero: the hyperlink number gives -1, the duration unit 2 and both
// slacks -1.0. A caller cannot tell them from stored values.
LP_READ(SXString CLPTask::GetName(), name.str(), SXString())
LP_READ(SXString CLPTask::GetNote(), Rare().note, SXString())
LP_READ(SXString CLPTask::GetHyperlink(), Rare().hyperlink, SXString())
LP_READ(int32_t CLPTask::GetHyperlinkNumber(), Rare().hyperlinkNumber, -1)
LP_READ(double CLPTask::GetStartDate(), Dates().start, 0.0)
LP_READ(double CLPTask::GetFinishDate(), Dates().finish, 0.0)
LP_READ(double CLPTask::GetDuration(), Dates().duration, 0.0)
LP_READ(int32_t CLPTask::GetDurationUnit(), Dates().durationUnit, 2)
LP_READ(double CLPTask::GetDesignStartDate(), Dates().designStart, 0.0)
LP_READ(double CLPTask::GetDesignFinishDate(), Dates().designFinish, 0.0)
LP_READ(double CLPTask::GetDesignDuration(), Dates().designDuration, 0.0)
LP_READ(double CLPTask::GetBaseCost(), Rare().baseCost, 0.0)
LP_READ(double CLPTask::GetCost(), Rare().cost, 0.0)
LP_READ(double CLPTask::GetComplete(), Rare().complete, 0.0)
LP_READ(bool CLPTask::HasDeadline(), Rare().hasDeadline, false)
LP_READ(double CLPTask::GetDeadline(), Rare().deadline, 0.0)
LP_READ(double CLPTask::GetDesignEarlyStart(), Path().earlyStart, 0.0)
LP_READ(double CLPTask::GetDesignEarlyFinish(), Path().earlyFinish, 0.0)
LP_READ(double CLPTask::GetDesignLateStart(), Path().lateStart, 0.0)
LP_READ(double CLPTask::GetDesignLateFinish(), Path().lateFinish, 0.0)
LP_READ(double CLPTask::GetDesignESEFSlack(), Path().startSlack, -1.0)
LP_READ(double CLPTask::GetDesignLSLFSlack(), Path().finishSlack, -1.0)
LP_READ(bool CLPTask::IsCriticalPath(), Path().critical, false)
#undef LP_READ

double CLPTask::GetDurationInUnits() const {
  // Without a calendar manager the value comes back in days, whatever the unit is.
  CLPCalendarManagerMS* cm = Calendars(*this);
  return cm ? cm->DaysToUnit(GetDuration(), GetDurationUnit()) : GetDuration();
}

double CLPTask::GetDesignDurationInUnits() const {
  double days = GetDesignDuration();
  CLPCalendarManagerMS* cm = Calendars(*this);
  if (!cm) return days;
  // A phase is measured by its span, not by its stored design duration: two subtasks side by side
  // over the same 3 working days give 3, not 6. The standard calendar does the measuring, and the
  // result is 0.0 when it is missing or cannot answer.
  if (IsPhase()) {
    CLPCalendarMS* cal = cm->Standard();
    double span = 0.0;
    if (cal && cal->WorkingTimeBetween(GetDesignStartDate(), GetDesignFinishDate(), span, nullptr))
      days = span;
    else
      days = 0.0;
  }
  return cm->DaysToUnit(days, GetDurationUnit());
}

// The -1.0 fallback of the slack goes through the conversion like any other value, so a test for
// it belongs on the value in days.
double CLPTask::GetDesignESEFSlackInUnits(int32_t unit) const {
  CLPCalendarManagerMS* cm = Calendars(*this);
  return cm ? cm->DaysToUnit(GetDesignESEFSlack(), unit) : GetDesignESEFSlack();
}

double CLPTask::GetDesignLSLFSlackInUnits(int32_t unit) const {
  CLPCalendarManagerMS* cm = Calendars(*this);
  return cm ? cm->DaysToUnit(GetDesignLSLFSlack(), unit) : GetDesignLSLFSlack();
}

int32_t CLPTask::GetSubtaskCount() const {
  CLPTreeItem* item = treeItem_.Get();
  return item ? item->GetChildCount() : 0;
}

// The index is passed on unchecked, and the result is null when the item, the child or the child's
// task is missing. Loops up to GetSubtaskCount therefore have to test each result.
ILPTask* CLPTask::GetSubtask(int32_t index) const {
  CLPTreeItem* item = treeItem_.Get();
  CLPTreeItem* child = item ? item->ChildItem(index) : nullptr;
  return child ? child->GetTask() : nullptr;
}

// The task's own item is tried before its placements. A null project is refused first, since an
// item without a project would otherwise match it.
ILPTreeItem* CLPTask::GetTreeItemInProject(ILPProject* project) const {
  CLPTreeItem* item = treeItem_.Get();
  if (!project || !item) return nullptr;
  if (static_cast<ILPProject*>(item->GetProject()) == project) return item;
  for (int32_t k = 0; k < item->GetPlacementCount(); ++k) {
    CLPTreeItem* p = item->PlacementItem(k);
    if (p && static_cast<ILPProject*>(p->GetProject()) == project) return p;
  }
  return nullptr;
}

// Forwarders to the task manager.
#define LP_FORWARD(Signature, Call)             \
  Signature {                                   \
    if (CLPTaskManager* m = Manager()) m->Call; \
  }

// A setter does nothing when the task has no manager, and the caller is not told. The call is made
// on the manager, so forwarders that share its method names, such as SetTaskDesignStart, do not
// call themselves.
LP_FORWARD(void CLPTask::SetName(const SXString& name), SetTaskName(this, name))
LP_FORWARD(void CLPTask::SetNote(const SXString& note), SetTaskNote(this, note))
LP_FORWARD(void CLPTask::SetHyperlink(const SXString& link, int32_t number),
           SetTaskHyperlink(this, link, number))
LP_FORWARD(void CLPTask::SetStartDate(double date), SetTaskStart(this, date))
LP_FORWARD(void CLPTask::SetFinishDate(double date), SetTaskFinish(this, date))
LP_FORWARD(void CLPTask::SetDuration(double days, int32_t unit), SetTaskDuration(this, days, unit))
LP_FORWARD(void CLPTask::SetDurationInUnits(double value, int32_t unit),
           SetTaskDurationInUnits(this, value, unit))
LP_FORWARD(void CLPTask::SetStartAndDuration(double start, double days, int32_t unit),
           SetTaskStartAndDuration(this, start, days, unit))
LP_FORWARD(void CLPTask::SetStartAndFinish(double start, double finish),
           SetTaskStartAndFinish(this, start, finish))
LP_FORWARD(void CLPTask::ShiftDesign(double days), ShiftTask(this, days))
LP_FORWARD(void CLPTask::SetBaseCost(double cost), SetTaskBaseCost(this, cost))
LP_FORWARD(void CLPTask::SetComplete(double complete), SetTaskComplete(this, complete))
LP_FORWARD(void CLPTask::SetCompleteAtDate(double date), SetTaskCompleteAtDate(this, date))
LP_FORWARD(void CLPTask::SetHasDeadline(bool has), SetTaskHasDeadline(this, has))
LP_FORWARD(void CLPTask::SetDeadline(double date), SetTaskDeadline(this, date))
LP_FORWARD(void CLPTask::SetTaskDesignStart(double v), SetTaskDesignStart(this, v))
LP_FORWARD(void CLPTask::SetTaskDesignFinish(double v), SetTaskDesignFinish(this, v))
LP_FORWARD(void CLPTask::SetTaskDesignDuration(double v), SetTaskDesignDuration(this, v))
LP_FORWARD(void CLPTask::SetTaskCost(double v), SetTaskCost(this, v))
LP_FORWARD(void CLPTask::SetTaskEarlyStart(double v), SetTaskEarlyStart(this, v))
LP_FORWARD(void CLPTask::SetTaskEarlyFinish(double v), SetTaskEarlyFinish(this, v))
LP_FORWARD(void CLPTask::SetTaskLateStart(double v), SetTaskLateStart(this, v))
LP_FORWARD(void CLPTask::SetTaskLateFinish(double v), SetTaskLateFinish(this, v))
LP_FORWARD(void CLPTask::SetTaskStartSlack(double v), SetTaskStartSlack(this, v))
LP_FORWARD(void CLPTask::SetTaskFinishSlack(double v), SetTaskFinishSlack(this, v))
LP_FORWARD(void CLPTask::SetTaskCritical(bool v), SetTaskCritical(this, v))
#undef LP_FORWARD

ILPTask* CLPTask::AddSubtask(int32_t index) {
  CLPTaskManager* m = Manager();
  return m ? m->AddSubtask(this, index) : nullptr;
}

// Returns 0 in every case, so the result does not say whether a subtask was deleted.
int32_t CLPTask::DeleteSubtask(int32_t index) {
  if (CLPTaskManager* m = Manager()) m->DeleteSubtask(this, index);
  return 0;
}

ILPTask* CLPTask::InsertPlacement(int32_t index, ILPTreeItem* target) {
  CLPTaskManager* m = Manager();
  return m ? m->InsertPlacement(this, index, target) : nullptr;
}

// False covers two cases: the manager refused the change, or the task has no manager.
bool CLPTask::SetMilestone(bool milestone) {
  CLPTaskManager* m = Manager();
  return m && m->SetTaskMilestone(this, milestone);
}

// The manager takes a non-const task, which is why the constness is cast away. The last argument
// alone separates this call from the one in GetBaseCostInPeriod.
double CLPTask::GetResourceCostInPeriod(double from, double to) const {
  CLPTaskManager* m = Manager();
  return m ? m->GetTaskCostInPeriod(const_cast<CLPTask*>(this), from, to, false) : 0.0;
}

double CLPTask::GetBaseCostInPeriod(double from, double to) const {
  CLPTaskManager* m = Manager();
  return m ? m->GetTaskCostInPeriod(const_cast<CLPTask*>(this), from, to, true) : 0.0;
}

// A result of 0.0 can also mean that the task has no manager, so it is not proof of a computed
// date.
double CLPTask::GetCompleteDate() const {
  CLPTaskManager* m = Manager();
  return m ? m->GetTaskCompleteDate(const_cast<CLPTask*>(this)) : 0.0;
}
