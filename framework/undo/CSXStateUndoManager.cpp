#include "framework/undo/CSXStateUndoManager.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <stdexcept>

SX_IMPLEMENT_RTTI(CSXStateUndoNotification, CSXNotificationMessage)
SX_IMPLEMENT_RTTI(CSXStateUndoManager, CSXCommandUndoManager)

namespace {

// Marks the rewind whose changes are being listed: equal to no rewind count.
constexpr uint64_t kListing = uint64_t{1} << 63;

}  // namespace

CSXStateUndoCommand::CSXStateUndoCommand(CSXStateUndoManager* manager) : manager_(manager) {
  if (manager_) manager_->LinkCommand(this);
}

CSXStateUndoCommand::~CSXStateUndoCommand() {
  if (manager_) manager_->UnlinkCommand(this);
}

uint8_t* CSXStateUndoCommand::PutNumber(uint8_t* out, uint32_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<uint8_t>(value);
  return out;
}

uint32_t CSXStateUndoCommand::GetNumber(size_t& at) const {
  uint32_t value = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t byte = bytes_[at++];
    value |= static_cast<uint32_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return value;
  }
}

namespace {

// A signed difference as an unsigned number that stays small for small steps either way.
uint32_t Zigzag(uint32_t difference) {
  const auto step = static_cast<int32_t>(difference);
  return (static_cast<uint32_t>(step) << 1) ^ static_cast<uint32_t>(step >> 31);
}

uint32_t Unzigzag(uint32_t zigzag) {
  return (zigzag >> 1) ^ (0u - (zigzag & 1));
}

}  // namespace

void CSXStateUndoCommand::Append(const SEntry& entry) {
  // Encoded aside and added at once: a load appends an entry per object it made.
  uint8_t encoded[5 * 5];
  uint8_t* end = encoded;
  // The serial as a difference from the entry before (entries mostly rise by small steps). The
  // first number plus one, then each number as its difference from the one before it: a
  // change's before and after numbers are neighbours, however long the object's history, and
  // one step's base and working numbers are equal.
  end = PutNumber(end, Zigzag(entry.serial - lastSerial_));
  end = PutNumber(end, static_cast<uint32_t>(entry.baseBefore) + 1);
  const int32_t numbers[] = {entry.baseBefore, entry.currentBefore, entry.baseAfter,
                             entry.currentAfter};
  for (size_t i = 1; i < std::size(numbers); ++i) {
    // Modulo 2^32, so that any two numbers give a difference that decodes exactly.
    end = PutNumber(
        end, Zigzag(static_cast<uint32_t>(numbers[i]) - static_cast<uint32_t>(numbers[i - 1])));
  }
  bytes_.insert(bytes_.end(), encoded, end);
  lastSerial_ = entry.serial;
  ++count_;
}

void CSXStateUndoCommand::Decode(size_t& at, SEntry& entry) const {
  entry.serial += Unzigzag(GetNumber(at));
  uint32_t number = GetNumber(at) - 1;
  entry.baseBefore = static_cast<int32_t>(number);
  for (int32_t* next : {&entry.currentBefore, &entry.baseAfter, &entry.currentAfter}) {
    number += Unzigzag(GetNumber(at));
    *next = static_cast<int32_t>(number);
  }
}

std::vector<CSXStateUndoCommand::SEntry> CSXStateUndoCommand::GetEntries() const {
  std::vector<SEntry> entries;
  entries.reserve(count_);
  ForEachEntry([&](const SEntry& entry) { entries.push_back(entry); });
  return entries;
}

CSXStateUndoObject* CSXStateUndoCommand::GetObject(const SEntry& entry) const {
  return manager_ ? manager_->FindObject(entry.serial) : nullptr;
}

void CSXStateUndoCommand::Add(CSXStateUndoObject* object, int32_t baseBefore, int32_t currentBefore,
                              int32_t baseAfter, int32_t currentAfter) {
  Append(SEntry{object->serial_, baseBefore, currentBefore, baseAfter, currentAfter});
}

