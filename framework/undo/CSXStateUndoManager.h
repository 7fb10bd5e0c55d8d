#pragma once
// The undo manager of documents: it knows every undoable object, records at the end of each
// outermost step one command per changed, created or deleted object, and reverts a cancelled step.

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "framework/notify/CSXNotification.h"
#include "framework/undo/CSXStateUndoObject.h"
#include "framework/undo/CSXUndoManager.h"

class CSXStateUndoManager;

// What one step did to the snapshots of the objects it changed, created or deleted: per object
// the base and current snapshot numbers before and after the step (-1 where the object did not
// exist). One command per step, its entries in recording order. A large step (a load, a build)
// records several entries per object of the document, so the entries are packed: the object as
// the difference of its serial from the entry before, the first number plus one and each other
// as its difference from the number before it, all as variable-length integers. A step gives an
// object one snapshot (base and current at once), so an entry takes five bytes, not twenty.
class CSXStateUndoCommand : public ISXCommand {
 public:
  struct SEntry {
    uint32_t serial;  // the object's serial in the manager's registry; 0 for an object gone
    int32_t baseBefore;
    int32_t currentBefore;
    int32_t baseAfter;
    int32_t currentAfter;
  };

  explicit CSXStateUndoCommand(CSXStateUndoManager* manager);
  CSXStateUndoCommand(const CSXStateUndoCommand&) = delete;
  CSXStateUndoCommand& operator=(const CSXStateUndoCommand&) = delete;
  ~CSXStateUndoCommand() override;

  const char16_t* GetName() const override { return u""; }
  bool Redo() override;
  bool Undo() override;

  void Add(CSXStateUndoObject* object, int32_t baseBefore, int32_t currentBefore, int32_t baseAfter,
           int32_t currentAfter);
  size_t GetCount() const { return count_; }
  // Calls f(const SEntry&) for every entry in recording order.
  template <class F>
  void ForEachEntry(F f) const {
    SEntry entry{};
    size_t at = 0;
    for (uint32_t i = 0; i < count_; ++i) {
      Decode(at, entry);
      f(static_cast<const SEntry&>(entry));
    }
  }
  std::vector<SEntry> GetEntries() const;
  // The entry's object while it exists.
  CSXStateUndoObject* GetObject(const SEntry& entry) const;

 private:
  friend class CSXStateUndoManager;
  void Apply(const SEntry& entry, bool forward);
  void Append(const SEntry& entry);
  // Reads the entry at `at` (the entry before it in `entry`) and moves `at` past it.
  void Decode(size_t& at, SEntry& entry) const;
  // Writes `value` as a variable-length integer at `out`; answers the byte after it.
  static uint8_t* PutNumber(uint8_t* out, uint32_t value);
  uint32_t GetNumber(size_t& at) const;
  // Gives the entries the serials the manager gave their objects when it numbered them again.
  void Renumber(const std::vector<uint32_t>& serials);
  void Shrink();

  CSXStateUndoManager* manager_;
  // The manager's commands, so that it can renumber them.
  CSXStateUndoCommand* prevCommand_ = nullptr;
  CSXStateUndoCommand* nextCommand_ = nullptr;
  std::vector<uint8_t> bytes_;
  uint32_t count_ = 0;
  uint32_t lastSerial_ = 0;  // of the last entry added
};

// One change an undo or a redo made: kind 1 the object came back, 2 changed, 3 went away.
struct SXStateUndoChange {
  uint8_t kind;
  CSXStateUndoObject* object;
};
using SXStateUndoChanges = std::vector<SXStateUndoChange>;

// Broadcast after an undo (id 0) or a redo (id 1) with the changes it made, and when a step
// begins (id 2, no changes).
class CSXStateUndoNotification : public CSXNotificationMessage {
  SX_DECLARE_RTTI(CSXStateUndoNotification)

 public:
  enum { kUndo = 0, kRedo = 1, kStepBegins = 2 };
  CSXStateUndoNotification(int32_t id, const SXStateUndoChanges* changes, CSXBroadcaster* sender)
      : CSXNotificationMessage(id, 0, 0, sender), changes_(changes) {}
  const SXStateUndoChanges* GetChanges() const { return changes_; }

