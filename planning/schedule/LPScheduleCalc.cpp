#include "planning/schedule/LPScheduleCalc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "planning/core/CLPStateT.h"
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

// What a task's schedule setter keeps: the old value when the new one is within 1e-6 of it or
// is not a number.
double Kept(double old, double value) {
  return !std::isfinite(value) || LPNearlyEqual(old, value) ? old : value;
}

struct Dates {
  double es = 0.0, ef = 0.0, ls = 0.0, lf = 0.0;
};

// One recalculation. Each task's dates are computed once from its neighbours' final dates,
// applying its edges in the graph's order (incoming edges for the early dates, outgoing ones
// for the late dates), and are kept here until they are written: a task's dates depend only on
// its inputs, not on the order in which its neighbours were finished, so a partial run over
// the tasks whose inputs moved lands on the dates a full run gives.
class Pass {
 public:
  Pass(const CLPDependencyGraph& graph, const ILPCalendarMSGetData& cal, ILPScheduleTarget& t)
      : graph_(graph), cal_(cal), t_(t) {}

  struct Node {
    Dates stored;  // as the task had them before this run
    Dates now;
  };

  Node& At(CLPTask* task) {
    auto [it, fresh] = nodes_.try_emplace(task);
    if (fresh) {
      Dates& d = it->second.stored;
      d.es = t_.GetEarlyStart(task);
      d.ef = t_.GetEarlyFinish(task);
      d.ls = t_.GetLateStart(task);
      d.lf = t_.GetLateFinish(task);
      it->second.now = d;
    }
    return it->second;
  }

  // True when the task's early dates moved.
  bool Early(CLPTask* s, double projectStart);
  // True when the task's late dates moved; the early dates must be final.
  bool Late(CLPTask* s, double projectFinish);
  void WriteDates(CLPTask* s);
  void WriteSlacks(CLPTask* s);
  // A walk left the supported dates: the dates computed are not the schedule's.
  bool Failed() const { return failed_; }

 private:
  double Add(double start, double duration) {
    double end = start;
    if (!LPAddWorkingTime(cal_, start, duration, end)) Fail();
    return end;
  }
  double Subtract(double end, double duration) {
    double start = end;
    if (!LPSubtractWorkingTime(cal_, end, duration, start)) Fail();
    return start;
  }
  // A calendar without working time cannot walk at all; that is no date out of range.
  void Fail() { failed_ = failed_ || cal_.HasWorkingTime(); }

  const CLPDependencyGraph& graph_;
  const ILPCalendarMSGetData& cal_;
  ILPScheduleTarget& t_;
  std::unordered_map<CLPTask*, Node> nodes_;
  bool failed_ = false;
};

bool Pass::Early(CLPTask* s, double projectStart) {
  Node& n = At(s);
  double es = n.stored.es;
  double ef = n.stored.ef;
  auto range = graph_.GetIncomingRange(s);
  if (range.first == range.second) {
    es = projectStart;
    ef = Add(es, t_.GetDesignDuration(s));
  }
  bool visited = false;
  for (auto it = range.first; it != range.second; ++it) {
    const CLPGraphItem& edge = *graph_.GetEdge(it->second);
    const Dates& p = At(edge.from).now;
    if (edge.link == nullptr) {
      // s is the parent of edge.from: it spans its children.
      if (!visited) {
        es = p.es;
        ef = p.ef;
        visited = true;
      } else {
        if (p.es < es) es = p.es;
        if (p.ef > ef) ef = p.ef;
      }
      continue;
    }
    const int32_t type = t_.GetLinkType(edge.link);
    const double lag = t_.GetLinkLag(edge.link);
    if (type == LPStartToStart || type == LPFinishToStart) {
      const double e = Add(type == LPStartToStart ? p.es : p.ef, lag);
      if (visited && es >= e) continue;
      es = e;
      ef = Add(e, t_.GetDesignDuration(s));
      visited = true;
    } else if (type == LPStartToFinish || type == LPFinishToFinish) {
      const double e = Add(type == LPStartToFinish ? p.es : p.ef, lag);
      if (visited && ef >= e) continue;
      es = Subtract(e, t_.GetDesignDuration(s));
      ef = e;
      visited = true;
    }
  }
  es = Kept(n.stored.es, es);
  ef = Kept(n.stored.ef, ef);
  const bool moved = es != n.now.es || ef != n.now.ef;
  n.now.es = es;
  n.now.ef = ef;
  return moved;
}

