/*
 * Keeps the list of tasks, writes their fields and decides what must be recalculated after a
 * change. A date setter refuses unusable input, opens an LPChange, writes the fields, posts an
 * event, hands the date to the assignments and recalculates the task. The subscriptions turn
 * events into marks in pending_; when a batch ends the marked leaves are recalculated, phases wait
 * for the leaves to settle, and the schedule runs at the end of the dispatch if asked for. Page
 * builds take a shorter path that shares blocks of equal fields. Pasted objects are checked first,
 * then listed or dropped.
 */
#include "planning/task/CLPTaskManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_set>
#include <utility>

#include "framework/core/SXExactCast.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/rtti/SXCachedCast.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/calendar/LPWorkingTime.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"
#include "planning/hooks/LPHooks.h"
#include "planning/project/CLPProject.h"
#include "planning/tree/CLPTreeItemManager.h"

namespace {

// Whether the scheduler can walk `days` of working time from `start` within the supported dates:
// a walk it cannot make would count the duration as none.
bool Walkable(const CSXObject& manager, double start, double days) {
  // There is nothing to walk, so a zero or negative duration passes whatever the start is and
  // whether or not there is a calendar.
  if (days <= 0.0) return true;
  auto* calendars = LPManager<CLPCalendarManagerMS>(manager, ll_LPCalendarManagerMS);
  CLPCalendarMS* standard = calendars ? calendars->Standard() : nullptr;
  // Without a standard calendar the start cannot be judged, so the length of the duration alone
  // decides.
  if (!standard) return LPIsWalkableDuration(days);
  // Receives the date the walk reaches, which is not used here; only the success of the walk
  // matters.
  double end = start;
  return LPAddWorkingTime(*standard, start, days, end);
}

CLPTask* Impl(ILPTask* task) {
  return SXExactCast<CLPTask>(task);
}

// The pointer is not const, so this picks the non-const Fields(), the one to write through. It
// gives null for no task and for a deleted one, and callers test for that before they write.
SLPTaskFields* FieldsOf(ILPTask* task) {
  CLPTask* t = Impl(task);
  return t ? t->Fields() : nullptr;
}

// For comparing before a write: reads without touching the task's snapshot.
const SLPTaskFields* ReadFieldsOf(ILPTask* task) {
  const CLPTask* t = Impl(task);
  return t ? t->Fields() : nullptr;
}

// Null when the event is of another type than E, so a handler can test the result once instead of
// testing the cast and the task apart.
template <class E>
ILPTask* TaskOf(CSXEventT<CSXEventEnum>& e) {
  auto* ev = dynamic_cast<E*>(&e);
  return ev ? ev->GetObject() : nullptr;
}

}  // namespace

bool SLPTaskManagerFields::Equals(const SLPTaskManagerFields& o) const {
  if (!tasks.Equals(o.tasks, SXSameObjectID())) return false;
  return startTasks == o.startTasks && endTasks == o.endTasks;
}

// The handlers only mark tasks and set flags; the recalculation waits for OnEventsEnd and the
// schedule for OnDispatchEnd. Of the two modes they pass on, 0 is the one that re-plans
// assignments. The date setters recalculate with 1, since they have handed the new dates to the
// assignments themselves.
CLPTaskManager::CLPTaskManager(CSXContext* context) : CSXKernelManager(context) {
  using E = CSXEventT<CSXEventEnum>;
  auto scheduleOnly = [this](E&) {
    scheduleNeeded_ = true;
    return 0;
  };
  Subscribe(LPEventID::TaskAdd, scheduleOnly);
  Subscribe(LPEventID::TaskDel, [this](E& e) {
    if (ILPTask* t = TaskOf<CLPEventTask>(e)) {
      if (CLPTask* impl = Impl(t)) {
        // A phase held back for later must not be recalculated once it is deleted, and its kept
        // sums go with it.
        heldPhases_.erase(impl->GetID());
        phaseSums_.Forget(impl->GetID());
      }
    }
    scheduleNeeded_ = true;
    return 0;
  });
  Subscribe(LPEventID::TaskUpdateName, [](E&) { return 0; });
  Subscribe(LPEventID::TreeItemChangeParent, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventTreeItemChangeParent*>(&e);
    if (!ev) return 0;
    // Asked at the time of the event, so an old parent that has just lost its last child is judged
    // by the kind it has now.
    auto modeOf = [](ILPTask* t) { return t->IsPhase() ? 0 : 1; };
    if (ILPTreeItem* old = ev->GetOld()) {
      if (ILPTask* t = old->GetTask()) MarkTaskForRecalc(t, modeOf(t));
    }
    if (ILPTreeItem* now = ev->GetNew()) {
      if (ILPTask* t = now->GetTask()) MarkTaskForRecalc(t, 0);
    }
    auto* item = dynamic_cast<CLPTreeItem*>(ev->GetObject());
    if (item && item->IsAlive()) {
      if (ILPTask* t = item->GetTask()) MarkTaskForRecalc(t, modeOf(t));
    }
    scheduleNeeded_ = true;
    return 0;
  });
  // Relies on the event numbers between these two being consecutive: an event inserted in that
  // range is subscribed here too, and one placed outside it is not.
  for (CSXEventEnum id = LPEventID::TaskUpdateStartDate; id <= LPEventID::TaskUpdateBaseCost;
       ++id) {
    Subscribe(id, [this](E& e) {
      if (ILPTask* t = TaskOf<CLPEventTask>(e)) {
        MarkTaskForRecalc(t, 0);
        // With false, successors that depend on the task without a link of their own are marked as
        // well.
        MarkSuccessors(t, false);
      }
      scheduleNeeded_ = true;
      return 0;
    });
  }
  Subscribe(LPEventID::AssignmentAdd, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventAssignment*>(&e);
    ILPTaskAssignmentHooks* hooks = Assignments();
    if (ev && hooks) MarkTaskForRecalc(hooks->GetTaskOfAssignment(ev->GetObject()), 1);
    return 0;
  });
  Subscribe(LPEventID::AssignmentDel, [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventAssignmentDel*>(&e)) MarkTaskForRecalc(ev->GetTask(), 0);
    return 0;
  });
  Subscribe(LPEventID::AssignmentUpdateTask, [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventAssignmentUpdateTask*>(&e)) {
      // MarkTaskForRecalc keeps the first mark of a task, so the mode given to the new task here
      // would stand if both were the same one.
      MarkTaskForRecalc(ev->GetNew(), 1);
      MarkTaskForRecalc(ev->GetOld(), 0);
    }
    return 0;
  });
  for (CSXEventEnum id = LPEventID::AssignmentUpdateResource;
       id <= LPEventID::AssignmentUpdateManHourPeriods; ++id) {
    Subscribe(id, [this](E& e) {
      auto* ev = dynamic_cast<CLPEventAssignment*>(&e);
      ILPTaskAssignmentHooks* hooks = Assignments();
      if (ev && hooks) MarkTaskForRecalc(hooks->GetTaskOfAssignment(ev->GetObject()), 1);
      return 0;
    });
  }
  auto resourceCost = [this](E& e) {
    auto* ev = dynamic_cast<CLPEventResource*>(&e);
    ILPTaskAssignmentHooks* hooks = Assignments();
    if (ev && hooks) {
      hooks->ForEachTaskOfResource(ev->GetObject(),
                                   [this](ILPTask* t) { MarkTaskForRecalc(t, 1); });
    }
    return 0;
  };
  Subscribe(LPEventID::ResourceUpdateStdCost, resourceCost);
  Subscribe(LPEventID::ResourceUpdateCostAccrual, resourceCost);
  Subscribe(LPEventID::LinkAdd, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventLink*>(&e);
    ILPLinkQueries* links = Links();
    if (ev && links) {
      // A leaf target is marked directly. For a phase, or when no target is found, the linked
      // successors of the source are marked instead.
      ILPTask* to = links->GetToTask(ev->GetObject());
      if (to && !to->IsPhase())
        MarkTaskForRecalc(to, 0);
      else if (ILPTask* from = links->GetFromTask(ev->GetObject()))
        MarkSuccessors(from, true);
    }
    scheduleNeeded_ = true;
    return 0;
  });
  Subscribe(LPEventID::LinkDel, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventLinkDel*>(&e);
    // The deletion event carries the target itself, so the link being deleted does not have to be
    // asked for it.
    MarkLinkTarget(ev ? ev->GetToTask() : nullptr);
    scheduleNeeded_ = true;
    return 0;
  });
  auto linkTo = [this](E& e) {
    auto* ev = dynamic_cast<CLPEventLink*>(&e);
    ILPLinkQueries* links = Links();
    if (ev && links) MarkLinkTarget(links->GetToTask(ev->GetObject()));
    scheduleNeeded_ = true;
    return 0;
  };
  Subscribe(LPEventID::LinkUpdateFrom, linkTo);
  Subscribe(LPEventID::LinkUpdateLag, linkTo);
  Subscribe(LPEventID::LinkUpdateType, linkTo);
  Subscribe(LPEventID::LinkUpdateTo, [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventLinkUpdateTo*>(&e)) {
      // The old target loses a constraint and the new one gains it, so both need new dates.
      MarkLinkTarget(ev->GetOld());
      MarkLinkTarget(ev->GetNew());
    }
    scheduleNeeded_ = true;
    return 0;
  });
  Subscribe(LPEventID::CalendarMSUpdate, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventCalendarMS*>(&e);
    // This flag makes OnEventsEnd mark the tasks that have no work assignment. A calendar of
    // another type still asks for the schedule, but leaves the flag as it was.
    if (ev && dynamic_cast<CLPWPCalendarMS*>(ev->GetObject())) calendarChanged_ = true;
    scheduleNeeded_ = true;
    return 0;
  });
  Subscribe(CSXEventUpdateKernelProp::kID, [this](E& e) {
    auto* ev = dynamic_cast<CSXEventUpdateKernelProp*>(&e);
    const int32_t id = ev ? ev->GetPropertyID() : 0;
    if (id < LPProp::HoursPerDay || id > LPProp::DaysPerMonth) return 0;
    // The properties in this range set how units convert to days, so a change touches the whole
    // list and not one task.
    for (auto it = Tasks(); !it.IsEnd(); it.Next()) MarkTaskForRecalc(it.Get(), 1);
    scheduleNeeded_ = true;
    return 0;
  });
}