void CSXStateUndoCommand::Renumber(const std::vector<uint32_t>& serials) {
  std::vector<SEntry> entries = GetEntries();
  bytes_.clear();
  count_ = 0;
  lastSerial_ = 0;
  for (SEntry& entry : entries) {
    entry.serial = entry.serial < serials.size() ? serials[entry.serial] : 0;
    Append(entry);
  }
  Shrink();
}

void CSXStateUndoCommand::Shrink() {
  if (bytes_.capacity() > bytes_.size() + bytes_.size() / 8) bytes_.shrink_to_fit();
}

void CSXStateUndoCommand::Apply(const SEntry& entry, bool forward) {
  CSXStateUndoObject* object = GetObject(entry);
  if (!object || !object->owner_) return;
  // A write since the last step split off a working snapshot that no step names.
  object->DropSplit();
  object->baseAt_ = object->FindUndoStateIndex(forward ? entry.baseAfter : entry.baseBefore);
  object->currentAt_ =
      object->FindUndoStateIndex(forward ? entry.currentAfter : entry.currentBefore);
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
  const std::vector<SEntry> entries = GetEntries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) Apply(*it, false);
  return true;
}

bool CSXStateUndoCommand::Redo() {
  ForEachEntry([&](const SEntry& entry) { Apply(entry, true); });
  return true;
}

CSXStateUndoManager::~CSXStateUndoManager() {
  open_.clear();
  redo_.clear();
  undo_.clear();
  // Commands kept elsewhere outlive the manager without their objects.
  while (firstCommand_) {
    CSXStateUndoCommand* command = firstCommand_;
    UnlinkCommand(command);
    command->manager_ = nullptr;
  }
  for (uint32_t serial = 1; serial <= slots_; ++serial) {
    if (CSXStateUndoObject* o = FindObject(serial)) {
      o->owner_ = nullptr;
      o->serial_ = 0;
      o->touched_ = false;
    }
  }
}

void CSXStateUndoManager::LinkCommand(CSXStateUndoCommand* command) {
  command->prevCommand_ = nullptr;
  command->nextCommand_ = firstCommand_;
  if (firstCommand_) firstCommand_->prevCommand_ = command;
  firstCommand_ = command;
}

void CSXStateUndoManager::UnlinkCommand(CSXStateUndoCommand* command) {
  if (command->prevCommand_) {
    command->prevCommand_->nextCommand_ = command->nextCommand_;
  } else {
    firstCommand_ = command->nextCommand_;
  }
  if (command->nextCommand_) command->nextCommand_->prevCommand_ = command->prevCommand_;
  command->prevCommand_ = command->nextCommand_ = nullptr;
}

void CSXStateUndoManager::TakeSlot(CSXStateUndoObject* object) {
  constexpr uint32_t kMaxSerial = (uint32_t{1} << CSXStateUndoObject::kSerialBits) - 1;
  if (slots_ >= kMaxSerial) Renumber();
  if (slots_ >= kMaxSerial) throw std::length_error("too many undoable objects");
  if ((slots_ & (kPageSize - 1)) == 0 && (slots_ >> kPageBits) == registry_.size()) {
    registry_.push_back(std::make_unique<CSXStateUndoObject*[]>(kPageSize));
  }
  const uint32_t slot = slots_++;
  registry_[slot >> kPageBits][slot & (kPageSize - 1)] = object;
  object->owner_ = this;
  object->serial_ = slot + 1;
  ++registered_;
}

void CSXStateUndoManager::RegisterObject(CSXStateUndoObject* object) {
  if (!object || !IsInCommand() || object->owner_) return;
  TakeSlot(object);
  object->Touch();
}

void CSXStateUndoManager::SettleMadeObject(CSXStateUndoObject* object) {
  if (!object || (object->owner_ && object->owner_ != this)) return;
  // At rest it stands as the last step left it already.
  if (object->resting_) return;
  if (!object->owner_) TakeSlot(object);
  if (object->touched_) Untouch(object);
  if (object->deleted_) return;
  if (!object->UndoCurrent()) object->SetUndoCurrent(object->CreateNextState());
  object->hasInitial_ = false;
  CSXStateUndoObjectData* keep = object->UndoCurrent();
  if (object->states_.size() > 1) {
    object->states_.EraseIf([keep](const CSXStateUndoObjectData* s) { return s != keep; });
  }
  object->SetUndoBase(keep);
  object->SetUndoCurrent(keep);
  object->recorded_ = false;
}

