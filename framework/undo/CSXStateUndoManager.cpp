#include "framework/undo/CSXStateUndoManager.h"

#include <algorithm>

SX_IMPLEMENT_RTTI(CSXStateUndoNotification, CSXNotificationMessage)
SX_IMPLEMENT_RTTI(CSXStateUndoManager, CSXCommandUndoManager)

CSXStateUndoCommand::CSXStateUndoCommand(CSXStateUndoObject* object, CSXStateUndoManager* manager,
                                         int32_t baseBefore, int32_t currentBefore,
                                         int32_t baseAfter, int32_t currentAfter)
    : ref_(object ? object->GetRef() : nullptr),
      manager_(manager),
      baseBefore_(baseBefore),
      currentBefore_(currentBefore),
      baseAfter_(baseAfter),
      currentAfter_(currentAfter) {}

CSXStateUndoCommand::~CSXStateUndoCommand() = default;

void CSXStateUndoCommand::Apply(int32_t base, int32_t current, int kindBack, int kindGone,
                                bool forward) {
  CSXStateUndoObject* object = GetObject();
  if (!object || !object->owner_) return;
  object->base_ = object->FindState(base);
  object->current_ = object->FindState(current);
  int kind = 0;
  if (currentBefore_ > 0 && currentAfter_ < 0) {
    // A deletion: undo brings the object back, redo takes it away again.
    object->deleted_ = forward;
    kind = forward ? kindGone : kindBack;
  } else if (currentBefore_ < 0 && currentAfter_ > 0) {
    // A creation: the other way round.
    object->deleted_ = !forward;
    kind = forward ? kindBack : kindGone;
  } else if (currentBefore_ > 0 && currentAfter_ > 0) {
    kind = 2;
  }
  if (kind == 0) return;
  if (manager_) manager_->changes_.push_back({static_cast<uint8_t>(kind), object});
  object->OnStateChanged(kind);
}

bool CSXStateUndoCommand::Undo() {
  Apply(baseBefore_, currentBefore_, 1, 3, false);
  return true;
}

bool CSXStateUndoCommand::Redo() {
  Apply(baseAfter_, currentAfter_, 1, 3, true);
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
  object->touchIndex_ = touched_.size();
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
    busy_ = false;
  }
  CloseOpen();
}

bool CSXStateUndoManager::CancelCommand() {
  // Without an open step there is nothing to cancel; remembering the request would revert the
  // user's next step instead.
  if (depth_ > 0) cancelRequested_ = true;
  if (!busy_ && depth_ > 0 && --depth_ == 0) {
    busy_ = true;
    Revert();
    cancelRequested_ = false;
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
  if (!std::is_sorted(objects.begin(), objects.end(), bySerial)) {
    std::sort(objects.begin(), objects.end(), bySerial);
  }
  return objects;
}

void CSXStateUndoManager::Record(CSXStateUndoObject* object, int32_t baseBefore,
                                 int32_t currentBefore, int32_t baseAfter, int32_t currentAfter) {
  auto* command =
      new CSXStateUndoCommand(object, this, baseBefore, currentBefore, baseAfter, currentAfter);
  if (AddCommand(command)) return;
  // A disabled manager keeps no history: nothing can reach the states before the step.
  delete command;
  object->FreeState(baseBefore);
  object->FreeState(currentBefore);
}

void CSXStateUndoManager::Commit() {
  std::vector<CSXStateUndoObject*> objects = TakeTouchedInOrder();
  if (!recording_) return;
  phase_ = kCommitting;
  for (CSXStateUndoObject* o : objects) {
    if (!o->deleted_) {
      if (o->base_ && o->current_) {
        if (o->base_->IsEqual(*o->current_)) continue;
        CSXStateUndoObjectData* after = o->CreateNextState();
        after->CopyFrom(*o->current_);
        CSXStateUndoObjectData* working = o->CreateNextState();
        working->CopyFrom(*o->current_);
        o->current_->CopyFrom(*o->base_);
        const int32_t baseBefore = o->base_->GetNumber();
        const int32_t currentBefore = o->current_->GetNumber();
        o->base_ = after;
        o->current_ = working;
        Record(o, baseBefore, currentBefore, after->GetNumber(), working->GetNumber());
      } else if (!o->base_) {
        // Created in this step.
        o->initial_ = nullptr;
        const bool hadCurrent = o->current_ != nullptr;
        CSXStateUndoObjectData* base = o->CreateNextState();
        if (!hadCurrent) o->current_ = o->CreateNextState();
        base->CopyFrom(*o->current_);
        if (hadCurrent) {
          o->base_ = o->current_;
          o->current_ = base;
        } else {
          o->base_ = base;
        }
        Record(o, -1, -1, o->base_->GetNumber(), o->current_->GetNumber());
      }
    } else if (CreatedInStep(o)) {
      // Created and deleted in the same step: it never existed for the history.
      AddPendingDestruction(o);
    } else if (o->base_ && o->current_) {
      o->current_->CopyFrom(*o->base_);
      const int32_t currentBefore = o->current_->GetNumber();
      o->current_ = nullptr;
      Record(o, o->base_->GetNumber(), currentBefore, -1, -1);
    }
  }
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
      if (o->current_ && !o->base_->IsEqual(*o->current_)) o->current_->CopyFrom(*o->base_);
    } else if (o->current_) {
      o->deleted_ = false;
      o->current_->CopyFrom(*o->base_);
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
  auto* state = dynamic_cast<CSXStateUndoCommand*>(command);
  if (!state) return;
  CSXStateUndoObject* o = state->GetObject();
  if (!o || o->owner_ != this) return;
  if (fromUndoSide) {
    // The oldest step leaves the history: the states before it can no longer be reached, and an
    // object it deleted can never come back.
    o->FreeState(state->baseBefore_);
    o->FreeState(state->currentBefore_);
    if (state->currentBefore_ > 0 && state->currentAfter_ < 0 && o->deleted_) {
      AddPendingDestruction(o);
    }
  } else {
    // An undone step leaves the history: the states after it can no longer be reached, and an
    // object it created can never come back.
    if (state->currentBefore_ < 0 && state->currentAfter_ > 0) {
      AddPendingDestruction(o);
    } else {
      o->FreeState(state->baseAfter_);
      o->FreeState(state->currentAfter_);
      prune.push_back(o->GetRef());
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
