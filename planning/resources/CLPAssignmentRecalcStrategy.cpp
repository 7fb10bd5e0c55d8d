/*
 * Recalculates an assignment's dates, man-hours and man-hour periods from its task, its use and a
 * calendar. The factory picks a strategy by resource type and task kind, the caller switches on
 * the decorators it needs, and Recalc runs them over one shared context in a fixed order, later
 * ones overriding earlier ones. The resulting start and finish are then spread into periods at the
 * strategy's rate, and the sum becomes the assignment's man-hours.
 */
#include "planning/resources/CLPAssignmentRecalcStrategy.h"

#include <cmath>

#include "planning/calendar/CLPCalendarMS.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/resources/CLPAssignment.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/schedule/LPScheduleCalc.h"
#include "planning/schedule/LPTaskDates.h"
#include "planning/task/CLPTask.h"

namespace {

// Working time of man-hours at a use: man-hours x 100 / use; 0 for a use of 0.
double WorkDuration(double manHours, double use) {
  // Use is a percentage: 2 days of man-hours at a use of 50 take 4 working days. The zero test
  // avoids a division by zero.
  return use == 0.0 ? 0.0 : manHours * 100.0 / use;
}

double AssignmentDuration(const CLPAssignment* a) {
  return WorkDuration(a->GetManHours(LPUnitDays), a->GetUse());
}

}  // namespace

// Supplies the base dates the other decorators refine. Material takes the task's design dates as
// they are, with its use as the amount; work starts from the task's dates and refits one end to
// its own duration.
bool CLPAssignRecalcDecorGeneral::Apply(SLPAssignRecalcContext& c) {
  CLPAssignment* a = c.assignment;
  CLPTask* task = a->TaskImpl();
  c.hasStart = c.hasFinish = true;
  if (!a->IsWork()) {
    c.start = task->GetDesignStartDate();
    c.finish = task->GetDesignFinishDate();
    c.hasManHours = true;
    c.manHours = a->GetUse();
    return true;
  }
  c.start = task->GetStartDate();
  c.finish = task->GetFinishDate();
  const ILPCalendarMSGetData* cal = manager_->CalendarFor(a->ResourceImpl());
  if (!cal) return true;
  const double duration = AssignmentDuration(a);
  const SLPTaskFields* tf = task->Fields();
  const int32_t last = tf ? tf->Dates().lastChanged : 0;
  const int32_t before = tf ? tf->Dates().changedBefore : 0;
  // The two lookups are read in opposite senses: in edit mode side 1 means the start is computed
  // back from the finish, otherwise it means the start is held and the finish follows. Any side
  // but 1 or 2 keeps both task dates.
  const int32_t side = editMode ? LPValueToCompute(last, before) : LPAnchoredDate(last, before);
  if (side == 1) {
    if (editMode) {
      c.finish = LPPreviousWorkingMoment(*cal, c.finish);
      c.start = LPSubtractWork(*cal, c.finish, duration);
    } else {
      // The held date is first moved onto working time of the resource's calendar, which can
      // differ from the task's date.
      c.start = LPNextWorkingMoment(*cal, c.start);
      c.finish = LPAddWork(*cal, c.start, duration);
    }
  } else if (side == 2) {
    if (editMode) {
      c.start = LPNextWorkingMoment(*cal, c.start);
      c.finish = LPAddWork(*cal, c.start, duration);
    } else {
      c.finish = LPPreviousWorkingMoment(*cal, c.finish);
      c.start = LPSubtractWork(*cal, c.finish, duration);
    }
  }
  return true;
}

// Imposes dates given by the caller. One date keeps the amount of work and moves the other end;
// both dates fix the span, so the man-hours change instead.
bool CLPAssignRecalcDecorSetSFD::Apply(SLPAssignRecalcContext& c) {
  CLPAssignment* a = c.assignment;
  if (!a->IsWork()) return false;
  const ILPCalendarMSGetData* cal = manager_->CalendarFor(a->ResourceImpl());
  if (!cal) return false;
  const double d = a->GetUse() > 0 ? AssignmentDuration(a) : 0.0;
  if (hasStart && !hasFinish) {
    c.hasStart = c.hasFinish = true;
    c.start = start;
    c.finish = LPAddWork(*cal, start, d);
  } else if (!hasStart && hasFinish) {
    c.hasStart = c.hasFinish = true;
    c.finish = finish;
    c.start = LPSubtractWork(*cal, finish, d);
  } else if (hasStart && hasFinish) {
    c.hasStart = c.hasFinish = c.hasManHours = true;
    c.start = start;
    c.finish = finish;
    // Five working days between the dates at a use of 50 give 2.5 days of man-hours. The link
    // check reads this value to get its duration.
    c.manHours = LPWorkBetween(*cal, start, finish) * a->GetUse() * 0.01;
  }
  return true;
}

