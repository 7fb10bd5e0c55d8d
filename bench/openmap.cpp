// Opening a map file the way the program does: a document whose page views are installed reads
// the file (the kernel, then each page's drawings and outline rows) and forgets the undo
// history. The goal for 100,000 topics is 1.5 s and 300 MB.
//   bench_openmap                            10,000 and 100,000 topics, in this process
//   bench_openmap --write-map <path> <topics> writes a map as the program saves it
//   bench_openmap --open <path>               opens it once: seconds and peak memory
// bench/openmap.sh runs the last two in separate processes, so that the peak is the open's own.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMaps.h"
#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "mapedit/views/CLMViewManager.h"

namespace {

// The page views draw the map before it is saved, as in the program.
bool WriteMap(const std::string& path, int topics) {
  return BuildBenchMap(topics, true)->SaveToFile(SXFromUtf8(path));
}

std::unique_ptr<CLMDocument> OpenMap(const std::string& path) {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  CLMViewManager::Install(*doc);
  if (!doc->LoadFromFile(SXFromUtf8(path))) return nullptr;
  doc->ClearUndo();
  return doc;
}

const std::string& MapFile(int topics) {
  return SavedBenchMap("ideora-bench-open", topics, true);
}

void BM_OpenMap(benchmark::State& state) {
  const std::string& path = MapFile(static_cast<int>(state.range(0)));
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  double heap = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const double before = HeapMB();
    auto doc = OpenMap(path);
    if (!doc) state.SkipWithError("open failed");
    state.PauseTiming();
    heap = HeapMB() - before;
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["file_MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
  state.counters["heap_MB"] = heap;
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_OpenMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  LMDocumentStartup();
  if (argc == 4 && std::strcmp(argv[1], "--write-map") == 0)
    return WriteMap(argv[2], std::atoi(argv[3])) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
    const auto start = std::chrono::steady_clock::now();
    auto doc = OpenMap(argv[2]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!doc) {
      std::fprintf(stderr, "%s: could not be opened\n", argv[2]);
      return 1;
    }
    std::printf("opened in %.3f s, peak RSS %.0f MB\n", took.count(), PeakRssMB());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
