#include "framework/undo/CSXStateUndoManager.h"

#include <algorithm>

SX_IMPLEMENT_RTTI(CSXStateUndoNotification, CSXNotificationMessage)
SX_IMPLEMENT_RTTI(CSXStateUndoManager, CSXCommandUndoManager)

CSXStateUndoCommand::~CSXStateUndoCommand() = default;

void CSXStateUndoCommand::Add(CSXStateUndoObject* object, int32_t baseBefore, int32_t currentBefore,
                              int32_t baseAfter, int32_t currentAfter) {
  entries_.push_back(SEntry{object->GetRef(), baseBefore, currentBefore, baseAfter, currentAfter});
}

void CSXStateUndoCommand::Apply(const SEntry& entry, bool forward) {
  CSXStateUndoObject* object = entry.GetObject();
  if (!object || !object->owner_) return;
  object->base_ = object->FindState(forward ? entry.baseAfter : entry.baseBefore);
  object->current_ = object->FindState(forward ? entry.currentAfter : entry.currentBefore);
  int kind = 0;
  if (entry.currentBefore > 0 && entry.currentAfter < 0) {
    // A deletion: undo brings the object back, redo takes it away again.
    object->deleted_ = forward;
    kind = forward ? 3 : 1;
  } else if (entry.currentBefore < 0 && entry.currentAfter > 0) {
    // A creation: the other way round.
    object->deleted_ = !forward;
    kind = forward ? 1 : 3;
  } else if (entry.currentBefore > 0 && entry.currentAfter > 0) {
    kind = 2;
  }
  if (kind == 0) return;
  if (manager_) manager_->changes_.push_back({static_cast<uint8_t>(kind), object});
  object->OnStateChanged(kind);
}

bool CSXStateUndoCommand::Undo() {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) Apply(*it, false);
  return true;
}

bool CSXStateUndoCommand::Redo() {
  for (const SEntry& entry : entries_) Apply(entry, true);
  return true;
}

CSXStateUndoManager::~CSXStateUndoManager() {
  open_.clear();
  redo_.clear();
  undo_.clear();
  for (CSXStateUndoObject* o = firstRegistered_; o;) {
    CSXStateUndoObject* next = o->regNext_;
    o->owner_ = nullptr;
    o->regPrev_ = o->regNext_ = nullptr;
    o->touched_ = false;
    o = next;
  }
}

void CSXStateUndoManager::RegisterObject(CSXStateUndoObject* object) {
  if (!object || !IsInCommand() || object->owner_) return;
  if (nextSerial_ == UINT32_MAX) Renumber();
  object->owner_ = this;
  object->serial_ = nextSerial_++;
  object->regPrev_ = lastRegistered_;
  object->regNext_ = nullptr;
  if (lastRegistered_) {
    lastRegistered_->regNext_ = object;
  } else {
    firstRegistered_ = object;
  }
  lastRegistered_ = object;
  ++registered_;
  object->Touch();
}

void CSXStateUndoManager::Renumber() {
  nextSerial_ = 1;
  for (CSXStateUndoObject* o = firstRegistered_; o; o = o->regNext_) o->serial_ = nextSerial_++;
}

void CSXStateUndoManager::UnregisterObject(CSXStateUndoObject* object) {
  if (!object || object->owner_ != this) return;
  if (object->touched_) Untouch(object);
  if (object->regPrev_) {
    object->regPrev_->regNext_ = object->regNext_;
  } else {
    firstRegistered_ = object->regNext_;
  }
  if (object->regNext_) {
    object->regNext_->regPrev_ = object->regPrev_;
  } else {
    lastRegistered_ = object->regPrev_;
  }
  object->regPrev_ = object->regNext_ = nullptr;
  object->owner_ = nullptr;
  --registered_;
}

void CSXStateUndoManager::Touched(CSXStateUndoObject* object) {
  object->touchIndex_ = static_cast<uint32_t>(touched_.size());
  touched_.push_back(object);
}