void CLPTaskManager::Attach() {
  // Without this the manager would get none of the batch and dispatch callbacks below, and the
  // marks would never be turned into recalculations.
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->GetKernelEventManager()->AttachListener(this);
}

SLPTaskManagerFields* CLPTaskManager::Fields() {
  return LPFieldsOf<CLPTaskManagerProp>(*this);
}

const SLPTaskManagerFields* CLPTaskManager::Fields() const {
  return const_cast<CLPTaskManager*>(this)->Fields();
}

// Only the references in the task list go through the archive here; startTasks and endTasks are
// neither written nor read. Storing and loading must stay in step, as both use the same vector
// format.
void CLPTaskManager::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  SLPTaskManagerFields* f = Fields();
  if (!om || !f) return;
  if (ar.IsStoring())
    om->WriteObjectRefVector(ar, f->tasks);
  else
    om->ReadObjectRefVector(ar, f->tasks);
}

void CLPTaskManager::GetCreators(SXCreatorMap& creators) {
  creators.emplace(ll_LPTask, &CLPTask::Create);
}

int32_t CLPTaskManager::GetListCount() const {
  const SLPTaskManagerFields* f = Fields();
  return f ? static_cast<int32_t>(f->tasks.size()) : 0;
}

CLPTask* CLPTaskManager::GetListItem(int32_t index) const {
  const SLPTaskManagerFields* f = Fields();
  if (!f || index < 0 || index >= static_cast<int32_t>(f->tasks.size())) return nullptr;
  return f->tasks[static_cast<size_t>(index)].Get();
}

IteratorT<ILPTask*> CLPTaskManager::GetTasks(bool taskOnly) const {
  (void)taskOnly;  // the task-only filter walks the same list
  return IteratorT<ILPTask*>(new CTaskAlgorithm(this, 1));
}

IteratorT<ILPTask*> CLPTaskManager::GetTasksBackward(bool taskOnly) const {
  (void)taskOnly;
  return IteratorT<ILPTask*>(new CTaskAlgorithm(this, -1));
}

IteratorT<CLPTask*> CLPTaskManager::Tasks() const {
  return IteratorT<CLPTask*>(new CLPListAlgT<CLPTask*, CLPTaskManager>(this, 1));
}

// Walks the whole list for one task. DeleteTask uses it only for a task without subtasks and
// removes a subtree in a single pass of its own.
void CLPTaskManager::RemoveFromList(const CLPTask* task) {
  if (SLPTaskManagerFields* f = Fields()) {
    erase_if(f->tasks, [&](const CSXObjectPtrT<CLPTask>& r) { return r.GetID() == task->GetID(); });
  }
}

ILPTaskAssignmentHooks* CLPTaskManager::Assignments() const {
  return LPManager<ILPTaskAssignmentHooks>(*this, ll_LPAssignmentManager);
}

ILPLinkQueries* CLPTaskManager::Links() const {
  return LPManager<ILPLinkQueries>(*this, ll_LPLinkManager);
}

ILPDependencyQueries* CLPTaskManager::Dependencies() const {
  return LPManager<ILPDependencyQueries>(*this, ll_LPDependencyManager);
}

CLPCalendarMS* CLPTaskManager::StandardCalendar() const {
  auto* cm = LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
  return cm ? cm->Standard() : nullptr;
}

// Marks.

bool CLPTaskManager::MarkLastChanged(ILPTask* task, int32_t which) {
  // The two marks name the two values set last. With start last and duration before it, marking
  // finish gives finish last and start before it, and duration drops out. False means the value
  // was the latest already, so the setters then go on only if the value itself differs.
  SLPTaskFields* f = FieldsOf(task);
  if (!f || f->Dates().lastChanged == which) return false;
  SLPTaskSchedule& d = f->WriteDates();
  d.changedBefore = d.lastChanged;
  d.lastChanged = which;
  return true;
}

// Gives a task the values while keeping as few blocks as possible: its present block if that is
// equal, else an equal one among the recent blocks, else a newly written one. The new block joins
// the recent ones in place of the oldest, the index wrapping round at the end of the array.
void CLPTaskManager::AssignCommon(CLPTaskCommonRef& common, SLPTaskCommon&& values) {
  if (common.Get().Equals(values)) return;
  for (const CLPTaskCommonRef& recent : recentCommon_) {
    if (recent.HasBlock() && recent.Get().Equals(values)) {
      common = recent;
      return;
    }
  }
  // Reached only when no recent block matches. The values are moved, so they must not be read
  // after this line.
  common.Write() = std::move(values);
  recentCommon_[nextRecentCommon_] = common;
  nextRecentCommon_ = (nextRecentCommon_ + 1) % recentCommon_.size();
}

// Does the same for a task whose fields are already written: its block is exchanged for an equal
// recent one, or becomes a recent one itself. A task without a block holds the defaults and has
// nothing to share.
void CLPTaskManager::ShareCommon(ILPTask* task) {
  CLPTask* t = Impl(task);
  SLPTaskFields* f = t ? t->Fields() : nullptr;
  if (!f || !f->common.HasBlock()) return;
  for (const CLPTaskCommonRef& recent : recentCommon_) {
    if (recent.SharesBlockWith(f->common)) return;
    if (recent.HasBlock() && recent.Get().Equals(f->common.Get())) {
      f->common = recent;
      return;
    }
  }
  recentCommon_[nextRecentCommon_] = f->common;
  nextRecentCommon_ = (nextRecentCommon_ + 1) % recentCommon_.size();
}

void CLPTaskManager::RecalcTask(ILPTask* task, int32_t mode) {
  if (!task) return;
  // A recalculation now settles the one a deferred setter left owing, so the task is not
  // recalculated a second time for it.
  if (recalcOwed_ && Impl(task) == recalcOwed_) recalcOwed_ = nullptr;
  LPChange change(*this);
  // Made on first use and kept, since every later call needs it again.
  if (!factory_) factory_ = std::make_unique<CLPTaskRecalcStrategyFactory>(GetContext());
  CLPTaskRecalcStrategy* strategy = factory_->GetStrategy(task);
  if (!strategy) return;
  strategy->SetTask(task);
  strategy->SetMode(mode);
  if (strategy->AcceptsTask()) strategy->Recalc();
  // The strategy is not owned here and outlives the call, so it must not go on pointing at a task
  // that may be deleted later.
  strategy->SetTask(nullptr);
}

