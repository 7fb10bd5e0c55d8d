// The object store at scale: creating objects in one step, undo and redo of that step, and
// storing and loading the store, beside the archive reading the same bytes field by field
// without a kernel; then the mind-map kernel of 1,000 / 10,000 / 100,000 topics stored and
// loaded. A report at the end prints the goals' numbers from this one run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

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
  struct Topics {
    double storeMs = 0;
    double loadMs = 0;
    double loadMBps = 0;
    double bytesPerTopic = 0;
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
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) size = SaveStore(k).size();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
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
void BM_ArchiveRawRead(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = StoredTestKernel();
  std::chrono::duration<double> took{0};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = Load(bytes, [&](CSXArch& ar) {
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
    took += std::chrono::steady_clock::now() - t0;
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
    const auto t0 = std::chrono::steady_clock::now();
    if (!Load(bytes, [&](CSXArch& ar) { return k->Objects().Serialize(ar); })) {
      state.SkipWithError("load failed");
    }
    took += std::chrono::steady_clock::now() - t0;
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

std::vector<uint8_t> StoreTopicMap(CSXKernel& kernel) {
  CSXObjectManager& om = *kernel.GetObjectManager();
  om.SetWriteVersion(CSXObjectManager::kCurrentVersion);
  return SXStoreToBytes([&](CSXArch& ar) { om.Serialize(ar); }, kSXMemoryFileStep);
}

// Storing the map and loading the bytes into a new map kernel, timed apart.
void BM_TopicsStoreAndLoad(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::unique_ptr<TopicMap> map = BuildTopicMap(n);
  std::chrono::duration<double> storing{0};
  std::chrono::duration<double> loading{0};
  double size = 0;
  double storeFaults = 0;
  double loadFaults = 0;
  for (auto _ : state) {
    const double faultsBefore = PageFaults();
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<uint8_t> bytes = StoreTopicMap(*map->kernel);
    const auto t1 = std::chrono::steady_clock::now();
    storing += t1 - t0;
    storeFaults += PageFaults() - faultsBefore;
    size = static_cast<double>(bytes.size());
    state.PauseTiming();
    auto undo = std::make_unique<CSXStateUndoManager>();
    std::unique_ptr<CSXKernel> loaded = LMCreateMapKernel(undo.get());
    state.ResumeTiming();
    const double faultsBeforeLoad = PageFaults();
    const auto t2 = std::chrono::steady_clock::now();
    if (!SXLoadFromBytes(bytes,
                         [&](CSXArch& ar) { return loaded->GetObjectManager()->Serialize(ar); })) {
      state.SkipWithError("load failed");
    }
    loading += std::chrono::steady_clock::now() - t2;
    loadFaults += PageFaults() - faultsBeforeLoad;
    state.PauseTiming();
    loaded.reset();
    undo.reset();
    state.ResumeTiming();
  }
  const auto runs = static_cast<double>(state.iterations());
  Report::Topics& r = TheReport().topics[n];
  r.storeMs = storing.count() * 1000 / runs;
  r.loadMs = loading.count() * 1000 / runs;
  r.loadMBps = size * runs / loading.count() / 1e6;
  r.bytesPerTopic = size / static_cast<double>(n);
  r.storeFaultsPerTopic = storeFaults / runs / static_cast<double>(n);
  r.loadFaultsPerTopic = loadFaults / runs / static_cast<double>(n);
  state.counters["store_ms"] = r.storeMs;
  state.counters["load_ms"] = r.loadMs;
  state.counters["load_MB_per_s"] = r.loadMBps;
  state.counters["store_faults_per_topic"] = r.storeFaultsPerTopic;
  state.counters["load_faults_per_topic"] = r.loadFaultsPerTopic;
  state.SetBytesProcessed(static_cast<int64_t>(size * runs));
}
BENCHMARK(BM_TopicsStoreAndLoad)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

void PrintReport() {
  const Report& r = TheReport();
  std::printf("\nkernel of %d objects (goal: load at least 30%% of the raw read)\n", kObjects);
  if (r.rawReadMBps > 0) std::printf("  archive raw read       %9.1f MB/s\n", r.rawReadMBps);
  if (r.kernelLoadMBps > 0) std::printf("  kernel load            %9.1f MB/s\n", r.kernelLoadMBps);
  if (r.kernelStoreMBps > 0)
    std::printf("  kernel store           %9.1f MB/s\n", r.kernelStoreMBps);
  if (r.rawReadMBps > 0 && r.kernelLoadMBps > 0) {
    std::printf("  load / raw read        %9.1f %%\n", 100 * r.kernelLoadMBps / r.rawReadMBps);
  }
  if (r.topics.empty()) return;
  std::printf("\nmind-map topics stored and loaded (goal: 100,000 in at most 500 ms together)\n");
  std::printf("  %10s %10s %10s %10s %10s %10s %12s %14s\n", "topics", "store ms", "load ms",
              "total ms", "load MB/s", "load/raw %", "bytes/topic", "faults/topic");
  double previous = 0;
  for (const auto& [n, t] : r.topics) {
    const double total = t.storeMs + t.loadMs;
    std::printf("  %10lld %10.2f %10.2f %10.2f %10.1f %10.1f %12.1f %6.2f + %5.2f",
                static_cast<long long>(n), t.storeMs, t.loadMs, total, t.loadMBps,
                r.rawReadMBps > 0 ? 100 * t.loadMBps / r.rawReadMBps : 0.0, t.bytesPerTopic,
                t.storeFaultsPerTopic, t.loadFaultsPerTopic);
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
