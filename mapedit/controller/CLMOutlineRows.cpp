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
  if (!task || !kernel_ || task->GetName() == text) return;
  // The outermost change is one undo step.
  kernel_->BeginChange();
  task->SetName(text);
  kernel_->EndChange();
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
    CLMTopicRow* record = slots_[i];
    if (!record || record->placement_ == placement) return record;
  }
}

void CLMOutlineRows::Rehash(size_t slots) {
  size_t size = 16;
  uint32_t shift = 60;
  while (size < slots) {
    size *= 2;
    --shift;
  }
  if (size <= slots_.size()) return;
  slots_.assign(size, nullptr);
  shift_ = shift;
  for (CLMTopicRow& record : records_) {
    for (size_t i = SlotOf(record.placement_);; i = (i + 1) & (size - 1)) {
      if (!slots_[i]) {
        slots_[i] = &record;
        break;
      }
    }
  }
}

void CLMOutlineRows::Reserve(size_t more) {
  const size_t wanted = records_.size() + more;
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
  return record && record->node_ && Find(record->placement_) == record ? record->placement_
                                                                       : nullptr;
}

ILMBranchPos* CLMOutlineRows::FindPlacement(CSXGridControlNode* node) const {
  CSXGridControlRow* row = node ? node->CSXGridControlRowContainer::GetRow() : nullptr;
  ILMBranchPos* placement = row ? FindByData(row->GetDataObject()) : nullptr;
  return placement && Find(placement)->node_ == node ? placement : nullptr;
}

bool CLMOutlineRows::Bind(ILMBranchPos* placement, CSXGridControlNode* node, CSXKernel* kernel) {
  CSXGridControlRow* row = node ? node->CSXGridControlRowContainer::GetRow() : nullptr;
  if (!placement || !row) return false;
  CLMTopicRow* record = Find(placement);
  if (!record) {
    if ((records_.size() + 1) * 4 > slots_.size() * 3) Rehash(slots_.size() * 2);
    record = &records_.emplace_back(kernel, placement);
    size_t i = SlotOf(placement);
    while (slots_[i]) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = record;
  }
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