// Recalculates a leaf of a page build, or copies the result of the one before it. When both came
// with the same block and are of the same kind, and nothing else bears on the result (alone), the
// outcome is the same, so the task simply takes last.out. Thousands of like topics then cost one
// real recalculation.
void CLPTaskManager::RecalcBuiltLeaf(ILPTask* task, bool alone, SLPBuiltLeaves& last) {
  CLPTask* t = Impl(task);
  const SLPTaskFields* f = t ? std::as_const(*t).Fields() : nullptr;
  if (!f) return;
  const int32_t kind = t->GetKind();
  if (alone && kind == last.kind && f->common.SharesBlockWith(last.in)) {
    if (recalcOwed_ == t) recalcOwed_ = nullptr;
    // The non-const Fields() is called only when the block really has to change, so a task that
    // already has the result is left untouched.
    if (!f->common.SharesBlockWith(last.out)) t->Fields()->common = last.out;
    // With nothing assigned the recalculation leaves no cost.
    SetTaskCost(task, 0.0);
    ShareCommon(task);
    return;
  }
  // Held while the task is recalculated: the block stays as it came, to be recognised.
  CLPTaskCommonRef in = f->common;
  RecalcTask(task, 0);
  ShareCommon(task);
  const SLPTaskFields* now = std::as_const(*t).Fields();
  // A result that depended on more than the block, or a task that came without one, cannot be
  // recognised later. The memory is emptied so that the next leaf does not match a stale entry.
  if (!alone || !now || !in.HasBlock()) {
    last = SLPBuiltLeaves();
    return;
  }
  last.in = std::move(in);
  last.out = now->common;
  last.kind = kind;
}

void CLPTaskManager::MarkTaskForRecalc(ILPTask* task, int32_t mode) {
  // The first mark of a task in a batch decides its mode; a later one with another mode changes
  // nothing. Deleted tasks and null are ignored, so handlers may pass on whatever an event gave
  // them.
  CLPTask* t = Impl(task);
  if (!t || t->IsDeleted()) return;
  // try_emplace makes no node for a task marked already: most marks of a change are repeats.
  pending_.try_emplace(t->GetID(), t, mode);
}

// linkedOnly limits the marks to successors tied to the task by a link; otherwise each successor
// the dependency manager reports is marked. Without that manager nothing is marked.
void CLPTaskManager::MarkSuccessors(ILPTask* task, bool linkedOnly) {
  ILPDependencyQueries* deps = Dependencies();
  if (!deps) return;
  deps->ForEachSuccessor(task, [&](ILPTask* to, bool hasLink) {
    if (!linkedOnly || hasLink) MarkTaskForRecalc(to, 0);
  });
}

void CLPTaskManager::MarkLinkTarget(ILPTask* task) {
  CLPTask* to = Impl(task);
  if (!to || to->IsDeleted()) return;
  // A link into a phase constrains every leaf below it, not the phase's own dates.
  CLPTreeItem* item = to->GetTreeItemOf();
  if (to->IsPhase() && item && item->GetManager()) {
    for (auto it = item->GetManager()->Items(item, true, true); !it.IsEnd(); it.Next()) {
      ILPTask* t = it.Get()->GetTask();
      if (t && !t->IsPhase()) MarkTaskForRecalc(t, 0);
    }
  }
  // The phase itself is marked too. OnEventsEnd holds it back, so it is summed after the leaves
  // marked above have their new dates.
  MarkTaskForRecalc(to, 0);
}

// Listener.

int CLPTaskManager::OnEventsBegin(const Group& group) {
  (void)group;
  // Marks belong to one batch; what an earlier one left over must not be recalculated with this
  // one. Held phases are kept, as they wait across batches.
  pending_.clear();
  return 0;
}

int CLPTaskManager::OnEventsEnd(const Group& group) {
  (void)group;
  if (calendarChanged_) {
    ILPTaskAssignmentHooks* hooks = Assignments();
    for (auto it = Tasks(); !it.IsEnd(); it.Next()) {
      // Without the assignment hooks no task counts as having work, so the whole list is marked.
      if (!hooks || !hooks->HasWorkAssignment(it.Get())) MarkTaskForRecalc(it.Get(), 0);
    }
  }
  // The marks are taken out before they are worked through, so that one made during a
  // recalculation lands in the member and does not disturb the loop. A moved-from map has no
  // guaranteed content, hence the clear.
  auto pending = std::move(pending_);
  pending_.clear();
  // A phase sums up all its children, and a change that runs down a chain of linked tasks
  // touches one child per batch: phases wait until the other tasks are settled, so that a
  // phase is summed once per run instead of once per step of the chain.
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->second.first->IsPhase()) {
      // A phase that is held already keeps its earlier entry and mode, however many steps of the
      // chain touch it.
      heldPhases_.emplace(*it);
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
  // Suppose A, B and C are linked in a row under one phase. Each batch recalculates the next of
  // them here while the phase stays in heldPhases_, and it is summed once after C instead of three
  // times.
  for (auto& [id, entry] : pending) entry.first->RequestRecalc(entry.second);
  if (pending.empty() || !MoreEventsComing()) RecalcHeldPhases();
  return 0;
}

void CLPTaskManager::RecalcHeldPhases() {
  // Emptied before the loop for the same reason as pending_: a phase held during these
  // recalculations, such as an outer one, goes into a fresh map and is not lost.
  auto phases = std::move(heldPhases_);
  heldPhases_.clear();
  for (auto& [id, entry] : phases) entry.first->RequestRecalc(entry.second);
}

bool CLPTaskManager::MoreEventsComing() const {
  CSXKernel* kernel = GetKernelOf(*this);
  CSXKernelEventManager* events = kernel ? kernel->GetKernelEventManager() : nullptr;
  // Without a kernel or an event manager nothing more can come, and the held phases are then
  // settled at once.
  return events && (events->HasPendingEvents() || events->GetGroupCount() > 1);
}

int CLPTaskManager::OnDispatchBegin() {
  // The flags and held phases are reset for each dispatch. A handler that sets scheduleNeeded_
  // several times therefore still causes a single schedule run at the end.
  scheduleNeeded_ = false;
  calendarChanged_ = false;
  heldPhases_.clear();
  return 0;
}

int CLPTaskManager::OnDispatchEnd() {
  // Only when the dispatch stopped early: the phases' events would be lost, not their dates.
  if (!heldPhases_.empty()) RecalcHeldPhases();
  // The manager may itself have been deleted during the dispatch, in which case there is nothing
  // left to schedule.
  if (scheduleNeeded_ && !IsDeleted()) RecalculateSchedule();
  return 0;
}

void CLPTaskManager::RecalculateSchedule() {
  if (ILPDependencyQueries* deps = Dependencies()) deps->RecalculateSchedule();
}

// Setters.

void CLPTaskManager::SetTaskName(ILPTask* task, const SXString& name) {
  SLPTaskFields* f = FieldsOf(task);
  if (!f || f->name == name) return;
  LPChange change(*this);
  f = FieldsOf(task);  // inside the step, so the change is recorded
  f->name = name;
  CLPEventManager* ev = LPEvents(*this);
  if (ev) ev->PostTaskUpdateName(task);
  // A task that stands for a whole page also gives the page its name. The project field is written
  // directly, inside the same step, so undo takes both names back together.
  if (CLPProject* project = Impl(task)->GetProjectOf()) {
    if (SLPProjectFields* pf = project->Fields()) pf->name = name;
    if (ev) ev->PostProjectUpdateName(project);
  }
}

void CLPTaskManager::SetTaskNote(ILPTask* task, const SXString& note) {
  SLPTaskFields* f = FieldsOf(task);
  if (!f || f->Rare().note == note) return;
  if (f->Rare().note.empty() == note.empty()) {
    f->WriteRare().note = note;
    return;
  }
  LPChange change(*this);
  f = FieldsOf(task);  // inside the step, so the change is recorded
  f->WriteRare().note = note;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostTaskUpdateNote(task);
}

void CLPTaskManager::SetTaskHyperlink(ILPTask* task, const SXString& link, int32_t number) {
  SLPTaskFields* f = FieldsOf(task);
  if (!f || (f->Rare().hyperlink == link && f->Rare().hyperlinkNumber == number)) return;
  LPChange change(*this);
  f = FieldsOf(task);  // inside the step, so the change is recorded
  SLPTaskRareFields& r = f->WriteRare();
  r.hyperlink = link;
  r.hyperlinkNumber = number;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostTaskUpdateHyperlink(task);
}