bool CSXStateUndoManager::CanRenumber() const {
  // Not while a command walks its entries or the manager its objects.
  return phase_ == kIdle && !busy_ && !IsUndoing() && !IsRedoing();
}

void CSXStateUndoManager::Renumber() {
  std::vector<uint32_t> serials(size_t{slots_} + 1, 0);
  std::vector<std::unique_ptr<CSXStateUndoObject*[]>> registry;
  uint32_t next = 0;
  for (uint32_t serial = 1; serial <= slots_; ++serial) {
    CSXStateUndoObject* o = FindObject(serial);
    if (!o) continue;
    if ((next & (kPageSize - 1)) == 0) {
      registry.push_back(std::make_unique<CSXStateUndoObject*[]>(kPageSize));
    }
    registry[next >> kPageBits][next & (kPageSize - 1)] = o;
    serials[serial] = ++next;
    o->serial_ = next;
  }
  registry_ = std::move(registry);
  slots_ = next;
  ++renumbers_;
  if (!settling_.empty()) {
    std::vector<uint64_t> settling((size_t{next} + 63) / 64, 0);
    for (size_t word = 0; word < settling_.size(); ++word) {
      for (uint64_t bits = settling_[word]; bits != 0; bits &= bits - 1) {
        const uint32_t to = serials[word * 64 + std::countr_zero(bits) + 1];
        if (to != 0) settling[(to - 1) >> 6] |= uint64_t{1} << ((to - 1) & 63);
      }
    }
    settling_ = std::move(settling);
  }
  for (CSXStateUndoCommand* c = firstCommand_; c; c = c->nextCommand_) c->Renumber(serials);
  for (uint32_t& serial : pending_) serial = serials[serial];
  for (uint32_t& serial : touched_) serial = serials[serial];
}

void CSXStateUndoManager::UnregisterObject(CSXStateUndoObject* object) {
  if (!object || object->owner_ != this) return;
  if (object->touched_) Untouch(object);
  // The last rewind's list may name it.
  listedRewind_ = 0;
  const uint32_t slot = object->serial_ - 1;
  if (FindObject(object->serial_) == object)
    registry_[slot >> kPageBits][slot & (kPageSize - 1)] = nullptr;
  object->serial_ = 0;
  object->owner_ = nullptr;
  --registered_;
}

void CSXStateUndoManager::Touched(CSXStateUndoObject* object) {
  if (touchedAll_) return;
  // Once a good part of the registry is touched, its flags find the touched objects about as
  // fast as the list, which is let go: an opened outline's rows are all touched as they are
  // bound to their topics, outside any step.
  if (touched_.size() >= kPageSize && touched_.size() >= registered_ / 4) {
    touchedAll_ = true;
    std::vector<uint32_t>().swap(touched_);
    return;
  }
  touched_.push_back(object->serial_);
}

void CSXStateUndoManager::Untouch(CSXStateUndoObject* object) {
  // Its entry stays and no longer counts.
  object->touched_ = false;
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
  // Once most slots are free (objects made and destroyed), the registry is made dense again.
  if (slots_ > 2 * registered_ + kPageSize && CanRenumber()) Renumber();
}

std::vector<CSXStateUndoObject*> CSXStateUndoManager::TakeTouched(
    const std::vector<uint32_t>& serials) {
  std::vector<CSXStateUndoObject*> objects;
  objects.reserve(serials.size());
  // A large step (a load) has an entry for every object of the document, which lie all over the
  // heap: each is fetched some entries ahead.
  constexpr size_t kAhead = 16;
  const size_t count = serials.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      if (CSXStateUndoObject* next = FindObject(serials[i + kAhead])) __builtin_prefetch(next, 1);
    }
    CSXStateUndoObject* o = FindObject(serials[i]);
    if (!o || !o->touched_) continue;
    o->touched_ = false;
    objects.push_back(o);
  }
  return objects;
}