void CSXStateUndoManager::Untouch(CSXStateUndoObject* object) {
  object->touched_ = false;
  if (object->touchIndex_ < touched_.size() && touched_[object->touchIndex_] == object) {
    touched_[object->touchIndex_] = nullptr;
  }
}

void CSXStateUndoManager::BeginCommand(int32_t commandId) {
  CSXCommandUndoManager::BeginCommand(commandId);
  if (busy_) return;
  if (depth_++ == 0) BeginUpdate();
}

void CSXStateUndoManager::EndCommand() {
  if (!busy_ && depth_ > 0 && --depth_ == 0) {
    busy_ = true;
    if (cancelRequested_) {
      Revert();
    } else {
      Commit();
    }
    cancelRequested_ = false;
    baseline_ = false;
    busy_ = false;
  }
  CloseOpen();
  if (clearAfterBaseline_ && open_.empty()) {
    // Whatever else the step's level recorded goes with the history before it.
    clearAfterBaseline_ = false;
    ClearUndo();
    ClearRedo();
  }
}

bool CSXStateUndoManager::CancelCommand() {
  // Without an open step there is nothing to cancel; remembering the request would revert the
  // user's next step instead.
  if (depth_ > 0) cancelRequested_ = true;
  if (!busy_ && depth_ > 0 && --depth_ == 0) {
    busy_ = true;
    Revert();
    cancelRequested_ = false;
    baseline_ = false;
    busy_ = false;
  }
  return DropOpen();
}

void CSXStateUndoManager::BeginUpdate() {
  if (announceSteps_) Announce(2, nullptr);
  if (recording_) DestroyPending();
}

std::vector<CSXStateUndoObject*> CSXStateUndoManager::TakeTouchedInOrder() {
  std::vector<CSXStateUndoObject*> objects;
  objects.swap(touched_);
  objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
  for (CSXStateUndoObject* o : objects) o->touched_ = false;
  auto bySerial = [](const CSXStateUndoObject* a, const CSXStateUndoObject* b) {
    return a->serial_ < b->serial_;
  };
  if (std::is_sorted(objects.begin(), objects.end(), bySerial)) return objects;
  // Mostly in order as a rule (a load touches its new objects in the order it makes them, and
  // the few older objects it changes later): the rising run stays, only the others are sorted
  // and merged in.
  std::vector<CSXStateUndoObject*> run;
  std::vector<CSXStateUndoObject*> others;
  run.reserve(objects.size());
  for (CSXStateUndoObject* o : objects) {
    if (run.empty() || run.back()->serial_ < o->serial_) {
      run.push_back(o);
    } else {
      others.push_back(o);
    }
  }
  if (others.size() > objects.size() / 8) {
    std::sort(objects.begin(), objects.end(), bySerial);
    return objects;
  }
  std::sort(others.begin(), others.end(), bySerial);
  std::merge(run.begin(), run.end(), others.begin(), others.end(), objects.begin(), bySerial);
  return objects;
}

void CSXStateUndoManager::Record(std::unique_ptr<CSXStateUndoCommand> step) {
  if (step->entries_.empty()) return;
  if (step->entries_.capacity() > step->entries_.size() + step->entries_.size() / 8) {
    step->entries_.shrink_to_fit();
  }
  CSXStateUndoCommand* raw = step.release();
  if (AddCommand(raw)) return;
  // A disabled manager keeps no history: nothing can reach the states before the step.
  std::unique_ptr<CSXStateUndoCommand> dropped(raw);
  for (const CSXStateUndoCommand::SEntry& entry : dropped->entries_) {
    if (CSXStateUndoObject* o = entry.GetObject()) {
      o->FreeState(entry.baseBefore);
      o->FreeState(entry.currentBefore);
    }
  }
}

