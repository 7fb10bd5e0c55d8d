// Opening a map file the way the program does: a document whose page views are installed reads
// the file (the kernel, then each page's drawings and outline rows) and forgets the undo
// history. The goal for 100,000 topics is 1.5 s and 300 MB.
//   bench_openmap                            10,000 and 100,000 topics, in this process
//   bench_openmap --write-map <path> <topics> writes a map as the program saves it
//   bench_openmap --open <path>               opens it once: seconds and peak memory, and per
//                                             phase of the open its seconds and heap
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
#include <string_view>
#include <vector>

#include "bench/BenchMaps.h"
#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "framework/core/SXPhaseTrace.h"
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
  SXPhaseTrace::Mark("empty document with page views");
  if (!doc->LoadFromFile(SXFromUtf8(path))) return nullptr;
  doc->ClearUndo();
  SXPhaseTrace::Mark("undo history cleared");
  return doc;
}

double ResidentMB() {
  long pages = 0;
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Each mark of the open as one line: wall and CPU seconds since the mark before, the heap in
// use after it and its change, resident and peak resident memory.
void TracePhases() {
  struct Last {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = CpuSeconds();
    double heap = HeapMB();
  };
  static Last last;
  std::printf("%-36s %8s %8s %9s %9s %8s %8s\n", "phase", "wall s", "cpu s", "heap MB", "+heap MB",
              "rss MB", "peak MB");
  SXPhaseTrace::SetRecorder([](std::string_view phase) {
    const auto now = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    const double heap = HeapMB();
    const std::chrono::duration<double> wall = now - last.wall;
    std::printf("%-36.*s %8.3f %8.3f %9.1f %9.1f %8.0f %8.0f\n", static_cast<int>(phase.size()),
                phase.data(), wall.count(), cpu - last.cpu, heap, heap - last.heap, ResidentMB(),
                PeakRssMB());
    // The printing is not the next phase's.
    last = Last{};
  });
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
    TracePhases();
    const auto start = std::chrono::steady_clock::now();
    auto doc = OpenMap(argv[2]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!doc) {
      std::fprintf(stderr, "%s: could not be opened\n", argv[2]);
      return 1;
    }
    SXPhaseTrace::SetRecorder({});
    std::printf("opened in %.3f s, peak RSS %.0f MB (goal at 100,000 topics: 1.5 s, 300 MB)\n",
                took.count(), PeakRssMB());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
