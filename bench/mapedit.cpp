// The map controller: one topic added, renamed and moved on a 10,000-topic page, each as one
// undo step with its drawing updates (goal: within a 60 Hz frame, 16 ms), and every drawing of
// a 10,000 and a 100,000-topic page built from the kernel.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"

namespace {

struct BigMap {
  // A central topic with branches of 100 topics of 9 sub-topics each, made in one change
  // before the page views exist; installing them draws the page once.
  explicit BigMap(int topics) {
    doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    page = dynamic_cast<CLPProject*>(doc->AddPage());
    branches =
        GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager);
    central = branches->GetRootBranchPos(page);
    doc->GetKernel()->BeginChange();
    int made = 1;
    for (int b = 0; made < topics; ++b) {
      ILMBranchPos* branch = branches->AddBranchPos(central, 900 + b, 700, false, nullptr);
      ++made;
      for (int t = 0; t < 10 && made < topics; ++t, ++made) {
        ILMBranchPos* topic = branches->AddBranchPos(branch, 1000 + t, 700 + b, false, nullptr);
        topic->GetBranch()->GetTask()->SetName(u"A topic of the map");
        last = topic;
      }
    }
    doc->GetKernel()->EndChange();
    doc->GetUndoManager()->ClearHistory();
  }
  void Install() { views = CLMViewManager::Install(*doc); }
  template <class F>
  void Command(F f) {
    doc->GetStateUndoManager()->BeginCommand(0);
    doc->GetKernel()->BeginChange();
    f();
    doc->GetKernel()->EndChange();
    doc->GetStateUndoManager()->EndCommand();
  }

  std::unique_ptr<CLMDocument> doc;
  CLPProject* page = nullptr;
  CLMBranchManager* branches = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* last = nullptr;
  CLMViewManager* views = nullptr;
};

BigMap& TenThousand() {
  static BigMap* map = [] {
    auto* m = new BigMap(10000);
    m->Install();
    return m;
  }();
  return *map;
}

void BM_AddTopicOn10k(benchmark::State& state) {
  BigMap& m = TenThousand();
  for (auto _ : state) {
    m.Command([&] { m.branches->AddBranchPos(m.central, 500, 500, false, nullptr); });
  }
}
BENCHMARK(BM_AddTopicOn10k)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_RenameTopicOn10k(benchmark::State& state) {
  BigMap& m = TenThousand();
  int n = 0;
  for (auto _ : state) {
    m.Command([&] { m.last->GetBranch()->GetTask()->SetName(n++ % 2 ? u"Renamed" : u"Again"); });
  }
}
BENCHMARK(BM_RenameTopicOn10k)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_MoveTopicOn10k(benchmark::State& state) {
  BigMap& m = TenThousand();
  int n = 0;
  for (auto _ : state) {
    const SLMPoint at = m.last->GetPosition();
    m.Command([&] { m.last->MoveTo(at.x + (n++ % 2 ? 5 : -5), at.y); });
  }
}
BENCHMARK(BM_MoveTopicOn10k)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_BuildDrawings(benchmark::State& state) {
  BigMap m(static_cast<int>(state.range(0)));
  m.Install();
  CLMIdeoraViewController* c = m.views->GetController(-1);
  for (auto _ : state) {
    m.doc->GetStateUndoManager()->BeginCommand(0);
    c->BuildDrawingsFromKernel();
    m.doc->GetStateUndoManager()->EndCommand();
  }
  state.counters["topics"] = static_cast<double>(c->GetLinks()->topicDrawings.size());
}
BENCHMARK(BM_BuildDrawings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