void CLPTaskManager::SetTaskStart(ILPTask* task, double date) {
  if (!std::isfinite(date)) return;
  // The start is tested with the duration the task already has, and the write is refused before a
  // step is opened, so a refused date leaves no trace.
  if (!FieldsOf(task) || !Walkable(*this, date, FieldsOf(task)->Dates().duration)) return;
  LPChange change(*this);
  const bool moved = MarkLastChanged(task, LPMarkStart);
  SLPTaskFields* f = FieldsOf(task);
  // An equal date still counts when the mark has moved: the same start, entered after finish,
  // changes which two values the dates are derived from.
  if (!moved && LPNearlyEqual(f->Dates().start, date)) return;
  f->WriteDates().start = date;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostTaskUpdateStartDate(task);
  // The assignments move before the recalculation below, so that it works from the new start.
  if (ILPTaskAssignmentHooks* hooks = Assignments()) hooks->SetAssignmentsStart(task, date);
  // The debt is remembered in place of recalculating; RecalcTask clears it when the task is
  // recalculated after all.
  if (deferStartRecalc_) {
    recalcOwed_ = Impl(task);
    return;
  }
  RecalcTask(task, 1);
}

void CLPTaskManager::SetTaskFinish(ILPTask* task, double date) {
  if (!std::isfinite(date)) return;
  if (!FieldsOf(task)) return;
  LPChange change(*this);
  const bool moved = MarkLastChanged(task, LPMarkFinish);
  SLPTaskFields* f = FieldsOf(task);
  // As for the start, an equal finish is ignored only if finish was already the value set last.
  if (!moved && LPNearlyEqual(f->Dates().finish, date)) return;
  f->WriteDates().finish = date;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostTaskUpdateFinishDate(task);
  if (ILPTaskAssignmentHooks* hooks = Assignments()) hooks->SetAssignmentsFinish(task, date);
  RecalcTask(task, 1);
}

void CLPTaskManager::SetTaskDuration(ILPTask* task, double days, int32_t unit) {
  if (!std::isfinite(days)) return;
  if (!FieldsOf(task)) return;
  // A negative duration becomes none instead of being refused.
  if (!(days >= 0.0)) days = 0.0;
  if (!Walkable(*this, FieldsOf(task)->Dates().start, days)) return;
  LPChange change(*this);
  const bool moved = MarkLastChanged(task, LPMarkDuration);
  SLPTaskFields* f = FieldsOf(task);
  // The unit is compared too: the same length shown in another unit is a change the user must see
  // kept.
  if (!moved && LPNearlyEqual(f->Dates().duration, days) && f->Dates().durationUnit == unit) return;
  f->WriteDates().duration = days;
  f->WriteDates().durationUnit = unit;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostTaskUpdateDuration(task);
  if (ILPTaskAssignmentHooks* hooks = Assignments()) hooks->SetAssignmentsDuration(task, days);
  if (deferDurationRecalc_) {
    recalcOwed_ = Impl(task);
    return;
  }
  RecalcTask(task, 1);
}

void CLPTaskManager::SetTaskDurationInUnits(ILPTask* task, double value, int32_t unit) {
  if (!std::isfinite(value)) return;
  auto* cm = LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
  // The project's own hours and days per unit are used where there is a calendar manager, and the
  // built-in conversion otherwise. The unit is passed on as well, so the task keeps showing what
  // was entered.
  const double days = cm ? cm->UnitToDays(value, unit) : LPUnitToDays(value, unit, {});
  SetTaskDuration(task, days, unit);
}

void CLPTaskManager::SetTaskStartAndDuration(ILPTask* task, double start, double days,
                                             int32_t unit) {
  if (!std::isfinite(start) || !std::isfinite(days)) return;
  if (!FieldsOf(task)) return;
  if (!(days >= 0.0)) days = 0.0;
  if (!Walkable(*this, start, days)) return;
  LPChange change(*this);
  // The order matters: whatever the marks were, they end with duration last and start before it.
  // From finish last, for instance, the first call gives start then finish, and the second gives
  // duration then start.
  const bool moved1 = MarkLastChanged(task, LPMarkStart);
  const bool moved2 = MarkLastChanged(task, LPMarkDuration);
  SLPTaskFields* f = FieldsOf(task);
  if (!moved1 && !moved2 && LPNearlyEqual(f->Dates().start, start) &&
      LPNearlyEqual(f->Dates().duration, days) && f->Dates().durationUnit == unit)
    return;
  f->WriteDates().start = start;
  f->WriteDates().duration = days;
  f->WriteDates().durationUnit = unit;
  if (CLPEventManager* ev = LPEvents(*this)) {
    ev->PostTaskUpdateStartDate(task);
    ev->PostTaskUpdateDuration(task);
  }
  if (ILPTaskAssignmentHooks* hooks = Assignments())
    hooks->SetAssignmentsStartDuration(task, start, days);
  RecalcTask(task, 1);
}

void CLPTaskManager::SetTaskStartAndFinish(ILPTask* task, double start, double finish) {
  if (!std::isfinite(start) || !std::isfinite(finish)) return;
  if (!FieldsOf(task)) return;
  // A finish before the start is pulled up to it, which gives a task of no length instead of a
  // negative one.
  if (finish < start) finish = start;
  LPChange change(*this);
  // Marked in this order so that start ends up last with finish before it, and duration is the
  // value left to derive.
  const bool moved1 = MarkLastChanged(task, LPMarkFinish);
  const bool moved2 = MarkLastChanged(task, LPMarkStart);
  SLPTaskFields* f = FieldsOf(task);
  if (!moved1 && !moved2 && LPNearlyEqual(f->Dates().start, start) &&
      LPNearlyEqual(f->Dates().finish, finish))
    return;
  f->WriteDates().start = start;
  f->WriteDates().finish = finish;
  if (CLPEventManager* ev = LPEvents(*this)) {
    ev->PostTaskUpdateStartDate(task);
    ev->PostTaskUpdateFinishDate(task);
  }
  if (ILPTaskAssignmentHooks* hooks = Assignments())
    hooks->SetAssignmentsStartFinish(task, start, finish);
  RecalcTask(task, 1);
}

void CLPTaskManager::ShiftTask(ILPTask* task, double days) {
  if (!std::isfinite(days)) return;
  SLPTaskFields* f = FieldsOf(task);
  if (!f || days == 0.0) return;
  LPChange change(*this);
  f = FieldsOf(task);  // inside the step, so the change is recorded
  // The shift counts from the date the schedule worked out, not from the entered start. With a
  // design start of 10 and a shift of 3 the new start is 13, whatever was entered.
  const double newStart = f->Dates().designStart + days;
  ILPTaskAssignmentHooks* hooks = Assignments();
  // When the assignments accept the new start they carry the task along, and the fields are
  // written directly. Otherwise the ordinary setters below do the work.
  if (hooks && hooks->SetAssignmentsStart(task, newStart)) {
    // Leaves start last and duration before it, so that the finish is the value derived from the
    // moved start.
    MarkLastChanged(task, LPMarkDuration);
    MarkLastChanged(task, LPMarkStart);
    f = FieldsOf(task);
    if (!LPNearlyEqual(f->Dates().start, newStart)) {
      f->WriteDates().start = newStart;
      if (CLPEventManager* ev = LPEvents(*this)) ev->PostTaskUpdateStartDate(task);
    }
    RecalcTask(task, 1);
    // The entered duration takes over what the recalculation found from the moved assignments. The
    // fields are fetched again because the recalculation may have changed the snapshot.
    if ((f = FieldsOf(task))) f->WriteDates().duration = f->Dates().designDuration;
    return;
  }
  // Read before the start is set, since that recalculates the task and may change the design
  // duration. The shift must keep the old length.
  const double designDuration = f->Dates().designDuration;
  task->SetStartDate(newStart);
  task->SetDuration(designDuration, task->GetDurationUnit());
}

// Each of these setters opens its own step, so it can be called directly. Compare is chosen per
// field: completion and deadline ignore a tiny difference, while costs take even the smallest
// change.
#define LP_PLAIN_SETTER(Name, Field, Post, Compare)                     \
  void CLPTaskManager::Name(ILPTask* task, double v) {                  \
    SLPTaskFields* f = FieldsOf(task);                                  \
    if (!f || !std::isfinite(v) || Compare(f->Rare().Field, v)) return; \
    LPChange change(*this);                                             \
    f = FieldsOf(task);                                                 \
    f->WriteRare().Field = v;                                           \
    if (CLPEventManager* ev = LPEvents(*this)) ev->Post(task);          \
  }
