// The object store at scale: creating objects in one step, undo and redo of that step, and
// storing and loading the store, beside the archive reading the same bytes field by field
// without a kernel; then the mind-map kernel of 1,000 / 10,000 / 100,000 topics stored and
// loaded. A report at the end prints the goals' numbers from this one run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "framework/io/CSXMemoryFile.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "framework/values/CSXVariant.h"
#include "mapmodel/LMMapModel.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "tests/framework/kernel/KernelTestObjects.h"

using namespace ideora::test;

namespace {

constexpr int kObjects = 100000;

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

// The CPU time of this thread: the machine is shared, and wall time counts the waits for a core
// too. Page faults count, as time the system spends for the thread.
struct ThreadClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadClock>;
  [[maybe_unused]] static constexpr bool is_steady = true;
  static time_point now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(duration(static_cast<rep>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
  }
};

// Page faults of this thread so far: memory touched for the first time costs one each, and on
// a virtual machine a fault can cost more than the work that touched the page.
double PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// What the report at the end prints.
struct Report {
  double rawReadMBps = 0;
  double kernelLoadMBps = 0;
  double kernelStoreMBps = 0;
  // The raw read and the load by turns (the goal's ratio).
  size_t turns = 0;
  double turnsRawMBps = 0;
  double turnsLoadMBps = 0;
  double turnsMedianRatio = 0;
  double turnsWorstRatio = 0;
  double firstRoundRatio = 0;
  struct Topics {
    double storeMs = 0;
    double loadMs = 0;
    double loadMBps = 0;
    double bytesPerTopic = 0;
    double coldTotalMs = 0;
    double storeFaultsPerTopic = 0;
    double loadFaultsPerTopic = 0;
  };
  std::map<int64_t, Topics> topics;
};

Report& TheReport() {
  static Report report;
  return report;
}

// One step that creates the objects, each linked to the one before.
void CreateObjects(TestKernel& k, int count) {
  k.kernel->BeginChange();
  CTestItem* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    auto* item = static_cast<CTestItem*>(k.Objects().CreateObject(kTestItemID));
    CTestItemProp* s = item->State();
    s->value = i;
    s->name = u"Topic";
    s->link = previous;
    previous = item;
  }
  k.kernel->EndChange();
}

std::vector<uint8_t> SaveStore(TestKernel& k) {
  return Store([&](CSXArch& ar) { k.Objects().Serialize(ar); });
}

const std::vector<uint8_t>& StoredTestKernel() {
  static const std::vector<uint8_t> bytes = [] {
    TestKernel source;
    CreateObjects(source, kObjects);
    return SaveStore(source);
  }();
  return bytes;
}

void BM_CreateObjectsInOneStep(benchmark::State& state) {
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto k = std::make_unique<TestKernel>();
    const size_t before = HeapInUse();
    state.ResumeTiming();
    CreateObjects(*k, kObjects);
    state.PauseTiming();
    bytes = static_cast<double>(HeapInUse() - before) / kObjects;
    k.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(kObjects),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_object"] = bytes;
}
BENCHMARK(BM_CreateObjectsInOneStep)->Unit(benchmark::kMillisecond);

void BM_UndoRedoTheStep(benchmark::State& state) {
  TestKernel k;
  CreateObjects(k, kObjects);
  for (auto _ : state) {
    k.undo.Undo();
    k.undo.Redo();
  }
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(kObjects),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoRedoTheStep)->Unit(benchmark::kMillisecond);

void BM_SaveStore(benchmark::State& state) {
  TestKernel k;
  CreateObjects(k, kObjects);
  size_t size = 0;
  const auto t0 = ThreadClock::now();
  for (auto _ : state) size = SaveStore(k).size();
  const std::chrono::duration<double> took = ThreadClock::now() - t0;
  const double total = static_cast<double>(state.iterations()) * static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(total));
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(kObjects),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  TheReport().kernelStoreMBps = total / took.count() / 1e6;
}
BENCHMARK(BM_SaveStore)->Unit(benchmark::kMillisecond);

