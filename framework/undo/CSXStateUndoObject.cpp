#include "framework/undo/CSXStateUndoObject.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "framework/core/CSXSmallPool.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "framework/undo/SXRestChanges.h"

void* CSXStateUndoObjectData::operator new(size_t size) {
  return SXSmallAllocate(size);
}

void CSXStateUndoObjectData::operator delete(void* block, size_t size) {
  SXSmallFree(block, size);
}

void* SXUndoObjectHandle::operator new(size_t size) {
  return SXSmallAllocate(size);
}

void SXUndoObjectHandle::operator delete(void* block, size_t size) {
  SXSmallFree(block, size);
}

namespace {

// Loads may run on several threads.
std::atomic<uint64_t> g_restChanges{0};

}  // namespace

uint64_t SXRestChanges() {
  return g_restChanges.load(std::memory_order_relaxed);
}

void SXNoteRestChange() {
  g_restChanges.fetch_add(1, std::memory_order_relaxed);
}

CSXStateUndoObject::CSXStateUndoObject(CSXStateUndoManager* owner) {
  if (owner) owner->RegisterObject(this);
}

namespace {

// The handles GetRef made, by object. Made once and never freed: objects may end during the
// program's exit, after static objects are gone.
struct SHandleTable {
  std::mutex mutex;
  std::unordered_map<const CSXStateUndoObject*, SXUndoObjectHandle*> handles;
};

SHandleTable& Handles() {
  static auto* table = new SHandleTable;
  return *table;
}

}  // namespace

CSXStateUndoObject::~CSXStateUndoObject() {
  if (resting_) SXNoteRestChange();
  if (owner_) owner_->UnregisterObject(this);
  if (hasRef_) {
    SXUndoObjectHandle* ref = nullptr;
    {
      SHandleTable& table = Handles();
      const std::lock_guard<std::mutex> lock(table.mutex);
      auto it = table.handles.find(this);
      if (it != table.handles.end()) {
        ref = it->second;
        table.handles.erase(it);
      }
    }
    if (ref) {
      ref->object = nullptr;
      SXUndoObjectRef::Release(ref);
    }
    hasRef_ = false;
  }
  baseAt_ = currentAt_ = kNoUndoState;
  hasInitial_ = false;
  states_.clear();
}

void CSXStateUndoObject::MarkDeleted() {
  // The step must find the snapshot that undo brings back.
  WakeFromRest();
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
  // Most calls come back within a step to a working snapshot of the object's own: a page build
  // writes each of its new objects dozens of times.
  if (touched_ && !deleted_ && currentAt_ != baseAt_ && currentAt_ != kNoUndoState) {
    CSXStateUndoObjectData* current = UndoCurrent();
    current->MakeWritable();
    return current;
  }
  if (currentAt_ == kNoUndoState) {
    if (deleted_) return nullptr;
    if (!WakeFromRest()) {
      SetUndoCurrent(CreateNextState());
      hasInitial_ = true;
    }
  }
  if (deleted_) return nullptr;
  // Between steps the object holds one snapshot as both base and working one: the first write
  // takes a working snapshot of its own, which shares the base's fields until written.
  if (currentAt_ == baseAt_) SetUndoCurrent(CreateNextStateFrom(*UndoBase()));
  Touch();
  CSXStateUndoObjectData* current = UndoCurrent();
  current->MakeWritable();
  return current;
}

bool CSXStateUndoObject::Wake() {
  // Cleared first: the making may ask the object about itself.
  resting_ = false;
  SXNoteRestChange();
  CSXStateUndoObjectData* state = AddState(MakeRestingState());
  SetUndoCurrent(state);
  // Touched while at rest only when it went to rest in the step that made it: it is made in
  // that step again, so that a cancel still destroys it.
  hasInitial_ = touched_;
  SetUndoBase(touched_ ? nullptr : state);
  recorded_ = false;
  return true;
}

bool CSXStateUndoObject::MayEnterRest() const {
  if (resting_ || deleted_ || states_.size() != 1 || currentAt_ == kNoUndoState) return false;
  // A snapshot a recorded step gave may be named by that step (its undo or redo finds it by
  // number), even when it is the only one.
  const bool settled = !touched_ && !hasInitial_ && !recorded_ && baseAt_ == currentAt_;
  // Made in an open step that starts the history (a load): no step will reach its snapshot
  // either, and the step's end leaves it at rest.
  const bool newInBaseline = touched_ && hasInitial_ && baseAt_ == kNoUndoState && owner_ &&
                             owner_->IsInStep() && owner_->IsStepBaseline();
  return settled || newInBaseline;
}

bool CSXStateUndoObject::EnterRest() {
  if (!MayEnterRest()) return false;
  states_.clear();
  baseAt_ = currentAt_ = kNoUndoState;
  hasInitial_ = false;
  resting_ = true;
  recorded_ = false;
  return true;
}

