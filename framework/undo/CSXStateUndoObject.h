#pragma once
// Undoable objects keep every persistent field in numbered snapshots; the state undo manager
// compares base and current snapshot at the end of each step and records the difference.

#include <cstdint>
#include <memory>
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

 private:
  int32_t number_ = -1;
};

// Commands and pending destructions refer to an object through this handle, so an object that
// is destroyed first (with its kernel) leaves no dangling pointer behind in the history.
struct SXUndoObjectHandle {
  CSXStateUndoObject* object = nullptr;
};
using SXUndoObjectRef = std::shared_ptr<SXUndoObjectHandle>;

class CSXStateUndoObject {
 public:
  CSXStateUndoObject() = default;
  explicit CSXStateUndoObject(CSXStateUndoManager* owner);
  CSXStateUndoObject(const CSXStateUndoObject&) = delete;
  CSXStateUndoObject& operator=(const CSXStateUndoObject&) = delete;
  virtual ~CSXStateUndoObject();

  virtual void MarkDeleted();
  virtual bool IsDeleted() const { return deleted_; }
  virtual void OnDelete() {}
  // kind: 1 came back, 2 state changed, 3 went away.
  virtual void OnStateChanged(int kind) { (void)kind; }
  virtual std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const = 0;
  ISXStateUndoObjectData* GetStateData() { return GetCurrentState(); }

  // The working snapshot that every read and write goes through; null for a deleted object.
  CSXStateUndoObjectData* GetCurrentState();
  CSXStateUndoObjectData* CreateNextState();
  void PruneSnapshots();

  CSXStateUndoManager* GetOwner() const { return owner_; }
  CSXStateUndoObjectData* GetInitialState() const { return initial_; }
  CSXStateUndoObjectData* GetBaseState() const { return base_; }
  CSXStateUndoObjectData* PeekCurrentState() const { return current_; }
  CSXStateUndoObjectData* FindState(int32_t number) const;
  size_t GetStateCount() const { return states_.size(); }
  // Every snapshot the object holds, in number order (for memory accounting and checks).
  template <class F>
  void ForEachState(F f) const {
    for (const auto& state : states_) f(*state);
  }
  // Frees one snapshot that no undo step can reach any more (never the base or current one).
  void FreeState(int32_t number);

  SXUndoObjectRef GetRef();

 private:
  friend class CSXStateUndoManager;
  friend class CSXStateUndoCommand;

  void Touch();

  CSXStateUndoManager* owner_ = nullptr;
  CSXStateUndoObjectData* initial_ = nullptr;
  CSXStateUndoObjectData* base_ = nullptr;
  CSXStateUndoObjectData* current_ = nullptr;
  // Ordered by number; a new snapshot is always one above the last.
  std::vector<std::unique_ptr<CSXStateUndoObjectData>> states_;
  SXUndoObjectRef ref_;
  // Registration with the owner: an intrusive list in registration order.
  CSXStateUndoObject* regPrev_ = nullptr;
  CSXStateUndoObject* regNext_ = nullptr;
  uint64_t serial_ = 0;  // registration order, the order in which a step is recorded
  bool deleted_ = false;
  bool touched_ = false;   // accessed since the last step ended
  size_t touchIndex_ = 0;  // where the owner's touched list holds this object
};