std::vector<CSXStateUndoObject*> CSXStateUndoManager::TakeFlagged() {
  // Touches from here on go to the list again (the step's end may make and touch objects).
  touchedAll_ = false;
  std::vector<CSXStateUndoObject*> objects;
  // Nearly every registered object: room for all of them, of which the part never written
  // takes no memory.
  objects.reserve(registered_);
  constexpr uint32_t kAhead = 16;
  const uint32_t end = slots_;
  for (uint32_t serial = 1; serial <= end; ++serial) {
    if (serial + kAhead <= end) {
      if (CSXStateUndoObject* next = FindObject(serial + kAhead)) __builtin_prefetch(next, 1);
    }
    CSXStateUndoObject* o = FindObject(serial);
    if (!o || !o->touched_) continue;
    o->touched_ = false;
    objects.push_back(o);
  }
  return objects;
}

namespace {
// Below this many touches out of order a sort costs less than a pass over a bitmap's words.
constexpr size_t kBitmapOrderFrom = 1024;
}  // namespace

std::vector<CSXStateUndoObject*> CSXStateUndoManager::TakeTouchedInOrder() {
  if (touchedAll_) return TakeFlagged();
  std::vector<uint32_t> serials;
  serials.swap(touched_);
  const size_t words = size_t{slots_} / 64 + 1;
  if (serials.size() >= kBitmapOrderFrom && words <= 4 * serials.size() &&
      !std::is_sorted(serials.begin(), serials.end())) {
    // Many objects touched out of order (a subtree mirrored to the other side, parents before
    // children, each topic with its drawing, its line and its zones): one bit per serial given
    // out puts them in order for less than a sort. A serial met twice is listed once, as
    // TakeTouched takes it once; one past the serials given out names no object.
    std::vector<uint64_t> bits(words, 0);
    for (uint32_t serial : serials) {
      if (serial <= slots_) bits[serial >> 6] |= uint64_t{1} << (serial & 63);
    }
    serials.clear();
    for (size_t word = 0; word < words; ++word) {
      for (uint64_t b = bits[word]; b != 0; b &= b - 1)
        serials.push_back(static_cast<uint32_t>(word * 64 + std::countr_zero(b)));
    }
  } else if (!std::is_sorted(serials.begin(), serials.end())) {
    // Mostly in order as a rule (a load touches its new objects in the order it makes them, and
    // the few older objects it changes later): the rising run stays, only the others are sorted
    // and merged in.
    std::vector<uint32_t> run;
    std::vector<uint32_t> others;
    run.reserve(serials.size());
    for (uint32_t serial : serials) {
      if (run.empty() || run.back() <= serial) {
        run.push_back(serial);
      } else {
        others.push_back(serial);
      }
    }
    std::sort(others.begin(), others.end());
    std::merge(run.begin(), run.end(), others.begin(), others.end(), serials.begin());
  }
  return TakeTouched(serials);
}

void CSXStateUndoManager::Record(std::unique_ptr<CSXStateUndoCommand> step) {
  if (step->count_ == 0) return;
  step->Shrink();
  CSXStateUndoCommand* raw = step.release();
  if (AddCommand(raw)) return;
  // A disabled manager keeps no history: nothing can reach the states before the step.
  std::unique_ptr<CSXStateUndoCommand> dropped(raw);
  dropped->ForEachEntry([&](const CSXStateUndoCommand::SEntry& entry) {
    if (CSXStateUndoObject* o = dropped->GetObject(entry)) {
      o->FreeState(entry.baseBefore);
      o->FreeState(entry.currentBefore);
    }
  });
}

void CSXStateUndoManager::SettleBaseline(CSXStateUndoObject* o) {
  if (!o->deleted_) {
    // Created and never read: its first snapshot holds the defaults.
    if (!o->UndoCurrent()) o->SetUndoCurrent(o->CreateNextState());
    o->hasInitial_ = false;
    CSXStateUndoObjectData* keep = o->UndoCurrent();
    // No step will reach the others once the history is cleared.
    if (o->states_.size() > 1) {
      o->states_.EraseIf([keep](const CSXStateUndoObjectData* s) { return s != keep; });
    }
    o->SetUndoBase(keep);
    o->SetUndoCurrent(keep);
    o->recorded_ = false;
    o->OnBaselineSettled();
  } else if (CreatedInStep(o) || (o->UndoBase() && o->UndoCurrent())) {
    // Deleted with no history to bring it back.
    AddPendingDestruction(o);
  }
}