bool CSXStateUndoObject::MayChangeAtRest() const {
  // Only EnterRest's second case leaves an object touched at rest, until its step ends.
  return resting_ && touched_ && owner_ && owner_->IsInStep() && owner_->IsStepBaseline();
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

uint32_t CSXStateUndoObject::FindUndoStateIndex(int32_t number) const {
  if (number < 1) return kNoUndoState;
  auto it = std::lower_bound(states_.begin(), states_.end(), number,
                             [](const auto* s, int32_t n) { return s->GetNumber() < n; });
  return (it != states_.end() && (*it)->GetNumber() == number)
             ? static_cast<uint32_t>(it - states_.begin())
             : kNoUndoState;
}

CSXStateUndoObjectData* CSXStateUndoObject::FindState(int32_t number) const {
  return UndoStateAt(FindUndoStateIndex(number));
}

uint32_t CSXStateUndoObject::UndoStateIndex(const CSXStateUndoObjectData* state) const {
  if (!state) return kNoUndoState;
  for (size_t i = states_.size(); i-- > 0;) {
    if (states_.begin()[i] == state) return static_cast<uint32_t>(i);
  }
  return kNoUndoState;
}

void CSXStateUndoObject::FreeStates(const int32_t* numbers, size_t count) {
  if (count == 0 || states_.empty()) return;
  // Both lists rise: one walk over the snapshots, however many steps named them.
  if (count == 1 && FindUndoStateIndex(numbers[0]) == kNoUndoState) return;
  const CSXStateUndoObjectData* base = UndoBase();
  const CSXStateUndoObjectData* current = UndoCurrent();
  size_t at = 0;
  EraseUndoStates([&](const CSXStateUndoObjectData* s) {
    const int32_t number = s->GetNumber();
    while (at < count && numbers[at] < number) ++at;
    return at < count && numbers[at] == number && s != base && s != current;
  });
}

void CSXStateUndoObject::DropSplit() {
  if (!IsSplit()) return;
  const CSXStateUndoObjectData* split = UndoCurrent();
  currentAt_ = baseAt_;
  EraseUndoStates([split](const CSXStateUndoObjectData* s) { return s == split; });
}

void CSXStateUndoObject::PruneSnapshots() {
  const CSXStateUndoObjectData* current = UndoCurrent();
  if (!current) return;
  const int32_t from = current->GetNumber();
  const CSXStateUndoObjectData* base = UndoBase();
  // Snapshots above the current one were made by steps that were undone; only redo reached them.
  EraseUndoStates(
      [&](const CSXStateUndoObjectData* s) { return s->GetNumber() > from && s != base; });
}

SXUndoObjectRef CSXStateUndoObject::GetRef() {
  SHandleTable& table = Handles();
  const std::lock_guard<std::mutex> lock(table.mutex);
  SXUndoObjectHandle*& ref = table.handles[this];
  if (!ref) {
    ref = new SXUndoObjectHandle{this, 1};  // the table's count, given back with the object
    hasRef_ = true;
  }
  return SXUndoObjectRef(ref);
}

uint32_t CSXStateUndoStateList::CapacityFor(uint32_t size) {
  return std::max<uint32_t>(4, std::bit_ceil(size));
}

CSXStateUndoObjectData* CSXStateUndoStateList::push_back(
    std::unique_ptr<CSXStateUndoObjectData> state) {
  if (size_ == kInline || (OnHeap() && size_ == CapacityFor(size_))) {
    auto** grown = new CSXStateUndoObjectData*[CapacityFor(size_ + 1)];
    std::copy(Items(), Items() + size_, grown);
    if (OnHeap()) delete[] heap_;
    heap_ = grown;
  }
  ++size_;
  Items()[size_ - 1] = state.release();
  return Items()[size_ - 1];
}

void CSXStateUndoStateList::Shrink(uint32_t size) {
  if (!OnHeap()) {
    size_ = size;
    // An empty list's room may keep a pointer for its owner (Keep): none is left behind.
    if (size == 0) local_[0] = local_[1] = nullptr;
    return;
  }
  CSXStateUndoObjectData** heap = heap_;
  if (size <= kInline) {
    local_[0] = local_[1] = nullptr;
    std::copy(heap, heap + size, local_);
    delete[] heap;
  } else if (CapacityFor(size) < CapacityFor(size_)) {
    heap_ = new CSXStateUndoObjectData*[CapacityFor(size)];
    std::copy(heap, heap + size, heap_);
    delete[] heap;
  }
  size_ = size;
}

void CSXStateUndoStateList::clear() {
  // Detach first: a snapshot's destructor must not find itself in the list.
  const bool onHeap = OnHeap();
  CSXStateUndoObjectData** items = Items();
  const uint32_t size = std::exchange(size_, 0);
  for (uint32_t i = 0; i < size; ++i) delete items[i];
  if (onHeap) delete[] items;
  local_[0] = local_[1] = nullptr;
}

// A large map holds several undoable objects per topic: a word more here is felt.
static_assert(sizeof(CSXStateUndoObject) <= 56);