bool Pass::Late(CLPTask* s, double projectFinish) {
  Node& n = At(s);
  // A phase lasts the working time between its early dates, a task its design duration.
  const double d =
      t_.IsPhase(s) ? LPWorkBetween(cal_, n.now.es, n.now.ef) : t_.GetDesignDuration(s);
  double ls = n.stored.ls;
  double lf = n.stored.lf;
  auto range = graph_.GetOutgoingRange(s);
  if (range.first == range.second) {
    lf = projectFinish;
    ls = Subtract(lf, d);
  }
  bool visited = false;
  for (auto it = range.first; it != range.second; ++it) {
    const CLPGraphItem& edge = *graph_.GetEdge(it->second);
    const Dates& q = At(edge.to).now;
    if (edge.link == nullptr) {
      // edge.to is s's parent.
      if (visited && lf <= q.lf) continue;
      lf = q.lf;
      ls = Subtract(lf, d);
      visited = true;
      continue;
    }
    const int32_t type = t_.GetLinkType(edge.link);
    const double lag = t_.GetLinkLag(edge.link);
    if (type == LPStartToStart || type == LPStartToFinish) {
      const double e = Subtract(type == LPStartToStart ? q.ls : q.lf, lag);
      if (visited && ls <= e) continue;
      lf = Add(e, d);
      ls = e;
      visited = true;
    } else if (type == LPFinishToStart || type == LPFinishToFinish) {
      const double e = Subtract(type == LPFinishToStart ? q.ls : q.lf, lag);
      if (visited && lf <= e) continue;
      lf = e;
      ls = Subtract(e, d);
      visited = true;
    }
  }
  ls = Kept(n.stored.ls, ls);
  lf = Kept(n.stored.lf, lf);
  const bool moved = ls != n.now.ls || lf != n.now.lf;
  n.now.ls = ls;
  n.now.lf = lf;
  return moved;
}

void Pass::WriteDates(CLPTask* s) {
  auto it = nodes_.find(s);
  if (it == nodes_.end()) return;
  const Dates& was = it->second.stored;
  const Dates& now = it->second.now;
  if (now.es != was.es) t_.SetEarlyStart(s, now.es);
  if (now.ef != was.ef) t_.SetEarlyFinish(s, now.ef);
  if (now.ls != was.ls) t_.SetLateStart(s, now.ls);
  if (now.lf != was.lf) t_.SetLateFinish(s, now.lf);
}

void Pass::WriteSlacks(CLPTask* s) {
  const Dates& d = At(s).now;
  const double startSlack = LPWorkBetween(cal_, d.es, d.ls);
  t_.SetStartSlack(s, startSlack);
  const double finishSlack = LPWorkBetween(cal_, d.ef, d.lf);
  t_.SetFinishSlack(s, finishSlack);
  t_.SetCritical(s, Near0(startSlack) || Near0(finishSlack));
}

}  // namespace

SLPScheduleResult LPRecalculateSchedule(const CLPDependencyGraph& graph,
                                        const std::vector<CLPTask*>& tasks,
                                        const ILPCalendarMSGetData& calendar, double projectStart,
                                        ILPScheduleTarget& target) {
  CLPScheduleCache cache;
  return cache.Full(graph, tasks, calendar, projectStart, target);
}

