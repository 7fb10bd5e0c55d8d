#pragma once
// The schedule recalculation over the dependency graph: early dates by a forward pass from the
// tasks nothing precedes, late dates by a backward pass from the tasks nothing follows, then
// the slacks and the critical marks. Every write goes through the target, whose setters post
// the task events.

#include <cstdint>
#include <vector>

#include "planning/calendar/LPWorkingTime.h"
#include "planning/links/CLPDependencyGraph.h"

// What the recalculation reads and writes of the tasks.
class ILPScheduleTarget {
 public:
  virtual ~ILPScheduleTarget() = default;
  virtual bool IsPhase(CLPTask* task) const = 0;
  // Type (ELPLinkType) and lag in days of the link an edge carries.
  virtual int32_t GetLinkType(CLPLink* link) const = 0;
  virtual double GetLinkLag(CLPLink* link) const = 0;
  virtual double GetDesignDuration(CLPTask* task) const = 0;
  virtual double GetEarlyStart(CLPTask* task) const = 0;
  virtual double GetEarlyFinish(CLPTask* task) const = 0;
  virtual double GetLateStart(CLPTask* task) const = 0;
  virtual double GetLateFinish(CLPTask* task) const = 0;
  virtual void SetEarlyStart(CLPTask* task, double value) = 0;
  virtual void SetEarlyFinish(CLPTask* task, double value) = 0;
  virtual void SetLateStart(CLPTask* task, double value) = 0;
  virtual void SetLateFinish(CLPTask* task, double value) = 0;
  virtual void SetStartSlack(CLPTask* task, double value) = 0;
  virtual void SetFinishSlack(CLPTask* task, double value) = 0;
  virtual void SetCritical(CLPTask* task, bool critical) = 0;
};

struct SLPScheduleResult {
  std::vector<CLPTask*> startTasks;  // the to-task of no edge, in task order
  std::vector<CLPTask*> endTasks;    // the from-task of no edge, in task order
  double projectFinish = 0.0;
};

// tasks: every task in task-list order; projectStart: the smallest design start of the
// projects' root tasks (0.0 without a project).
SLPScheduleResult LPRecalculateSchedule(const CLPDependencyGraph& graph,
                                        const std::vector<CLPTask*>& tasks,
                                        const ILPCalendarMSGetData& calendar, double projectStart,
                                        ILPScheduleTarget& target);

// The calendar operations as the scheduling code uses them: a date or a duration, falling back
// to the input date (or 0 for a duration) when the calendar cannot answer.
double LPAddWork(const ILPCalendarMSGetData& cal, double start, double duration);
double LPSubtractWork(const ILPCalendarMSGetData& cal, double end, double duration);
double LPWorkBetween(const ILPCalendarMSGetData& cal, double start, double end);
