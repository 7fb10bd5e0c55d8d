// Importing a generated MindManager map of 100,000 topics (its bare Document.xml), beside
// opening the same tree saved in our own format: time, and the heap each leaves in use.
//   bench_mindmanager --write-map <path> [topics]
//       writes the generated map (its Document.xml; zip it as Document.xml for a .mmap)
//   bench_mindmanager --open <map> [--heap-per-phase] [--stepwise] [--read-ahead] [--save <file>]
//       imports a map once into a document with page views, as the program opens it (the import
//       as the document's opening step; --stepwise: as its own undo steps; --read-ahead: the
//       file read on a thread of its own while the document is made, as the program's launch
//       does): seconds and memory per phase (reading, the drawings, the looks, the arrangement,
//       the undo steps); --save writes the imported map as a native file
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchMaps.h"
#include "bench/BenchOpen.h"
#include "bench/BenchQt.h"
#include "document/CLMDocument.h"
#include "document/import/LMImportEntryPoints.h"
#include "document/startup/LMStartup.h"
#include "framework/core/SXPhaseTrace.h"
#include "interchange/mindmanager/MMan5Reader.h"
#include "interchange/records/CLMMapRecordConverter.h"
#include "mapedit/views/CLMViewManager.h"

namespace {

// IDEORA_BENCH_TOPICS overrides the size of the map, to see how a cost grows.
int64_t Topics() {
  const char* n = std::getenv("IDEORA_BENCH_TOPICS");
  return n ? std::max(1000, std::atoi(n)) : 100000;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The central topic, 20 main topics and the rest spread below them, five to a topic: the
// shape of the native benchmark map.
std::string GeneratedXml(int topics) {
  std::vector<std::vector<int>> children(static_cast<size_t>(topics));
  for (int i = 1; i < topics; ++i)
    children[static_cast<size_t>(i < 21 ? 0 : (i - 1) / 5)].push_back(i);
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ap:Map xmlns:ap=\"http://example.org/ap\">"
      "<ap:OneTopic>";
  // Depth-first without recursion: (topic, next child) pairs.
  std::vector<std::pair<int, size_t>> stack{{0, 0}};
  xml += "<ap:Topic OId=\"t0\"><ap:Text PlainText=\"Topic 0\"/>";
  while (!stack.empty()) {
    auto& [topic, next] = stack.back();
    const auto& kids = children[static_cast<size_t>(topic)];
    if (next == 0 && !kids.empty()) xml += "<ap:SubTopics>";
    if (next < kids.size()) {
      const int child = kids[next++];
      xml += "<ap:Topic OId=\"t" + std::to_string(child) + "\"><ap:Text PlainText=\"Topic " +
             std::to_string(child) + "\"/>";
      stack.emplace_back(child, 0);
      continue;
    }
    if (!kids.empty()) xml += "</ap:SubTopics>";
    xml += "</ap:Topic>";
    stack.pop_back();
  }
  xml += "</ap:OneTopic></ap:Map>\n";
  return xml;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

const std::string& GeneratedMap(int topics) {
  struct Files : std::map<int, std::string> {
    ~Files() {
      for (const auto& entry : *this) std::filesystem::remove(entry.second);
    }
  };
  static Files files;
  auto it = files.find(topics);
  if (it != files.end()) return it->second;
  const std::string path = BenchTempPath("ideora-mmap") + "-" + std::to_string(topics) + ".xml";
  WriteFile(path, GeneratedXml(topics));
  return files.emplace(topics, path).first->second;
}

void BM_ImportMindManager(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  const std::string& path = GeneratedMap(topics);
  double heap = 0;
  // The CPU column is the importing thread's; the threads the import starts beside it (the
  // heap warmer's) are counted here as well.
  double processSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    const double before = HeapMB();
    const double cpuBefore = ProcessCpuSeconds();
    state.ResumeTiming();
    SXString error;
    if (!ImportMindManager5(*doc, SXFromUtf8(path), error)) state.SkipWithError("import failed");
    state.PauseTiming();
    processSeconds += ProcessCpuSeconds() - cpuBefore;
    heap = HeapMB() - before;
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["heap_MB"] = heap;
  state.counters["process_cpu_ms"] =
      1000.0 * processSeconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["file_MB"] =
      static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_ImportMindManager)->Arg(Topics())->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenNativeMap(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  const std::string& path = SavedBenchMap("ideora-mmap-native", topics);
  double heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    const double before = HeapMB();
    state.ResumeTiming();
    if (!doc->LoadFromFile(SXFromUtf8(path))) state.SkipWithError("load failed");
    state.PauseTiming();
    heap = HeapMB() - before;
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["heap_MB"] = heap;
}
BENCHMARK(BM_OpenNativeMap)->Arg(Topics())->Unit(benchmark::kMillisecond)->Iterations(3);

// The same tree made through the kernels directly in one change: what any import of it costs
// at least.
void BM_BuildTreeInKernel(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto doc = BuildBenchMap(topics);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildTreeInKernel)->Arg(Topics())->Unit(benchmark::kMillisecond)->Iterations(3);

// The import into a document with page views, as the program imports: the drawing pass gives
// every topic its look. Argument 1: topics share their level's style where the map's values
// are the level's; 0: every topic holds every value in a style of its own.
void BM_ImportMindManagerWithViews(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  const bool share = state.range(1) != 0;
  const std::string& path = GeneratedMap(topics);
  double heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    CLMViewManager::Install(*doc);
    const double before = HeapMB();
    state.ResumeTiming();
    MMan5MapRecord map;
    std::string why;
    if (!ReadMindManager5Map(path, map, &why)) state.SkipWithError(why.c_str());
    MMan5TopicList list{&map};
    CLMMapRecordConverter converter(*doc, list, CLMMapRecordConverter::kMindManager);
    converter.SetDropRecords(true);
    converter.SetShareLevelStyles(share);
    if (!converter.Convert()) state.SkipWithError("import failed");
    state.PauseTiming();
    heap = HeapMB() - before;
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["heap_MB"] = heap;
}
BENCHMARK(BM_ImportMindManagerWithViews)
    ->Args({Topics(), 1})
    ->Args({Topics(), 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The phases of one import into a document with page views; the heap per phase only when asked
// (counting it walks the allocator's lists, which slows the import).
int OpenOnce(const char* path, bool heapPerPhase, bool stepwise, bool readAhead,
             const char* saveTo) {
  struct SPhase {
    std::string name;
    double cpu;
    double heap;
    double peak;
  };
  std::vector<SPhase> phases;
  phases.reserve(32);
  std::unique_ptr<MMan5ReadAhead> ahead;
  if (readAhead) ahead = std::make_unique<MMan5ReadAhead>(path);
  auto take = [&](std::string_view name) {
    phases.push_back(
        {std::string(name), ThreadCpuSeconds(), heapPerPhase ? HeapMB() : -1, PeakRssMB()});
  };
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  CLMViewManager::Install(*doc);
  take("empty document with page views");
  SXPhaseTrace::SetRecorder(take);
  SXString error;
  const auto import = [&] { return ImportMindManager5(*doc, SXFromUtf8(path), error); };
  const bool ok = stepwise ? import() : LMImportAsOpening(*doc, import);
  SXPhaseTrace::SetRecorder({});
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", path, SXToUtf8(error).c_str());
    return 1;
  }
  take("imported");
  if (const int failed = SaveImported(*doc, saveTo)) return failed;
  std::printf("%-52s %8s %9s %8s\n", "phase", "cpu s", "+heap MB", "peak MB");
  for (size_t i = 1; i < phases.size(); ++i) {
    char heap[32] = "-";
    if (heapPerPhase) std::snprintf(heap, sizeof heap, "%.1f", phases[i].heap - phases[i - 1].heap);
    std::printf("%-52s %8.3f %9s %8.0f\n", phases[i].name.c_str(),
                phases[i].cpu - phases[i - 1].cpu, heap, phases[i].peak);
  }
  std::printf("imported in %.3f s of this thread's CPU, peak RSS %.0f MB\n",
              phases.back().cpu - phases.front().cpu, phases.back().peak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--write-map") == 0) {
    // The map as its bare Document.xml; zipped as Document.xml it is a .mmap archive.
    const int topics = argc >= 4 ? std::max(1, std::atoi(argv[3])) : static_cast<int>(Topics());
    if (WriteFile(argv[2], GeneratedXml(topics))) return 0;
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--open") == 0) {
    bool heapPerPhase = false;
    bool stepwise = false;
    bool readAhead = false;
    return RunOpenDriver(argc, argv,
                         {{"--heap-per-phase", &heapPerPhase},
                          {"--stepwise", &stepwise},
                          {"--read-ahead", &readAhead}},
                         [&](const char* path, const char* saveTo) {
                           LMDocumentStartup();
                           return OpenOnce(path, heapPerPhase, stepwise, readAhead, saveTo);
                         });
  }
  return RunOffscreenBenchmarks(argc, argv, false);
}