void CSXStateUndoManager::CommitBaseline(std::vector<CSXStateUndoObject*>& objects) {
  phase_ = kCommitting;
  for (CSXStateUndoObject* o : objects) {
    if (!o->deleted_) {
      // Created and never read: its first snapshot holds the defaults.
      if (!o->current_) o->current_ = o->CreateNextState();
      o->hasInitial_ = false;
      o->base_ = o->current_;
      // No step will reach the others once the history is cleared.
      if (o->states_.size() > 1) {
        CSXStateUndoObjectData* keep = o->current_;
        o->states_.EraseIf([keep](const CSXStateUndoObjectData* s) { return s != keep; });
      }
    } else if (CreatedInStep(o) || (o->base_ && o->current_)) {
      // Deleted with no history to bring it back.
      AddPendingDestruction(o);
    }
  }
  phase_ = kIdle;
  clearAfterBaseline_ = true;
  DestroyPending();
}

void CSXStateUndoManager::Commit() {
  if (baseline_ && recording_) {
    // Recorded in no order: the objects only lose their history.
    std::vector<CSXStateUndoObject*> objects;
    objects.swap(touched_);
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    for (CSXStateUndoObject* o : objects) o->touched_ = false;
    CommitBaseline(objects);
    return;
  }
  std::vector<CSXStateUndoObject*> objects = TakeTouchedInOrder();
  if (!recording_) return;
  phase_ = kCommitting;
  auto step = std::make_unique<CSXStateUndoCommand>(this);
  // At most one entry per touched object: a large step (a load) then neither grows the list
  // step by step nor copies it again to shrink it.
  step->entries_.reserve(objects.size());
  for (CSXStateUndoObject* o : objects) {
    if (!o->deleted_) {
      if (o->base_ && o->current_) {
        // One snapshot as both (after a baseline step) was not written.
        if (o->base_ == o->current_ || o->base_->IsEqual(*o->current_)) continue;
        CSXStateUndoObjectData* after = o->CreateNextStateFrom(*o->current_);
        CSXStateUndoObjectData* working = o->CreateNextStateFrom(*o->current_);
        o->current_->CopyFrom(*o->base_);
        const int32_t baseBefore = o->base_->GetNumber();
        const int32_t currentBefore = o->current_->GetNumber();
        o->base_ = after;
        o->current_ = working;
        step->Add(o, baseBefore, currentBefore, after->GetNumber(), working->GetNumber());
      } else if (!o->base_) {
        // Created in this step.
        o->hasInitial_ = false;
        const bool hadCurrent = o->current_ != nullptr;
        CSXStateUndoObjectData* base = nullptr;
        if (hadCurrent) {
          base = o->CreateNextStateFrom(*o->current_);
        } else {
          base = o->CreateNextState();
          o->current_ = o->CreateNextState();
          base->CopyFrom(*o->current_);
        }
        if (hadCurrent) {
          o->base_ = o->current_;
          o->current_ = base;
        } else {
          o->base_ = base;
        }
        step->Add(o, -1, -1, o->base_->GetNumber(), o->current_->GetNumber());
      }
    } else if (CreatedInStep(o)) {
      // Created and deleted in the same step: it never existed for the history.
      AddPendingDestruction(o);
    } else if (o->base_ && o->current_) {
      if (o->current_ != o->base_) o->current_->CopyFrom(*o->base_);
      const int32_t currentBefore = o->current_->GetNumber();
      o->current_ = nullptr;
      step->Add(o, o->base_->GetNumber(), currentBefore, -1, -1);
    }
  }
  Record(std::move(step));
  phase_ = kIdle;
  DestroyPending();
}

void CSXStateUndoManager::Revert() {
  ++rewinds_;
  std::vector<CSXStateUndoObject*> objects = TakeTouchedInOrder();
  phase_ = kReverting;
  for (CSXStateUndoObject* o : objects) {
    if (CreatedInStep(o)) {
      AddPendingDestruction(o);
    } else if (!o->base_) {
      // Taken away by an earlier undo or redo and deleted again: nothing of it changed.
    } else if (!o->deleted_) {
      if (o->current_ && o->current_ != o->base_ && !o->base_->IsEqual(*o->current_))
        o->current_->CopyFrom(*o->base_);
    } else if (o->current_) {
      o->deleted_ = false;
      if (o->current_ != o->base_) o->current_->CopyFrom(*o->base_);
    }
  }
  phase_ = kIdle;
  DestroyPending();
}

