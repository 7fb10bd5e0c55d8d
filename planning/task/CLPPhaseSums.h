#pragma once
// What a phase sums over its subtasks, and the sums over a phase's first subtasks kept between
// its recalculations. A phase typed full of topics gets one more subtask per step, and summing
// all of them each time made typing an outline cost the square of its length.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "framework/undo/CSXChunkedList.h"
#include "planning/tree/CLPTreeItem.h"

class ILPTask;
class CLPTask;

struct SLPPhaseSums {
  bool any = false;  // a subtask was summed: start and finish hold
  double start = 0.0;
  double finish = 0.0;
  double duration = 0.0;
  double cost = 0.0;
  double baseCost = 0.0;
  double weighted = 0.0;  // completion times design duration
  double durations = 0.0;

  // Takes one more subtask in. Each value is a fold in subtask order: the sums over the first
  // subtasks and then the rest are the sums from the first, to the bit.
  void Add(const ILPTask& sub);
};

class CLPPhaseSums {
 public:
  CLPPhaseSums() = default;
  CLPPhaseSums(const CLPPhaseSums&) = delete;
  CLPPhaseSums& operator=(const CLPPhaseSums&) = delete;
  ~CLPPhaseSums();

  // The sums over the phase's subtasks in order, from the kept sums of the first ones where
  // they still hold.
  SLPPhaseSums Sum(const CLPTask& phase);
  // The same summed from the first subtask.
  static SLPPhaseSums SumAll(const CLPTask& phase);

  // A task's values are about to change: the kept sums that hold them go, but for a phase's
  // last subtask, which they never hold.
  void TaskWritten(const CLPTask& task);
  // The same for a tree item's object, or the subtasks that make its task a phase.
  void ItemWritten(const CLPTreeItem& item);
  // A phase that went away.
  void Forget(int32_t phaseId) { Erase(phaseId); }
  void Clear();

  // Phases with fewer subtasks are summed whole each time.
  static constexpr size_t kKeptFrom = 64;
  // The kept sums move on once this many subtasks were added after them.
  static constexpr size_t kStride = 16;

  // Whether any instance keeps sums: the hooks on every write return at once while none does.
  static bool AnyKept() { return keptEverywhere_.load(std::memory_order_relaxed) != 0; }

 private:
  struct SKept {
    // The subtasks as they were summed: the list shares its chunks with the phase's, so telling
    // what changed since costs the chunks that changed.
    CSXChunkedList<LPTreeItemRef> children;
    size_t count = 0;  // subtasks summed: at least the last one is not
    SLPPhaseSums sums;
  };
  // Drops the kept sums of `parent`'s task unless `child` is its last subtask, after them.
  void ChildWritten(const CLPTreeItem* parent, const CLPTreeItem& child);
  void Erase(int32_t phaseId);
  bool Holds(const SKept& kept, const CSXChunkedList<LPTreeItemRef>& children) const;

  std::unordered_map<int32_t, SKept> kept_;
  uint64_t rewinds_ = 0;  // of the undo manager when the kept sums were checked last
  // Documents may be opened on another thread.
  static inline std::atomic<size_t> keptEverywhere_{0};
};
