#include "planning/schedule/LPScheduleCalc.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "planning/links/LPLinkTypes.h"

double LPAddWork(const ILPCalendarMSGetData& cal, double start, double duration) {
  double end = start;
  if (!LPAddWorkingTime(cal, start, duration, end)) return start;
  return end;
}

double LPSubtractWork(const ILPCalendarMSGetData& cal, double end, double duration) {
  double start = end;
  if (!LPSubtractWorkingTime(cal, end, duration, start)) return end;
  return start;
}

double LPWorkBetween(const ILPCalendarMSGetData& cal, double start, double end) {
  double duration = 0.0;
  if (!LPWorkingTimeBetween(cal, start, end, duration)) return 0.0;
  return duration;
}

namespace {

bool Near0(double v) {
  return std::fabs(v) <= 1e-6;
}

struct Transient {
  bool forward = false;
  bool backward = false;
  double span = 0.0;  // working time of a phase between its early dates
};

class Scheduler {
 public:
  Scheduler(const CLPDependencyGraph& graph, const ILPCalendarMSGetData& cal,
            ILPScheduleTarget& target)
      : graph_(graph), cal_(cal), t_(target) {}

  void Forward(const std::vector<CLPTask*>& starts, double& projectFinish);
  void Backward(const std::vector<CLPTask*>& ends);
  double PhaseSpan(CLPTask* task);
  double BackwardDuration(CLPTask* task);
  Transient& State(CLPTask* task) { return state_[task]; }

 private:
  bool ForwardEdge(CLPTask* p, const CLPGraphItem& edge);
  bool BackwardEdge(CLPTask* p, const CLPGraphItem& edge);

  const CLPDependencyGraph& graph_;
  const ILPCalendarMSGetData& cal_;
  ILPScheduleTarget& t_;
  std::unordered_map<CLPTask*, Transient> state_;
};

double Scheduler::PhaseSpan(CLPTask* task) {
  Transient& s = State(task);
  s.span = LPWorkBetween(cal_, t_.GetEarlyStart(task), t_.GetEarlyFinish(task));
  return s.span;
}

double Scheduler::BackwardDuration(CLPTask* task) {
  if (!t_.IsPhase(task)) return t_.GetDesignDuration(task);
  if (State(task).backward) return State(task).span;
  return PhaseSpan(task);
}

bool Scheduler::ForwardEdge(CLPTask* p, const CLPGraphItem& edge) {
  CLPTask* s = edge.to;
  Transient& ss = State(s);
  if (edge.link == nullptr) {
    // s is p's parent: it spans its children.
    if (!ss.forward) {
      t_.SetEarlyFinish(s, t_.GetEarlyFinish(p));
      t_.SetEarlyStart(s, t_.GetEarlyStart(p));
      ss.forward = true;
      return true;
    }
    bool changed = false;
    if (t_.GetEarlyStart(p) < t_.GetEarlyStart(s)) {
      t_.SetEarlyStart(s, t_.GetEarlyStart(p));
      changed = true;
    }
    if (t_.GetEarlyFinish(p) > t_.GetEarlyFinish(s)) {
      t_.SetEarlyFinish(s, t_.GetEarlyFinish(p));
      changed = true;
    }
    return changed;
  }
  const int32_t type = t_.GetLinkType(edge.link);
  const double lag = t_.GetLinkLag(edge.link);
  if (type == LPStartToStart || type == LPFinishToStart) {
    const double e =
        LPAddWork(cal_, type == LPStartToStart ? t_.GetEarlyStart(p) : t_.GetEarlyFinish(p), lag);
    if (ss.forward && t_.GetEarlyStart(s) >= e) return false;
    t_.SetEarlyStart(s, e);
    t_.SetEarlyFinish(s, LPAddWork(cal_, e, t_.GetDesignDuration(s)));
    ss.forward = true;
    return true;
  }
  if (type == LPStartToFinish || type == LPFinishToFinish) {
    const double e =
        LPAddWork(cal_, type == LPStartToFinish ? t_.GetEarlyStart(p) : t_.GetEarlyFinish(p), lag);
    if (ss.forward && t_.GetEarlyFinish(s) >= e) return false;
    t_.SetEarlyStart(s, LPSubtractWork(cal_, e, t_.GetDesignDuration(s)));
    t_.SetEarlyFinish(s, e);
    ss.forward = true;
    return true;
  }
  return false;
}

// Each task passes its dates on once they are final: once every edge into it (forward) or
// out of it (backward) has been applied. Every edge is applied once, so the passes take
// linear time, where re-visiting a task whenever its dates move can cost a visit per path.
// Dates only grow (forward) or shrink (backward) edge by edge, so the result is the one the
// re-visits settle on; a link that leaves a phase sees the phase's final early start. Tasks
// on a cycle (a damaged file) are never final and keep their dates.
void Scheduler::Forward(const std::vector<CLPTask*>& starts, double& projectFinish) {
  std::unordered_map<CLPTask*, size_t> waiting;
  for (const auto& [id, e] : graph_.GetEdges()) ++waiting[e.to];
  std::vector<CLPTask*> ready(starts.rbegin(), starts.rend());
  while (!ready.empty()) {
    CLPTask* p = ready.back();
    ready.pop_back();
    if (!graph_.HasOutgoing(p)) {
      projectFinish = std::max(projectFinish, t_.GetEarlyFinish(p));
      continue;
    }
    auto range = graph_.GetOutgoingRange(p);
    std::vector<CLPTask*> released;
    for (auto it = range.first; it != range.second; ++it) {
      const CLPGraphItem& edge = *graph_.GetEdge(it->second);
      ForwardEdge(p, edge);
      if (--waiting[edge.to] == 0) released.push_back(edge.to);
    }
    ready.insert(ready.end(), released.rbegin(), released.rend());
  }
}

bool Scheduler::BackwardEdge(CLPTask* p, const CLPGraphItem& edge) {
  CLPTask* s = edge.from;
  Transient& ss = State(s);
  if (edge.link == nullptr) {
    // p is s's parent.
    if (ss.backward && t_.GetLateFinish(s) <= t_.GetLateFinish(p)) return false;
    t_.SetLateFinish(s, t_.GetLateFinish(p));
    double d = t_.GetDesignDuration(s);
    if (t_.IsPhase(s)) d = ss.backward ? ss.span : PhaseSpan(s);
    t_.SetLateStart(s, LPSubtractWork(cal_, t_.GetLateFinish(s), d));
    State(s).backward = true;
    return true;
  }
  const int32_t type = t_.GetLinkType(edge.link);
  const double lag = t_.GetLinkLag(edge.link);
  if (type == LPStartToStart || type == LPStartToFinish) {
    const double e = LPSubtractWork(
        cal_, type == LPStartToStart ? t_.GetLateStart(p) : t_.GetLateFinish(p), lag);
    if (ss.backward && t_.GetLateStart(s) <= e) return false;
    t_.SetLateFinish(s, LPAddWork(cal_, e, BackwardDuration(s)));
    t_.SetLateStart(s, e);
    State(s).backward = true;
    return true;
  }
  if (type == LPFinishToStart || type == LPFinishToFinish) {
    const double e = LPSubtractWork(
        cal_, type == LPFinishToStart ? t_.GetLateStart(p) : t_.GetLateFinish(p), lag);
    if (ss.backward && t_.GetLateFinish(s) <= e) return false;
    t_.SetLateFinish(s, e);
    t_.SetLateStart(s, LPSubtractWork(cal_, e, BackwardDuration(s)));
    State(s).backward = true;
    return true;
  }
  return false;
}

void Scheduler::Backward(const std::vector<CLPTask*>& ends) {
  std::unordered_map<CLPTask*, size_t> waiting;
  for (const auto& [id, e] : graph_.GetEdges()) ++waiting[e.from];
  std::vector<CLPTask*> ready(ends.rbegin(), ends.rend());
  while (!ready.empty()) {
    CLPTask* p = ready.back();
    ready.pop_back();
    auto range = graph_.GetIncomingRange(p);
    std::vector<CLPTask*> released;
    for (auto it = range.first; it != range.second; ++it) {
      const CLPGraphItem& edge = *graph_.GetEdge(it->second);
      BackwardEdge(p, edge);
      if (--waiting[edge.from] == 0) released.push_back(edge.from);
    }
    ready.insert(ready.end(), released.rbegin(), released.rend());
  }
}

}  // namespace