// Every task is computed once its predecessors (forward) or successors (backward) are final,
// which takes linear time; the forward order becomes the ranks that Update schedules by. Tasks
// on a cycle (a damaged file) are never final and keep their dates.
SLPScheduleResult CLPScheduleCache::Full(const CLPDependencyGraph& graph,
                                         const std::vector<CLPTask*>& tasks,
                                         const ILPCalendarMSGetData& calendar, double projectStart,
                                         ILPScheduleTarget& target) {
  valid_ = false;
  failed_ = false;
  rank_.clear();
  endFinish_.clear();
  finishes_.clear();
  SLPScheduleResult result;
  Pass pass(graph, calendar, target);
  for (CLPTask* task : tasks) {
    target.SetCritical(task, false);
    if (!graph.HasIncoming(task)) result.startTasks.push_back(task);
    if (!graph.HasOutgoing(task)) result.endTasks.push_back(task);
  }

  std::unordered_map<CLPTask*, size_t> waiting;
  for (const auto& [id, e] : graph.GetEdges()) ++waiting[e.to];
  std::vector<CLPTask*> ready(result.startTasks.rbegin(), result.startTasks.rend());
  std::vector<CLPTask*> released;
  int64_t rank = 0;
  while (!ready.empty()) {
    CLPTask* p = ready.back();
    ready.pop_back();
    pass.Early(p, projectStart);
    rank_[p] = rank++;
    auto range = graph.GetOutgoingRange(p);
    if (range.first == range.second) SetEndFinish(p, pass.At(p).now.ef);
    released.clear();
    for (auto it = range.first; it != range.second; ++it) {
      CLPTask* s = graph.GetEdge(it->second)->to;
      if (--waiting[s] == 0) released.push_back(s);
    }
    ready.insert(ready.end(), released.rbegin(), released.rend());
  }
  result.projectFinish = projectFinish_ = ProjectFinish();

  waiting.clear();
  for (const auto& [id, e] : graph.GetEdges()) ++waiting[e.from];
  ready.assign(result.endTasks.rbegin(), result.endTasks.rend());
  while (!ready.empty()) {
    CLPTask* p = ready.back();
    ready.pop_back();
    pass.Late(p, result.projectFinish);
    auto range = graph.GetIncomingRange(p);
    released.clear();
    for (auto it = range.first; it != range.second; ++it) {
      CLPTask* s = graph.GetEdge(it->second)->from;
      if (--waiting[s] == 0) released.push_back(s);
    }
    ready.insert(ready.end(), released.rbegin(), released.rend());
  }

  if (pass.Failed()) {
    // Nothing is written: the change that led here is refused as a whole.
    failed_ = true;
    return result;
  }
  for (CLPTask* task : tasks) pass.WriteDates(task);
  for (CLPTask* task : tasks) pass.WriteSlacks(task);

  valid_ =
      std::all_of(tasks.begin(), tasks.end(), [this](CLPTask* t) { return rank_.count(t) != 0; });
  lowRank_ = 0;
  highRank_ = rank;
  calendar_ = &calendar;
  projectStart_ = projectStart;
  return result;
}

void CLPScheduleCache::SetEndFinish(CLPTask* task, double finish) {
  auto [it, fresh] = endFinish_.try_emplace(task, finish);
  if (!fresh) {
    if (it->second == finish) return;
    finishes_.erase(finishes_.find(it->second));
    it->second = finish;
  }
  finishes_.insert(finish);
}

void CLPScheduleCache::EraseEnd(CLPTask* task) {
  auto it = endFinish_.find(task);
  if (it == endFinish_.end()) return;
  finishes_.erase(finishes_.find(it->second));
  endFinish_.erase(it);
}

double CLPScheduleCache::ProjectFinish() const {
  return finishes_.empty() ? 0.0 : std::max(0.0, *finishes_.rbegin());
}

// New tasks at the start or the end of the order get a rank below or above all others; when an
// edge of a changed task runs against the order, every task is ranked again.
bool CLPScheduleCache::Ranked(const CLPDependencyGraph& graph,
                              const std::vector<CLPTask*>& changed) {
  for (CLPTask* c : changed) {
    if (rank_.count(c)) continue;
    if (!graph.HasIncoming(c))
      rank_[c] = --lowRank_;
    else if (!graph.HasOutgoing(c))
      rank_[c] = ++highRank_;
  }
  auto rankOf = [this](CLPTask* t) {
    auto it = rank_.find(t);
    return it == rank_.end() ? std::optional<int64_t>() : std::optional<int64_t>(it->second);
  };
  for (CLPTask* c : changed) {
    const auto rc = rankOf(c);
    bool ordered = rc.has_value();
    graph.ForEachIncoming(c, [&](const CLPGraphItem& e) {
      const auto r = rankOf(e.from);
      ordered = ordered && r && *r < *rc;
    });
    graph.ForEachOutgoing(c, [&](const CLPGraphItem& e) {
      const auto r = rankOf(e.to);
      ordered = ordered && r && *rc < *r;
    });
    if (!ordered) return RankAll(graph, changed);
  }
  return true;
}

bool CLPScheduleCache::RankAll(const CLPDependencyGraph& graph,
                               const std::vector<CLPTask*>& extra) {
  rank_.clear();
  std::unordered_map<CLPTask*, size_t> waiting;
  std::vector<CLPTask*> nodes(extra);
  for (const auto& [id, e] : graph.GetEdges()) {
    if (waiting.try_emplace(e.from, 0).second) nodes.push_back(e.from);
    if (waiting.try_emplace(e.to, 0).second) nodes.push_back(e.to);
    ++waiting[e.to];
  }
  std::vector<CLPTask*> ready;
  for (CLPTask* t : nodes) {
    if (waiting[t] == 0) ready.push_back(t);
  }
  int64_t rank = 0;
  while (!ready.empty()) {
    CLPTask* p = ready.back();
    ready.pop_back();
    if (!rank_.try_emplace(p, rank).second) continue;
    ++rank;
    graph.ForEachOutgoing(p, [&](const CLPGraphItem& e) {
      if (--waiting[e.to] == 0) ready.push_back(e.to);
    });
  }
  lowRank_ = 0;
  highRank_ = rank;
  for (const auto& [t, w] : waiting) {
    if (!rank_.count(t)) {
      valid_ = false;  // a cycle: only a full recalculation knows what to keep
      return false;
    }
  }
  return true;
}