void CSXStateUndoManager::CommitBaseline() {
  // The flags tell the touched objects whether the list was kept or not. Touches from here on
  // go to the list again (settling may make and touch objects).
  touchedAll_ = false;
  std::vector<uint32_t>().swap(touched_);
  // Every flag is cleared before any object is settled, since settling one may touch another;
  // the flagged ones are kept as a bit per serial rather than a pointer each, which at a large
  // load's end would stand at the top of its memory.
  const uint32_t end = slots_;
  settling_.assign((size_t{end} + 63) / 64, 0);
  constexpr uint32_t kAhead = 16;
  // Page by page (a page is a whole number of words).
  for (uint32_t first = 0; first < end; first += kPageSize) {
    CSXStateUndoObject* const* page = registry_[first >> kPageBits].get();
    uint64_t* words = settling_.data() + (first >> 6);
    const uint32_t count = std::min(kPageSize, end - first);
    for (uint32_t i = 0; i < count; ++i) {
      if (i + kAhead < count && page[i + kAhead]) __builtin_prefetch(page[i + kAhead], 1);
      CSXStateUndoObject* o = page[i];
      if (!o || !o->touched_) continue;
      o->touched_ = false;
      words[i >> 6] |= uint64_t{1} << (i & 63);
    }
  }
  phase_ = kCommitting;
  // A bit is cleared as its object is settled. An object destroyed meanwhile leaves its slot
  // empty; one made meanwhile has no bit; a renumbering (TakeSlot) moves the bits down, and the
  // walk starts over.
  uint64_t renumbers = renumbers_;
  for (size_t word = 0; word < settling_.size(); ++word) {
    while (settling_[word] != 0) {
      const uint64_t bits = settling_[word];
      settling_[word] = bits & (bits - 1);
      const size_t slot = word * 64 + static_cast<size_t>(std::countr_zero(bits));
      CSXStateUndoObject* o = registry_[slot >> kPageBits][slot & (kPageSize - 1)];
      // Made in this step and put to rest in it (most of a load's objects): settled already.
      if (!o || o->resting_) continue;
      SettleBaseline(o);
      if (renumbers_ != renumbers) {
        renumbers = renumbers_;
        word = 0;
      }
    }
  }
  std::vector<uint64_t>().swap(settling_);
  phase_ = kIdle;
  clearAfterBaseline_ = true;
  DestroyPending();
}

void CSXStateUndoManager::Commit() {
  if (baseline_ && recording_) {
    // Recorded in no order: the objects only lose their history.
    CommitBaseline();
    return;
  }
  std::vector<CSXStateUndoObject*> objects = TakeTouchedInOrder();
  if (!recording_) return;
  phase_ = kCommitting;
  auto step = std::make_unique<CSXStateUndoCommand>(this);
  // Room for an entry per touched object as most steps pack them (a creation in five bytes):
  // a large step (a load) then seldom grows the list step by step.
  step->bytes_.reserve(objects.size() * 5);
  // The objects and their snapshots lie all over the heap: each object is fetched some steps
  // ahead and its working snapshot a few steps later, so that the waits for memory overlap.
  constexpr size_t kAhead = 8;
  const size_t count = objects.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + 2 * kAhead < count) __builtin_prefetch(objects[i + 2 * kAhead]);
    if (i + kAhead < count) {
      if (const CSXStateUndoObjectData* next = objects[i + kAhead]->UndoCurrent()) {
        __builtin_prefetch(next);
        __builtin_prefetch(reinterpret_cast<const char*>(next) + 64);
      }
    }
    CSXStateUndoObject* o = objects[i];
    CSXStateUndoObjectData* base = o->UndoBase();
    CSXStateUndoObjectData* current = o->UndoCurrent();
    if (!o->deleted_) {
      if (base && current) {
        // One snapshot as both was not written.
        if (base == current) continue;
        // Written back to what it was: nothing to record. The working snapshot stays, since
        // whoever read it in the step may still hold it.
        if (base->IsEqual(*current)) continue;
        // The working snapshot becomes the one snapshot after the step, base and working one
        // at once; the base stays for undo.
        const int32_t before = base->GetNumber();
        const int32_t after = current->GetNumber();
        o->baseAt_ = o->currentAt_;
        o->recorded_ = true;
        step->Add(o, before, before, after, after);
      } else if (!base) {
        // Created in this step; never read, its one snapshot holds the defaults.
        o->hasInitial_ = false;
        if (!current) o->SetUndoCurrent(o->CreateNextState());
        o->baseAt_ = o->currentAt_;
        o->recorded_ = true;
        const int32_t made = o->UndoCurrent()->GetNumber();
        step->Add(o, -1, -1, made, made);
      }
    } else if (CreatedInStep(o)) {
      // Created and deleted in the same step: it never existed for the history.
      AddPendingDestruction(o);
    } else if (base && current) {
      o->DropSplit();
      o->currentAt_ = CSXStateUndoObject::kNoUndoState;
      o->recorded_ = true;
      const int32_t before = base->GetNumber();
      step->Add(o, before, before, -1, -1);
    }
  }
  Record(std::move(step));
  phase_ = kIdle;
  DestroyPending();
}

