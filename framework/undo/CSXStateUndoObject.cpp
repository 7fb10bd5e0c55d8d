#include "framework/undo/CSXStateUndoObject.h"

#include <algorithm>
#include <utility>

#include "framework/undo/CSXStateUndoManager.h"

CSXStateUndoObject::CSXStateUndoObject(CSXStateUndoManager* owner) {
  if (owner) owner->RegisterObject(this);
}

CSXStateUndoObject::~CSXStateUndoObject() {
  if (owner_) owner_->UnregisterObject(this);
  if (ref_) ref_->object = nullptr;
  base_ = current_ = nullptr;
  hasInitial_ = false;
  states_.clear();
}

void CSXStateUndoObject::MarkDeleted() {
  OnDelete();
  Touch();
  deleted_ = true;
}

// An access outside a step counts for the next step too: callers may fetch the snapshot and
// only then open their change bracket, and the step must still see what they write.
void CSXStateUndoObject::Touch() {
  if (!touched_ && owner_) {
    touched_ = true;
    owner_->Touched(this);
  }
}

CSXStateUndoObjectData* CSXStateUndoObject::GetCurrentState() {
  if (!current_) {
    if (deleted_) return nullptr;
    current_ = CreateNextState();
    hasInitial_ = true;
  }
  if (deleted_) return nullptr;
  Touch();
  current_->MakeWritable();
  return current_;
}

CSXStateUndoObjectData* CSXStateUndoObject::CreateNextState() {
  return AddState(CreateStateData());
}

CSXStateUndoObjectData* CSXStateUndoObject::CreateNextStateFrom(
    const CSXStateUndoObjectData& source) {
  std::unique_ptr<CSXStateUndoObjectData> data = source.ShareCopy();
  if (!data) {
    data = CreateStateData();
    data->CopyFrom(source);
  }
  return AddState(std::move(data));
}

CSXStateUndoObjectData* CSXStateUndoObject::AddState(std::unique_ptr<CSXStateUndoObjectData> data) {
  data->SetNumber(states_.empty() ? 1 : states_.back()->GetNumber() + 1);
  return states_.push_back(std::move(data));
}

CSXStateUndoObjectData* CSXStateUndoObject::FindState(int32_t number) const {
  if (number < 1) return nullptr;
  auto it = std::lower_bound(states_.begin(), states_.end(), number,
                             [](const auto* s, int32_t n) { return s->GetNumber() < n; });
  return (it != states_.end() && (*it)->GetNumber() == number) ? *it : nullptr;
}

void CSXStateUndoObject::FreeState(int32_t number) {
  CSXStateUndoObjectData* data = FindState(number);
  if (!data || data == base_ || data == current_) return;
  states_.EraseIf([data](const CSXStateUndoObjectData* s) { return s == data; });
}

void CSXStateUndoObject::PruneSnapshots() {
  if (!current_) return;
  const int32_t from = current_->GetNumber();
  // Snapshots above the current one were made by steps that were undone; only redo reached them.
  states_.EraseIf(
      [&](const CSXStateUndoObjectData* s) { return s->GetNumber() > from && s != base_; });
}

SXUndoObjectRef CSXStateUndoObject::GetRef() {
  if (!ref_) ref_ = std::make_shared<SXUndoObjectHandle>(SXUndoObjectHandle{this});
  return ref_;
}

CSXStateUndoObjectData* CSXStateUndoStateList::push_back(
    std::unique_ptr<CSXStateUndoObjectData> state) {
  if (size_ == capacity_) {
    const uint32_t capacity = capacity_ * 2;
    auto** grown = new CSXStateUndoObjectData*[capacity];
    std::copy(Items(), Items() + size_, grown);
    if (OnHeap()) delete[] heap_;
    heap_ = grown;
    capacity_ = capacity;
  }
  Items()[size_] = state.release();
  return Items()[size_++];
}

void CSXStateUndoStateList::ShrinkToInline() {
  if (!OnHeap() || size_ > kInline) return;
  CSXStateUndoObjectData** heap = heap_;
  std::copy(heap, heap + size_, local_);
  delete[] heap;
  capacity_ = kInline;
}

void CSXStateUndoStateList::clear() {
  // Detach first: a snapshot's destructor must not find itself in the list.
  const uint32_t size = std::exchange(size_, 0);
  CSXStateUndoObjectData** items = Items();
  for (uint32_t i = 0; i < size; ++i) delete items[i];
  if (OnHeap()) delete[] heap_;
  capacity_ = kInline;
}
