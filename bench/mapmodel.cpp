// The mind-map kernel at scale: building a map of random shape through the branch manager,
// arranging it, moving a large sub-tree with undo and redo, and storing and loading the kernel.
// Counters give time and heap bytes per topic; runs at 10,000 and 100,000 topics show growth.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/LMMapModel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"

namespace {

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

struct Map {
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel;
  CLMBranchManager* branches = nullptr;
  CLMBranchPos* central = nullptr;
  std::vector<CLMBranchPos*> topics;
};

// A random tree: every new topic goes under a topic picked uniformly among those made so far.
// Through the branch manager each topic is delivered at once (and the planning kernel numbers
// its tree again each time); through the planning kernel the branch manager follows the events
// of the whole build at its end.
std::unique_ptr<Map> BuildMap(int64_t count, bool throughBranchManager = false) {
  auto map = std::make_unique<Map>();
  map->kernel = LMCreateMapKernel(&map->undo);
  CLPProject* page = LMAddMapPage(*map->kernel);
  map->branches =
      GetManagerAs<CLMBranchManager>(*map->kernel->GetObjectManager(), ll_LMBranchManager);
  map->central = dynamic_cast<CLMBranchPos*>(map->branches->GetRootBranchPos(page));
  std::mt19937 random(20261212);
  std::vector<CLMBranch*> made{map->central->GetBranchObject()};
  made.reserve(static_cast<size_t>(count) + 1);
  map->kernel->BeginChange();
  std::vector<ILPTask*> tasks{made.front()->GetTask()};
  for (int64_t i = 0; i < count; ++i) {
    std::uniform_int_distribution<size_t> pick(0, made.size() - 1);
    const size_t parent = pick(random);
    if (throughBranchManager) {
      auto* b = dynamic_cast<CLMBranch*>(map->branches->AddSubBranch(made[parent], -1));
      if (b) made.push_back(b);
    } else if (ILPTask* t = tasks[parent]->AddSubtask(-1)) {
      tasks.push_back(t);
      made.push_back(nullptr);
    }
  }
  map->kernel->EndChange();
  for (CLMBranchPos* p : map->branches->GetAllPositions()) {
    if (p->GetLevel() >= 1) map->topics.push_back(p);
  }
  return map;
}

// The central topic's child with the largest sub-tree.
CLMBranchPos* LargestMainTopic(Map& map) {
  CLMBranchPos* best = nullptr;
  size_t bestSize = 0;
  for (int32_t i = 0; i < map.central->GetChildCount(); ++i) {
    CLMBranchPos* child = map.central->GetChildPos(i);
    size_t size = 0;
    std::vector<CLMBranchPos*> stack{child};
    while (!stack.empty()) {
      CLMBranchPos* p = stack.back();
      stack.pop_back();
      ++size;
      for (int32_t k = 0; k < p->GetChildCount(); ++k) stack.push_back(p->GetChildPos(k));
    }
    if (size > bestSize) {
      best = child;
      bestSize = size;
    }
  }
  return best;
}

void PerTopic(benchmark::State& state, int64_t topics) {
  state.counters["topics"] = static_cast<double>(topics);
  state.counters["s_per_topic"] = benchmark::Counter(
      static_cast<double>(topics),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildMap(benchmark::State& state) {
  const int64_t n = state.range(0);
  double bytes = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    std::unique_ptr<Map> map = BuildMap(n);
    bytes = static_cast<double>(HeapInUse() - before);
    benchmark::DoNotOptimize(map.get());
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
  PerTopic(state, n);
  state.counters["heap_bytes_per_topic"] = bytes / static_cast<double>(n);
}

void BM_BuildMapThroughBranchManager(benchmark::State& state) {
  const int64_t n = state.range(0);
  for (auto _ : state) {
    std::unique_ptr<Map> map = BuildMap(n, true);
    benchmark::DoNotOptimize(map.get());
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
  PerTopic(state, n);
}

// Topic by topic through the branch manager in the order of an outline being typed: each new
// topic goes last under the last topic made or under one of its ancestors, so no topic made
// before changes its number and the time per topic should not grow with the map.
void BM_BuildMapInOutlineOrder(benchmark::State& state) {
  const int64_t n = state.range(0);
  for (auto _ : state) {
    auto map = std::make_unique<Map>();
    map->kernel = LMCreateMapKernel(&map->undo);
    CLPProject* page = LMAddMapPage(*map->kernel);
    map->branches =
        GetManagerAs<CLMBranchManager>(*map->kernel->GetObjectManager(), ll_LMBranchManager);
    map->central = dynamic_cast<CLMBranchPos*>(map->branches->GetRootBranchPos(page));
    std::mt19937 random(20261212);
    std::vector<CLMBranch*> path{map->central->GetBranchObject()};
    map->kernel->BeginChange();
    for (int64_t i = 0; i < n; ++i) {
      // Deeper by one, the same level or a few levels up, as an outline goes.
      std::uniform_int_distribution<size_t> up(0, std::min<size_t>(path.size() - 1, 3));
      path.resize(path.size() - up(random));
      auto* b = dynamic_cast<CLMBranch*>(map->branches->AddSubBranch(path.back(), -1));
      if (b) path.push_back(b);
    }
    map->kernel->EndChange();
    benchmark::DoNotOptimize(map.get());
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
  PerTopic(state, n);
}

void BM_ArrangeMap(benchmark::State& state) {
  std::unique_ptr<Map> map = BuildMap(state.range(0));
  int32_t arrangement = 0;
  for (auto _ : state) {
    map->branches->ArrangeMap(map->central, arrangement, 0);
    arrangement = arrangement == 0 ? 1 : 0;
  }
  PerTopic(state, state.range(0));
}

void BM_MoveSubtreeUndoRedo(benchmark::State& state) {
  std::unique_ptr<Map> map = BuildMap(state.range(0));
  map->branches->ArrangeMap(map->central, kArrangeRadial, 0);
  CLMBranchPos* big = LargestMainTopic(*map);
  const SLMPoint home = big->GetPosition();
  for (auto _ : state) {
    big->MoveTo(home.x + 40, home.y + 25);
    map->undo.Undo();
    map->undo.Redo();
    map->undo.Undo();
  }
  PerTopic(state, state.range(0));
}

// One new topic as one undo step in a large map: every step keeps its own copy of the branch
// manager's maps, so time and memory of a step grow with the map.
void BM_AddTopicStep(benchmark::State& state) {
  std::unique_ptr<Map> map = BuildMap(state.range(0));
  map->branches->ArrangeMap(map->central, kArrangeRadial, 0);
  CLMBranchPos* leaf = map->topics.back();
  double bytes = 0;
  int64_t steps = 0;
  const size_t before = HeapInUse();
  for (auto _ : state) {
    map->branches->AddBranchPos(leaf, 0, 0, true, nullptr);
    ++steps;
  }
  bytes = static_cast<double>(HeapInUse() - before);
  state.counters["heap_bytes_per_step"] = steps ? bytes / static_cast<double>(steps) : 0;
  map->undo.Undo();
  state.counters["objects_changed_per_step"] = static_cast<double>(map->undo.GetChanges().size());
  map->undo.Redo();
}

void BM_StoreAndLoad(benchmark::State& state) {
  std::unique_ptr<Map> map = BuildMap(state.range(0));
  double bytes = 0;
  for (auto _ : state) {
    CSXArch out(nullptr, 0, false);
    map->kernel->GetObjectManager()->SetWriteVersion(11);
    map->kernel->GetObjectManager()->Serialize(out);
    const int64_t length = out.GetPosition();
    std::vector<uint8_t> data(static_cast<size_t>(length));
    out.GetFile()->Seek(0, 0);
    out.GetFile()->Read(data.data(), data.size(), 0);
    bytes = static_cast<double>(length);

    CSXStateUndoManager undo;
    std::unique_ptr<CSXKernel> loaded = LMCreateMapKernel(&undo);
    CSXArch in(data.data(), data.size(), true);
    if (!loaded->GetObjectManager()->Serialize(in)) state.SkipWithError("load failed");
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  PerTopic(state, state.range(0));
  state.counters["file_bytes_per_topic"] = bytes / static_cast<double>(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

}  // namespace

BENCHMARK(BM_BuildMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildMapThroughBranchManager)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_BuildMapInOutlineOrder)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ArrangeMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveSubtreeUndoRedo)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddTopicStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreAndLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
