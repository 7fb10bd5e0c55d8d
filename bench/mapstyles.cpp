// The looks of a map page: a theme applied to a page of 1,000 topics (every topic restyled and
// its text re-formatted, one undo step), a text-format edit of one topic with a 100-topic
// sub-tree, and the page preview rendered from a 1,000-topic page.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"

namespace {

// The page all three benchmarks work on: 10 main topics with 99 sub-topics each make 1,000, and
// the central topic comes on top. Unlike a hand-laid grid, the start positions nearly coincide
// (main topic 3 at 903, 700, its first sub-topic at 1000, 703), and overlap handling is not
// suspended here.
struct StyledMap {
  // Ten main topics of 99 sub-topics each.
  StyledMap() {
    doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    page = dynamic_cast<CLPProject*>(doc->AddPage());
    auto* branches =
        GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager);
    ILMBranchPos* central = branches->GetRootBranchPos(page);
    doc->GetKernel()->BeginChange();
    for (int b = 0; b < 10; ++b) {
      ILMBranchPos* main = branches->AddBranchPos(central, 900 + b, 700, false, nullptr);
      // Keeps the first main topic, whose sub-tree the text-colour benchmark edits.
      if (!first) first = main;
      for (int t = 0; t < 99; ++t)
        branches->AddBranchPos(main, 1000 + t, 700 + b, false, nullptr)
            ->GetBranch()
            ->GetTask()
            ->SetName(u"A topic of the map");
    }
    doc->GetKernel()->EndChange();
    doc->GetUndoManager()->ClearHistory();
    CLMViewManager* views = CLMViewManager::Install(*doc);
    controller = views->GetController(CLMViewManager::PageIdOf(page));
  }

  std::unique_ptr<CLMDocument> doc;
  CLPProject* page = nullptr;
  ILMBranchPos* first = nullptr;
  CLMIdeoraViewController* controller = nullptr;
};

// Allocated on first use and never deleted, so the document is not torn down after main has
// already destroyed QApplication. The benchmarks undo none of their edits, so each one starts from
// the page as the previous one left it.
StyledMap& Map() {
  static StyledMap* map = new StyledMap;
  return *map;
}

void BM_ApplyThemeOn1000Topics(benchmark::State& state) {
  StyledMap& m = Map();
  // Applies the preset the page already uses, so repeated passes ask for the same result.
  for (auto _ : state) m.controller->ApplyTheme(m.controller->GetCurrentPresetId());
}
BENCHMARK(BM_ApplyThemeOn1000Topics)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextColourOfATopicWith99SubTopics(benchmark::State& state) {
  StyledMap& m = Map();
  CLMIdeoraDrawManager* dm = m.controller->GetDrawManager();
  // Cleared first so that the edit below starts from this one topic; the selection is made once,
  // outside the timing.
  dm->GetSelection()->ClearSelection();
  dm->Select(m.controller->FindTopicDrawing(m.first)->AsDrawing());
  int32_t colour = 0;
  // Counting up gives each pass a colour different from the pass before, 0 to 4 over the five
  // iterations. The mask keeps the value within 24 bits.
  for (auto _ : state) m.controller->SetSelectionTextColor(colour++ & 0xFFFFFF);
}
BENCHMARK(BM_TextColourOfATopicWith99SubTopics)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PagePreviewOf1000Topics(benchmark::State& state) {
  StyledMap& m = Map();
  for (auto _ : state) m.controller->UpdatePagePreview();
}
BENCHMARK(BM_PagePreviewOf1000Topics)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // Replaces any platform set by the caller, and must run before QApplication is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
