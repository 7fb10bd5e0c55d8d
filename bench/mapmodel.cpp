// The mind-map kernel at scale: building a map of random shape through the branch manager,
// arranging it, moving a large sub-tree with undo and redo, and storing and loading the kernel.
// Counters give time and heap bytes per topic. The undo, heap and storing benchmarks run at
// 1,000, 10,000 and 100,000 topics, and a table at the end prints how each measure grows with the
// map: a change that brings back a whole copy per undo step shows there as growth near x10.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cxxabi.h>
#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/core/CSXSmallPool.h"
#include "framework/io/CSXArch.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/LMMapModel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

// Large blocks (a long list's storage) are mapped on their own and counted apart by malloc.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Measure name -> topics -> value, printed as the growth table after the run.
std::map<std::string, std::map<int64_t, double>>& Growth() {
  static std::map<std::string, std::map<int64_t, double>> table;
  return table;
}

void PrintGrowth() {
  std::printf("\ngrowth with the map (value at each size; x: factor per ten times the topics)\n");
  std::printf("  %-44s %12s %12s %12s %8s %8s\n", "measure", "1,000", "10,000", "100,000", "x 10k",
              "x 100k");
  for (const auto& entry : Growth()) {
    const auto& name = entry.first;
    auto at = [&bySize = entry.second](int64_t n) {
      auto it = bySize.find(n);
      return it == bySize.end() ? -1.0 : it->second;
    };
    const double a = at(1000), b = at(10000), c = at(100000);
    auto factor = [](double from, double to) { return from > 0 && to >= 0 ? to / from : 0.0; };
    std::printf("  %-44s %12.4g %12.4g %12.4g %8.2f %8.2f\n", name.c_str(), a, b, c, factor(a, b),
                factor(b, c));
  }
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

CLPTreeItem* PlanningItem(ILPTask* task) {
  auto* t = dynamic_cast<CLPTask*>(task);
  return t ? t->GetTreeItemOf() : nullptr;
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

std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

// The heap a block takes: a pool block its size, a malloc block with its header.
size_t BlockBytes(const void* block) {
  if (const size_t pooled = SXSmallBlockSize(block)) return pooled;
  return malloc_usable_size(const_cast<void*>(block)) + sizeof(size_t);
}

size_t PooledBytes() {
  size_t bytes = 0;
  for (size_t size = 8; size <= CSXSmallPool::kMaxBlock; size += 8) {
    bytes += CSXSmallPool::ForSize(size).GetSlabCount() * CSXSmallPool::kSlabBytes;
  }
  return bytes;
}

// The heap of a chunked list's spine and chunks, each block counted once however many lists
// share it; pooled: the part of it in the small-block pools.
struct ListHeap {
  size_t bytes = 0, pooled = 0;
};
template <class List>
void AddListHeap(const List& list, std::set<const void*>& seen, ListHeap& heap) {
  auto add = [&](const void* block) {
    if (!block || !seen.insert(block).second) return;
    const size_t bytes = BlockBytes(block);
    heap.bytes += bytes;
    if (SXSmallBlockSize(block)) heap.pooled += bytes;
  };
  list.ForEachSpineBlock([&](const void* block, size_t) { add(block); });
  list.ForEachChunk([&](const void* chunk, size_t) { add(chunk); });
}

// The bytes per topic the goal allows a built map of 100,000 topics.
constexpr double kGoalBytesPerTopic = 1500;

// Where a built map's heap goes: per class the objects themselves, their snapshots (each as its
// block holds it) and the field blocks those snapshots share (each counted once); then the
// managers' tables and the tree items' child lists (spines and chunks), the other small records
// in pools (liveness records, undo handles), the build step's history and the rest: what the
// fields own (texts, small lists), the object store's index and the managers' other storage.
void ReportHeap(Map& map, size_t total, size_t history, size_t pooledBefore, int64_t topics) {
  struct Share {
    size_t count = 0, objectBytes = 0, snapshots = 0, snapshotBytes = 0, pooledSnapshotBytes = 0,
           blocks = 0, blockBytes = 0;
  };
  std::map<std::string, Share> byType;
  std::set<const void*> seen;
  size_t listed = 0;
  size_t pooledListed = 0;
  map.kernel->GetObjectManager()->ForEachObject([&](CSXObject* o) {
    Share& share = byType[TypeName(typeid(*o))];
    ++share.count;
    const size_t objectBytes = BlockBytes(dynamic_cast<void*>(o));
    share.objectBytes += objectBytes;
    if (SXSmallBlockSize(dynamic_cast<void*>(o))) pooledListed += objectBytes;
    if (auto* undoable = dynamic_cast<CSXStateUndoObject*>(o)) {
      undoable->ForEachState([&](const CSXStateUndoObjectData& state) {
        ++share.snapshots;
        const void* shell = dynamic_cast<const void*>(&state);
        const size_t bytes = BlockBytes(shell);
        share.snapshotBytes += bytes;
        if (SXSmallBlockSize(shell)) share.pooledSnapshotBytes += bytes;
        const void* block = state.GetSharedBlock();
        if (block && seen.insert(block).second) {
          ++share.blocks;
          share.blockBytes += BlockBytes(block);
        }
      });
    }
  });
  // Lists in the snapshots: the managers' tables and every tree item's children, each block
  // once whichever snapshots share it.
  std::set<const void*> seenLists;
  ListHeap branchTables, taskList, childLists;
  map.kernel->GetObjectManager()->ForEachObject([&](CSXObject* o) {
    auto* undoable = dynamic_cast<CSXStateUndoObject*>(o);
    if (!undoable) return;
    undoable->ForEachState([&](const CSXStateUndoObjectData& state) {
      if (auto* b = dynamic_cast<const CLMBranchManagerProp*>(&state)) {
        AddListHeap(b->v.branches.Entries(), seenLists, branchTables);
        AddListHeap(b->v.positions.Entries(), seenLists, branchTables);
      } else if (auto* t = dynamic_cast<const CLPTaskManagerProp*>(&state)) {
        AddListHeap(t->v.tasks, seenLists, taskList);
      } else if (auto* i = dynamic_cast<const CLPTreeItemProp*>(&state)) {
        AddListHeap(i->v.children, seenLists, childLists);
        AddListHeap(i->v.Placements(), seenLists, childLists);
      }
    });
  });
  const double n = static_cast<double>(topics);
  auto line = [&](const char* what, double bytes) {
    std::fprintf(stderr, "  %-48s %41.1f\n", what, bytes / n);
  };
  std::fprintf(stderr, "heap of a built map of %lld topics, bytes per topic:\n",
               static_cast<long long>(topics));
  std::fprintf(stderr, "  %-28s %9s %9s %9s %10s %10s %10s\n", "class", "objects", "snapshots",
               "blocks", "obj bytes", "snap bytes", "blk bytes");
  for (const auto& [name, share] : byType) {
    if (share.count < 16) continue;  // managers and other singletons
    std::fprintf(stderr, "  %-28s %9zu %9zu %9zu %10.1f %10.1f %10.1f\n", name.c_str(), share.count,
                 share.snapshots, share.blocks, static_cast<double>(share.objectBytes) / n,
                 static_cast<double>(share.snapshotBytes) / n,
                 static_cast<double>(share.blockBytes) / n);
    listed += share.objectBytes + share.snapshotBytes + share.blockBytes;
    pooledListed += share.pooledSnapshotBytes;
  }
  line("branch manager's tables (two entries a topic)", static_cast<double>(branchTables.bytes));
  line("task manager's list of tasks", static_cast<double>(taskList.bytes));
  line("tree items' child lists", static_cast<double>(childLists.bytes));
  listed += branchTables.bytes + taskList.bytes + childLists.bytes;
  pooledListed += branchTables.pooled + taskList.pooled + childLists.pooled;
  const size_t pooled = PooledBytes() - std::min(PooledBytes(), pooledBefore);
  const size_t pooledOther = pooled - std::min(pooled, pooledListed);
  line("liveness records, undo handles (pooled)", static_cast<double>(pooledOther));
  size_t rareBlocks = 0;
  map.kernel->GetObjectManager()->ForEachObject([&](CSXObject* o) {
    auto* task = dynamic_cast<CLPTask*>(o);
    const SLPTaskFields* f = task ? std::as_const(*task).Fields() : nullptr;
    if (f && f->HasRareBlock()) ++rareBlocks;
  });
  std::fprintf(stderr, "  (tasks with a block of rare fields: %zu)\n", rareBlocks);
  line("the build step's undo history", static_cast<double>(history));
  const size_t accounted = listed + pooledOther + history;
  line("rest (fields' heap, object store, others)",
       static_cast<double>(total - std::min(total, accounted)));
  line("total", static_cast<double>(total));
  std::fprintf(stderr, "  of which snapshots (shells and field blocks) %45.1f\n", [&] {
    double bytes = 0;
    for (const auto& [name, share] : byType) {
      if (share.count >= 16) bytes += share.snapshotBytes + share.blockBytes;
    }
    return bytes / n;
  }());
  const double perTopic = static_cast<double>(total) / n;
  std::fprintf(stderr, "  goal: at most %.0f bytes per topic at 100,000 topics: %.1f, %s\n",
               kGoalBytesPerTopic, perTopic, perTopic <= kGoalBytesPerTopic ? "met" : "missed");
}

void BM_HeapOfABuiltMap(benchmark::State& state) {
  const int64_t n = state.range(0);
  double bytes = 0;
  double history = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    const size_t pooledBefore = PooledBytes();
    std::unique_ptr<Map> map = BuildMap(n);
    const size_t total = HeapInUse() - before;
    bytes = static_cast<double>(total);
    state.PauseTiming();
    // The map was built in one recorded step; what clearing the history frees is that step's.
    map->undo.ClearHistory();
    const size_t kept = HeapInUse() - before;
    history = bytes - static_cast<double>(kept);
    if (n >= 100000) ReportHeap(*map, total, total - std::min(total, kept), pooledBefore, n);
    map.reset();
    state.ResumeTiming();
  }
  const double perTopic = bytes / static_cast<double>(n);
  state.counters["heap_bytes_per_topic"] = perTopic;
  state.counters["of_which_history_per_topic"] = history / static_cast<double>(n);
  Growth()["built map: heap bytes per topic"][n] = perTopic;
  Growth()["built map: of which the build step's history"][n] = history / static_cast<double>(n);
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

// What the history of the steps holds, by class of object: the snapshots no object stands in
// now (their shells; their field blocks and list blocks where the current snapshot does not
// share them) and each object's array of snapshot pointers (its size as the list grows it, with
// a malloc header), in bytes per step.
void ReportHistory(CSXKernel& kernel, int64_t steps, const std::string& name) {
  struct Share {
    size_t objects = 0, snapshots = 0, shellBytes = 0, blockBytes = 0, listBytes = 0,
           arrayBytes = 0;
  };
  std::map<std::string, Share> byType;
  kernel.GetObjectManager()->ForEachObject([&](CSXObject* o) {
    auto* undoable = dynamic_cast<CSXStateUndoObject*>(o);
    if (!undoable || undoable->GetStateCount() < 2) return;
    Share& share = byType[TypeName(typeid(*o))];
    ++share.objects;
    const CSXStateUndoObjectData* current = undoable->PeekCurrentState();
    std::set<const void*> inCurrent;
    auto lists = [](const CSXStateUndoObjectData& state, auto add) {
      auto each = [&](const auto& list) {
        list.ForEachSpineBlock([&](const void* block, size_t) { add(block); });
        list.ForEachChunk([&](const void* chunk, size_t) { add(chunk); });
      };
      if (auto* b = dynamic_cast<const CLMBranchManagerProp*>(&state)) {
        each(b->v.branches.Entries());
        each(b->v.positions.Entries());
      } else if (auto* t = dynamic_cast<const CLPTaskManagerProp*>(&state)) {
        each(t->v.tasks);
      } else if (auto* i = dynamic_cast<const CLPTreeItemProp*>(&state)) {
        each(i->v.children);
        each(i->v.Placements());
      }
    };
    if (current) {
      inCurrent.insert(current->GetSharedBlock());
      lists(*current, [&](const void* block) { inCurrent.insert(block); });
    }
    std::set<const void*> seen;
    undoable->ForEachState([&](const CSXStateUndoObjectData& state) {
      if (&state == current) return;
      ++share.snapshots;
      share.shellBytes += BlockBytes(dynamic_cast<const void*>(&state));
      const void* block = state.GetSharedBlock();
      if (block && !inCurrent.count(block) && seen.insert(block).second) {
        share.blockBytes += BlockBytes(block);
      }
      lists(state, [&](const void* b) {
        if (!inCurrent.count(b) && seen.insert(b).second) share.listBytes += BlockBytes(b);
      });
    });
    const size_t count = undoable->GetStateCount();
    if (count > 2) {
      share.arrayBytes += std::max<size_t>(4, std::bit_ceil(count)) * sizeof(void*) + 16;
    }
  });
  std::fprintf(stderr, "%s, history of %lld steps by class, bytes per step:\n", name.c_str(),
               static_cast<long long>(steps));
  std::fprintf(stderr, "  %-24s %8s %10s %10s %10s %10s %10s\n", "class", "objects", "snapshots",
               "shells", "blocks", "lists", "arrays");
  const auto per = [steps](size_t v) {
    return static_cast<double>(v) / static_cast<double>(steps);
  };
  for (const auto& [type, share] : byType) {
    std::fprintf(stderr, "  %-24s %8zu %10.1f %10.1f %10.1f %10.1f %10.1f\n", type.c_str(),
                 share.objects, per(share.snapshots), per(share.shellBytes), per(share.blockBytes),
                 per(share.listBytes), per(share.arrayBytes));
  }
}

// One new topic as one undo step in a large map, recorded. The heap a step keeps is what the
// history holds for it; the objects it changed come from undoing the last step once.
void AddTopicSteps(benchmark::State& state, bool atTheEnd, bool moveOthers,
                   const std::string& name) {
  const int64_t n = state.range(0);
  std::unique_ptr<Map> map = BuildMap(n);
  map->branches->ArrangeMap(map->central, kArrangeRadial, 0);
  map->undo.ClearHistory();
  map->branches->SetSuspendOverlaps(!moveOthers);
  CLMBranchPos* leaf = map->topics.back();
  if (atTheEnd) {
    leaf = map->central;
    while (leaf->GetChildCount() > 0) leaf = leaf->GetChildPos(leaf->GetChildCount() - 1);
  }
  int64_t steps = 0;
  const size_t before = HeapInUse();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    map->branches->AddBranchPos(leaf, 0, 0, true, nullptr);
    ++steps;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double bytes = steps ? static_cast<double>(HeapInUse() - before) / steps : 0;
  map->undo.Undo();
  const auto changed = static_cast<double>(map->undo.GetChanges().size());
  map->undo.Redo();
  if (n >= 100000) ReportHistory(*map->kernel, steps, name);
  // The history alone: what clearing it frees (the rest of the growth is caches and the topics).
  // Clearing costs what it frees: the parent, changed by every step, holds a snapshot for each.
  const size_t withHistory = HeapInUse();
  const auto clearStart = std::chrono::steady_clock::now();
  map->undo.ClearHistory();
  const double clearMs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - clearStart).count() * 1000;
  const double history =
      steps ? static_cast<double>(withHistory - std::min(withHistory, HeapInUse())) / steps : 0;
  state.counters["heap_bytes_per_step"] = bytes;
  state.counters["history_bytes_per_step"] = history;
  state.counters["clear_history_ms"] = clearMs;
  state.counters["objects_changed_per_step"] = changed;
  state.counters["heap_bytes_per_changed_object"] = changed > 0 ? bytes / changed : 0;
  state.counters["children_of_the_parent_at_the_end"] = leaf->GetChildCount();
  Growth()[name + ": ms per step"][n] = steps ? seconds * 1000 / steps : 0;
  Growth()[name + ": heap bytes per step"][n] = bytes;
  Growth()[name + ": history bytes per step"][n] = history;
  Growth()[name + ": ms to clear the history"][n] = clearMs;
  Growth()[name + ": objects changed per step"][n] = changed;
}

// Under a topic somewhere in the map: the new topic pushes its siblings and those of each
// ancestor apart (overlap resolution). The subtrees it measures keep their extents until they
// change, so the step costs what it moves, not a walk of every sibling's subtree.
void BM_AddTopicStep(benchmark::State& state) {
  AddTopicSteps(state, false, true, "add topic inside");
}

// Under the last topic in tree order, as when typing on at the end of an outline, without the
// overlap resolution: the step changes a handful of objects, so its time and the heap it keeps
// must not grow with the map.
void BM_AddTopicStepAtTheEnd(benchmark::State& state) {
  AddTopicSteps(state, true, false, "add topic at the end");
}

// The same with the overlap resolution, which moves the topics above the new one.
void BM_AddTopicStepAtTheEndPlaced(benchmark::State& state) {
  AddTopicSteps(state, true, true, "add topic at the end, placed");
}

// One change of the tree's structure near its start, as one undo step, through the planning
// kernel as the outline and the map's commands make them: every topic after it in tree order
// follows it. kind 0 adds a sub-topic, 1 deletes a leaf, 2 moves a leaf to another main topic and
// back, 3 indents a leaf and outdents it again. Without the overlap resolution (placed 0) the
// step costs what the tree keeps; with it (1), also what the layout moves aside.
void BM_TreeStepInside(benchmark::State& state) {
  static const char* const kNames[] = {"add", "delete", "move", "indent/outdent"};
  const int64_t kind = state.range(0);
  const int64_t n = state.range(1);
  const bool placed = state.range(2) != 0;
  std::unique_ptr<Map> map = BuildMap(n);
  map->branches->ArrangeMap(map->central, kArrangeRadial, 0);
  CLMBranchPos* first = map->central->GetChildPos(0);
  CLMBranchPos* second = map->central->GetChildPos(1);
  ILPTask* parent = first->GetBranch()->GetTask();
  // Leaves to delete, move and indent, first in the main topic's children.
  map->kernel->BeginChange();
  for (int i = 0; i < 1002; ++i) parent->AddSubtask(0);
  map->kernel->EndChange();
  map->undo.ClearHistory();
  map->branches->SetSuspendOverlaps(!placed);
  CLPTreeItem* item = PlanningItem(parent);
  CLPTreeItem* other = PlanningItem(second->GetBranch()->GetTask());
  int64_t steps = 0;
  const size_t before = HeapInUse();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    map->kernel->BeginChange();
    if (kind == 0) {
      parent->AddSubtask(1);
    } else if (kind == 1) {
      parent->DeleteSubtask(0);
    } else if (kind == 2) {
      if (steps % 2 == 0) {
        item->ChildItem(0)->ChangeParent(other, 0);
      } else {
        other->ChildItem(0)->ChangeParent(item, 0);
      }
    } else if (steps % 2 == 0) {
      item->ChildItem(1)->ShiftRight();
    } else {
      item->ChildItem(0)->ChildItem(item->ChildItem(0)->GetChildCount() - 1)->ShiftLeft();
    }
    map->kernel->EndChange();
    ++steps;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double bytes = steps ? static_cast<double>(HeapInUse() - before) / steps : 0;
  map->undo.Undo();
  const auto changed = static_cast<double>(map->undo.GetChanges().size());
  map->undo.Redo();
  state.counters["heap_bytes_per_step"] = bytes;
  state.counters["objects_changed_per_step"] = changed;
  const std::string name =
      std::string("tree step inside, ") + kNames[kind] + (placed ? ", placed" : "") + ": ";
  Growth()[name + "ms per step"][n] = steps ? seconds * 1000 / steps : 0;
  Growth()[name + "heap bytes per step"][n] = bytes;
}

void BM_StoreAndLoad(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::unique_ptr<Map> map = BuildMap(n);
  double bytes = 0;
  std::chrono::duration<double> storing{0};
  std::chrono::duration<double> loading{0};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    CSXArch out(nullptr, 0, false);
    map->kernel->GetObjectManager()->SetWriteVersion(11);
    map->kernel->GetObjectManager()->Serialize(out);
    const int64_t length = out.GetPosition();
    std::vector<uint8_t> data(static_cast<size_t>(length));
    out.GetFile()->Seek(0, 0);
    out.GetFile()->Read(data.data(), data.size(), 0);
    bytes = static_cast<double>(length);
    storing += std::chrono::steady_clock::now() - t0;

    auto undo = std::make_unique<CSXStateUndoManager>();
    std::unique_ptr<CSXKernel> loaded = LMCreateMapKernel(undo.get());
    const auto t1 = std::chrono::steady_clock::now();
    CSXArch in(data.data(), data.size(), true);
    if (!loaded->GetObjectManager()->Serialize(in)) state.SkipWithError("load failed");
    loading += std::chrono::steady_clock::now() - t1;
    state.PauseTiming();
    loaded.reset();
    undo.reset();
    state.ResumeTiming();
  }
  PerTopic(state, n);
  const auto runs = static_cast<double>(state.iterations());
  state.counters["file_bytes_per_topic"] = bytes / static_cast<double>(n);
  state.counters["store_ms"] = storing.count() * 1000 / runs;
  state.counters["load_ms"] = loading.count() * 1000 / runs;
  state.counters["load_MB_per_s"] = bytes * runs / loading.count() / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  Growth()["store: ms"][n] = storing.count() * 1000 / runs;
  Growth()["load: ms"][n] = loading.count() * 1000 / runs;
  Growth()["store and load: ms per topic x 1000"][n] =
      (storing + loading).count() * 1e6 / runs / static_cast<double>(n);
}

}  // namespace

BENCHMARK(BM_BuildMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HeapOfABuiltMap)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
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
// Every step adds one more child to the same topic, and where overlaps are resolved moves the
// children before it aside: a step costs more the more steps ran before it. A fixed number of steps
// keeps runs and map sizes comparable (the topic ends with a thousand children), where a count
// chosen by the time taken would measure the machine's speed twice.
BENCHMARK(BM_AddTopicStep)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddTopicStepAtTheEnd)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddTopicStepAtTheEndPlaced)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeStepInside)
    ->ArgsProduct({{0, 1, 2, 3}, {1000, 10000, 100000}, {0, 1}})
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreAndLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintGrowth();
  return 0;
}
