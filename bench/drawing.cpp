// A page of 10,000 drawings in styles: creating them, moving all of them in one step with undo
// and redo, storing and loading the drawing kernel; time and heap per drawing.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

#include "drawing/drawings/CSXDConnector.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace {

// Measures a drawing kernel holding one large page, through creation, moves, undo and redo,
// storing and loading. Each benchmark makes its own kernel with NewKernel and fills it with
// FillPage, so none depends on what another left behind. Changes run between BeginChange and
// EndChange and so form undo steps; where the history is cleared decides what a heap figure
// includes. Heap figures are differences of HeapInUse around the work, divided by the number of
// drawings.
constexpr int kDrawings = 10000;
constexpr int kStyles = 20;

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

// The history is emptied after initializing, so a caller starts with no undo steps from the setup.
std::unique_ptr<CSXDrawKernel> NewKernel() {
  auto kernel = std::make_unique<CSXDrawKernel>();
  kernel->InitializeKernel();
  kernel->GetUndoManager()->ClearHistory();
  return kernel;
}

// One step: the styles, then the drawings, each in one of the styles, every tenth with a
// private style of its own.
std::vector<CSXDDrawing*> FillPage(CSXDrawKernel& kernel) {
  CSXDContext* context = kernel.GetContext();
  CSXDDrawManager* dm = kernel.GetDrawManager();
  std::vector<CSXDDrawing*> drawings;
  drawings.reserve(kDrawings);
  context->BeginChange();
  std::vector<CSXDStyle*> styles;
  for (int i = 0; i < kStyles; ++i) {
    // The styles come before the drawings, which refer to them by id. Their line widths run from 1
    // to 20.
    CSXDStyle* s = kernel.GetStyleManager()->CreateStyleFrom(true, true);
    dynamic_cast<CSXDStyleAttribVariant*>(s->GetAttrib(SXDLineWidth, true, true))
        ->SetDouble(1.0 + i);
    styles.push_back(s);
  }
  for (int i = 0; i < kDrawings; ++i) {
    CSXDDrawing* d = dm->CreateDrawing(&CSXDConnector::classID);
    // A grid of 100 columns, 120 x 60 apart, with gaps of 20 between drawings: number 4321 stands
    // at (2520, 2580) and takes style 1.
    d->SetOrigin({static_cast<double>(i % 100) * 120.0, static_cast<double>(i / 100) * 60.0});
    d->SetSize({100.0, 40.0});
    d->SetBaseStyleId(styles[static_cast<size_t>(i % kStyles)]->GetId());
    // 1,000 drawings get a style of their own; as 10 divides the number of styles, they are all
    // based on style 0 or 10.
    if (i % 10 == 0) d->MakeOwnStyle();
    drawings.push_back(d);
  }
  context->EndChange();
  return drawings;
}

// The same Serialize call stores here and loads in BM_LoadPage; the archive's direction decides
// which.
std::vector<uint8_t> StorePage(CSXDrawKernel& kernel) {
  return SXStoreToBytes([&](CSXArch& ar) { kernel.GetObjectManager()->Serialize(ar); }, 1 << 20);
}

