// Find and Replace over a 100,000-topic page: the first match of a fresh search (goal: under
// 50 ms) where the only match sits at the last topic in tree order, and a search that finds
// nothing and walks the whole page.

#include <benchmark/benchmark.h>

#include "bench/BenchMaps.h"
#include "dialogs/find/CLMFindDlgController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
// Built with the Qt-backed layers only.
#include "view/text/CSXRtfReader.h"

namespace {

struct FindMap {
  explicit FindMap(int topics) : doc(BuildBenchMap(topics)) {
    CSXKernel& kernel = *doc->GetKernel();
    auto* pages = GetManagerAs<CLPProjectManager>(*kernel.GetObjectManager(), ll_LPProjectManager);
    auto* branches = GetManagerAs<CLMBranchManager>(*kernel.GetObjectManager(), ll_LMBranchManager);
    page = pages->GetListItem(0);
    // The last topic in tree order: down the last child from the central topic.
    ILMBranchPos* last = branches->GetRootBranchPos(page);
    while (last->GetChildCount() > 0) last = last->GetChildBranchPos(last->GetChildCount() - 1);
    kernel.BeginChange();
    last->GetBranch()->GetTask()->SetName(u"the needle here");
    kernel.EndChange();
    controller.InitData();
    controller.SetContext(doc.get(), CLMViewManager::PageIdOf(page));
  }
  std::unique_ptr<CLMDocument> doc;
  ILPProject* page = nullptr;
  CLMFindDlgController controller;
};

void BM_FindFirstMatch(benchmark::State& state) {
  FindMap map(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    map.controller.Reset();
    const bool found = map.controller.FindNext(u"needle", false, true, false);
    if (!found) state.SkipWithError("no match");
  }
}
BENCHMARK(BM_FindFirstMatch)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FindNothing(benchmark::State& state) {
  FindMap map(static_cast<int>(state.range(0)));
  map.controller.Data()->notes.SetValue(true);
  map.controller.Data()->hyperlinks.SetValue(true);
  for (auto _ : state) {
    map.controller.Reset();
    if (map.controller.FindNext(u"absent", false, false, false)) state.SkipWithError("a match");
  }
}
BENCHMARK(BM_FindNothing)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
