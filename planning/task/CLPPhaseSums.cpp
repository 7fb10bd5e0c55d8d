/*
 * Sums dates, durations, costs and completion over a phase's subtasks, and for long phases keeps
 * the sums of the leading ones so that growth at the end costs a short tail. Sum uses and renews
 * the kept sums, while TaskWritten and ItemWritten drop those that a write would make stale. The
 * static counter spans all instances, so each change to kept_ has to adjust it.
 */
#include "planning/task/CLPPhaseSums.h"

#include <algorithm>

#include "framework/undo/CSXStateUndoManager.h"
#include "planning/task/CLPTask.h"

namespace {

// Sums the subtasks [from, to) of the phase into `sums`.
void AddSubtasks(SLPPhaseSums& sums, const CLPTask& phase, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (const ILPTask* sub = phase.GetSubtask(static_cast<int32_t>(i))) sums.Add(*sub);
  }
}

}  // namespace

void SLPPhaseSums::Add(const ILPTask& sub) {
  const double designStart = sub.GetDesignStartDate();
  const double designFinish = sub.GetDesignFinishDate();
  const double designDuration = sub.GetDesignDuration();
  if (!any || designStart < start) start = designStart;
  if (!any || designFinish > finish) finish = designFinish;
  any = true;
  duration += (sub.IsPhase() || sub.IsMilestone()) ? designDuration : sub.GetDuration();
  cost += sub.GetCost();
  baseCost += sub.GetBaseCost();
  // Weighting by design duration makes weighted / durations a mean completion: 0.5 over 4 days and
  // 1.0 over 2 days give 4 / 6.
  const double done = sub.GetComplete() * designDuration;
  weighted += done;
  durations += designDuration;
}

CLPPhaseSums::~CLPPhaseSums() {
  Clear();
}

SLPPhaseSums CLPPhaseSums::SumAll(const CLPTask& phase) {
  SLPPhaseSums sums;
  // A negative count would turn into a huge size_t, hence the clamp to 0.
  AddSubtasks(sums, phase, 0, static_cast<size_t>(std::max(phase.GetSubtaskCount(), 0)));
  return sums;
}

SLPPhaseSums CLPPhaseSums::Sum(const CLPTask& phase) {
  const CLPTreeItem* item = phase.GetTreeItemOf();
  const SLPTreeItemFields* f = item ? item->Fields() : nullptr;
  if (!f || phase.IsDeleted()) return {};
  const int32_t id = phase.GetID();
  const size_t n = f->children.size();
  if (n < kKeptFrom) {
    if (!kept_.empty()) Erase(id);
    return SumAll(phase);
  }
  // An undo, a redo or a cancel set snapshots back without writing through the objects.
  const CSXStateUndoManager* undo = phase.GetOwner();
  const uint64_t rewinds = undo ? undo->GetRewindCount() : 0;
  if (rewinds != rewinds_) {
    Clear();
    rewinds_ = rewinds;
  }
  SLPPhaseSums sums;
  size_t from = 0;
  auto it = kept_.find(id);
  if (it != kept_.end() && Holds(it->second, f->children)) {
    sums = it->second.sums;
    from = it->second.count;
  }
  // The last subtask stays out of the kept sums: it is the one that changes while typing on.
  const size_t keep = n - 1;
  // With 100 subtasks the first 99 are kept. At 115 the gap is 114 - 99 = 15, so the entry stays
  // and the tail is summed on top; at 116 it reaches 16 and the entry moves on to 115.
  if (it == kept_.end() || from == 0 || keep - from >= kStride) {
    AddSubtasks(sums, phase, from, keep);
    if (it == kept_.end()) {
      it = kept_.emplace(id, SKept{}).first;
      ++keptEverywhere_;
    }
    it->second.children = f->children;
    it->second.count = keep;
    it->second.sums = sums;
    from = keep;
  }
  AddSubtasks(sums, phase, from, n);
  return sums;
}

bool CLPPhaseSums::Holds(const SKept& kept, const CSXChunkedList<LPTreeItemRef>& children) const {
  // The last subtask must lie outside the kept sums, so a phase that shrank to the kept count or
  // below cannot use them.
  if (kept.count == 0 || kept.count >= children.size()) return false;
  bool before = false;
  // Past a few dozen entries a change is no typing at the end, and summing again is cheaper.
  const bool few = children.ForEachChange(kept.children, 2 * kStride, SXSameObjectID(),
                                          [&](size_t at, size_t, size_t) {
                                            if (at < kept.count) before = true;
                                          });
  return few && !before;
}

void CLPPhaseSums::TaskWritten(const CLPTask& task) {
  const CLPTreeItem* item = task.GetTreeItemOf();
  if (!item || kept_.empty()) return;
  ChildWritten(item->ParentItem(), *item);
  // A task can also stand under other phases through its placements, and each of those may have
  // summed its values.
  for (int32_t k = 0; k < item->GetPlacementCount(); ++k) {
    if (const CLPTreeItem* placed = item->PlacementItem(k)) {
      ChildWritten(placed->ParentItem(), *placed);
    }
  }
}

void CLPPhaseSums::ItemWritten(const CLPTreeItem& item) {
  if (!kept_.empty()) ChildWritten(item.ParentItem(), item);
}

void CLPPhaseSums::ChildWritten(const CLPTreeItem* parent, const CLPTreeItem& child) {
  const SLPTreeItemFields* f = parent ? parent->Fields() : nullptr;
  if (!f) return;
  const int32_t phaseId = f->object.GetID();
  auto it = kept_.find(phaseId);
  if (it == kept_.end()) return;
  const size_t n = f->children.size();
  // The last subtask lies beyond the kept count, so writing it leaves the sums valid. This is what
  // lets typing at the end go on without summing from the start.
  if (n > it->second.count && f->children[n - 1].GetID() == child.GetID()) return;
  Erase(phaseId);
}

void CLPPhaseSums::Erase(int32_t phaseId) {
  // erase returns 0 when the phase had no entry, so the counter stays in step without a lookup
  // first.
  keptEverywhere_ -= kept_.erase(phaseId);
}

void CLPPhaseSums::Clear() {
  keptEverywhere_ -= kept_.size();
  kept_.clear();
}
