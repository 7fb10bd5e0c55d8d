// Recalculating the schedule of a chain and of a wide fan of linked tasks, in a planning
// kernel (events, strategies and the dependency graph) and in the bare passes.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/kernel/CSXKernelSetup.h"
#include "planning/calendar/LPDurationUnits.h"
#include "planning/calendar/LPWorkingTime.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "planning/core/LPPlanningManagers.h"
#include "planning/links/CLPDependencyManager.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/schedule/LPScheduleCalc.h"
#include "planning/schedule/LPSchedulingManagers.h"
#include "planning/task/CLPTaskManager.h"

namespace {

constexpr double kMonday8 = 36528.0 + 8.0 / 24;

// A planning kernel whose page holds n tasks of one working day, linked finish-to-start as
// a chain (t0 -> t1 -> ... ) or as a fan (t0 -> every other task).
struct Network {
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel;
  ILPTask* first = nullptr;
  ILPTask* last = nullptr;
  CLPDependencyManager* deps = nullptr;

  Network(int n, bool chain) {
    LPRegisterPlanningManagers();
    LPRegisterSchedulingManagers();
    kernel = CreatePlanningKernel(&undo);
    CSXObjectManager& om = *kernel->GetObjectManager();
    auto* projects = GetManagerAs<CLPProjectManager>(om, ll_LPProjectManager);
    auto* links = GetManagerAs<CLPLinkManager>(om, ll_LPLinkManager);
    deps = GetManagerAs<CLPDependencyManager>(om, ll_LPDependencyManager);
    kernel->BeginChange();
    ILPTask* central = projects->CreateProject()->GetRootTask()->AddSubtask(0);
    central->SetStartDate(kMonday8);
    std::vector<ILPTask*> tasks;
    tasks.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      ILPTask* t = central->AddSubtask(-1);
      t->SetStartDate(kMonday8);
      tasks.push_back(t);
    }
    kernel->EndChange();
    // Each link's check delivers the pending events, and the task manager answers every
    // delivery with a schedule run; set-up links with it switched off and settles after.
    auto* taskManager = GetManagerAs<CLPTaskManager>(om, ll_LPTaskManager);
    taskManager->SetEnabled(false);
    kernel->BeginChange();
    for (int i = 1; i < n; ++i) {
      links->AddLink(chain ? tasks[static_cast<size_t>(i - 1)] : tasks[0],
                     tasks[static_cast<size_t>(i)], LPFinishToStart, 0, 2, false);
    }
    kernel->EndChange();
    taskManager->SetEnabled(true);
    first = tasks[0];
    last = tasks.back();
    first->SetDurationInUnits(2, LPUnitDays);
    undo.ClearHistory();
  }
};

// A full schedule recalculation over the kernel's tasks (what a change of the calendar or of
// the project's start ends with; other edits reschedule only what they reach).
void BM_KernelSchedule(benchmark::State& state, bool chain) {
  const int n = static_cast<int>(state.range(0));
  Network net(n, chain);
  for (auto _ : state) {
    net.kernel->BeginChange();
    net.deps->RecalculateScheduleFully();
    net.kernel->EndChange();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  // Calendar days from the first task's start to the last one's finish: the links took hold.
  state.counters["span_days"] = net.last->GetDesignFinishDate() - net.first->GetDesignStartDate();
}

// A change of the first task's duration: its strategy, the successors' strategies through
// the links, and the schedule of every task after it.
void BM_KernelEditFirst(benchmark::State& state, bool chain) {
  const int n = static_cast<int>(state.range(0));
  Network net(n, chain);
  double days = 1.0;
  for (auto _ : state) {
    days = days == 1.0 ? 2.0 : 1.0;
    net.first->SetDurationInUnits(days, LPUnitDays);
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

// The two passes alone, over plain task records: what the algorithm costs without the kernel.
struct PlainTask {
  double duration = 1.0 / 3;
  double es = 0, ef = 0, ls = 0, lf = 0;
};

class PlainTarget : public ILPScheduleTarget {
 public:
  static PlainTask& Of(CLPTask* t) { return *reinterpret_cast<PlainTask*>(t); }
  bool IsPhase(CLPTask*) const override { return false; }
  int32_t GetLinkType(CLPLink*) const override { return LPFinishToStart; }
  double GetLinkLag(CLPLink*) const override { return 0.0; }
  double GetDesignDuration(CLPTask* t) const override { return Of(t).duration; }
  double GetEarlyStart(CLPTask* t) const override { return Of(t).es; }
  double GetEarlyFinish(CLPTask* t) const override { return Of(t).ef; }
  double GetLateStart(CLPTask* t) const override { return Of(t).ls; }
  double GetLateFinish(CLPTask* t) const override { return Of(t).lf; }
  void SetEarlyStart(CLPTask* t, double v) override { Of(t).es = v; }
  void SetEarlyFinish(CLPTask* t, double v) override { Of(t).ef = v; }
  void SetLateStart(CLPTask* t, double v) override { Of(t).ls = v; }
  void SetLateFinish(CLPTask* t, double v) override { Of(t).lf = v; }
  void SetStartSlack(CLPTask*, double) override {}
  void SetFinishSlack(CLPTask*, double) override {}
  void SetCritical(CLPTask*, bool) override {}
};

class PlainWeek : public ILPCalendarMSGetData {
 public:
  PlainWeek() {
    for (int i = 0; i < 7; ++i) {
      days_[i].working = (i >= 1 && i <= 5) ? 1 : 0;
      days_[i].AddInterval(8.0 / 24, 12.0 / 24);
      days_[i].AddInterval(13.0 / 24, 17.0 / 24);
    }
  }
  bool HasWorkingTime() const override { return true; }
  const SLPCalendarDay* GetDayDescription(double date) const override {
    const int w = LPWeekDay(date);
    return w < 0 ? nullptr : &days_[w];
  }

 private:
  SLPCalendarDay days_[7];
};

void BM_PlainPasses(benchmark::State& state, bool chain) {
  const int n = static_cast<int>(state.range(0));
  std::vector<PlainTask> records(static_cast<size_t>(n));
  std::vector<CLPTask*> tasks;
  char linkCell = 0;
  CLPDependencyGraph graph;
  for (auto& r : records) tasks.push_back(reinterpret_cast<CLPTask*>(&r));
  for (int i = 1; i < n; ++i) {
    graph.AddEdge(tasks[static_cast<size_t>(chain ? i - 1 : 0)], tasks[static_cast<size_t>(i)],
                  reinterpret_cast<CLPLink*>(&linkCell));
  }
  PlainWeek week;
  PlainTarget target;
  for (auto _ : state) LPRecalculateSchedule(graph, tasks, week, kMonday8, target);
  state.SetComplexityN(n);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

}  // namespace

BENCHMARK_CAPTURE(BM_PlainPasses, chain, true)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_CAPTURE(BM_PlainPasses, fan, false)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_CAPTURE(BM_KernelSchedule, chain, true)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_CAPTURE(BM_KernelSchedule, fan, false)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_CAPTURE(BM_KernelEditFirst, chain, true)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_CAPTURE(BM_KernelEditFirst, fan, false)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