// These run inside the caller's step and open none themselves. They compare through the const
// fields, so a recalculation that finds the same dates does not touch the task's snapshot and
// posts nothing.
#define LP_SCHEDULE_SETTER(Name, Field, Post)                                  \
  void CLPTaskManager::Name(ILPTask* task, double v) {                         \
    const SLPTaskFields* r = ReadFieldsOf(task);                               \
    if (!r || !std::isfinite(v) || LPNearlyEqual(r->Dates().Field, v)) return; \
    FieldsOf(task)->WriteDates().Field = v;                                    \
    if (CLPEventManager* ev = LPEvents(*this)) ev->Post(task);                 \
  }

// The critical-path values: a value set back to its default gives the block back.
#define LP_PATH_SETTER(Name, Field, Post)                                     \
  void CLPTaskManager::Name(ILPTask* task, double v) {                        \
    const SLPTaskFields* r = ReadFieldsOf(task);                              \
    if (!r || !std::isfinite(v) || LPNearlyEqual(r->Path().Field, v)) return; \
    SLPTaskFields* f = FieldsOf(task);                                        \
    f->WritePath().Field = v;                                                 \
    f->DropDefaultPath();                                                     \
    if (CLPEventManager* ev = LPEvents(*this)) ev->Post(task);                \
  }

namespace {
bool Exactly(double a, double b) {
  return a == b;
}
}  // namespace

LP_PLAIN_SETTER(SetTaskComplete, complete, PostTaskUpdateComplete, LPNearlyEqual)
LP_PLAIN_SETTER(SetTaskBaseCost, baseCost, PostTaskUpdateBaseCost, Exactly)
LP_PLAIN_SETTER(SetTaskCost, cost, PostTaskUpdateCost, Exactly)
LP_PLAIN_SETTER(SetTaskDeadline, deadline, PostTaskUpdateDeadline, LPNearlyEqual)
LP_SCHEDULE_SETTER(SetTaskDesignStart, designStart, PostTaskUpdateDesignStartDate)
LP_SCHEDULE_SETTER(SetTaskDesignFinish, designFinish, PostTaskUpdateDesignFinishDate)
LP_SCHEDULE_SETTER(SetTaskDesignDuration, designDuration, PostTaskUpdateDesignDuration)
LP_PATH_SETTER(SetTaskEarlyStart, earlyStart, PostTaskUpdateDesignEarlyStart)
LP_PATH_SETTER(SetTaskEarlyFinish, earlyFinish, PostTaskUpdateDesignEarlyFinish)
LP_PATH_SETTER(SetTaskLateStart, lateStart, PostTaskUpdateDesignLateStart)
LP_PATH_SETTER(SetTaskLateFinish, lateFinish, PostTaskUpdateDesignLateFinish)
LP_PATH_SETTER(SetTaskStartSlack, startSlack, PostTaskUpdateDesignESEFSlack)
LP_PATH_SETTER(SetTaskFinishSlack, finishSlack, PostTaskUpdateDesignLSLFSlack)
#undef LP_PLAIN_SETTER
#undef LP_SCHEDULE_SETTER
#undef LP_PATH_SETTER

void CLPTaskManager::SetTaskCritical(ILPTask* task, bool v) {
  SLPTaskFields* f = FieldsOf(task);
  if (!f) return;
  if (f->Path().critical != v) {
    f->WritePath().critical = v;
    f->DropDefaultPath();
  }
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostTaskUpdateDesignIsCriticalPath(task);
}

bool CLPTaskManager::SetTaskMilestone(ILPTask* task, bool milestone) {
  SLPTaskFields* f = FieldsOf(task);
  // A phase cannot be a milestone and answers false. A task that already has the wanted state
  // answers true without a step or an event.
  if (!f || task->IsPhase()) return false;
  if (f->Rare().milestone == milestone) return true;
  LPChange change(*this);
  f = FieldsOf(task);  // inside the step, so the change is recorded
  f->WriteRare().milestone = milestone;
  // Clearing the mark can leave every rare field at its default, and then the block is given back.
  f->DropDefaultRare();
  if (CLPEventManager* ev = LPEvents(*this)) {
    if (milestone)
      ev->PostTaskUpdateSetMiletone(task);
    else
      ev->PostTaskUpdateResetMiletone(task);
  }
  RecalcTask(task, 0);
  return true;
}

void CLPTaskManager::SetTaskHasDeadline(ILPTask* task, bool has) {
  // The flag and the date are kept apart: switching the deadline off leaves the date in place,
  // ready for when it is switched on again.
  SLPTaskFields* f = FieldsOf(task);
  if (!f || f->Rare().hasDeadline == has) return;
  LPChange change(*this);
  f = FieldsOf(task);  // inside the step, so the change is recorded
  f->WriteRare().hasDeadline = has;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostTaskUpdateDeadline(task);
}

// Completion and costs.

void CLPTaskManager::BuildWorkRateMap(ILPTask* task, std::map<double, double>& rates,
                                      double& totalWork) const {
  // Turns the work periods into changes of rate, so that overlapping periods add up. Work 8 from 0
  // to 4 is a rate of 2, and work 2 from 2 to 4 a rate of 1. The map is then +2 at 0, +1 at 2 and
  // -3 at 4, and the running sum gives 2 up to 2 and 3 up to 4, in all 10.
  rates.clear();
  totalWork = 0.0;
  ILPTaskAssignmentHooks* hooks = Assignments();
  if (!hooks) return;
  std::vector<SLPWorkPeriod> periods;
  hooks->GetWorkPeriods(task, periods);
  for (const SLPWorkPeriod& p : periods) {
    totalWork += p.work;
    // A period of no length has no rate; its work counts only in the total.
    if (!(p.finish - p.start > 0.0)) continue;
    const double rate = p.work / (p.finish - p.start);
    rates[p.start] += rate;
    rates[p.finish] -= rate;
  }
}

void CLPTaskManager::SetTaskCompleteAtDate(ILPTask* task, double date) {
  if (!std::isfinite(date)) return;
  SLPTaskFields* f = FieldsOf(task);
  if (!f) return;
  std::map<double, double> rates;
  double total = 0.0;
  BuildWorkRateMap(task, rates, total);
  double completion = 0.0;
  // Adds up the work done before the date, span by span, and divides by the total. With the rates
  // +2 at 0, +1 at 2 and -3 at 4, date 3 gives 2 * 2 + 1 * 3 = 7 of 10, so 0.7.
  if (!rates.empty()) {
    double done = 0.0;
    double running = 0.0;
    auto it = rates.begin();
    double previous = it->first;
    running += it->second;
    for (++it; it != rates.end(); ++it) {
      const double t = std::min(it->first, date);
      // Stops once the date is reached. A date before the first period stops at the first pass
      // with nothing done, so the completion is 0.
      if (!(t > previous)) break;
      done += (t - previous) * running;
      previous = t;
      running += it->second;
    }
    // Periods without work would divide by zero; they count as nothing done.
    completion = total > 0.0 ? done / total : 0.0;
  } else if (date > f->Dates().designStart && f->Dates().designDuration > 1e-6) {
    CLPCalendarMS* cal = StandardCalendar();
    double worked = 0.0;
    if (cal && cal->WorkingTimeBetween(f->Dates().designStart, date, worked, nullptr)) {
      // With no work periods the share of working time since the design start is used. The clamp
      // keeps a date past the finish at 1 instead of above it.
      completion = std::clamp(worked / f->Dates().designDuration, 0.0, 1.0);
    }
  }
  SetTaskComplete(task, completion);
}

