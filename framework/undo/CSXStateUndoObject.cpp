#include "framework/undo/CSXStateUndoObject.h"

#include <algorithm>

#include "framework/undo/CSXStateUndoManager.h"

CSXStateUndoObject::CSXStateUndoObject(CSXStateUndoManager* owner) {
  if (owner) owner->RegisterObject(this);
}

CSXStateUndoObject::~CSXStateUndoObject() {
  if (owner_) owner_->UnregisterObject(this);
  if (ref_) ref_->object = nullptr;
  initial_ = base_ = current_ = nullptr;
  states_.clear();
}

void CSXStateUndoObject::MarkDeleted() {
  OnDelete();
  Touch();
  deleted_ = true;
}

void CSXStateUndoObject::Touch() {
  if (!touched_ && owner_ && owner_->IsInStep()) {
    touched_ = true;
    owner_->Touched(this);
  }
}

CSXStateUndoObjectData* CSXStateUndoObject::GetCurrentState() {
  if (!current_) {
    if (deleted_) return nullptr;
    if (!initial_) initial_ = CreateNextState();
    current_ = initial_;
  }
  if (deleted_) return nullptr;
  Touch();
  return current_;
}

CSXStateUndoObjectData* CSXStateUndoObject::CreateNextState() {
  std::unique_ptr<CSXStateUndoObjectData> data = CreateStateData();
  // Every object that lives through a step holds at least a base and a current snapshot.
  if (states_.capacity() < 2) states_.reserve(2);
  data->SetNumber(states_.empty() ? 1 : states_.back()->GetNumber() + 1);
  states_.push_back(std::move(data));
  return states_.back().get();
}

CSXStateUndoObjectData* CSXStateUndoObject::FindState(int32_t number) const {
  if (number < 1) return nullptr;
  auto it = std::lower_bound(states_.begin(), states_.end(), number,
                             [](const auto& s, int32_t n) { return s->GetNumber() < n; });
  return (it != states_.end() && (*it)->GetNumber() == number) ? it->get() : nullptr;
}

void CSXStateUndoObject::FreeState(int32_t number) {
  CSXStateUndoObjectData* data = FindState(number);
  if (!data || data == base_ || data == current_ || data == initial_) return;
  states_.erase(std::find_if(states_.begin(), states_.end(),
                             [data](const auto& s) { return s.get() == data; }));
}

void CSXStateUndoObject::PruneSnapshots() {
  if (!current_) return;
  const int32_t from = current_->GetNumber();
  // Snapshots above the current one were made by steps that were undone; only redo reached them.
  states_.erase(std::remove_if(states_.begin(), states_.end(),
                               [&](const auto& s) {
                                 return s->GetNumber() > from && s.get() != base_ &&
                                        s.get() != initial_;
                               }),
                states_.end());
}

SXUndoObjectRef CSXStateUndoObject::GetRef() {
  if (!ref_) ref_ = std::make_shared<SXUndoObjectHandle>(SXUndoObjectHandle{this});
  return ref_;
}
