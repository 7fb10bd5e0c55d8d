// The outline: laying out and painting a 100,000-row outline, scrolling it by a page,
// collapsing and expanding a 10,000-row sub-tree, and a numbered outline 4,000 levels deep.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "bench/BenchQt.h"
#include "outline/page/CLMGridControl.h"
#include "view/platform/CWSXViewWin.h"

namespace {

struct Outline {
  // A central topic with `branches` branches of 100 topics of 10 sub-topics each, or, with
  // `depth`, one chain of that many topics below the central topic.
  explicit Outline(int branches, int depth = 0) {
    LMInstallOutline();
    kernel = std::make_unique<CLMGridKernel>();
    kernel->InitializeKernel();
    grid = kernel->GetGridControl();
    SXGridUpdateScope scope(*grid);
    grid->SetHeaderRowFixed(true);
    grid->InsertColumn(0, 420.0, u"Topics");
    grid->InsertColumn(1, 120.0, u"Symbols");
    for (int i = 0; i < 3; ++i) grid->InsertColumn(2 + i, 30.0, u"");
    grid->InsertColumn(5, 30.0, u"Num");
    grid->GetColumnHeader(0)->SetContentKind(1);
    grid->SetTreeColumn(0);
    grid->SetNumbering(true);
    CSXGridControlNode* central = Add(grid->GetRoot(), u"Central");
    CSXGridControlNode* chain = central;
    for (int d = 0; d < depth; ++d) chain = Add(chain, u"Level");
    for (int b = 0; b < branches; ++b) {
      CSXGridControlNode* branch = Add(central, u"Branch");
      first = first ? first : branch;
      for (int t = 0; t < 100; ++t) {
        CSXGridControlNode* topic = Add(branch, u"A topic of the outline");
        for (int s = 0; s < 9; ++s) Add(topic, u"Sub-topic");
      }
    }
  }
  CSXGridControlNode* Add(CSXGridControlNode* parent, const SXString& text) {
    CSXGridControlNode* node = grid->InsertChild(parent, -1);
    node->CSXGridControlRowContainer::GetRow()->GetCell(0)->SetText(text);
    return node;
  }
  void Host() {
    window = std::make_unique<CWSXViewWin>();
    window->resize(1000, 800);
    window->GetHostView()->AddListener(&grid->GetView());
    window->show();
  }
  ~Outline() {
    if (window) window->GetHostView()->RemoveListener(&grid->GetView());
  }
  std::unique_ptr<CLMGridKernel> kernel;
  CLMGridControl* grid = nullptr;
  CSXGridControlNode* first = nullptr;
  std::unique_ptr<CWSXViewWin> window;
};

void BM_OutlineLayoutAndPaint100k(benchmark::State& state) {
  Outline outline(100);
  outline.Host();
  for (auto _ : state) {
    outline.grid->RecalcRowLayout();
    benchmark::DoNotOptimize(outline.window->viewport()->grab());
  }
  state.counters["rows"] = outline.grid->GetVisibleRowCount();
}
BENCHMARK(BM_OutlineLayoutAndPaint100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OutlineScrollByAPage(benchmark::State& state) {
  Outline outline(100);
  outline.Host();
  outline.grid->RecalcRowLayout();
  CWSXView* host = outline.window->GetHostView();
  for (auto _ : state) {
    host->OnScrollAction(CWSXView::kVertical, CWSXView::kPageDown, 0);
    benchmark::DoNotOptimize(outline.window->viewport()->grab());
  }
}
BENCHMARK(BM_OutlineScrollByAPage)->Unit(benchmark::kMillisecond);

void BM_OutlineCollapseAndExpand10k(benchmark::State& state) {
  Outline outline(100);
  for (auto _ : state) {
    outline.grid->SetExpanded(outline.first, false);
    outline.grid->SetExpanded(outline.first, true);
  }
  state.counters["rows"] = outline.grid->GetVisibleRowCount();
}
BENCHMARK(BM_OutlineCollapseAndExpand10k)->Unit(benchmark::kMillisecond);

// Every row of a chain 4,000 levels deep carries a number label as long as its depth ("1.1.1...");
// fitting the columns measures each label and painting draws the first screen of them.
void BM_OutlineFitAndPaint4000Levels(benchmark::State& state) {
  Outline outline(0, 4000);
  outline.Host();
  for (auto _ : state) {
    outline.grid->RecalcRowLayout();
    benchmark::DoNotOptimize(outline.window->viewport()->grab());
  }
  state.counters["rows"] = outline.grid->GetVisibleRowCount();
}
BENCHMARK(BM_OutlineFitAndPaint4000Levels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv, true);
}
