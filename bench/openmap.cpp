// Opening a map file the way the program does: a document whose page views are installed opens
// the file (the kernel, then each page's drawings and outline rows) with nothing to undo. The goal
// for 100,000 topics is 1.5 s and 300 MB.
//   bench_openmap                            10,000 and 100,000 topics, in this process
//   bench_openmap --write-map <path> <topics> writes a map as the program saves it
//   bench_openmap --resave <path> <copy>     opens a map and saves it again, to compare the bytes
//   bench_openmap --open <path> [--heap-per-phase]
//                                             opens it once: seconds and peak memory, and per
//                                             phase of the open its seconds and memory (the heap
//                                             per phase only when asked: it slows the open)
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
#include "document/startup/LMHeapPages.h"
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
  if (!doc->OpenFromFile(SXFromUtf8(path))) return nullptr;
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

// The reading thread's own: the heap warmer's threads work beside it.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The marks of the open, kept as they come and printed once it is over, so that neither the
// printing nor the heap count is the open's: mallinfo2 walks the allocator's free lists, which
// at 100,000 topics costs more than some phases. The heap column is therefore taken only when
// asked for (--heap-per-phase); resident and peak memory come from cheap system calls.
struct SPhase {
  std::string name;
  std::chrono::steady_clock::time_point wall;
  double cpu = 0;
  double heap = -1;
  double resident = 0;
  double peak = 0;
};
std::vector<SPhase>& Phases() {
  static std::vector<SPhase> phases;
  return phases;
}

SPhase TakePhase(std::string_view name, bool heap) {
  SPhase p{std::string(name), std::chrono::steady_clock::now(), CpuSeconds()};
  p.heap = heap ? HeapMB() : -1;
  p.resident = ResidentMB();
  p.peak = PeakRssMB();
  return p;
}

// Every framework mark but the per-item ones (an item's read and finish are there to find a
// slow item; the phases between them say the same at the sizes we bench).
void TracePhases(bool heapPerPhase) {
  Phases().reserve(64);
  Phases().push_back(TakePhase("start", true));
  SXPhaseTrace::SetRecorder([heapPerPhase](std::string_view phase) {
    if (phase.starts_with("read item") || phase.starts_with("finish item")) return;
    Phases().push_back(TakePhase(phase, heapPerPhase));
  });
}

void PrintPhases() {
  std::printf("%-36s %8s %8s %9s %8s %8s\n", "phase", "wall s", "cpu s", "+heap MB", "rss MB",
              "peak MB");
  const std::vector<SPhase>& phases = Phases();
  for (size_t i = 1; i < phases.size(); ++i) {
    const SPhase& p = phases[i];
    const SPhase& q = phases[i - 1];
    const std::chrono::duration<double> wall = p.wall - q.wall;
    char heap[32] = "-";
    if (p.heap >= 0 && q.heap >= 0) std::snprintf(heap, sizeof heap, "%.1f", p.heap - q.heap);
    std::printf("%-36s %8.3f %8.3f %9s %8.0f %8.0f\n", p.name.c_str(), wall.count(), p.cpu - q.cpu,
                heap, p.resident, p.peak);
  }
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
  // As the program does.
  LMUseLargeHeapPages(argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  LMDocumentStartup();
  if (argc == 4 && std::strcmp(argv[1], "--write-map") == 0)
    return WriteMap(argv[2], std::atoi(argv[3])) ? 0 : 1;
  if (argc == 4 && std::strcmp(argv[1], "--resave") == 0) {
    auto doc = OpenMap(argv[2]);
    return doc && doc->SaveToFile(SXFromUtf8(argv[3])) ? 0 : 1;
  }
  const bool heapPerPhase = argc == 4 && std::strcmp(argv[3], "--heap-per-phase") == 0;
  if ((argc == 3 || heapPerPhase) && std::strcmp(argv[1], "--open") == 0) {
    TracePhases(heapPerPhase);
    auto doc = OpenMap(argv[2]);
    SXPhaseTrace::SetRecorder({});
    if (!doc) {
      std::fprintf(stderr, "%s: could not be opened\n", argv[2]);
      return 1;
    }
    const SPhase start = Phases().front();
    const SPhase end = TakePhase("opened", true);
    Phases().push_back(end);
    PrintPhases();
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const bool large = tunables && std::strstr(tunables, "glibc.malloc.hugetlb=1");
    std::printf("heap on %s pages (IDEORA_SMALL_HEAP_PAGES=1 turns the large ones off)\n",
                large ? "2 MB" : "4 KB");
    const std::chrono::duration<double> took = end.wall - start.wall;
    std::printf(
        "opened in %.3f s (cpu %.3f s), heap %.0f MB, peak RSS %.0f MB "
        "(goal at 100,000 topics: 1.5 s, 300 MB)\n",
        took.count(), end.cpu - start.cpu, end.heap, end.peak);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
