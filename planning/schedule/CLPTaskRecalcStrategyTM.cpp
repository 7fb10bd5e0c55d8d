/*
 * Recalculates one task's design dates, duration and cost, with a strategy class for each kind of
 * task. The shared Recalc fixes the order: check the task, collect its assignments, settle the
 * dates either from work assignments or without them, then compute the cost. Subclasses replace
 * the date and cost steps. Results are written through the task manager, and the managers and the
 * standard calendar are looked up through the context on each use, with a missing one making the
 * step that needs it do little or nothing.
 */
#include "planning/schedule/CLPTaskRecalcStrategyTM.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "framework/core/SXExactCast.h"
#include "planning/calendar/CLPCalendarMS.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/core/LPKernel.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/schedule/LPTaskDates.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"

namespace {

CSXObjectManager* Objects(CSXContext* context) {
  return context ? context->GetObjectManager() : nullptr;
}

// Gives null when there is no context or no object manager, so callers test the result before
// using it.
template <class T>
T* ManagerOf(CSXContext* context, ll_ClassID id) {
  CSXObjectManager* om = Objects(context);
  return om ? SXExactCast<T>(om->GetManager(id)) : nullptr;
}

}  // namespace

CLPTask* CLPTaskRecalcStrategyTM::Task() const {
  return SXExactCast<CLPTask>(GetTask());
}

CLPTaskManager* CLPTaskRecalcStrategyTM::Tasks() const {
  return ManagerOf<CLPTaskManager>(GetContext(), ll_LPTaskManager);
}

CLPAssignmentManager* CLPTaskRecalcStrategyTM::Assignments() const {
  return ManagerOf<CLPAssignmentManager>(GetContext(), ll_LPAssignmentManager);
}

CLPCalendarMS* CLPTaskRecalcStrategyTM::StandardCalendar() const {
  auto* calendars = ManagerOf<CLPCalendarManagerMS>(GetContext(), ll_LPCalendarManagerMS);
  return calendars ? calendars->Standard() : nullptr;
}

// Without a link manager the default-constructed constraints are returned, and the callers carry
// on with those.
SLPLinkConstraints CLPTaskRecalcStrategyTM::Constraints() const {
  SLPLinkConstraints k;
  if (auto* links = ManagerOf<CLPLinkManager>(GetContext(), ll_LPLinkManager)) {
    links->GetPredecessorConstraints(Task(), k);
  }
  return k;
}

void CLPTaskRecalcStrategyTM::StoreDesign(double start, double finish, double duration) {
  CLPTaskManager* tasks = Tasks();
  if (!tasks) return;
  tasks->SetTaskDesignStart(Task(), start);
  tasks->SetTaskDesignFinish(Task(), finish);
  tasks->SetTaskDesignDuration(Task(), duration);
}

// The steps between BeginChange and EndChange form one change. A return added between them would
// leave that change open.
void CLPTaskRecalcStrategyTM::Recalc() {
  CLPTask* task = Task();
  if (!task || task->IsDeleted() || !AcceptsTask()) return;
  CSXContext* context = GetContext();
  if (context) context->BeginChange();
  std::vector<CLPAssignment*> list;
  CLPAssignmentManager* assignments = Assignments();
  // The list can hold material assignments even when the result is false, which is why it is still
  // used in the else branch.
  const bool work = assignments && assignments->CollectAssignments(task, list);
  if (work) {
    RecalcDatesFromAssignments(list);
  } else {
    RecalcDates();
    // Material spreads over the task's dates, so it follows them here too (with work
    // assignments it follows them inside RecalcDatesFromAssignments).
    if (assignments && !list.empty()) assignments->RecalcMaterialAssignments(list);
  }
  // Has to follow the dates: work is priced over each assignment's start and finish, which the
  // date step may just have moved.
  RecalcCost(list);
  if (context) context->EndChange();
}

// Material assignments are priced whole, work assignments over their own span. A work assignment
// lacking a start or a finish adds nothing, and an empty list stores a cost of 0.
void CLPTaskRecalcStrategyTM::RecalcCost(const std::vector<CLPAssignment*>& list) {
  CLPAssignmentManager* assignments = Assignments();
  CLPTaskManager* tasks = Tasks();
  if (!tasks) return;
  double cost = 0.0;
  for (CLPAssignment* a : list) {
    if (!assignments) break;
    if (!a->IsWork()) {
      cost += assignments->GetAssignmentCost(a);
      continue;
    }
    double s = 0.0, f = 0.0;
    if (a->GetStart(s) && a->GetFinish(f)) cost += assignments->GetAssignmentCostInRange(a, s, f);
  }
  tasks->SetTaskCost(Task(), cost);
}

bool CLPTaskRecalcStrategyTask::AcceptsTask() const {
  return GetTask() && GetTask()->IsTask();
}

// The last two changed values decide which of start, finish and duration is derived from the
// others. Without a calendar or fields the design values stay as they were.
void CLPTaskRecalcStrategyTask::RecalcDates() {
  CLPTask* task = Task();
  CLPCalendarMS* cal = StandardCalendar();
  const SLPTaskFields* f = task->Fields();
  if (!cal || !f) return;
  const SLPTaskDates out = LPRecalcTaskDates(
      *cal, {f->Dates().start, f->Dates().finish, f->Dates().duration},
      LPValueToCompute(f->Dates().lastChanged, f->Dates().changedBefore), Constraints());
  StoreDesign(out.start, out.finish, out.duration);
}