 private:
  const SXStateUndoChanges* changes_;
};

class CSXStateUndoManager : public CSXCommandUndoManager {
  SX_DECLARE_RTTI(CSXStateUndoManager)

 public:
  enum EPhase { kIdle = 0, kCommitting = 2, kReverting = 3, kClearingRedo = 4 };

  CSXStateUndoManager() = default;
  ~CSXStateUndoManager() override;

  bool Undo() override;
  bool Redo() override;
  void BeginCommand(int32_t commandId) override;
  void EndCommand() override;
  bool CancelCommand() override;
  void ClearUndo() override;
  void ClearRedo() override;

  void RegisterObject(CSXStateUndoObject* object);
  void UnregisterObject(CSXStateUndoObject* object);
  // Takes in an object made from a record kept at rest (see ISXRestingSourceT) as if it had been
  // at rest since the last step ended: registered (inside a step or not), not touched, and its
  // working snapshot its base, so that its making is no step and no step reverts it.
  void SettleMadeObject(CSXStateUndoObject* object);
  // Made by the open step (a step's end records it as created, a cancel destroys it).
  bool IsNewInStep(const CSXStateUndoObject* object) const {
    return object && object->owner_ == this && CreatedInStep(object);
  }
  // The registered object of a serial; null for a serial whose object is gone.
  CSXStateUndoObject* FindObject(uint32_t serial) const {
    if (serial == 0 || serial > slots_) return nullptr;
    return registry_[(serial - 1) >> kPageBits][(serial - 1) & (kPageSize - 1)];
  }

  // Updater part.
  void BeginUpdate();
  void Commit();
  void Revert();

  // Makes the open step, when its outermost level ends, the start of the history instead of a
  // step in it: what it changed or created is kept as one snapshot per object (base and working
  // snapshot at once, split at the first write), objects it deleted go, and the history before
  // it is cleared. The same as ending the step and clearing the history, without the copies and
  // the record (an open file is such a step). A cancelled step reverts as any other.
  void MakeStepBaseline() {
    if (depth_ <= 0) return;
    baseline_ = true;
    // Such a step touches nearly every object: the registry's flags tell them apart, and a list
    // as long as the registry would stand at the top of the load's memory.
    touchedAll_ = true;
    std::vector<uint32_t>().swap(touched_);
  }
  bool IsStepBaseline() const { return baseline_; }

  bool IsRecording() const { return recording_; }
  void SetRecording(bool recording) { recording_ = recording; }
  bool IsAnnouncingSteps() const { return announceSteps_; }
  void SetAnnounceSteps(bool announce) { announceSteps_ = announce; }
  int32_t GetStepDepth() const { return depth_; }
  bool IsInStep() const { return depth_ > 0; }
  int GetPhase() const { return phase_; }
  const SXStateUndoChanges& GetChanges() const { return changes_; }
  size_t GetRegisteredCount() const { return registered_; }
  // Grows whenever an undo, a redo or a cancelled step sets snapshots back or forth, so that
  // a cache of derived values can tell that its sources moved without it.
  uint64_t GetRewindCount() const { return rewinds_; }
  // The changes of the undo or redo that made rewind count `rewind`, while that is the last
  // rewind and every object they name is still there; null otherwise (after a cancel, or once
  // an object went away).
  const SXStateUndoChanges* GetRewindChanges(uint64_t rewind) const {
    return rewind != 0 && rewind == listedRewind_ && rewind == rewinds_ ? &changes_ : nullptr;
  }

 protected:
  void DeleteCommand(std::unique_ptr<ISXCommand> command, bool fromUndoSide) override;

 private:
  friend class CSXStateUndoObject;
  friend class CSXStateUndoCommand;

