// Saving and opening whole map documents of 10,000 and 100,000 topics, beside reading the same
// file raw through the archive.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMaps.h"
#include "document/CLMDocument.h"
#include "framework/io/CSXArch.h"
#include "framework/undo/CSXUndoManager.h"

namespace {

// Times saving, opening and raw reading of benchmark maps at two sizes, with file size and memory
// figures beside some of the times. SavedFile builds a map on first use and hands back the same
// file afterwards, so the three benchmarks share their input and the building stays outside the
// timed loops. FilePath repeats the name SavedBenchMap gives that file; the save benchmark adds a
// suffix to it, so the shared map is not overwritten.
std::string FilePath(int topics) {
  return BenchTempPath("ideora-bench") + "-" + std::to_string(topics) + ".qvid";
}

const std::string& SavedFile(int topics) {
  return SavedBenchMap("ideora-bench", topics);
}

// The document is initialized before the load, and its undo history is emptied so that the load
// leaves no steps behind for the save runs.
std::unique_ptr<CLMDocument> OpenDocument(const std::string& path) {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  doc->LoadFromFile(SXFromUtf8(path));
  doc->GetUndoManager()->ClearHistory();
  return doc;
}

void BM_SaveDocument(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  auto doc = OpenDocument(SavedFile(topics));
  const std::string path = FilePath(topics) + ".saved";
  for (auto _ : state) {
    if (!doc->SaveToFile(SXFromUtf8(path))) state.SkipWithError("save failed");
  }
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["file_MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
  // The high-water mark of the whole process, which never falls: it includes building the map and
  // whatever ran before.
  state.counters["peak_rss_MB"] = PeakRssMB();
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveDocument)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  const std::string& path = SavedFile(topics);
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  double heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    // Taken after InitDocument, so heap_MB counts what the load adds and not the empty document.
    const double before = HeapMB();
    state.ResumeTiming();
    if (!doc->LoadFromFile(SXFromUtf8(path))) state.SkipWithError("load failed");
    state.PauseTiming();
    heap = HeapMB() - before;
    // Freed while the clock is stopped; left to the end of the scope, the destructor would be
    // timed.
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["heap_MB"] = heap;
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_OpenDocument)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same file read through the archive in blocks, for the throughput a load is measured by.
void BM_ReadFileRaw(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  const std::string& path = SavedFile(topics);
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  std::vector<uint8_t> block(65536);
  for (auto _ : state) {
    CSXArch ar(SXFromUtf8(path), true);
    int64_t left = size;
    while (left > 0) {
      // The last block may be short: 150,000 bytes are read as 65,536, 65,536 and 18,928.
      const size_t n = static_cast<size_t>(std::min<int64_t>(left, 65536));
      ar.ReadBytes(block.data(), n);
      left -= static_cast<int64_t>(n);
    }
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_ReadFileRaw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