// The way back from completion to a date, walking the same rate map as SetTaskCompleteAtDate. The
// two ends are answered from the design dates without a walk.
double CLPTaskManager::GetTaskCompleteDate(ILPTask* task) {
  SLPTaskFields* f = FieldsOf(task);
  if (!f) return 0.0;
  const double c = f->Rare().complete;
  if (LPNearlyEqual(c, 0.0)) return f->Dates().designStart;
  if (LPNearlyEqual(c, 1.0)) return f->Dates().designFinish;
  // A phase has no work map of its own here, so plain calendar time is divided. From 10 to 20 with
  // a completion of 0.25 the date is 12.5.
  if (task->IsPhase())
    return f->Dates().designStart + (f->Dates().designFinish - f->Dates().designStart) * c;
  std::map<double, double> rates;
  double total = 0.0;
  BuildWorkRateMap(task, rates, total);
  if (!rates.empty()) {
    // The work to be reached, used up span by span. Of a total of 10 at 0.7 it is 7: the span from
    // 0 to 2 takes 4, which leaves 3, and the span from 2 to 4 holds 6, so the date is 2 + 3 / 6 *
    // 2 = 3.
    double target = total * c;
    double result = f->Dates().designStart;
    double running = 0.0;
    for (auto it = rates.begin(); it != rates.end(); ++it) {
      running += it->second;
      auto next = std::next(it);
      // The last entry only ends a rate and has no span after it. Leaving here without a hit keeps
      // the design start as the result.
      if (next == rates.end()) break;
      const double w = (next->first - it->first) * running;
      if (w >= target) {
        // A total of zero makes the target zero, and a span without work then matches; its start
        // is taken, as the division would fail.
        result = w > 0.0 ? it->first + target / w * (next->first - it->first) : it->first;
        break;
      }
      target -= w;
      if (!(target > 0.0)) break;
    }
    return result;
  }
  CLPCalendarMS* cal = StandardCalendar();
  // Stays at the design start when there is no standard calendar.
  double end = f->Dates().designStart;
  if (cal) cal->AddWorkingTime(f->Dates().designStart, f->Dates().designDuration * c, end, nullptr);
  return end;
}

double CLPTaskManager::GetTaskCostInPeriod(ILPTask* task, double from, double to, bool fixedPart) {
  CLPTask* t = Impl(task);
  if (!t || !t->Fields()) return 0.0;
  // The amount for one task that is not a phase: either what its assignments cost in the range, or
  // its own base cost spread evenly over its working time. The phase branch below adds up the same
  // amount over its leaves.
  auto leaf = [&](CLPTask* leafTask) {
    const SLPTaskFields* f = leafTask->Fields();
    if (!f) return 0.0;
    if (!fixedPart) {
      ILPTaskAssignmentHooks* hooks = Assignments();
      return hooks ? hooks->GetAssignmentsCostInRange(leafTask, from, to) : 0.0;
    }
    // The range is cut to the design dates first. A base cost of 100 over 5 days, of which 2
    // working days fall into the cut range, gives 40; a range that misses the task gives 0.
    const double a = std::max(from, f->Dates().designStart);
    const double b = std::min(to, f->Dates().designFinish);
    CLPCalendarMS* cal = StandardCalendar();
    double worked = 0.0;
    if (b > a && f->Dates().designDuration > 0.0 && cal &&
        cal->WorkingTimeBetween(a, b, worked, nullptr))
      return f->Rare().baseCost * worked / f->Dates().designDuration;
    return 0.0;
  };
  if (!t->IsPhase()) return leaf(t);
  double sum = 0.0;
  CLPTreeItem* item = t->GetTreeItemOf();
  if (!item || !item->GetManager()) return 0.0;
  // Phases met on the walk are skipped, and so is the base cost of the phase asked about: only
  // leaves contribute.
  for (auto it = item->GetManager()->Items(item, true, true); !it.IsEnd(); it.Next()) {
    CLPTask* sub = Impl(it.Get()->GetTask());
    if (sub && !sub->IsPhase()) sum += leaf(sub);
  }
  return sum;
}

// Structure.

CLPTask* CLPTaskManager::AddTask(ILPTreeItem* item) {
  // Opens no step of its own; AddSubtask calls it inside its LPChange. The object is made first,
  // so a failure leaves the list and the tree item as they were.
  CSXObjectManager* om = GetObjectManager();
  auto* treeItem = SXCachedCast<CLPTreeItem>(item);
  auto* task = om ? SXCachedCast<CLPTask>(om->CreateObject(ll_LPTask)) : nullptr;
  if (!task) return nullptr;
  if (SLPTaskManagerFields* f = Fields()) f->tasks.emplace_back(task);
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostTaskAdd(task);
  task->SetTreeItem(treeItem);
  return task;
}

ILPTask* CLPTaskManager::AddSubtask(ILPTask* parent, int32_t index) {
  // Taken and cleared in one go, before the early returns, so that the note left by
  // RecalcBeforeFirstSubtask counts for this call only.
  const CLPTask* settled = std::exchange(settledParent_, nullptr);
  CLPTask* p = Impl(parent);
  CLPTreeItem* parentItem = p ? p->GetTreeItemOf() : nullptr;
  if (!parentItem || p->IsDeleted()) return nullptr;
  const int32_t count = parentItem->GetChildCount();
  // An index out of range, such as -1, appends.
  if (index < 0 || index > count) index = count;
  LPChange change(*this);
  const CLPEventManager* ev = LPEvents(*this);
  const bool held = ev && ev->IsHeld();
  // A task added while the events are held was left to be recalculated later (see below): one
  // about to take its first subtask is recalculated now, as the leaf it still is, since the new
  // subtask starts at its dates. Any other leaf is settled already and stays as it is.
  if (held && count == 0 && settled != p) RecalcTask(p, 1);
  // Must come before the child is added: SetTaskMilestone refuses a phase, and the mark could then
  // no longer be cleared.
  SetTaskMilestone(p, false);
  CLPTreeItem* item = parentItem->AddChild(index);
  CLPTask* task = item ? AddTask(item) : nullptr;
  if (!task) return nullptr;
  // Level 0 (a page's central topic) is a child of the root; the parent item has no parent.
  CLPProject* project = parentItem->ParentItem() ? nullptr : item->GetProject();
  const bool dated = parentItem->ParentItem() || project;
  // While nobody hears of the change (a page built at once), the new task is recalculated by
  // whoever holds the events, with the rest of the page: the page build recalculates every task
  // of the page at its end, from the same dates. A task nobody hears of and with nothing
  // assigned yet then takes the dates the two setters below leave in one write, in the block of
  // the task made before it: a page build makes thousands alike.
  if (held && dated) {
    GiveFirstDates(task, project ? project->GetStartDate() : p->GetDesignStartDate());
    return task;
  }
  deferDurationRecalc_ = dated && held;
  // Duration first, start second. The marks then end with start last and duration before it, and
  // the start is set on a task that already has its length.
  task->SetDurationInUnits(1.0, LPUnitDays);
  deferDurationRecalc_ = false;
  deferStartRecalc_ = held;
  if (parentItem->ParentItem()) {
    task->SetStartDate(p->GetDesignStartDate());
  } else if (project) {
    task->SetStartDate(project->GetStartDate());
  }
  deferStartRecalc_ = false;
  CLPTask* owed = std::exchange(recalcOwed_, nullptr);
  if (owed && !held) RecalcTask(owed, 1);
  return task;
}

CLPTaskManager::SLPNamedBuild::SLPNamedBuild(CLPTaskManager* tasks) : tasks_(tasks) {
  // If a build is open already, this guard lets go of the manager, so that its destructor does not
  // close the outer build early.
  if (tasks_ && !tasks_->OpenNamedBuild()) tasks_ = nullptr;
}

CLPTaskManager::SLPNamedBuild::~SLPNamedBuild() {
  if (tasks_) tasks_->CloseNamedBuild();
}

bool CLPTaskManager::OpenNamedBuild() {
  // A negative namedBuilt_ means that no build is open; from 0 on it counts the names given.
  if (namedBuilt_ >= 0) return false;
  namedBuilt_ = 0;
  // What an earlier build remembered is dropped, as calendars and units may have changed since.
  firstWalks_ = {};
  firstDaysKnown_ = false;
  firstSubtaskLeaves_ = SLPBuiltLeaves();
  lastFirstDates_ = SLPFirstDates();
  return true;
}

void CLPTaskManager::RecalcBeforeFirstSubtask(ILPTask* task, bool alone) {
  CLPTask* t = Impl(task);
  if (!t) return;
  // Alone, a recalculation that re-plans assignments (mode 0) has none to re-plan.
  if (alone && namedBuilt_ >= 0) {
    // During a named build the result of the previous such leaf may be reused. In other cases the
    // task goes through an ordinary recalculation.
    RecalcBuiltLeaf(task, true, firstSubtaskLeaves_);
  } else {
    RecalcTask(task, 1);
  }
  // Tells the next AddSubtask that this parent is settled, so that it does not recalculate it
  // again before the first child.
  settledParent_ = t;
}