bool CLPScheduleCache::Update(const CLPDependencyGraph& graph, const std::vector<CLPTask*>& changed,
                              const std::vector<CLPTask*>& gone,
                              const ILPCalendarMSGetData& calendar, double projectStart,
                              ILPScheduleTarget& target) {
  lastUpdateSize_ = 0;
  failed_ = false;
  if (!valid_ || &calendar != calendar_ || projectStart != projectStart_) return false;
  // The project finish of the last run: a task gone may have been the last to finish.
  const double finishBefore = projectFinish_;
  for (CLPTask* t : gone) {
    rank_.erase(t);
    EraseEnd(t);
  }
  if (!Ranked(graph, changed)) return false;

  Pass pass(graph, calendar, target);
  using Item = std::pair<int64_t, CLPTask*>;
  std::unordered_set<CLPTask*> queued;
  std::unordered_set<CLPTask*> rescheduled(changed.begin(), changed.end());
  // Ranks only grow along edges, so a task is taken once all its inputs are final; a push
  // against the order means the ranks are wrong, and a full run takes over.
  auto push = [&](auto& heap, CLPTask* t, bool later, int64_t current) {
    auto it = rank_.find(t);
    if (it == rank_.end() || (later ? it->second <= current : it->second >= current)) {
      return false;
    }
    if (queued.insert(t).second) heap.emplace(it->second, t);
    return true;
  };

  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> forward;
  for (CLPTask* c : changed) {
    if (!push(forward, c, true, std::numeric_limits<int64_t>::min())) return false;
  }
  std::vector<CLPTask*> earlyMoved;
  while (!forward.empty()) {
    // Plain names, not a structured binding: the lambda below captures the rank.
    const int64_t r = forward.top().first;
    CLPTask* const s = forward.top().second;
    forward.pop();
    queued.erase(s);
    if (!pass.Early(s, projectStart)) continue;
    earlyMoved.push_back(s);
    bool ok = true;
    graph.ForEachOutgoing(s,
                          [&](const CLPGraphItem& e) { ok = push(forward, e.to, true, r) && ok; });
    if (!ok) return false;
  }
  for (CLPTask* t : changed) {
    if (graph.HasOutgoing(t))
      EraseEnd(t);
    else
      SetEndFinish(t, pass.At(t).now.ef);
  }
  for (CLPTask* t : earlyMoved) {
    rescheduled.insert(t);
    if (!graph.HasOutgoing(t)) SetEndFinish(t, pass.At(t).now.ef);
  }
  const double projectFinish = ProjectFinish();

  std::priority_queue<Item> backward;
  const int64_t top = std::numeric_limits<int64_t>::max();
  bool ok = true;
  for (CLPTask* c : changed) ok = push(backward, c, false, top) && ok;
  // A phase's late dates follow its span, every end task's the project finish.
  for (CLPTask* t : earlyMoved) {
    if (target.IsPhase(t)) ok = push(backward, t, false, top) && ok;
  }
  if (projectFinish != finishBefore) {
    for (const auto& [t, finish] : endFinish_) ok = push(backward, t, false, top) && ok;
  }
  if (!ok) return false;
  while (!backward.empty()) {
    const int64_t r = backward.top().first;
    CLPTask* const s = backward.top().second;
    backward.pop();
    queued.erase(s);
    if (!pass.Late(s, projectFinish)) continue;
    rescheduled.insert(s);
    graph.ForEachIncoming(
        s, [&](const CLPGraphItem& e) { ok = push(backward, e.from, false, r) && ok; });
    if (!ok) return false;
  }

  if (pass.Failed()) {
    // Nothing is written, and what was kept for the next run no longer matches the tasks.
    failed_ = true;
    valid_ = false;
    return true;
  }
  std::vector<Item> order;
  order.reserve(rescheduled.size());
  for (CLPTask* t : rescheduled) order.emplace_back(rank_.at(t), t);
  std::sort(order.begin(), order.end());
  for (const auto& [r, t] : order) pass.WriteDates(t);
  for (const auto& [r, t] : order) pass.WriteSlacks(t);
  lastUpdateSize_ = order.size();
  projectFinish_ = projectFinish;
  return true;
}