// Treats the link limits as earliest allowed dates and shifts the assignment later when it breaks
// one, keeping its duration.
bool CLPAssignRecalcDecorCheckLink::Apply(SLPAssignRecalcContext& c) {
  CLPAssignment* a = c.assignment;
  if (!a->IsWork()) return false;
  if (!hasStart && !hasFinish) {
    start = finish = -1.0;
    if (CLPLinkManager* links = manager_->Links()) {
      SLPLinkConstraints k;
      links->GetPredecessorConstraints(a->TaskImpl(), k);
      // The limits found stay in the decorator, so a further Apply uses them without asking the
      // links again.
      hasStart = k.hasStart;
      hasFinish = k.hasFinish;
      if (k.hasStart) start = k.start;
      if (k.hasFinish) finish = k.finish;
    }
    if (!hasStart && !hasFinish) return true;
  }
  const ILPCalendarMSGetData* cal = manager_->CalendarFor(a->ResourceImpl());
  if (!cal) return false;
  double s = c.start;
  double f = c.finish;
  if (!c.hasStart) a->GetStart(s);
  if (!c.hasFinish) a->GetFinish(f);
  // Man-hours already changed in the context win over the stored ones, which are not updated until
  // Recalc ends.
  const double duration =
      c.hasManHours ? WorkDuration(c.manHours, a->GetUse()) : AssignmentDuration(a);
  bool changed = false;
  if (hasStart && s < start) {
    s = start;
    f = LPAddWork(*cal, s, duration);
    changed = true;
  }
  // Tests the finish as already moved by the start limit. With every day working, a duration of 3,
  // a start of 8 and limits of 10 and 15, the first step gives 10 to 13 and this one 12 to 15.
  if (hasFinish && f < finish) {
    f = finish;
    s = LPSubtractWork(*cal, f, duration);
    changed = true;
  }
  if (changed) {
    c.hasStart = c.hasFinish = true;
    c.start = s;
    c.finish = f;
  }
  return changed;
}

CLPAssignmentRecalcStrategy::CLPAssignmentRecalcStrategy(CLPAssignmentManager* manager,
                                                         int32_t mode)
    : manager_(manager), mode_(mode), general_(manager), setSFD_(manager), checkLink_(manager) {}

// Also drops the notify flag, so a caller that wants events has to set it after this call.
void CLPAssignmentRecalcStrategy::ResetDecorators() {
  notify_ = false;
  general_.Reset();
  setSFD_.Reset();
  checkLink_.Reset();
}

void CLPAssignmentRecalcStrategy::UseGeneral(bool editMode) {
  general_.editMode = editMode;
  general_.Activate();
}

void CLPAssignmentRecalcStrategy::UseSetSFD(bool hs, bool hf, double s, double f) {
  setSFD_.Set(hs, hf, s, f);
}

void CLPAssignmentRecalcStrategy::UseCheckLink(bool hs, bool hf, double s, double f) {
  checkLink_.Set(hs, hf, s, f);
}

const ILPCalendarMSGetData* CLPAssignmentRecalcStrategy::Calendar() const {
  return manager_->CalendarFor(assignment_->ResourceImpl());
}

// Man-hours per unit of working time. Modes other than 0 and 3 have no rate, which makes Recalc
// leave no periods.
double CLPAssignmentRecalcStrategy::GetRate() const {
  switch (mode_) {
    case 0:
      return assignment_->GetUse() * 0.01;
    case 3:
      return rate_;
    default:
      return 0.0;
  }
}

