#pragma once
// The schedule recalculation over the dependency graph: early dates by a forward pass from the
// tasks nothing precedes, late dates by a backward pass from the tasks nothing follows, then
// the slacks and the critical marks. Every write goes through the target, whose setters post
// the task events.

#include <cstdint>
#include <set>
#include <unordered_map>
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

// What a recalculation keeps for the next one, so that after an edit only the tasks whose
// inputs changed, and the tasks whose dates follow from theirs, are scheduled again. Each task's
// dates are a function of its neighbours' stored dates, its edges in the graph's order and its
// own duration, so scheduling again only where an input moved gives what a full recalculation
// gives. Only the rescheduled tasks get their slacks and critical marks written.
class CLPScheduleCache {
 public:
  // The next Update refuses, so the caller runs a full recalculation.
  void Invalidate() { valid_ = false; }
  bool IsValid() const { return valid_; }

  // A full recalculation (LPRecalculateSchedule) that also keeps what Update needs.
  SLPScheduleResult Full(const CLPDependencyGraph& graph, const std::vector<CLPTask*>& tasks,
                         const ILPCalendarMSGetData& calendar, double projectStart,
                         ILPScheduleTarget& target);

  // changed: tasks (present, not deleted) whose edges, duration or links changed since the last
  // recalculation; gone: tasks that left the graph, only used as keys. False, with nothing
  // written, when the last recalculation left nothing to build on (another calendar or project
  // start, a cycle, or no recalculation yet): the caller then runs Full.
  bool Update(const CLPDependencyGraph& graph, const std::vector<CLPTask*>& changed,
              const std::vector<CLPTask*>& gone, const ILPCalendarMSGetData& calendar,
              double projectStart, ILPScheduleTarget& target);

  // The last Full or Update could not walk a duration or lag within the supported dates: it
  // wrote nothing, and the change that asked for it must be refused.
  bool LastRunFailed() const { return failed_; }

  // Tasks scheduled by the last Update (for tests and benchmarks).
  size_t GetLastUpdateSize() const { return lastUpdateSize_; }

 private:
  void SetEndFinish(CLPTask* task, double finish);
  void EraseEnd(CLPTask* task);
  double ProjectFinish() const;
  bool RankAll(const CLPDependencyGraph& graph, const std::vector<CLPTask*>& extra);
  bool Ranked(const CLPDependencyGraph& graph, const std::vector<CLPTask*>& changed);

  bool valid_ = false;
  bool failed_ = false;
  const ILPCalendarMSGetData* calendar_ = nullptr;
  double projectStart_ = 0.0;
  // A topological order of the tasks (edges run from lower to higher ranks).
  std::unordered_map<CLPTask*, int64_t> rank_;
  int64_t lowRank_ = 0;
  int64_t highRank_ = 0;
  // The early finish of every end task, for the project finish.
  std::unordered_map<CLPTask*, double> endFinish_;
  std::multiset<double> finishes_;
  double projectFinish_ = 0.0;
  size_t lastUpdateSize_ = 0;
};

// The calendar operations as the scheduling code uses them: a date or a duration, falling back
// to the input date (or 0 for a duration) when the calendar cannot answer.
double LPAddWork(const ILPCalendarMSGetData& cal, double start, double duration);
double LPSubtractWork(const ILPCalendarMSGetData& cal, double end, double duration);
double LPWorkBetween(const ILPCalendarMSGetData& cal, double start, double end);
