#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

#include "framework/io/CSXMemoryFile.h"
#include "tests/framework/kernel/KernelTestObjects.h"

using namespace ideora::test;

namespace {

constexpr int kObjects = 100000;

size_t HeapInUse() {
  return mallinfo2().uordblks;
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
  for (auto _ : state) size = SaveStore(k).size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(kObjects),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveStore)->Unit(benchmark::kMillisecond);

void BM_LoadStore(benchmark::State& state) {
  TestKernel source;
  CreateObjects(source, kObjects);
  const std::vector<uint8_t> bytes = SaveStore(source);
  for (auto _ : state) {
    state.PauseTiming();
    auto k = std::make_unique<TestKernel>();
    state.ResumeTiming();
    if (!Load(bytes, [&](CSXArch& ar) { return k->Objects().Serialize(ar); })) {
      state.SkipWithError("load failed");
    }
    state.PauseTiming();
    k.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(kObjects),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond);

// The archive alone over the same record shape: what the store's throughput compares with.
void BM_ArchiveRawWriteRead(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) {
      for (int i = 0; i < kObjects; ++i) {
        ar.WriteLong(0x7001);
        ar.WriteLong(i);
        ar.WriteInt(i);
        ar.WriteWString(u"Topic");
        ar.WriteLong(i - 1);
        ar.WriteLong(0);
      }
    });
    Load(bytes, [&](CSXArch& ar) {
      int32_t v = 0;
      SXString s;
      for (int i = 0; i < kObjects; ++i) {
        ar.ReadLong(v);
        ar.ReadLong(v);
        ar.ReadInt(v);
        ar.ReadWString(s);
        ar.ReadLong(v);
        ar.ReadLong(v);
      }
      benchmark::DoNotOptimize(v);
      return true;
    });
    size = bytes.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size * 2));
}
BENCHMARK(BM_ArchiveRawWriteRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