void CSXStateUndoManager::Revert() {
  ++rewinds_;
  std::vector<uint32_t> serials;
  for (CSXStateUndoObject* o : TakeTouchedInOrder()) serials.push_back(o->serial_);
  phase_ = kReverting;
  // Each object is looked up at its turn: setting one back may destroy others of the list (a
  // page's view, dropped by its table, takes the page's drawings with it). A slot is not given
  // again while the manager walks.
  for (uint32_t serial : serials) {
    CSXStateUndoObject* o = FindObject(serial);
    if (!o) continue;
    // A touched object at rest went to rest in the step that made it.
    if (CreatedInStep(o) || o->resting_) {
      AddPendingDestruction(o);
    } else if (!o->UndoBase()) {
      // Taken away by an earlier undo or redo and deleted again: nothing of it changed.
    } else if (!o->deleted_) {
      // Dropped even when it compares equal: a snapshot that reads the same may still hold what
      // the step left half done (references of a refused load, bound by id to nothing).
      o->DropSplit();
    } else if (o->UndoCurrent()) {
      o->deleted_ = false;
      o->DropSplit();
    }
  }
  phase_ = kIdle;
  DestroyPending();
}

void CSXStateUndoManager::AddPendingDestruction(CSXStateUndoObject* object) {
  // Duplicates are harmless: the handle is cleared when the object is destroyed.
  pending_.push_back(object->serial_);
}

void CSXStateUndoManager::DestroyPending() {
  while (!pending_.empty()) {
    std::vector<uint32_t> pending;
    pending.swap(pending_);
    // By serial: destroying one object may destroy others of the list.
    for (uint32_t serial : pending) delete FindObject(serial);
  }
}

bool CSXStateUndoManager::Undo() {
  const uint64_t rewind = ++rewinds_;
  changes_.clear();
  // Marked while the list fills, as no rewind count: an object that goes away meanwhile clears
  // the mark, and nobody takes a list half made.
  listedRewind_ = rewind | kListing;
  const bool result = CSXCommandUndoManager::Undo();
  listedRewind_ = rewinds_ == rewind && listedRewind_ == (rewind | kListing) ? rewind : 0;
  if (!changes_.empty()) Announce(0, &changes_);
  return result;
}

bool CSXStateUndoManager::Redo() {
  const uint64_t rewind = ++rewinds_;
  changes_.clear();
  // Marked while the list fills, as no rewind count: an object that goes away meanwhile clears
  // the mark, and nobody takes a list half made.
  listedRewind_ = rewind | kListing;
  const bool result = CSXCommandUndoManager::Redo();
  listedRewind_ = rewinds_ == rewind && listedRewind_ == (rewind | kListing) ? rewind : 0;
  if (!changes_.empty()) Announce(1, &changes_);
  return result;
}

void CSXStateUndoManager::ClearUndo() {
  ForgetSide(undo_, true);
  DestroyPending();
}

void CSXStateUndoManager::ClearRedo() {
  if (redo_.empty()) return;
  phase_ = kClearingRedo;
  ForgetSide(redo_, false);
  phase_ = kIdle;
  DestroyPending();
}