void CSXStateUndoManager::AddPendingDestruction(CSXStateUndoObject* object) {
  // Duplicates are harmless: the handle is cleared when the object is destroyed.
  pending_.push_back(object->GetRef());
}

void CSXStateUndoManager::DestroyPending() {
  while (!pending_.empty()) {
    std::vector<SXUndoObjectRef> pending;
    pending.swap(pending_);
    for (const SXUndoObjectRef& ref : pending) {
      if (ref->object) delete ref->object;
    }
  }
}

bool CSXStateUndoManager::Undo() {
  ++rewinds_;
  changes_.clear();
  const bool result = CSXCommandUndoManager::Undo();
  if (!changes_.empty()) Announce(0, &changes_);
  return result;
}

bool CSXStateUndoManager::Redo() {
  ++rewinds_;
  changes_.clear();
  const bool result = CSXCommandUndoManager::Redo();
  if (!changes_.empty()) Announce(1, &changes_);
  return result;
}

void CSXStateUndoManager::ClearRedo() {
  if (redo_.empty()) return;
  phase_ = kClearingRedo;
  std::vector<SXUndoObjectRef> prune;
  while (!redo_.empty()) {
    std::unique_ptr<ISXCommand> oldest = std::move(redo_.front());
    redo_.pop_front();
    ForgetCommand(oldest.get(), false, prune);
  }
  for (const SXUndoObjectRef& ref : prune) {
    if (ref->object) ref->object->PruneSnapshots();
  }
  phase_ = kIdle;
  DestroyPending();
}

void CSXStateUndoManager::DeleteCommand(std::unique_ptr<ISXCommand> command, bool fromUndoSide) {
  std::vector<SXUndoObjectRef> prune;
  ForgetCommand(command.get(), fromUndoSide, prune);
  command.reset();
  DestroyPending();
}

void CSXStateUndoManager::ForgetCommand(ISXCommand* command, bool fromUndoSide,
                                        std::vector<SXUndoObjectRef>& prune) {
  if (auto* macro = dynamic_cast<CSXMacroCommand*>(command)) {
    for (size_t i = 0; i < macro->GetCount(); ++i) {
      ForgetCommand(macro->GetAt(i), fromUndoSide, prune);
    }
    return;
  }
  auto* step = dynamic_cast<CSXStateUndoCommand*>(command);
  if (!step) return;
  for (const CSXStateUndoCommand::SEntry& entry : step->entries_) {
    CSXStateUndoObject* o = entry.GetObject();
    if (!o || o->owner_ != this) continue;
    if (fromUndoSide) {
      // The oldest step leaves the history: the states before it can no longer be reached, and
      // an object it deleted can never come back.
      o->FreeState(entry.baseBefore);
      o->FreeState(entry.currentBefore);
      if (entry.currentBefore > 0 && entry.currentAfter < 0 && o->deleted_) {
        AddPendingDestruction(o);
      }
    } else {
      // An undone step leaves the history: the states after it can no longer be reached, and an
      // object it created can never come back.
      if (entry.currentBefore < 0 && entry.currentAfter > 0) {
        AddPendingDestruction(o);
      } else {
        o->FreeState(entry.baseAfter);
        o->FreeState(entry.currentAfter);
        prune.push_back(o->GetRef());
      }
    }
  }
}

void CSXStateUndoManager::Announce(int32_t id, SXStateUndoChanges* changes) {
  CSXStateUndoNotification notification(id, changes, this);
  BroadcastNotification(&notification);
}

CSXStateUndoManager* GetStateUndoManagerOf(ISXUndoManager* manager) {
  return dynamic_cast<CSXStateUndoManager*>(manager);
}