// The bytes of the stored test kernel read through the archive field by field, as the kernel
// reads them but with nothing made: the throughput the kernel's load is measured against.
bool ReadRaw(const std::vector<uint8_t>& bytes) {
  return Load(bytes, [&](CSXArch& ar) {
    int32_t version = 0, count = 0, v = 0;
    SXString s;
    std::vector<int32_t> refs;
    ar.ReadLong(version).ReadLong(count);
    for (int i = 0; i < count; ++i) {
      int32_t classId = 0;
      ar.ReadLong(classId);
      ar.ReadLong(v);  // stored id
      if (classId == kTestManagerID) continue;
      if (classId == ll_KernelProperty) {
        int32_t values = 0;
        ar.ReadLong(values);
        for (int32_t j = 0; j < values && !ar.HasError(); ++j) {
          CSXVariant value;
          ar.ReadLong(v);
          value.Serialize(ar);
        }
        continue;
      }
      ar.ReadInt(v);
      ar.ReadWString(s);
      v = ar.ReadObjectRef();
      ar.ReadObjectRefVector(refs);
    }
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(s.data());
    return !ar.HasError() && ar.GetRemaining() == 0;
  });
}

bool LoadKernel(TestKernel& k, const std::vector<uint8_t>& bytes) {
  return Load(bytes, [&](CSXArch& ar) { return k.Objects().Serialize(ar); });
}

void BM_ArchiveRawRead(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = StoredTestKernel();
  std::chrono::duration<double> took{0};
  for (auto _ : state) {
    const auto t0 = ThreadClock::now();
    const bool ok = ReadRaw(bytes);
    took += ThreadClock::now() - t0;
    if (!ok) state.SkipWithError("read failed");
  }
  const double total = static_cast<double>(state.iterations()) * static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<int64_t>(total));
  TheReport().rawReadMBps = total / took.count() / 1e6;
}
BENCHMARK(BM_ArchiveRawRead)->Unit(benchmark::kMillisecond);

void BM_LoadStore(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = StoredTestKernel();
  std::chrono::duration<double> took{0};
  for (auto _ : state) {
    state.PauseTiming();
    auto k = std::make_unique<TestKernel>();
    state.ResumeTiming();
    const auto t0 = ThreadClock::now();
    if (!LoadKernel(*k, bytes)) state.SkipWithError("load failed");
    took += ThreadClock::now() - t0;
    state.PauseTiming();
    k.reset();
    state.ResumeTiming();
  }
  const double total = static_cast<double>(state.iterations()) * static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<int64_t>(total));
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(kObjects),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  TheReport().kernelLoadMBps = total / took.count() / 1e6;
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond);

// The goal's ratio: the raw read and the load by turns, so that both sides see the same machine
// (the other benchmarks run minutes apart on a shared one). Each round reads the bytes raw and
// then loads them into a new kernel, made and destroyed outside the timing, as a document is
// opened after another was closed. Each side keeps its best round; the median of the rounds'
// own ratios and the first round (memory new to the process) are reported beside it.
void BM_LoadBesideRawRead(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = StoredTestKernel();
  Report& r = TheReport();
  std::vector<double> ratios;
  double bestRaw = 0, bestLoad = 0;
  for (auto _ : state) {
    const auto t0 = ThreadClock::now();
    if (!ReadRaw(bytes)) state.SkipWithError("read failed");
    const std::chrono::duration<double> raw = ThreadClock::now() - t0;
    state.PauseTiming();
    auto k = std::make_unique<TestKernel>();
    state.ResumeTiming();
    const auto t1 = ThreadClock::now();
    if (!LoadKernel(*k, bytes)) state.SkipWithError("load failed");
    const std::chrono::duration<double> load = ThreadClock::now() - t1;
    state.PauseTiming();
    k.reset();
    state.ResumeTiming();
    if (ratios.empty()) r.firstRoundRatio = raw.count() / load.count();
    ratios.push_back(raw.count() / load.count());
    if (bestRaw == 0 || raw.count() < bestRaw) bestRaw = raw.count();
    if (bestLoad == 0 || load.count() < bestLoad) bestLoad = load.count();
  }
  if (ratios.empty() || bestRaw <= 0 || bestLoad <= 0) return;
  std::sort(ratios.begin(), ratios.end());
  const auto size = static_cast<double>(bytes.size());
  r.turns = ratios.size();
  r.turnsRawMBps = size / bestRaw / 1e6;
  r.turnsLoadMBps = size / bestLoad / 1e6;
  r.turnsMedianRatio = ratios[ratios.size() / 2];
  r.turnsWorstRatio = ratios.front();
  state.counters["raw_MB_per_s"] = r.turnsRawMBps;
  state.counters["load_MB_per_s"] = r.turnsLoadMBps;
  state.counters["load_per_raw_pct"] = 100 * r.turnsLoadMBps / r.turnsRawMBps;
}
BENCHMARK(BM_LoadBesideRawRead)->Iterations(15)->Unit(benchmark::kMillisecond);