void CLPAssignmentRecalcStrategy::PrepareDates() {
  CLPTask* task = assignment_->TaskImpl();
  const SLPTaskFields* tf = task->Fields();
  SLPAssignRecalcContext c;
  c.anchor = tf ? LPValueToCompute(tf->Dates().lastChanged, tf->Dates().changedBefore) : 0;
  c.assignment = assignment_;
  // The order matters: given dates replace the general ones, and the link check must see the final
  // candidates. The results of Apply are ignored, so a decorator that declines does not stop the
  // next.
  for (CLPAssignRecalcDecorBase* d : {static_cast<CLPAssignRecalcDecorBase*>(&general_),
                                      static_cast<CLPAssignRecalcDecorBase*>(&setSFD_),
                                      static_cast<CLPAssignRecalcDecorBase*>(&checkLink_)}) {
    if (d->IsActive()) d->Apply(c);
  }
  const ILPCalendarMSGetData* cal = Calendar();
  const double use = assignment_->GetUse();
  // A single known date needs man-hours and a calendar to derive the other; if that is not
  // possible, start_ and finish_ keep their previous values.
  if (c.hasStart) {
    if (c.hasFinish) {
      start_ = c.start;
      finish_ = c.finish;
    } else if (c.hasManHours && cal) {
      start_ = c.start;
      finish_ = LPAddWork(*cal, start_, WorkDuration(c.manHours, use));
    }
  } else if (c.hasFinish && c.hasManHours && cal) {
    finish_ = c.finish;
    start_ = LPSubtractWork(*cal, finish_, WorkDuration(c.manHours, use));
  }
}

void CLPAssignmentRecalcStrategy::Recalc() {
  SLPAssignmentFields* f = assignment_ ? assignment_->Fields() : nullptr;
  CLPTask* task = assignment_ ? assignment_->TaskImpl() : nullptr;
  const ILPCalendarMSGetData* cal = assignment_ ? Calendar() : nullptr;
  if (!f || !task || !cal) return;
  if (mode_ == 3) {
    const double span =
        LPWorkBetween(*cal, task->GetDesignStartDate(), task->GetDesignFinishDate());
    // Spreads the whole amount evenly over the design span: a use of 12 over 4 working days gives
    // 3 per day. A span of practically zero gives no rate.
    rate_ = std::fabs(span) <= 1e-6 ? 0.0 : assignment_->GetUse() / span;
  }
  LPManHourPeriods before;
  if (notify_) before = f->periods;
  f->periods.clear();
  const double rate = GetRate();
  // Leaves the periods empty but keeps the stored man-hours.
  if (rate == 0.0) return;
  PrepareDates();
  const double total = LPSpreadManHours(*cal, rate, start_, finish_, f->periods);
  if (notify_) {
    CLPEventManager* ev = LPEvents(*assignment_);
    if (ev && std::fabs(f->manHours - total) > 1e-6) {
      // Posted before the field is overwritten, because the event is given the old value.
      ev->PostAssignmentUpdateManHour(assignment_, f->manHours);
    }
    if (ev && !LPSamePeriods(f->periods, before))
      ev->PostAssignmentUpdateManHourPeriods(assignment_);
  }
  f->manHours = total;
}

// Work gives modes 0 to 2 and material 3 to 5, so material on a task of kind 1 is mode 4. A
// missing task counts as kind 0.
int32_t CLPAssignmentRecalcStrategyFactory::ModeOf(const CLPAssignment* assignment) {
  CLPTask* task = assignment->TaskImpl();
  const int32_t kind = task ? task->GetKind() : 0;
  if (kind < 0 || kind > 2) return 0;
  return (assignment->IsWork() ? 0 : 3) + kind;
}

// Strategies are created on first need and shared by all assignments of a mode. A pointer obtained
// earlier is retargeted by the next call for the same mode, so finish with one assignment before
// asking for another.
CLPAssignmentRecalcStrategy* CLPAssignmentRecalcStrategyFactory::GetStrategy(
    CLPAssignment* assignment) {
  if (!assignment) return nullptr;
  const int32_t mode = ModeOf(assignment);
  auto& slot = strategies_[mode];
  if (!slot) slot = std::make_unique<CLPAssignmentRecalcStrategy>(manager_, mode);
  slot->SetAssignment(assignment);
  return slot.get();
}