void PerDrawing(benchmark::State& state) {
  // The rate is drawings times iterations over the time, and kInvert turns it into time per
  // drawing: 20 ms an iteration comes to 2 microseconds each.
  state.counters["ns_per_drawing"] = benchmark::Counter(
      static_cast<double>(kDrawings),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CreatePage(benchmark::State& state) {
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Read before the kernel is made, so the figure covers the empty kernel, the page and the undo
    // step of its creation.
    const size_t before = HeapInUse();
    auto kernel = NewKernel();
    state.ResumeTiming();
    FillPage(*kernel);
    state.PauseTiming();
    bytes = static_cast<double>(HeapInUse() - before) / kDrawings;
    // Destroyed while the clock is stopped, so that freeing the page is not timed as creating it.
    kernel.reset();
    state.ResumeTiming();
  }
  PerDrawing(state);
  state.counters["heap_bytes_per_drawing"] = bytes;
}
BENCHMARK(BM_CreatePage)->Unit(benchmark::kMillisecond);

void BM_MoveAllInOneStep(benchmark::State& state) {
  auto kernel = NewKernel();
  std::vector<CSXDDrawing*> drawings = FillPage(*kernel);
  // Drops the step that made the page, so that the heap read next is a baseline without history.
  kernel->GetUndoManager()->ClearHistory();
  const size_t before = HeapInUse();
  double bytes = 0;
  for (auto _ : state) {
    kernel->GetContext()->BeginChange();
    for (CSXDDrawing* d : drawings) d->Move({1.0, 1.0});
    kernel->GetContext()->EndChange();
    state.PauseTiming();
    // Read before the history is cleared: the growth is what one step over all the drawings keeps
    // for its undo. Clearing it each time stops the steps from adding up.
    bytes = static_cast<double>(HeapInUse() - before) / kDrawings;
    kernel->GetUndoManager()->ClearHistory();
    state.ResumeTiming();
  }
  PerDrawing(state);
  state.counters["history_bytes_per_drawing"] = bytes;
}
BENCHMARK(BM_MoveAllInOneStep)->Unit(benchmark::kMillisecond);

void BM_UndoRedoTheMove(benchmark::State& state) {
  auto kernel = NewKernel();
  std::vector<CSXDDrawing*> drawings = FillPage(*kernel);
  kernel->GetContext()->BeginChange();
  for (CSXDDrawing* d : drawings) d->Move({1.0, 1.0});
  kernel->GetContext()->EndChange();
  for (auto _ : state) {
    // The newest step is the move, so Undo takes back that and not the creation of the page. Redo
    // puts it back, and each iteration starts from the same state; the time per drawing covers the
    // pair.
    kernel->GetUndoManager()->Undo();
    kernel->GetUndoManager()->Redo();
  }
  PerDrawing(state);
}
BENCHMARK(BM_UndoRedoTheMove)->Unit(benchmark::kMillisecond);

// A step that changes one drawing of the full page costs that drawing, not the page.
void BM_MoveOneOnAFullPage(benchmark::State& state) {
  auto kernel = NewKernel();
  std::vector<CSXDDrawing*> drawings = FillPage(*kernel);
  kernel->GetUndoManager()->ClearHistory();
  for (auto _ : state) {
    kernel->GetContext()->BeginChange();
    drawings[kDrawings / 2]->Move({1.0, 0.0});
    kernel->GetContext()->EndChange();
  }
  // The loop does not clear the history, so its steps are dropped here, outside the timing.
  kernel->GetUndoManager()->ClearHistory();
}
BENCHMARK(BM_MoveOneOnAFullPage)->Unit(benchmark::kMicrosecond);

void BM_StorePage(benchmark::State& state) {
  auto kernel = NewKernel();
  FillPage(*kernel);
  size_t size = 0;
  for (auto _ : state) size = StorePage(*kernel).size();
  PerDrawing(state);
  // The whole store is spread over the drawings, so the styles and the kernel's other data count
  // in it too.
  state.counters["file_bytes_per_drawing"] = static_cast<double>(size) / kDrawings;
}
BENCHMARK(BM_StorePage)->Unit(benchmark::kMillisecond);

void BM_LoadPage(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  {
    // The source kernel lives only in this block; it is gone before the heap is first read, and
    // just its bytes remain.
    auto kernel = NewKernel();
    FillPage(*kernel);
    bytes = StorePage(*kernel);
  }
  double heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = HeapInUse();
    auto kernel = NewKernel();
    state.ResumeTiming();
    CSXArch ar(bytes.data(), bytes.size(), true);
    if (!kernel->GetObjectManager()->Serialize(ar)) state.SkipWithError("load failed");
    state.PauseTiming();
    // Read while the loaded kernel still lives; the counter reports the last iteration.
    heap = static_cast<double>(HeapInUse() - before) / kDrawings;
    kernel.reset();
    state.ResumeTiming();
  }
  PerDrawing(state);
  state.counters["heap_bytes_per_drawing"] = heap;
}
BENCHMARK(BM_LoadPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
