// Planning kernel: growing a page of topics in one step with undo and redo, a deep chain of
// subtasks one step at a time (near-linear: 1,000 and 5,000 levels), and the working-time
// arithmetic of the standard calendar.

#include <benchmark/benchmark.h>

#include "framework/kernel/CSXKernelSetup.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/core/LPPlanningManagers.h"
#include "planning/links/CLPDependencyManager.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/schedule/LPSchedulingManagers.h"
#include "planning/task/CLPTask.h"

namespace {

CLPCalendarManagerMS& Calendars(CSXKernel& kernel) {
  return *dynamic_cast<CLPCalendarManagerMS*>(
      kernel.GetObjectManager()->GetManager(ll_LPCalendarManagerMS));
}

// Topics under a central topic, ten per branch; one undo step; then undo and redo.
void BM_GrowPage(benchmark::State& state) {
  LPRegisterPlanningManagers();
  const auto topics = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CSXStateUndoManager undo;
    std::unique_ptr<CSXKernel> kernel = CreateMapKernel(&undo);
    auto* projects = dynamic_cast<CLPProjectManager*>(
        kernel->GetObjectManager()->GetManager(ll_LPProjectManager));
    kernel->BeginChange();
    ILPTask* central = projects->CreateProject()->GetRootTask()->AddSubtask(0);
    ILPTask* branch = central;
    for (int i = 0; i < topics; ++i) {
      if (i % 10 == 0) branch = central->AddSubtask(-1);
      branch->AddSubtask(-1);
    }
    kernel->EndChange();
    undo.Undo();
    undo.Redo();
    benchmark::DoNotOptimize(kernel.get());
  }
  state.SetItemsProcessed(state.iterations() * topics);
}
BENCHMARK(BM_GrowPage)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A chain of subtasks built one level at a time, each addition its own undo step, the way a
// user types a deep outline: every new subtask turns its parent into a phase. In the planning
// kernel each step ends with a schedule recalculation, which reschedules only the new subtask
// and its parent. Mode 0: map kernel; 1: planning kernel; 2: planning kernel whose page also
// holds a linked pair of tasks (links into phases must then be looked for above each new
// subtask).
void BM_DeepChainOneStepAtATime(benchmark::State& state) {
  LPRegisterPlanningManagers();
  LPRegisterSchedulingManagers();
  const auto levels = static_cast<int>(state.range(0));
  const int64_t mode = state.range(1);
  size_t full = 0;
  for (auto _ : state) {
    CSXStateUndoManager undo;
    std::unique_ptr<CSXKernel> kernel =
        mode != 0 ? CreatePlanningKernel(&undo) : CreateMapKernel(&undo);
    CSXObjectManager& om = *kernel->GetObjectManager();
    auto* projects = GetManagerAs<CLPProjectManager>(om, ll_LPProjectManager);
    kernel->BeginChange();
    ILPTask* root = projects->CreateProject()->GetRootTask();
    kernel->EndChange();
    if (mode == 2) {
      ILPTask* a = root->AddSubtask(-1);
      ILPTask* b = root->AddSubtask(-1);
      GetManagerAs<CLPLinkManager>(om, ll_LPLinkManager)
          ->AddLink(a, b, LPFinishToStart, 0, LPUnitDays, false);
    }
    // The chain goes last: items after it in the outline are numbered again at every level.
    ILPTask* task = root->AddSubtask(-1);
    for (int i = 1; i < levels; ++i) task = task->AddSubtask(0);
    benchmark::DoNotOptimize(task);
    if (auto* deps = GetManagerAs<CLPDependencyManager>(om, ll_LPDependencyManager))
      full = deps->GetFullScheduleCount();
  }
  state.SetItemsProcessed(state.iterations() * levels);
  state.SetLabel(mode == 0 ? "map kernel" : mode == 1 ? "planning kernel" : "planning, linked");
  // Full schedule recalculations in the last build (the rest rescheduled part of the tasks).
  if (mode != 0) state.counters["full_runs"] = static_cast<double>(full);
}
BENCHMARK(BM_DeepChainOneStepAtATime)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({5000, 2})
    ->Unit(benchmark::kMillisecond);

// One year of working time added day by day from a Monday morning.
void BM_AddWorkingTimeOneYear(benchmark::State& state) {
  LPRegisterPlanningManagers();
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel = CreateMapKernel(&undo);
  CLPCalendarMS* cal = Calendars(*kernel).Standard();
  cal->SetExceptedDay(36530.0, true);
  const double start = 36528.0 + 8.0 / 24;
  const double workingYear = 250 * 8.0 / 24;
  for (auto _ : state) {
    double end = 0;
    cal->AddWorkingTime(start, workingYear, end, nullptr);
    double between = 0;
    cal->WorkingTimeBetween(start, end, between, nullptr);
    benchmark::DoNotOptimize(between);
  }
  state.SetItemsProcessed(state.iterations() * 365 * 2);  // days walked
}
BENCHMARK(BM_AddWorkingTimeOneYear)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