// A mind map of `count` topics in a random tree (each topic under one picked uniformly among
// those made before it), made in one change with an empty undo history.
struct TopicMap {
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel;
};

std::unique_ptr<TopicMap> BuildTopicMap(int64_t count) {
  auto map = std::make_unique<TopicMap>();
  map->kernel = LMCreateMapKernel(&map->undo);
  CLPProject* page = LMAddMapPage(*map->kernel);
  std::mt19937 random(20261212);
  map->kernel->BeginChange();
  std::vector<ILPTask*> tasks{page->GetRootTask()};
  for (int64_t i = 0; i < count; ++i) {
    std::uniform_int_distribution<size_t> pick(0, tasks.size() - 1);
    if (ILPTask* t = tasks[pick(random)]->AddSubtask(-1)) tasks.push_back(t);
  }
  map->kernel->EndChange();
  map->undo.ClearHistory();
  return map;
}

// Storing the map into a memory archive and loading its bytes into a new map kernel, timed
// apart. Each size keeps its best run (the machine is shared) and its first one, which also
// pays for every page of memory the process touches for the first time.
void BM_TopicsStoreAndLoad(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::unique_ptr<TopicMap> map = BuildTopicMap(n);
  CSXObjectManager& source = *map->kernel->GetObjectManager();
  source.SetWriteVersion(CSXObjectManager::kCurrentVersion);
  Report::Topics& r = TheReport().topics[n];
  r = Report::Topics{};
  double bestTotal = 0;
  double size = 0;
  for (auto _ : state) {
    const double faultsBefore = PageFaults();
    const auto t0 = ThreadClock::now();
    CSXArch out(nullptr, 0, false);
    if (!source.Serialize(out)) state.SkipWithError("store failed");
    const auto t1 = ThreadClock::now();
    const double storeFaults = PageFaults() - faultsBefore;
    auto* file = static_cast<CSXMemoryFile*>(out.GetFile());
    size = static_cast<double>(out.GetPosition());
    state.PauseTiming();
    auto undo = std::make_unique<CSXStateUndoManager>();
    std::unique_ptr<CSXKernel> loaded = LMCreateMapKernel(undo.get());
    state.ResumeTiming();
    const double faultsBeforeLoad = PageFaults();
    const auto t2 = ThreadClock::now();
    CSXArch in(file->GetBuffer(), static_cast<size_t>(out.GetPosition()), true);
    if (!loaded->GetObjectManager()->Serialize(in) || in.HasError()) {
      state.SkipWithError("load failed");
    }
    const auto t3 = ThreadClock::now();
    const double loadFaults = PageFaults() - faultsBeforeLoad;
    const double storeMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double loadMs = std::chrono::duration<double, std::milli>(t3 - t2).count();
    if (r.coldTotalMs == 0) r.coldTotalMs = storeMs + loadMs;
    if (bestTotal == 0 || storeMs + loadMs < bestTotal) {
      bestTotal = storeMs + loadMs;
      r.storeMs = storeMs;
      r.loadMs = loadMs;
      r.storeFaultsPerTopic = storeFaults / static_cast<double>(n);
      r.loadFaultsPerTopic = loadFaults / static_cast<double>(n);
    }
    state.PauseTiming();
    loaded.reset();
    undo.reset();
    state.ResumeTiming();
  }
  r.loadMBps = size / (r.loadMs / 1000) / 1e6;
  r.bytesPerTopic = size / static_cast<double>(n);
  state.counters["store_ms"] = r.storeMs;
  state.counters["load_ms"] = r.loadMs;
  state.counters["load_MB_per_s"] = r.loadMBps;
  state.counters["store_faults_per_topic"] = r.storeFaultsPerTopic;
  state.counters["load_faults_per_topic"] = r.loadFaultsPerTopic;
  state.SetBytesProcessed(static_cast<int64_t>(size * static_cast<double>(state.iterations())));
}
BENCHMARK(BM_TopicsStoreAndLoad)
    ->Arg(1000)
    ->Arg(10000)
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopicsStoreAndLoad)->Arg(100000)->Iterations(4)->Unit(benchmark::kMillisecond);