void CLPTaskManager::CloseNamedBuild() {
  const int32_t made = std::exchange(namedBuilt_, -1);
  // Lets go of the shared blocks as well, which the memory would otherwise keep alive after the
  // build.
  firstSubtaskLeaves_ = SLPBuiltLeaves();
  lastFirstDates_ = SLPFirstDates();
  // As the tasks' own numbering would have left the counter (CLPTask::Attach).
  if (made > 0 && LPGetStringProperty(*this, LPProp::TaskName)) {
    // The counter moves on by the number of names given: from 5, with 3 names made, to 8. The sum
    // is formed in 64 bits and goes through an unsigned cast, so a counter at its limit wraps
    // instead of overflowing.
    const int64_t number = LPGetIntProperty(*this, LPProp::TaskCounter).value_or(1);
    LPSetIntProperty(*this, LPProp::TaskCounter,
                     static_cast<int32_t>(static_cast<uint32_t>(number + made)));
  }
}

// Outside a build it answers false and counts nothing. Each true answer is one name, which
// CloseNamedBuild adds to the counter.
bool CLPTaskManager::TakeBuilderName() {
  if (namedBuilt_ < 0) return false;
  ++namedBuilt_;
  return true;
}

// Writes the first duration of one day and the start in one go, without posting events, opening a
// step or recalculating. It is for tasks made while events are held; the task's block is compared
// with the one before it first, so that most of a build needs no calendar at all.
void CLPTaskManager::GiveFirstDates(CLPTask* task, double start) {
  SLPTaskFields* f = task->Fields();
  if (!f) return;
  // A named build leaves the calendars alone: what they give the first task they give all.
  const bool named = namedBuilt_ >= 0;
  // Compares the bits and not the values, so a remembered result is reused only for exactly the
  // same input; even 0.0 and -0.0 count as different.
  const auto same = [](double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
  };
  // A task made as the one before it, under a parent that starts alike, comes out as it did.
  if (named && lastFirstDates_.in.HasBlock() && f->common.SharesBlockWith(lastFirstDates_.in) &&
      same(start, lastFirstDates_.start)) {
    f->common = lastFirstDates_.out;
    return;
  }
  // Keeps the block the task came with alive and apart from the write below, so that it can serve
  // as the key for the next task.
  CLPTaskCommonRef in = f->common;
  double days = firstDays_;
  // Outside a named build the unit is looked up each time, as nothing guarantees that the
  // calendars stay the same between calls.
  if (!named || !firstDaysKnown_) {
    auto* calendars = LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
    days = calendars ? calendars->UnitToDays(1.0, LPUnitDays) : LPUnitToDays(1.0, LPUnitDays, {});
    firstDays_ = days;
    firstDaysKnown_ = named;
  }
  const auto walkable = [&](size_t which, double from, double length) {
    if (!named) return Walkable(*this, from, length);
    // One slot for the duration step and one for the start step, each holding only its latest
    // walk. Sharing a slot would make the two push each other out for every task.
    SLPWalk& walk = firstWalks_[which];
    if (!walk.known || !same(walk.start, from) || !same(walk.days, length))
      walk = {from, length, Walkable(*this, from, length), true};
    return walk.walkable;
  };
  // The steps work on a copy, so that AssignCommon sees only the finished values and can find an
  // equal block for them.
  SLPTaskCommon c = f->common.Get();
  SLPTaskSchedule& d = c.dates;
  const auto mark = [&d](int32_t which) {
    if (d.lastChanged == which) return;
    d.changedBefore = d.lastChanged;
    d.lastChanged = which;
  };
  // As SetTaskDuration and SetTaskStart leave them, each refused where its setter refuses.
  if (std::isfinite(days)) {
    const double walked = days >= 0.0 ? days : 0.0;
    // Tested with the start the task has so far, while the start below is tested with the duration
    // set here, just as if the two setters ran in turn.
    if (walkable(0, d.start, walked)) {
      mark(LPMarkDuration);
      d.duration = walked;
      d.durationUnit = LPUnitDays;
    }
  }
  if (std::isfinite(start) && walkable(1, start, d.duration)) {
    mark(LPMarkStart);
    d.start = start;
  }
  AssignCommon(f->common, std::move(c));
  // Without a block to recognise there is no key, and the earlier memory stays as it is.
  if (named && in.HasBlock()) lastFirstDates_ = {std::move(in), f->common, start};
}

void CLPTaskManager::DeleteSubtask(ILPTask* parent, int32_t index) {
  CLPTask* p = Impl(parent);
  if (!p || index < 0 || index >= p->GetSubtaskCount()) return;
  LPChange change(*this);
  CLPTreeItem* parentItem = p->GetTreeItemOf();
  CLPTask* sub = Impl(p->GetSubtask(index));
  CLPTreeItem* own = sub ? sub->GetTreeItemOf() : nullptr;
  // A subtask whose own item has no parent is the centre of a page and is only placed here. The
  // placement goes and the task stays; another subtask is deleted with what lies below it.
  if (own && !own->ParentItem()) {
    parentItem->DeleteChildEverywhere(index);
  } else if (sub) {
    DeleteTask(sub);
  }
}

void CLPTaskManager::DeleteTask(ILPTask* task) {
  CLPTask* t = Impl(task);
  if (!t || t->IsDeleted()) return;
  CLPTreeItem* item = t->GetTreeItemOf();
  std::vector<CLPTask*> collected;
  // A task can be met more than once on the walk, and it must be marked deleted and announced only
  // once.
  std::set<CLPTask*> seen;
  if (item && item->GetManager()) {
    // The subtree is gathered before anything is deleted, because the walk needs the tree items
    // and their tasks intact.
    for (auto it = item->GetManager()->Items(item, false); !it.IsEnd(); it.Next()) {
      CLPTask* sub = Impl(it.Get()->GetTask());
      if (sub && sub != t && seen.insert(sub).second) collected.push_back(sub);
    }
  }
  CLPEventManager* ev = LPEvents(*this);
  if (collected.empty()) {
    RemoveFromList(t);
  } else if (SLPTaskManagerFields* f = Fields()) {
    // The subtree leaves the list in one pass: a pass per task made deleting a main topic of a
    // large map cost its subtree times the map.
    std::unordered_set<decltype(t->GetID())> gone{t->GetID()};
    for (CLPTask* sub : collected) gone.insert(sub->GetID());
    erase_if(f->tasks, [&](const CSXObjectPtrT<CLPTask>& r) { return gone.count(r.GetID()) != 0; });
  }
  for (CLPTask* sub : collected) {
    sub->MarkDeleted();
    if (ev) ev->PostTaskDel(sub);
  }
  t->MarkDeleted();
  if (ev) ev->PostTaskDel(t);
  // The tree item goes last, after the tasks that were found through it have been marked.
  if (item && item->GetManager()) item->GetManager()->DeleteItem(item);
}

ILPTask* CLPTaskManager::InsertPlacement(ILPTask* task, int32_t index, ILPTreeItem* target) {
  CLPTask* t = Impl(task);
  auto* targetItem = dynamic_cast<CLPTreeItem*>(target);
  if (!t || !targetItem || !t->GetTreeItemOf()) return nullptr;
  index = std::clamp(index, 0, GetListCount());
  // Asked before a step is opened, so a refused placement changes nothing.
  if (ILPLinkQueries* links = Links()) {
    if (links->CheckPlacement(targetItem, task) != 0) return nullptr;
  }
  CLPTreeItemManager* targetTree = targetItem->GetManager();
  CLPTreeItem* root = targetTree ? targetTree->Root() : nullptr;
  if (!root) return nullptr;
  LPChange change(*this);
  CLPTreeItem* copy = t->GetTreeItemOf()->InsertPlacement(index, root);
  if (!copy) return nullptr;
  t->RequestRecalc(0);
  // The tasks of the target page are recalculated along with the placed one, in the mode that
  // re-plans assignments.
  for (auto it = targetTree->Items(nullptr, false, true); !it.IsEnd(); it.Next()) {
    if (auto* sub = Impl(it.Get()->GetTask())) sub->RequestRecalc(0);
  }
  return copy->GetTask();
}

bool CLPTaskManager::CollectTaskProjects(ILPTask* task, std::vector<CLPProject*>& projects) const {
  CLPTask* t = Impl(task);
  CLPTreeItem* item = t ? t->GetTreeItemOf() : nullptr;
  if (item) {
    // Appends without clearing the vector. The project of the task's main item comes first, then
    // one for each placement.
    projects.push_back(item->GetProject());
    for (int32_t k = 0; k < item->GetPlacementCount(); ++k) {
      if (CLPTreeItem* p = item->PlacementItem(k)) projects.push_back(p->GetProject());
    }
  }
  return !projects.empty();
}