  // Gives an unregistered object the next serial and its registry slot.
  void TakeSlot(CSXStateUndoObject* object);
  void Touched(CSXStateUndoObject* object);
  // Numbers the registered objects again from 1 in registration order, the recorded steps and
  // pending destructions with them, and frees the registry's empty slots.
  void Renumber();
  bool CanRenumber() const;
  void LinkCommand(CSXStateUndoCommand* command);
  void UnlinkCommand(CSXStateUndoCommand* command);
  void Untouch(CSXStateUndoObject* object);
  void AddPendingDestruction(CSXStateUndoObject* object);
  void DestroyPending();
  // A snapshot that a step leaving the history named: object serial and snapshot number.
  struct SForgotten {
    uint32_t serial;
    int32_t number;
  };
  // Lists the snapshots only `command` reached, the objects whose undone steps it cut off
  // (prune) and, as pending destructions, the objects it alone kept.
  void ForgetCommand(ISXCommand* command, bool fromUndoSide, std::vector<SForgotten>& forgotten,
                     std::vector<uint32_t>& prune);
  // Frees the snapshots listed, each object's in one pass over its snapshots: clearing a long
  // history then costs what it frees, not the square of an object's snapshots.
  void FreeForgotten(std::vector<SForgotten>& forgotten);
  // Lets go of the commands of one side of the history (oldest first), then of what only they
  // reached.
  void ForgetSide(std::deque<std::unique_ptr<ISXCommand>>& side, bool fromUndoSide);
  void Announce(int32_t id, SXStateUndoChanges* changes);
  std::vector<CSXStateUndoObject*> TakeTouchedInOrder();
  // The same from the registry's flags, when the list is not kept.
  std::vector<CSXStateUndoObject*> TakeFlagged();
  // The objects of touched serials that still count, each once, with their flags cleared.
  std::vector<CSXStateUndoObject*> TakeTouched(const std::vector<uint32_t>& serials);
  // The baseline end of a step (MakeStepBaseline) for its touched objects.
  void CommitBaseline();
  void SettleBaseline(CSXStateUndoObject* object);
  // Adds the recorded step to the history; without a history frees what only it could reach.
  void Record(std::unique_ptr<CSXStateUndoCommand> step);
  // New in the open step; not an object that an undo or a redo took away earlier.
  static bool CreatedInStep(const CSXStateUndoObject* object) {
    return object->baseAt_ == CSXStateUndoObject::kNoUndoState && !object->resting_ &&
           (object->hasInitial_ || object->states_.empty());
  }

  int32_t depth_ = 0;
  bool busy_ = false;
  bool cancelRequested_ = false;
  int phase_ = kIdle;
  bool recording_ = true;
  bool announceSteps_ = true;
  bool baseline_ = false;
  bool clearAfterBaseline_ = false;
  size_t registered_ = 0;
  // The registered objects by serial (slot serial - 1), in pages so that a large document's
  // registry neither moves nor keeps much spare room; a slot whose object went away is null.
  static constexpr uint32_t kPageBits = 12;
  static constexpr uint32_t kPageSize = uint32_t{1} << kPageBits;
  std::vector<std::unique_ptr<CSXStateUndoObject*[]>> registry_;
  uint32_t slots_ = 0;  // serials given out: 1 to slots_
  CSXStateUndoCommand* firstCommand_ = nullptr;
  uint64_t rewinds_ = 0;
  // The rewind count changes_ lists in full; 0 when none does.
  uint64_t listedRewind_ = 0;
  // Serials of objects accessed since the last step ended. An entry counts only while its object
  // is registered and still flagged as touched: an object untouched and touched again in one
  // step has two.
  std::vector<uint32_t> touched_;
  // The list is not kept: every registered object flagged as touched counts, in serial order.
  bool touchedAll_ = false;
  std::vector<uint32_t> pending_;  // serials of objects to destroy at the end of Commit or Revert
  // A bit per serial (serial - 1) of the touched objects that CommitBaseline has yet to settle;
  // renumbered with the registry.
  std::vector<uint64_t> settling_;
  uint64_t renumbers_ = 0;
  SXStateUndoChanges changes_;
};

// A run-time cast of an owner's undo manager to the state manager.
CSXStateUndoManager* GetStateUndoManagerOf(ISXUndoManager* manager);
