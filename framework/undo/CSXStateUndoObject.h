#pragma once
// Undoable objects keep every persistent field in numbered snapshots; the state undo manager
// compares base and current snapshot at the end of each step and records the difference: per
// changed object one new snapshot a step.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class CSXStateUndoManager;
class CSXStateUndoObject;

// One snapshot of an undoable object's persistent fields.
class ISXStateUndoObjectData {
 public:
  virtual ~ISXStateUndoObjectData() = default;
  virtual bool IsEqual(const ISXStateUndoObjectData& other) const = 0;
  virtual void CopyFrom(const ISXStateUndoObjectData& other) = 0;
};

class CSXStateUndoObjectData : public ISXStateUndoObjectData {
 public:
  CSXStateUndoObjectData() = default;
  // Copying a snapshot's fields never copies its number.
  CSXStateUndoObjectData(const CSXStateUndoObjectData&) {}
  CSXStateUndoObjectData& operator=(const CSXStateUndoObjectData&) { return *this; }

  int32_t GetNumber() const { return number_; }
  void SetNumber(int32_t number) { number_ = number; }

  // Snapshots may share their field storage with the snapshots they were copied from (see
  // CSXSharedFieldsT). MakeWritable gives this snapshot storage of its own before a write; the
  // object calls it whenever it hands out its working snapshot for writing.
  virtual void MakeWritable() {}
  // A snapshot equal to this one that shares its storage; null where the type cannot share, and
  // the caller then creates a snapshot and copies into it.
  virtual std::unique_ptr<CSXStateUndoObjectData> ShareCopy() const { return nullptr; }
  // The shared field storage (one heap block), for memory accounting; null when there is none.
  virtual const void* GetSharedBlock() const { return nullptr; }

  // Snapshots come from pools of blocks of their size: a large map holds one per object.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  int32_t number_ = -1;
};

// Commands and pending destructions refer to an object through this handle, so an object that
// is destroyed first (with its kernel) leaves no dangling pointer behind in the history.
struct SXUndoObjectHandle {
  CSXStateUndoObject* object = nullptr;
  uint32_t holders = 0;  // the object itself and every SXUndoObjectRef

  // From a pool of 16-byte blocks: a large document holds one per object.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);
};

