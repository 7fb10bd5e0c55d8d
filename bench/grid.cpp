// The grid model at scale: a grid of 100,000 rows with three columns is built in one update
// bracket, stored, loaded into a fresh kernel (as a step, and as a document's open), and one row
// is added and undone on the full grid.
// Counters give time and heap bytes per row, and per step for the single edit.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/outline/grid/GridTestSupportImpl.h"

namespace {

using namespace ideora::test;

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

std::unique_ptr<TestGridKernel> BuildGrid(int64_t rows) {
  auto kernel = MakeKernel();
  CTestGridControl* grid = kernel->Grid();
  SXGridUpdateScope batch(*grid);
  grid->AddColumn(200, u"Topic");
  grid->AddColumn(60, u"Start");
  grid->AddColumn(60, u"Done");
  grid->rows.reserve(static_cast<size_t>(rows));
  for (int64_t i = 0; i < rows; ++i) {
    CSXGridControlRow* row = grid->AddRow();
    row->GetCell(0)->SetText(u"Topic text");
  }
  return kernel;
}

void BM_GridBuild(benchmark::State& state) {
  const int64_t n = state.range(0);
  double bytes = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    auto kernel = BuildGrid(n);
    bytes = static_cast<double>(HeapInUse() - before);
    state.PauseTiming();
    kernel.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(n);
  state.counters["s_per_row"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["heap_bytes_per_row"] = bytes / static_cast<double>(n);
}

void BM_GridStore(benchmark::State& state) {
  const int64_t n = state.range(0);
  auto kernel = BuildGrid(n);
  size_t size = 0;
  for (auto _ : state) {
    std::vector<uint8_t> bytes = StoreKernel(*kernel);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["file_bytes_per_row"] = static_cast<double>(size) / static_cast<double>(n);
  state.counters["s_per_row"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void BM_GridLoad(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::vector<uint8_t> bytes = StoreKernel(*BuildGrid(n));
  for (auto _ : state) {
    state.PauseTiming();
    auto kernel = MakeKernel();
    state.ResumeTiming();
    if (!LoadKernel(*kernel, bytes)) state.SkipWithError("load failed");
    state.PauseTiming();
    kernel.reset();
    state.ResumeTiming();
  }
  state.counters["s_per_row"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// The load of a document's open: it starts the history, so the rows' cells stay at rest as
// records, and the checks after the load run over every row and cell. Tracks the grid's share of
// opening a large map on its own.
void BM_GridOpen(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::vector<uint8_t> bytes = StoreKernel(*BuildGrid(n));
  double bytesHeld = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto kernel = MakeKernel();
    kernel->SetLoadStartsHistory(true);
    const size_t before = HeapInUse();
    state.ResumeTiming();
    if (!LoadKernel(*kernel, bytes)) state.SkipWithError("load failed");
    state.PauseTiming();
    if (kernel->GetObjectManager()->GetRestingCount() == 0)
      state.SkipWithError("no cell was kept at rest");
    bytesHeld = static_cast<double>(HeapInUse() - before);
    kernel.reset();
    state.ResumeTiming();
  }
  state.counters["s_per_row"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["heap_bytes_per_row"] = bytesHeld / static_cast<double>(n);
}

// One row added (with its cells) in one step and undone again, on the full grid: the step must
// cost what it changes, not the size of the grid.
void BM_GridAddRowWithUndo(benchmark::State& state) {
  const int64_t n = state.range(0);
  auto kernel = BuildGrid(n);
  CTestGridControl* grid = kernel->Grid();
  CSXStateUndoManager* undo = kernel->GetUndoManager();
  double bytes = 0;
  for (auto _ : state) {
    // The heap is counted outside the timing: a count walks the allocator's free lists, and
    // costs what they hold rather than what the step does.
    state.PauseTiming();
    const size_t before = HeapInUse();
    state.ResumeTiming();
    grid->AddRow();
    state.PauseTiming();
    bytes = static_cast<double>(HeapInUse() - before);
    state.ResumeTiming();
    undo->Undo();
    state.PauseTiming();
    grid->rows.pop_back();
    undo->ClearRedo();
    state.ResumeTiming();
  }
  state.counters["heap_bytes_per_step"] = bytes;
}

BENCHMARK(BM_GridBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GridStore)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLoad)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GridOpen)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridAddRowWithUndo)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
