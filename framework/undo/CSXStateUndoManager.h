#pragma once
// The undo manager of documents: it knows every undoable object, records at the end of each
// outermost step one command per changed, created or deleted object, and reverts a cancelled step.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/notify/CSXNotification.h"
#include "framework/undo/CSXStateUndoObject.h"
#include "framework/undo/CSXUndoManager.h"

class CSXStateUndoManager;

// What one step did to the snapshots of the objects it changed, created or deleted: per object
// the base and current snapshot numbers before and after the step (-1 where the object did not
// exist). One command per step, its entries in recording order, so that a large step keeps a
// small record per object.
class CSXStateUndoCommand : public ISXCommand {
 public:
  struct SEntry {
    SXUndoObjectRef ref;
    int32_t baseBefore;
    int32_t currentBefore;
    int32_t baseAfter;
    int32_t currentAfter;
    CSXStateUndoObject* GetObject() const { return ref ? ref->object : nullptr; }
  };

  explicit CSXStateUndoCommand(CSXStateUndoManager* manager) : manager_(manager) {}
  ~CSXStateUndoCommand() override;

  const char16_t* GetName() const override { return u""; }
  bool Redo() override;
  bool Undo() override;

  void Add(CSXStateUndoObject* object, int32_t baseBefore, int32_t currentBefore, int32_t baseAfter,
           int32_t currentAfter);
  size_t GetCount() const { return entries_.size(); }
  const SEntry& GetEntry(size_t index) const { return entries_[index]; }

 private:
  friend class CSXStateUndoManager;
  void Apply(const SEntry& entry, bool forward);

  CSXStateUndoManager* manager_;
  std::vector<SEntry> entries_;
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
  void ClearRedo() override;

  void RegisterObject(CSXStateUndoObject* object);
  void UnregisterObject(CSXStateUndoObject* object);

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
    if (depth_ > 0) baseline_ = true;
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

 protected:
  void DeleteCommand(std::unique_ptr<ISXCommand> command, bool fromUndoSide) override;

 private:
  friend class CSXStateUndoObject;
  friend class CSXStateUndoCommand;

  void Touched(CSXStateUndoObject* object);
  // Numbers the registered objects again from 1 in registration order.
  void Renumber();
  void Untouch(CSXStateUndoObject* object);
  void AddPendingDestruction(CSXStateUndoObject* object);
  void DestroyPending();
  void ForgetCommand(ISXCommand* command, bool fromUndoSide, std::vector<SXUndoObjectRef>& prune);
  void Announce(int32_t id, SXStateUndoChanges* changes);
  std::vector<CSXStateUndoObject*> TakeTouchedInOrder();
  // The baseline end of a step (MakeStepBaseline) for its touched objects.
  void CommitBaseline(std::vector<CSXStateUndoObject*>& objects);
  // Adds the recorded step to the history; without a history frees what only it could reach.
  void Record(std::unique_ptr<CSXStateUndoCommand> step);
  // New in the open step; not an object that an undo or a redo took away earlier.
  static bool CreatedInStep(const CSXStateUndoObject* object) {
    return !object->base_ && (object->hasInitial_ || object->states_.empty());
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
  CSXStateUndoObject* firstRegistered_ = nullptr;
  CSXStateUndoObject* lastRegistered_ = nullptr;
  uint32_t nextSerial_ = 1;
  uint64_t rewinds_ = 0;
  // Objects accessed since the last step ended; an entry of an object that went away is null.
  std::vector<CSXStateUndoObject*> touched_;
  std::vector<SXUndoObjectRef> pending_;  // objects to destroy at the end of Commit or Revert
  SXStateUndoChanges changes_;
};

// A run-time cast of an owner's undo manager to the state manager.
CSXStateUndoManager* GetStateUndoManagerOf(ISXUndoManager* manager);