void PrintReport() {
  const Report& r = TheReport();
  std::printf("\nkernel of %d objects (goal: load at least 30%% of the raw read; CPU time)\n",
              kObjects);
  if (r.turns > 0) {
    std::printf("  by turns, best of %zu rounds each:\n", r.turns);
    std::printf("    archive raw read     %9.1f MB/s\n", r.turnsRawMBps);
    std::printf("    kernel load          %9.1f MB/s\n", r.turnsLoadMBps);
    std::printf(
        "    load / raw read      %9.1f %%   (rounds' own ratios: median %.1f %%, worst"
        " %.1f %%, first round %.1f %%)\n",
        100 * r.turnsLoadMBps / r.turnsRawMBps, 100 * r.turnsMedianRatio, 100 * r.turnsWorstRatio,
        100 * r.firstRoundRatio);
  }
  std::printf("  each in a benchmark of its own (minutes apart on a shared machine):\n");
  if (r.rawReadMBps > 0) std::printf("    archive raw read     %9.1f MB/s\n", r.rawReadMBps);
  if (r.kernelLoadMBps > 0) std::printf("    kernel load          %9.1f MB/s\n", r.kernelLoadMBps);
  if (r.kernelStoreMBps > 0)
    std::printf("    kernel store         %9.1f MB/s\n", r.kernelStoreMBps);
  if (r.rawReadMBps > 0 && r.kernelLoadMBps > 0) {
    std::printf("    load / raw read      %9.1f %%\n", 100 * r.kernelLoadMBps / r.rawReadMBps);
  }
  if (r.topics.empty()) return;
  std::printf(
      "\nmind-map topics stored and loaded (goal: 100,000 in at most 500 ms together; CPU time of"
      " the best run, and of the first run, which also touches new memory)\n");
  std::printf("  %10s %10s %10s %10s %10s %10s %12s %14s %14s\n", "topics", "store ms", "load ms",
              "total ms", "load MB/s", "load/raw %", "bytes/topic", "faults/topic",
              "first total ms");
  const double raw = r.turnsRawMBps > 0 ? r.turnsRawMBps : r.rawReadMBps;
  double previous = 0;
  for (const auto& [n, t] : r.topics) {
    const double total = t.storeMs + t.loadMs;
    std::printf("  %10lld %10.2f %10.2f %10.2f %10.1f %10.1f %12.1f %6.2f + %5.2f",
                static_cast<long long>(n), t.storeMs, t.loadMs, total, t.loadMBps,
                raw > 0 ? 100 * t.loadMBps / raw : 0.0, t.bytesPerTopic, t.storeFaultsPerTopic,
                t.loadFaultsPerTopic);
    std::printf(" %14.2f", t.coldTotalMs);
    if (previous > 0) std::printf("   x%.1f", total / previous);
    std::printf("\n");
    previous = total;
  }
}

}  // namespace

int main(int argc, char** argv) {
  LMRegisterMapModelManagers();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintReport();
  return 0;
}