// The task takes the span from the earliest start to the latest finish of its work assignments,
// and its duration from the time they cover.
void CLPTaskRecalcStrategyTask::RecalcDatesFromAssignments(
    const std::vector<CLPAssignment*>& list) {
  CLPAssignmentManager* assignments = Assignments();
  CLPTaskManager* tasks = Tasks();
  if (!assignments || !tasks) return;
  const SLPLinkConstraints k = Constraints();
  bool any = false;
  double earliest = 0.0, latest = 0.0;
  for (CLPAssignment* a : list) {
    if (!a->IsWork()) continue;
    // Only mode 0 moves the assignments to fit the link constraints; in other modes their present
    // dates are taken as they are.
    if (GetMode() == 0) {
      assignments->RecalcAssignmentWithLinks(a, false, k.start, k.hasStart, k.finish, k.hasFinish);
    }
    double s = 0.0, f = 0.0;
    if (!a->GetStart(s) || !a->GetFinish(f)) continue;
    // The any flag lets the first dated assignment set both bounds, because the initial 0.0 would
    // otherwise win as the earliest start.
    if (!any || s < earliest) earliest = s;
    if (!any || f > latest) latest = f;
    any = true;
  }
  // With no dated work assignment there is no span, so the design values and the material
  // assignments are left alone.
  if (!any) return;
  tasks->SetTaskDesignStart(Task(), earliest);
  tasks->SetTaskDesignFinish(Task(), latest);
  // The work-rate map of the work periods: the time in which someone works.
  std::map<double, double> rates;
  for (CLPAssignment* a : list) {
    if (!a->IsWork()) continue;
    for (const auto& [start, value] : a->Fields()->periods) {
      const double length = value.finish - start;
      if (!(length > 0.0)) continue;
      // Overlapping work has to count once in the duration. Periods from 1.0 to 1.5 and from 1.25
      // to 1.75, each with 0.5 man-hours, give +1, +1, -1, -1; the running sum is above zero for
      // 0.75 day, not for 1.0.
      rates[start] += value.manHours / length;
      rates[value.finish] -= value.manHours / length;
    }
  }
  tasks->SetTaskDesignDuration(Task(), LPDurationFromRateMap(std::vector<std::pair<double, double>>(
                                           rates.begin(), rates.end())));
  // Comes last because material is spread over the task dates stored just above.
  assignments->RecalcMaterialAssignments(list);
}

bool CLPTaskRecalcStrategyMilstone::AcceptsTask() const {
  return GetTask() && GetTask()->IsMilestone();
}

void CLPTaskRecalcStrategyMilstone::RecalcDates() {
  CLPCalendarMS* cal = StandardCalendar();
  const SLPTaskFields* f = Task()->Fields();
  if (!cal || !f) return;
  const double date = LPRecalcMilestoneDate(*cal, f->Dates().start, Constraints());
  StoreDesign(date, date, 0.0);
}

// A milestone holds no work, so each listed assignment loses its periods and has its man-hours set
// to 0. The date then comes from the task's own start and links, as if it had no assignments.
void CLPTaskRecalcStrategyMilstone::RecalcDatesFromAssignments(
    const std::vector<CLPAssignment*>& list) {
  CLPAssignmentManager* assignments = Assignments();
  for (CLPAssignment* a : list) {
    if (SLPAssignmentFields* f = a->Fields()) f->periods.clear();
    if (assignments) assignments->SetAssignmentManHours(a, 0.0, LPUnitDays);
  }
  RecalcDates();
}

// The cached sums are valid for one run only. Clearing them first guards against leftovers, and
// clearing them afterwards makes the next run read the subtasks again.
void CLPTaskRecalcStrategyPhase::Recalc() {
  sums_.reset();
  CLPTaskRecalcStrategyTM::Recalc();
  sums_.reset();
}

bool CLPTaskRecalcStrategyPhase::AcceptsTask() const {
  return GetTask() && GetTask()->IsPhase();
}

// Without a task manager an empty result is returned but not cached.
SLPPhaseSums CLPTaskRecalcStrategyPhase::Sums() {
  if (!sums_) {
    CLPTaskManager* tasks = Tasks();
    if (!tasks) return {};
    sums_ = tasks->PhaseSums().Sum(*Task());
  }
  return *sums_;
}

void CLPTaskRecalcStrategyPhase::RecalcDates() {
  if (!Tasks()) return;
  const SLPPhaseSums sums = Sums();
  // When the sums report nothing to span, the phase keeps its current design dates.
  if (!sums.any) return;
  StoreDesign(sums.start, sums.finish, sums.duration);
}

// The phase's dates come from its subtasks even when it has work assignments; those only lose
// their periods here.
void CLPTaskRecalcStrategyPhase::RecalcDatesFromAssignments(
    const std::vector<CLPAssignment*>& list) {
  for (CLPAssignment* a : list) {
    if (SLPAssignmentFields* f = a->Fields()) f->periods.clear();
  }
  RecalcDates();
}

// Ignores the phase's own assignments: cost, base cost and completion come from the same subtask
// sums as the dates.
void CLPTaskRecalcStrategyPhase::RecalcCost(const std::vector<CLPAssignment*>& list) {
  (void)list;
  CLPTask* task = Task();
  CLPTaskManager* tasks = Tasks();
  if (!tasks) return;
  const SLPPhaseSums sums = Sums();
  tasks->SetTaskCost(task, sums.cost);
  task->SetBaseCost(sums.baseCost);
  // Completion is an average over duration: a weighted sum of 4 over durations of 8 gives 0.5.
  // Durations summing to about 0 give 0 instead of a division by zero.
  task->SetComplete(std::fabs(sums.durations) <= 1e-6 ? 0.0 : sums.weighted / sums.durations);
}