SLPScheduleResult LPRecalculateSchedule(const CLPDependencyGraph& graph,
                                        const std::vector<CLPTask*>& tasks,
                                        const ILPCalendarMSGetData& calendar, double projectStart,
                                        ILPScheduleTarget& target) {
  SLPScheduleResult result;
  Scheduler s(graph, calendar, target);
  for (CLPTask* task : tasks) {
    target.SetCritical(task, false);
    if (!graph.HasIncoming(task)) result.startTasks.push_back(task);
    if (!graph.HasOutgoing(task)) result.endTasks.push_back(task);
  }
  for (CLPTask* task : result.startTasks) {
    target.SetEarlyStart(task, projectStart);
    target.SetEarlyFinish(
        task, LPAddWork(calendar, target.GetEarlyStart(task), target.GetDesignDuration(task)));
    s.State(task).forward = true;
  }
  s.Forward(result.startTasks, result.projectFinish);
  for (CLPTask* task : result.endTasks) {
    target.SetLateFinish(task, result.projectFinish);
    double d = target.GetDesignDuration(task);
    if (target.IsPhase(task)) d = s.PhaseSpan(task);
    target.SetLateStart(task, LPSubtractWork(calendar, target.GetLateFinish(task), d));
    s.State(task).backward = true;
  }
  s.Backward(result.endTasks);
  for (CLPTask* task : tasks) {
    const double startSlack =
        LPWorkBetween(calendar, target.GetEarlyStart(task), target.GetLateStart(task));
    target.SetStartSlack(task, startSlack);
    const double finishSlack =
        LPWorkBetween(calendar, target.GetEarlyFinish(task), target.GetLateFinish(task));
    target.SetFinishSlack(task, finishSlack);
    target.SetCritical(task, Near0(startSlack) || Near0(finishSlack));
  }
  return result;
}