bool CLPTaskManager::CollectCommonProjects(ILPTask* a, ILPTask* b,
                                           std::vector<CLPProject*>& projects) const {
  projects.clear();
  std::vector<CLPProject*> ofA;
  std::vector<CLPProject*> ofB;
  CollectTaskProjects(a, ofA);
  CollectTaskProjects(b, ofB);
  const std::set<CLPProject*> setA(ofA.begin(), ofA.end());
  // Follows the order of b's projects, and a project in which b is placed twice is listed twice.
  for (CLPProject* p : ofB) {
    if (setA.count(p)) projects.push_back(p);
  }
  return !projects.empty();
}

// Copy and paste.

void CLPTaskManager::AddDependentObjects(SXDependentObjects& record) {
  CSXObjectManager& om = record.objectManager;
  // Records an object only if the manager finds that very object under its number, so that each
  // recorded number can be looked up again.
  auto collect = [&](CSXObject* o) {
    if (o && om.FindObject(o->GetID()) == o) record.ids.push_back(o->GetID());
  };
  // The list grows inside the loop; fixing its length first keeps the scan to the items the caller
  // listed.
  const size_t listed = record.ids.size();
  ILPTaskAssignmentHooks* hooks = Assignments();
  std::vector<int32_t> dependencies;
  for (size_t i = 0; i < listed; ++i) {
    auto* item = dynamic_cast<CLPTreeItem*>(om.FindObject(record.ids[i]));
    if (!item || !item->IsAlive()) continue;
    CLPTask* task = Impl(item->GetTask());
    collect(task);
    if (task && hooks) hooks->CollectCopyDependencies(task, dependencies);
  }
  for (int32_t id : dependencies) collect(om.FindObject(id));
  if (ILPLinkQueries* links = Links()) {
    // Built after tasks and their dependencies were added, as the links are chosen by whether both
    // of their ends are in the copy. A link to a topic left out would have nothing to point at.
    std::set<int32_t> inList(record.ids.begin(), record.ids.end());
    std::vector<int32_t> linkIds;
    links->ForEachLink([&](int32_t id, ILPTask* from, ILPTask* to) {
      CLPTask* f = Impl(from);
      CLPTask* t = Impl(to);
      if (f && t && inList.count(f->GetID()) && inList.count(t->GetID())) linkIds.push_back(id);
    });
    for (int32_t id : linkIds) collect(om.FindObject(id));
  }
}

// Judges a set of objects just read before OnObjectsRead takes them in. It changes nothing itself,
// and one object that does not fit refuses the whole set.
bool CLPTaskManager::CheckObjectsRead(const std::vector<int32_t>& ids,
                                      const SXParameterMap& parameters) {
  CSXObjectManager* om = GetObjectManager();
  if (!om) return false;
  std::set<const CSXObject*> inSet;
  std::vector<CLPTreeItem*> items;
  std::vector<CLPTask*> tasks;
  std::vector<CLPProject*> projects;
  std::vector<CLPTreeItemManager*> trees;
  for (int32_t id : ids) {
    CSXObject* o = om->FindObject(id);
    if (!o) return false;
    inSet.insert(o);
    if (auto* item = dynamic_cast<CLPTreeItem*>(o)) items.push_back(item);
    if (auto* task = dynamic_cast<CLPTask*>(o)) tasks.push_back(task);
    if (auto* project = dynamic_cast<CLPProject*>(o)) projects.push_back(project);
    if (auto* tree = dynamic_cast<CLPTreeItemManager*>(o)) trees.push_back(tree);
  }
  auto read = [&](const CSXObject* o) { return o && inSet.count(o) != 0; };
  // A page comes with its tree, and a tree with its page.
  for (CLPProject* project : projects) {
    CLPTreeItemManager* tree = project->TreeItemManager();
    if (!read(tree) || !read(tree->Root()) || tree->Root()->ParentItem()) return false;
  }
  for (CLPTreeItemManager* tree : trees) {
    if (!read(dynamic_cast<CSXObject*>(tree->GetProject()))) return false;
  }
  // Loose topics need a live tree item to hang under; a target that is named must be one.
  auto targetIt = parameters.find(0);
  bool loose = false;
  // An item without a manager belongs to no tree yet, so it must be hung somewhere.
  for (CLPTreeItem* item : items) loose = loose || !item->GetManager();
  if (targetIt != parameters.end() || loose) {
    auto* target = targetIt == parameters.end()
                       ? nullptr
                       : dynamic_cast<CLPTreeItem*>(om->FindObject(targetIt->second));
    // A placement is replaced by its main item, as OnObjectsRead does, so both judge the same
    // target.
    if (target) target = target->GetMainOrSelf();
    if (!target || !target->IsAlive() || !target->GetManager() ||
        !target->GetManager()->IsAlive() || read(target))
      return false;
  }
  // Trees: parents inside the set and in the same tree, no cycle, each child listed once and
  // by its own parent.
  std::set<const CLPTreeItem*> listed;
  std::set<const CSXObject*> usedObjects;
  for (CLPTreeItem* item : items) {
    CLPTreeItem* parent = item->ParentItem();
    if (parent && (!read(parent) || parent->GetManager() != item->GetManager())) return false;
    CLPTreeItem* up = parent;
    // Finds cycles without marking items: with n items a sound chain of parents ends within n
    // steps, so one that still goes on after n + 1 must run in a circle.
    for (size_t steps = 0; up && steps <= items.size(); ++steps) up = up->ParentItem();
    if (up) return false;
    const SLPTreeItemFields* f = item->Fields();
    if (!f) return false;
    for (const LPTreeItemRef& r : f->children) {
      CLPTreeItem* child = r.Get();
      if (!child) continue;  // a sub-topic that was not copied
      // The insert fails for a child seen before, which catches one listed by two parents as well
      // as one listed twice by the same.
      if (child->ParentItem() != item || !listed.insert(child).second) return false;
    }
    CLPTreeItemObject* object = item->GetItemObject();
    if (object && !read(object)) return false;
    if (object) usedObjects.insert(object);
  }
  for (CLPTask* task : tasks) {
    // A task that no item in the set shows would be listed without a place in a tree.
    if (!usedObjects.count(task)) return false;
  }
  return true;
}

void CLPTaskManager::OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) {
  CSXObjectManager* om = GetObjectManager();
  if (!om) return;
  auto targetIt = parameters.find(0);
  auto* target = targetIt == parameters.end()
                     ? nullptr
                     : dynamic_cast<CLPTreeItem*>(om->FindObject(targetIt->second));
  if (target) target = target->GetMainOrSelf();
  // A paste that names no target goes on, as a whole page brings its own tree. Only a target that
  // was named and is missing or deleted stops it.
  if (targetIt != parameters.end() && (!target || !target->IsAlive())) {
    // The paste has nowhere to go: the topics just read are dropped again, unlisted and
    // unannounced, so the model is as it was before the paste.
    // (Items that came with a whole page have their page's manager and stay.)
    auto loose = [](CLPTreeItem* item) { return item && !item->GetManager(); };
    for (int32_t id : ids) {
      CSXObject* o = om->FindObject(id);
      auto* task = dynamic_cast<CLPTask*>(o);
      auto* item = dynamic_cast<CLPTreeItem*>(o);
      const bool drop =
          task ? (!task->GetTreeItemOf() || loose(task->GetTreeItemOf())) : loose(item);
      if (drop && o->IsAlive()) dynamic_cast<CSXKernelObject*>(o)->MarkDeleted();
    }
    return;
  }
  CLPEventManager* ev = LPEvents(*this);
  ILPTaskAssignmentHooks* hooks = Assignments();
  for (int32_t id : ids) {
    auto* task = dynamic_cast<CLPTask*>(om->FindObject(id));
    if (!task || !task->IsAlive()) continue;
    // Done before the task is listed and announced, so that those who hear of it find the merged
    // resources.
    if (hooks) hooks->MergePastedResources(task);
    if (SLPTaskManagerFields* f = Fields()) f->tasks.emplace_back(task);
    if (ev) ev->PostTaskAdd(task);
  }
  // The tree takes its items last, when their tasks are already in the list. Without a target
  // there is nothing to hang them under, and this is left out.
  if (target && target->GetManager()) target->GetManager()->OnObjectsRead(ids, parameters);
}