void CSXStateUndoManager::ForgetSide(std::deque<std::unique_ptr<ISXCommand>>& side,
                                     bool fromUndoSide) {
  if (side.empty()) return;
  std::vector<SForgotten> forgotten;
  std::vector<uint32_t> prune;
  // Taken off the history first, so that nothing met while freeing finds them there.
  std::deque<std::unique_ptr<ISXCommand>> gone;
  gone.swap(side);
  for (const auto& command : gone) ForgetCommand(command.get(), fromUndoSide, forgotten, prune);
  gone.clear();
  FreeForgotten(forgotten);
  std::sort(prune.begin(), prune.end());
  prune.erase(std::unique(prune.begin(), prune.end()), prune.end());
  for (uint32_t serial : prune) {
    if (CSXStateUndoObject* o = FindObject(serial)) o->PruneSnapshots();
  }
}

void CSXStateUndoManager::DeleteCommand(std::unique_ptr<ISXCommand> command, bool fromUndoSide) {
  std::vector<SForgotten> forgotten;
  std::vector<uint32_t> prune;
  ForgetCommand(command.get(), fromUndoSide, forgotten, prune);
  command.reset();
  FreeForgotten(forgotten);
  DestroyPending();
}

void CSXStateUndoManager::FreeForgotten(std::vector<SForgotten>& forgotten) {
  std::sort(forgotten.begin(), forgotten.end(), [](const SForgotten& a, const SForgotten& b) {
    return a.serial != b.serial ? a.serial < b.serial : a.number < b.number;
  });
  std::vector<int32_t> numbers;
  for (size_t i = 0; i < forgotten.size();) {
    const uint32_t serial = forgotten[i].serial;
    numbers.clear();
    for (; i < forgotten.size() && forgotten[i].serial == serial; ++i) {
      numbers.push_back(forgotten[i].number);
    }
    if (CSXStateUndoObject* o = FindObject(serial)) o->FreeStates(numbers.data(), numbers.size());
  }
}

void CSXStateUndoManager::ForgetCommand(ISXCommand* command, bool fromUndoSide,
                                        std::vector<SForgotten>& forgotten,
                                        std::vector<uint32_t>& prune) {
  if (auto* macro = dynamic_cast<CSXMacroCommand*>(command)) {
    for (size_t i = 0; i < macro->GetCount(); ++i) {
      ForgetCommand(macro->GetAt(i), fromUndoSide, forgotten, prune);
    }
    return;
  }
  auto* step = dynamic_cast<CSXStateUndoCommand*>(command);
  if (!step) return;
  auto forget = [&](uint32_t serial, int32_t number) {
    if (number > 0) forgotten.push_back({serial, number});
  };
  step->ForEachEntry([&](const CSXStateUndoCommand::SEntry& entry) {
    CSXStateUndoObject* o = step->GetObject(entry);
    if (!o || o->owner_ != this) return;
    if (fromUndoSide) {
      // The oldest step leaves the history: the states before it can no longer be reached, and
      // an object it deleted can never come back.
      forget(entry.serial, entry.baseBefore);
      if (entry.currentBefore != entry.baseBefore) forget(entry.serial, entry.currentBefore);
      if (entry.currentBefore > 0 && entry.currentAfter < 0 && o->deleted_) {
        AddPendingDestruction(o);
      }
    } else {
      // An undone step leaves the history: the states after it can no longer be reached, and an
      // object it created can never come back.
      if (entry.currentBefore < 0 && entry.currentAfter > 0) {
        AddPendingDestruction(o);
      } else {
        forget(entry.serial, entry.baseAfter);
        if (entry.currentAfter != entry.baseAfter) forget(entry.serial, entry.currentAfter);
        prune.push_back(o->serial_);
      }
    }
  });
}

void CSXStateUndoManager::Announce(int32_t id, SXStateUndoChanges* changes) {
  CSXStateUndoNotification notification(id, changes, this);
  BroadcastNotification(&notification);
}

CSXStateUndoManager* GetStateUndoManagerOf(ISXUndoManager* manager) {
  return dynamic_cast<CSXStateUndoManager*>(manager);
}