// A counted reference to a handle (a pointer's size; the history holds one per recorded
// object). Undo runs on one thread, so the count is plain.
class SXUndoObjectRef {
 public:
  SXUndoObjectRef() = default;
  explicit SXUndoObjectRef(SXUndoObjectHandle* handle) : handle_(handle) {
    if (handle_) ++handle_->holders;
  }
  SXUndoObjectRef(const SXUndoObjectRef& other) : SXUndoObjectRef(other.handle_) {}
  SXUndoObjectRef(SXUndoObjectRef&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  SXUndoObjectRef& operator=(SXUndoObjectRef other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~SXUndoObjectRef() { Release(handle_); }

  SXUndoObjectHandle* get() const { return handle_; }
  SXUndoObjectHandle* operator->() const { return handle_; }
  SXUndoObjectHandle& operator*() const { return *handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  long use_count() const { return handle_ ? static_cast<long>(handle_->holders) : 0; }

  static void Release(SXUndoObjectHandle* handle) {
    if (handle && --handle->holders == 0) delete handle;
  }

 private:
  SXUndoObjectHandle* handle_ = nullptr;
};

// The snapshots of one object in number order. Most objects hold one or two (a base and the
// working snapshot split off it, or a step's before and after), so up to two live inside the
// object and only a longer history takes a heap array, whose capacity is always max(4, the size
// rounded up to a power of two).
class CSXStateUndoStateList {
 public:
  CSXStateUndoStateList() = default;
  CSXStateUndoStateList(const CSXStateUndoStateList&) = delete;
  CSXStateUndoStateList& operator=(const CSXStateUndoStateList&) = delete;
  ~CSXStateUndoStateList() { clear(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  CSXStateUndoObjectData* const* begin() const { return Items(); }
  CSXStateUndoObjectData* const* end() const { return Items() + size_; }
  CSXStateUndoObjectData* back() const { return Items()[size_ - 1]; }
  CSXStateUndoObjectData* push_back(std::unique_ptr<CSXStateUndoObjectData> state);
  // Deletes every snapshot for which pred(const CSXStateUndoObjectData*) holds, keeping order.
  template <class Pred>
  void EraseIf(Pred pred) {
    CSXStateUndoObjectData** items = Items();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < size_; ++i) {
      if (pred(static_cast<const CSXStateUndoObjectData*>(items[i]))) {
        delete items[i];
      } else {
        items[kept++] = items[i];
      }
    }
    Shrink(kept);
  }
  void clear();
  // An empty list may keep one pointer for its owner at rest (the field block of the snapshot it
  // let go): the room of its first snapshot, which the owner takes back before adding one.
  void Keep(void* kept) { kept_ = kept; }
  void* Kept() const { return size_ == 0 ? kept_ : nullptr; }
  void* TakeKept() { return size_ == 0 ? std::exchange(kept_, nullptr) : nullptr; }
  // The whole room of an empty list, for a small record its owner keeps at rest instead
  // (CSXStateUndoObject::RestKeepingRecord); ClearRoom once the record is gone.
  static constexpr size_t kRoomBytes = sizeof(void*) * 2;
  void* Room() { return local_; }
  const void* Room() const { return local_; }
  void ClearRoom() { local_[0] = local_[1] = nullptr; }

 private:
  static constexpr uint32_t kInline = 2;
  static uint32_t CapacityFor(uint32_t size);
  bool OnHeap() const { return size_ > kInline; }
  CSXStateUndoObjectData** Items() { return OnHeap() ? heap_ : local_; }
  CSXStateUndoObjectData* const* Items() const { return OnHeap() ? heap_ : local_; }
  // Sets the size to `size` (not more than now) and fits the storage to it.
  void Shrink(uint32_t size);

  union {
    CSXStateUndoObjectData* local_[kInline] = {};
    CSXStateUndoObjectData** heap_;
    void* kept_;
  };
  uint32_t size_ = 0;
};

class CSXStateUndoObject {
 public:
  CSXStateUndoObject() = default;
  explicit CSXStateUndoObject(CSXStateUndoManager* owner);
  CSXStateUndoObject(const CSXStateUndoObject&) = delete;
  CSXStateUndoObject& operator=(const CSXStateUndoObject&) = delete;
  virtual ~CSXStateUndoObject();

  virtual void MarkDeleted();
  // Not virtual: every read of a drawing's state asks it first.
  bool IsDeleted() const { return deleted_; }
  virtual void OnDelete() {}
  // kind: 1 came back, 2 state changed, 3 went away.
  virtual void OnStateChanged(int kind) { (void)kind; }
  virtual std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const = 0;
  ISXStateUndoObjectData* GetStateData() { return GetCurrentState(); }

  // An object at rest holds no snapshot: what it would hold follows from what it keeps itself
  // (see EnterRest). Its first use makes the snapshot again as it stood when the last step
  // ended, or new in the open step if that made it; false for an object not at rest.
  bool IsResting() const { return resting_; }
  bool WakeFromRest() { return resting_ && Wake(); }
  // What an object at rest kept of its snapshot (RestKeepingFields); null for any other.
  const void* GetKeptAtRest() const { return resting_ ? states_.Kept() : nullptr; }

  // The working snapshot that every write goes through; null for a deleted object. Between
  // steps base and working snapshot are one: the first write splits a working snapshot off,
  // which the step's end keeps as the object's one snapshot if it changed (reads may peek).
  // A split-off snapshot that no step names goes on undo, redo, cancel and deletion.
  CSXStateUndoObjectData* GetCurrentState();
  CSXStateUndoObjectData* CreateNextState();
  // The next snapshot, equal to source (sharing its storage where the type can).
  CSXStateUndoObjectData* CreateNextStateFrom(const CSXStateUndoObjectData& source);
  void PruneSnapshots();

  CSXStateUndoManager* GetOwner() const { return owner_; }
  // The snapshot an object made before its first step ended: then always its current one.
  CSXStateUndoObjectData* GetInitialState() const { return hasInitial_ ? UndoCurrent() : nullptr; }
  CSXStateUndoObjectData* GetBaseState() const { return UndoBase(); }
  CSXStateUndoObjectData* PeekCurrentState() const { return UndoCurrent(); }
  CSXStateUndoObjectData* FindState(int32_t number) const;
  size_t GetStateCount() const { return states_.size(); }
  // Every snapshot the object holds, in number order (for memory accounting and checks).
  template <class F>
  void ForEachState(F f) const {
    for (const CSXStateUndoObjectData* state : states_) f(*state);
  }
  // Frees one snapshot that no undo step can reach any more (never the base or current one).
  void FreeState(int32_t number) { FreeStates(&number, 1); }
  // The same for `count` numbers in rising order (repeats allowed), in one pass over the list.
  void FreeStates(const int32_t* numbers, size_t count);

  // A counted handle that outlives the object (its pointer then reads null). Kept in a side
  // table: few objects are ever asked for one.
  SXUndoObjectRef GetRef();

 protected:
  // Called when a step that starts the history (CSXStateUndoManager::MakeStepBaseline) has
  // settled the object into its one snapshot: a subclass may then put it to rest.
  virtual void OnBaselineSettled() {}
  // Frees the one snapshot of an object whose base and working snapshot are one and that no open
  // step touched, or that an open step starting the history made: no step reaches it. The object
  // is then at rest and must be able to make it again (MakeRestingState); false if it cannot.
  bool EnterRest();
  // Whether EnterRest would succeed now; what the snapshot holds may still be read until then.
  bool MayEnterRest() const;
  // Whether an object at rest may change what it keeps without making its snapshot: it went to
  // rest in the open step that starts the history, and no step reaches what it held before.
  bool MayChangeAtRest() const;
  // The snapshot of an object at rest as it stood when it went to rest; it must not read the
  // object's own snapshots.
  virtual std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() { return CreateStateData(); }

  // Rest for objects whose snapshot is a shared field block (TProp a CSXSharedFieldsT): at rest
  // the object keeps the block alone, in its list's room, and reads go to it (GetKeptAtRest)
  // without waking the object. Such an object makes its snapshot with WakeKeptFields and lets
  // the block go in its destructor with ReleaseKeptFields.
  template <class TProp>
  bool RestKeepingFields() {
    if (states_.size() != 1) return false;
    void* block = static_cast<const TProp*>(states_.back())->ShareBlock();
    if (!EnterRest()) {
      TProp::ReleaseBlock(block);
      return false;
    }
    states_.Keep(block);
    return true;
  }
  template <class TProp>
  std::unique_ptr<CSXStateUndoObjectData> WakeKeptFields() {
    if (void* block = states_.TakeKept()) return TProp::AdoptBlock(block);
    return CreateStateData();
  }
  template <class TProp>
  void ReleaseKeptFields() {
    if (resting_) TProp::ReleaseBlock(states_.TakeKept());
  }

  // Rest keeping a record of the object's own, of at most two pointers, in the list's room:
  // what the snapshot held, in less (a field block that rows share, a list's word). Reads go to
  // it (KeptRecord) without waking; MakeRestingState makes the snapshot from TakeKeptRecord,
  // and the destructor lets it go with ReleaseKeptRecord. An object resting so rests no other way.
  template <class TRecord>
  bool RestKeepingRecord(TRecord&& record) {
    using Record = std::remove_cvref_t<TRecord>;
    static_assert(sizeof(Record) <= CSXStateUndoStateList::kRoomBytes &&
                  alignof(Record) <= alignof(void*));
    if (!EnterRest()) return false;
    ::new (states_.Room()) Record(std::forward<TRecord>(record));
    return true;
  }
  template <class TRecord>
  const TRecord* KeptRecord() const {
    return resting_ ? std::launder(static_cast<const TRecord*>(states_.Room())) : nullptr;
  }
  // Only while the room holds the record (at rest, or waking: Wake clears the flag first).
  template <class TRecord>
  TRecord TakeKeptRecord() {
    auto* kept = std::launder(static_cast<TRecord*>(states_.Room()));
    TRecord record(std::move(*kept));
    kept->~TRecord();
    states_.ClearRoom();
    return record;
  }
  template <class TRecord>
  void ReleaseKeptRecord() {
    if (resting_) (void)TakeKeptRecord<TRecord>();
  }

 private:
  friend class CSXStateUndoManager;
  friend class CSXStateUndoCommand;

  void Touch();
  bool Wake();
  CSXStateUndoObjectData* AddState(std::unique_ptr<CSXStateUndoObjectData> data);

  // Base and current snapshot are kept as their places in the list, which they always belong to.
  static constexpr uint32_t kNoUndoState = UINT32_MAX;
  CSXStateUndoObjectData* UndoStateAt(uint32_t index) const {
    return index == kNoUndoState ? nullptr : states_.begin()[index];
  }
  CSXStateUndoObjectData* UndoBase() const { return UndoStateAt(baseAt_); }
  CSXStateUndoObjectData* UndoCurrent() const { return UndoStateAt(currentAt_); }
  void SetUndoBase(const CSXStateUndoObjectData* state) { baseAt_ = UndoStateIndex(state); }
  void SetUndoCurrent(const CSXStateUndoObjectData* state) { currentAt_ = UndoStateIndex(state); }
  // The place of a snapshot of the list, searched from the end where new ones go.
  uint32_t UndoStateIndex(const CSXStateUndoObjectData* state) const;
  // The place of the snapshot of a number; kNoUndoState where there is none.
  uint32_t FindUndoStateIndex(int32_t number) const;
  // Whether the working snapshot is one a write split off the base since the last step ended.
  bool IsSplit() const {
    return baseAt_ != kNoUndoState && currentAt_ != kNoUndoState && baseAt_ != currentAt_;
  }
  // Drops a split-off working snapshot, which no step names: the base is the working one again.
  void DropSplit();
  // Deletes the snapshots for which pred holds (never the base or the current one).
  template <class Pred>
  void EraseUndoStates(Pred pred) {
    const CSXStateUndoObjectData* base = UndoBase();
    const CSXStateUndoObjectData* current = UndoCurrent();
    states_.EraseIf(pred);
    SetUndoBase(base);
    SetUndoCurrent(current);
  }

  // Kept small: a large map holds several of these per topic. The owner finds its objects by
  // their serial in its registry, and so do the recorded steps and its list of touched objects.
  CSXStateUndoManager* owner_ = nullptr;
  // The members after the list fill its tail padding.
  [[no_unique_address]] CSXStateUndoStateList states_;
  // Registration order, the order in which a step is recorded, and the object's slot in the
  // owner's registry; the owner numbers its objects again when many slots are free. The flags
  // share its word.
  static constexpr uint32_t kSerialBits = 26;
  uint32_t serial_ : kSerialBits = 0;
  bool deleted_ : 1 = false;
  bool resting_ : 1 = false;     // holds no snapshot until first used (EnterRest)
  bool touched_ : 1 = false;     // accessed since the last step ended
  bool hasInitial_ : 1 = false;  // the current snapshot is the one made before the first step ended
  bool hasRef_ : 1 = false;      // GetRef made a handle, which the side table holds
  // A recorded step gave the object its snapshot (or took it away), so steps may name the one
  // it holds; cleared where a snapshot is settled outside the history (a baseline, a rest).
  bool recorded_ : 1 = false;
  uint32_t baseAt_ = kNoUndoState;
  uint32_t currentAt_ = kNoUndoState;
};
