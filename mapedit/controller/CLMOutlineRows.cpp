/*
 * Ties topic placements to grid rows and lets the in-place editor rename a topic through its row.
 * Bind appends a record to a deque, whose earlier elements keep their addresses as it grows, and
 * gives that address to the row as its data object. A hash table of record numbers leads from
 * placement to record; the data object leads back and is checked against the table. Unbinding
 * clears just the node, so the record waits for a later Bind.
 */
#include "mapedit/controller/CLMOutlineRows.h"

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/rtti/SXCachedCast.h"
#include "mapmodel/branch/ILMBranch.h"
#include "outline/grid/CSXGridControlNode.h"
#include "outline/grid/CSXGridControlRow.h"
#include "planning/task/CLPTask.h"

SXString CLMTopicRow::GetEditText() const {
  ILPTask* task = Task();
  return task ? task->GetName() : SXString();
}

void CLMTopicRow::ApplyEditText(const SXString& text) {
  ILPTask* task = Task();
  CSXKernel* kernel = task ? Kernel() : nullptr;
  // An unchanged name stops here, before BeginChange, so it opens no change on the kernel.
  if (!kernel || task->GetName() == text) return;
  // The outermost change is one undo step.
  kernel->BeginChange();
  task->SetName(text);
  kernel->EndChange();
}

CSXKernel* CLMTopicRow::Kernel() const {
  auto* alive = SXCachedCast<const CSXObject>(placement_);
  auto* context = alive ? dynamic_cast<CSXKernelContext*>(alive->GetContext()) : nullptr;
  return context ? context->GetKernel() : nullptr;
}

ILPTask* CLMTopicRow::Task() const {
  auto* alive = SXCachedCast<const CSXObject>(placement_);
  ILMBranch* branch = alive && alive->IsAlive() ? placement_->GetBranch() : nullptr;
  return branch ? branch->GetTask() : nullptr;
}

size_t CLMOutlineRows::SlotOf(const ILMBranchPos* placement) const {
  // Placements are heap addresses: the multiply spreads their low bits over the high ones.
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(placement) * 0x9E3779B97F4A7C15ull) >>
                             shift_);
}

CLMTopicRow* CLMOutlineRows::Find(const ILMBranchPos* placement) const {
  if (slots_.empty() || !placement) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(placement);; i = (i + 1) & mask) {
    // Records never leave, so a probe run has no gaps and an empty slot proves the placement
    // absent. The load limit keeps some slot empty, which ends this loop.
    if (slots_[i] == 0) return nullptr;
    // The records themselves are not const: a look-up answers one for the table to bind.
    auto* record = const_cast<CLMTopicRow*>(&records_[slots_[i] - 1]);
    if (record->placement_ == placement) return record;
  }
}

void CLMOutlineRows::Rehash(size_t slots) {
  // Size and shift move together so that SlotOf stays below the size: 16 slots go with shift 60,
  // 256 with 56. A request for zero, as from the first Bind, gives 16.
  size_t size = 16;
  uint32_t shift = 60;
  while (size < slots) {
    size *= 2;
    --shift;
  }
  if (size <= slots_.size()) return;
  slots_.assign(size, 0);
  shift_ = shift;
  for (size_t at = 0; at < records_.size(); ++at) {
    for (size_t i = SlotOf(records_[at].placement_);; i = (i + 1) & (size - 1)) {
      if (slots_[i] == 0) {
        slots_[i] = static_cast<uint32_t>(at + 1);
        break;
      }
    }
  }
}

void CLMOutlineRows::Reserve(size_t more) {
  const size_t wanted = records_.size() + more;
  // The extra third respects the load limit: 100 topics ask for 134 slots and get 256.
  Rehash(wanted + wanted / 3 + 1);
}

CSXGridControlNode* CLMOutlineRows::FindNode(ILMBranchPos* placement) const {
  const CLMTopicRow* record = Find(placement);
  return record ? record->node_ : nullptr;
}

ILMBranchPos* CLMOutlineRows::FindByData(const void* data) const {
  if (!data) return nullptr;
  // Rows hold in-place edit data objects: a record of this table, or another kind.
  auto* base = static_cast<CSXInplaceEditBaseData*>(const_cast<void*>(data));
  const CLMTopicRow* record = SXCachedCast<CLMTopicRow>(base);
  // The look-up must lead back to this very record; one that belongs to another table fails here.
  return record && record->node_ && Find(record->placement_) == record ? record->placement_
                                                                       : nullptr;
}

ILMBranchPos* CLMOutlineRows::FindPlacement(CSXGridControlNode* node) const {
  CSXGridControlRow* row = node ? node->CSXGridControlRowContainer::GetRow() : nullptr;
  ILMBranchPos* placement = row ? FindByData(row->GetDataObject()) : nullptr;
  // After a placement is bound to a second node, the first node's row still names the record; this
  // comparison turns that row down.
  return placement && Find(placement)->node_ == node ? placement : nullptr;
}

bool CLMOutlineRows::Bind(ILMBranchPos* placement, CSXGridControlNode* node) {
  CSXGridControlRow* row = node ? node->CSXGridControlRowContainer::GetRow() : nullptr;
  if (!placement || !row) return false;
  CLMTopicRow* record = Find(placement);
  if (!record) {
    // Sixteen slots take 12 records; the 13th (52 > 48) doubles the table first. Growing must come
    // before the new record is appended, since Rehash enters whatever is in records_.
    if ((records_.size() + 1) * 4 > slots_.size() * 3) Rehash(slots_.size() * 2);
    record = &records_.emplace_back(placement);
    size_t i = SlotOf(placement);
    while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = static_cast<uint32_t>(records_.size());
  }
  // Moving a bound placement to another node must not count it twice.
  if (!record->node_) ++bound_;
  record->node_ = node;
  row->SetDataObject(static_cast<CSXInplaceEditBaseData*>(record));
  return true;
}

void CLMOutlineRows::Unbind(ILMBranchPos* placement) {
  CLMTopicRow* record = Find(placement);
  if (!record || !record->node_) return;
  record->node_ = nullptr;
  --bound_;
}

void CLMOutlineRows::UnbindAll() {
  for (CLMTopicRow& record : records_) record.node_ = nullptr;
  bound_ = 0;
}
