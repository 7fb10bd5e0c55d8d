#include "framework/kernel/CSXObjectManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <unordered_set>
#include <utility>

#include "framework/core/CSXSmallPool.h"
#include "framework/core/SXHeapPolicy.h"
#include "framework/core/SXPhaseTrace.h"
#include "framework/kernel/CSXReadingRecord.h"
#include "framework/kernel/SXLoadChecks.h"
#include "framework/undo/CSXStateUndoManager.h"

template <class TClassID>
CSXObjectT<TClassID>::CSXObjectT(CSXContextT<TClassID>* context) : context_(context) {
  if (context_ && context_->GetObjectManager()) context_->GetObjectManager()->AddObject(this);
}

template <class TClassID>
CSXObjectT<TClassID>::~CSXObjectT() {
  if (context_ && context_->GetObjectManager()) context_->GetObjectManager()->RemoveObject(this);
}

template <class TClassID>
CSXKernelObjectT<TClassID>::CSXKernelObjectT(CSXContextT<TClassID>* context)
    : CSXObjectT<TClassID>(context) {
  if (context) {
    if (CSXStateUndoManager* undo = context->GetUndoManager()) undo->RegisterObject(this);
  }
}

template <class TClassID>
CSXObjectManagerT<TClassID>::CSXObjectManagerT() {
  // A store's objects come and go by the hundred thousand: what a closed store frees stays with
  // the process for the next one instead of being faulted in again page by page.
  SXKeepFreedHeap();
}

void CSXPendingRefList::Grow() {
  static_assert(kBlock * sizeof(uint64_t) == CSXSmallPool::kSlabBytes);
  blocks_.push_back(std::unique_ptr<uint64_t[]>(new uint64_t[kBlock]));
  next_ = blocks_.back().get();
  end_ = next_ + kBlock;
}

void CSXPendingRefList::ReleaseBlocks(size_t count) {
  // The last block stays: it tells where the list ends.
  for (size_t k = 0; k < count && k + 1 < blocks_.size(); ++k) blocks_[k].reset();
}

size_t CSXPendingRefList::Find(size_t from, uintptr_t slot) const {
  // Searched block by block: a record's references are found a few entries after its mark, once
  // for each reference a record at rest moves or drops.
  constexpr uint64_t kSlotMask = (uint64_t{1} << kSlotBits) - 1;
  const size_t packed = Packed();
  for (size_t i = from; i < packed;) {
    const size_t first = (i >> kBlockBits) << kBlockBits;
    const size_t end = std::min(packed, first + kBlock);
    if (const uint64_t* block = blocks_[i >> kBlockBits].get()) {
      for (; i < end; ++i) {
        if ((block[i - first] & kSlotMask) == slot) return i;
      }
    }
    i = end;
  }
  for (size_t i = from > packed ? from - packed : 0; i < wide_.size(); ++i) {
    if (wide_[i].slot == slot) return packed + i;
  }
  return SIZE_MAX;
}

bool CSXPendingRefList::SetSlot(size_t i, uintptr_t slot) {
  const size_t packed = Packed();
  if (i >= packed) {
    wide_[i - packed].slot = slot;
    return true;
  }
  if ((static_cast<uint64_t>(slot) >> kSlotBits) != 0) return false;
  uint64_t& bits = blocks_[i >> kBlockBits][i & (kBlock - 1)];
  bits = (bits & ~((uint64_t{1} << kSlotBits) - 1)) | static_cast<uint64_t>(slot);
  return true;
}

void CSXPendingRefList::clear() {
  std::vector<std::unique_ptr<uint64_t[]>>().swap(blocks_);
  next_ = end_ = nullptr;
  std::vector<Entry>().swap(wide_);
}

namespace {

// A known class's two guesses share its `next`: the class that followed it last in the low half,
// the one that followed it before that in the high half (a class is followed by one of two
// others at the end of a repeated group); all ones for none.
static_assert(sizeof(size_t) == 8);
// A drawing or grid object keeps one liveness token, in its RTTIObject part.
static_assert(sizeof(CSXObjectT<const ClassID*>) ==
              sizeof(CSXObjectT<ll_ClassID>) - sizeof(CSXAliveToken) + sizeof(RTTIObject));
constexpr size_t kGuessBits = 32;
constexpr size_t kGuessMask = (size_t{1} << kGuessBits) - 1;

// Notes that `found` followed the class read before it, and that it is the one read now.
void FollowWith(CSXClassIDTraits<const ClassID*>::ReadCache& cache, size_t found) {
  auto& known = cache.known;
  if (cache.last < known.size()) {
    size_t& next = known[cache.last].next;
    const size_t first = next & kGuessMask;
    if (first != found) next = (first << kGuessBits) | found;
  }
  cache.last = found;
}

}  // namespace

void CSXClassIDTraits<const ClassID*>::Read(CSXArch& ar, const ClassID*& id, ReadCache& cache) {
  auto& known = cache.known;
  const size_t guesses = cache.last < known.size() ? known[cache.last].next : SIZE_MAX;
  for (const size_t guess : {guesses & kGuessMask, guesses >> kGuessBits}) {
    if (guess < known.size() && ar.TakeStoredIf(known[guess].stored)) {
      FollowWith(cache, guess);
      id = known[guess].id;
      return;
    }
  }
  // Not a guess, or a name stored otherwise than as its bytes alone (padded, or not held
  // ahead): read, then looked for among those met.
  const std::string_view name = ar.ReadStringView(cache.scratch);
  size_t found = SIZE_MAX;
  for (size_t i = 0; i < known.size() && found == SIZE_MAX; ++i)
    if (known[i].name == name) found = i;
  if (found == SIZE_MAX) {
    // Only registered names are kept: an unknown one ends the read anyway.
    id = Find(std::string(name));
    if (!id) return;
    found = known.size();
    known.push_back({std::string(name), SXStoredString(name), id, SIZE_MAX});
  }
  FollowWith(cache, found);
  id = known[found].id;
}

namespace {

// Each entry of a load's runs of stored ids and the ids they were read under.
template <class Runs, class F>
void ExpandLoadRuns(const Runs& runs, F&& entry) {
  for (const auto& run : runs) {
    for (int32_t i = 0; i < run.length; ++i) entry(run.stored + i, run.id + i);
  }
}

// The class checks of references by kind, one table per class-id type: a few hundred kinds are
// ever made, each once.
template <class Object>
struct SAcceptKinds {
  using Accepts = bool (*)(Object*);
  static constexpr size_t kMax = size_t{1} << 12;
  std::mutex mutex;
  std::atomic<size_t> count{0};
  std::array<std::atomic<Accepts>, kMax> table{};

  static SAcceptKinds& Get() {
    static SAcceptKinds kinds;
    return kinds;
  }
};

}  // namespace

template <class TClassID>
uint16_t CSXObjectManagerT<TClassID>::AcceptsKind(Accepts accepts) {
  auto& kinds = SAcceptKinds<Object>::Get();
  std::lock_guard<std::mutex> lock(kinds.mutex);
  const size_t count = kinds.count.load(std::memory_order_relaxed);
  for (size_t i = 0; i < count; ++i) {
    if (kinds.table[i].load(std::memory_order_relaxed) == accepts) return static_cast<uint16_t>(i);
  }
  if (count == SAcceptKinds<Object>::kMax) {
    // Only more reference types than the program has could get here.
    std::fputs("object store: too many kinds of references\n", stderr);
    std::abort();
  }
  kinds.table[count].store(accepts, std::memory_order_release);
  kinds.count.store(count + 1, std::memory_order_release);
  return static_cast<uint16_t>(count);
}

template <class TClassID>
auto CSXObjectManagerT<TClassID>::AcceptsOfKind(uint16_t kind) -> Accepts {
  return SAcceptKinds<Object>::Get().table[kind].load(std::memory_order_acquire);
}

namespace {

// Whether a reference accepts an object depends only on the reference's kind and the object's
// type, and a load binds hundreds of thousands of references of a few dozen such pairs: the
// answers are kept in a small table instead of asking the type system each time.
template <class Object>
class CAcceptCache {
 public:
  using Check = bool (*)(Object*);
  explicit CAcceptCache(Check (*ofKind)(uint16_t)) : ofKind_(ofKind) {}

  bool Accepts(uint16_t kind, Object* object) {
    const std::type_info* type = &typeid(*object);
    const auto key = uintptr_t{kind} ^ reinterpret_cast<uintptr_t>(type);
    // Two ways a set: a load alternates between a few pairs, and two that met in one entry
    // would ask again each time.
    SEntry* set = &entries_[2 * ((key * 0x9E3779B97F4A7C15ull) >> (64 - kSetBits))];
    if (set[0].type == type && set[0].kind == kind) return set[0].answer;
    if (set[1].type != type || set[1].kind != kind) set[1] = {type, kind, ofKind_(kind)(object)};
    std::swap(set[0], set[1]);
    return set[0].answer;
  }

 private:
  struct SEntry {
    const std::type_info* type = nullptr;
    uint16_t kind = 0;
    bool answer = false;
  };
  Check (*ofKind_)(uint16_t);
  static constexpr int kSetBits = 5;
  SEntry entries_[2 << kSetBits];
};

}  // namespace

template <class TClassID>
struct CSXObjectManagerT<TClassID>::SReadAccepts {
  CAcceptCache<Object> cache{&AcceptsOfKind};
};

template <class TClassID>
bool CSXObjectManagerT<TClassID>::AcceptsRead(uint16_t kind, Object* object) {
  if (!readAccepts_) readAccepts_ = std::make_unique<SReadAccepts>();
  return readAccepts_->cache.Accepts(kind, object);
}

namespace {

// Stepped whenever a store goes: the managers each thread last found are then asked again,
// since another store may take the address.
std::atomic<uint64_t> gManagerLookupEpoch{1};

}  // namespace

template <class TClassID>
CSXObjectManagerT<TClassID>::~CSXObjectManagerT() {
  gManagerLookupEpoch.fetch_add(1, std::memory_order_relaxed);
  for (size_t i = 0; i < objects_.size(); ++i) delete AsObject(objects_.Made(i));
  objects_.clear();
  gManagerLookupEpoch.fetch_add(1, std::memory_order_relaxed);
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::SetContext(Context* context) {
  context_ = context;
  if (context_) context_->SetObjectManager(this);
}

template <class TClassID>
inline int32_t CSXObjectManagerT<TClassID>::NextFreeId() {
  int32_t id = nextId_++;
  if (id < 0 ||
      (static_cast<size_t>(id) < objects_.size() && objects_.Entry(static_cast<size_t>(id))))
    id = nextId_++;
  return id;
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::AddObject(Object* object) {
  if (!object) return;
  int32_t id = -1;
  if (adoptId_ >= 0) {
    id = std::exchange(adoptId_, -1);
  } else if (adoptAt_ < adoptNext_.size()) {
    const int32_t wanted = adoptNext_[adoptAt_++];
    const bool free = wanted >= 0 && wanted < nextId_ &&
                      !(static_cast<size_t>(wanted) < objects_.size() &&
                        objects_.Entry(static_cast<size_t>(wanted)));
    id = free ? wanted : NextFreeId();
  } else {
    id = NextFreeId();
  }
  object->id_ = id;
  objects_.MakeRoomFor(static_cast<size_t>(id));
  objects_.Set(static_cast<size_t>(id), EntryOf(object));
  ++objectCount_;
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::RemoveObject(Object* object) {
  const int32_t id = object->id_;
  if (InTable(id) && objects_.Holds(static_cast<size_t>(id), EntryOf(object))) {
    objects_.Clear(static_cast<size_t>(id));
    --objectCount_;
  }
  for (auto it = instances_.begin(); it != instances_.end(); ++it) {
    if (it->second == object) {
      instances_.erase(it);
      break;
    }
  }
}

template <class TClassID>
auto CSXObjectManagerT<TClassID>::FindObject(int32_t id, bool translate) const -> Object* {
  if (translate) id = TranslateLoadedId(id);
  if (!InTable(id)) return nullptr;
  const uintptr_t entry = objects_.Entry(static_cast<size_t>(id));
  if ((entry & CSXIdTable::kAtRest) == 0) return AsObject(entry);
  // Made on first use; the source puts it under its id.
  auto* source = reinterpret_cast<RestingSource*>(entry & ~CSXIdTable::kAtRest);
  Object* made = source->MakeResting(id);
  return made && MadeObject(id) == made ? made : nullptr;
}

template <class TClassID>
size_t CSXObjectManagerT<TClassID>::GetAliveCount() const {
  size_t n = 0;
  for (size_t id = 0; id < objects_.size(); ++id) {
    if (Object* o = AsObject(objects_.Made(id))) {
      n += o->IsAlive() ? 1 : 0;
    } else if (RestingSource* source = RestingSourceOf(static_cast<int32_t>(id))) {
      n += source->IsRestingAlive(static_cast<int32_t>(id));
    }
  }
  return n;
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::SetRestingSource(int32_t id, RestingSource* source) {
  if (!source || !IsResting(id)) return;
  objects_.Set(static_cast<size_t>(id), RestingEntry(source));
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::ForgetResting(int32_t id, RestingSource* source) {
  if (!source || !InTable(id) || !objects_.Holds(static_cast<size_t>(id), RestingEntry(source)))
    return;
  objects_.Clear(static_cast<size_t>(id));
  --restingCount_;
}

template <class TClassID>
int32_t CSXObjectManagerT<TClassID>::ReserveResting(RestingSource* source) {
  if (!source || adoptId_ >= 0 || adoptAt_ < adoptNext_.size()) return -1;
  const int32_t id = NextFreeId();
  objects_.MakeRoomFor(static_cast<size_t>(id));
  objects_.Set(static_cast<size_t>(id), RestingEntry(source));
  ++restingCount_;
  return id;
}

template <class TClassID>
auto CSXObjectManagerT<TClassID>::MakeReserved(TClassID classId, int32_t id) -> Object* {
  if (!IsResting(id)) return nullptr;
  objects_.Clear(static_cast<size_t>(id));
  --restingCount_;
  auto creator = creators_.find(classId);
  if (creator == creators_.end() || !creator->second) return nullptr;
  adoptId_ = id;
  Object* object = creator->second(context_);
  adoptId_ = -1;
  if (!object) return nullptr;
  object->Attach();
  return object;
}

template <class TClassID>
int32_t CSXObjectManagerT<TClassID>::CountRestingRefs(int32_t id) const {
  if (id < restingRefBase_ ||
      id - restingRefBase_ >= static_cast<int64_t>(restingRefCounts_.size()))
    return 0;
  const uint8_t n = restingRefCounts_[static_cast<size_t>(id - restingRefBase_)];
  return n == kManyRestingRefs ? -1 : n;
}

template <class TClassID>
int32_t CSXObjectManagerT<TClassID>::FindLoadedId(int32_t storedId) const {
  return LoadedId(storedId);
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::MovePendingRef(size_t mark, const RefBase& from, RefBase& to) {
  const auto slot = reinterpret_cast<uintptr_t>(&from);
  for (CSXPendingRefList* list : {&pending_, bindingResting_}) {
    if (!list) continue;
    const size_t at = list->Find(list == &pending_ ? mark : 0, slot);
    if (at != SIZE_MAX) return list->SetSlot(at, reinterpret_cast<uintptr_t>(&to));
  }
  return false;
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::DropPendingRef(size_t mark, const RefBase& ref) {
  return MovePendingRef(mark, ref, NoRef());
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::HasPendingRef(size_t mark, const RefBase& ref) const {
  return pending_.Find(mark, reinterpret_cast<uintptr_t>(&ref)) != SIZE_MAX;
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::BindPendingRefAlso(const RefBase& ref, RefBase& copy) {
  const auto slot = reinterpret_cast<uintptr_t>(&ref);
  for (CSXPendingRefList* list : {&pending_, bindingResting_}) {
    if (!list) continue;
    const size_t at = list->Find(0, slot);
    if (at == SIZE_MAX) continue;
    list->Add(reinterpret_cast<uintptr_t>(&copy), (*list)[at].kind);
    return;
  }
}

template <class TClassID>
int32_t CSXObjectManagerT<TClassID>::LoadedId(int32_t storedId) const {
  if (!loadIdTable_.empty()) {
    return storedId >= 0 && static_cast<size_t>(storedId) < loadIdTable_.size()
               ? loadIdTable_[static_cast<size_t>(storedId)]
               : -1;
  }
  SortLoadIdMap();
  // The last run that starts at or before the stored id.
  auto it = std::upper_bound(loadRuns_.begin(), loadRuns_.end(), storedId,
                             [](int32_t id, const LoadRun& run) { return id < run.stored; });
  if (it == loadRuns_.begin()) return -1;
  --it;
  const int64_t offset = int64_t{storedId} - it->stored;
  return offset < it->length ? it->id + static_cast<int32_t>(offset) : -1;
}

namespace {

// A run that the last one does not go on into (see NoteLoaded).
template <class Runs, class Table>
[[gnu::noinline]] void StartLoadRun(Runs& runs, Table& table, bool& sorted, int32_t storedId,
                                    int32_t id) {
  if (!table.empty()) Table().swap(table);
  if (!runs.empty()) {
    auto& last = runs.back();
    const int64_t end = int64_t{last.stored} + last.length;
    if (storedId == end && int64_t{id} == int64_t{last.id} + last.length &&
        last.length < INT32_MAX) {
      ++last.length;
      return;
    }
    if (storedId < end) sorted = false;
  }
  runs.push_back({storedId, id, 1});
}

}  // namespace

template <class TClassID>
inline void CSXObjectManagerT<TClassID>::NoteLoaded(int32_t storedId, int32_t id) {
  // Noted for every record a load reads, nearly every one going on with the last run: that case
  // is decided inline.
  if (!loadRuns_.empty() && loadIdTable_.empty()) [[likely]] {
    LoadRun& last = loadRuns_.back();
    if (int64_t{storedId} == int64_t{last.stored} + last.length &&
        int64_t{id} == int64_t{last.id} + last.length && last.length < INT32_MAX) [[likely]] {
      ++last.length;
      return;
    }
  }
  StartLoadRun(loadRuns_, loadIdTable_, loadRunsSorted_, storedId, id);
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::RegisterManager(TClassID classId, Creator creator) {
  if (!creator || creators_.count(classId) || managers_.count(classId)) return false;
  creators_[classId] = creator;
  singleInstance_.insert(classId);
  Object* object = CreateObject(classId);
  auto* manager = dynamic_cast<Manager*>(object);
  managers_[classId] = manager;
  // Misses asked before (the manager's own constructor included) may now be answered.
  ForgetManagerMisses();
  if (!manager) return false;
  CreatorMap own;
  manager->GetCreators(own);
  creators_.insert(own.begin(), own.end());  // an id that has a creator keeps it
  manager->OnRegistered();
  return true;
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::ForgetManagerMisses() {
  for (auto it = managerCache_.begin(); it != managerCache_.end();) {
    it = it->second ? std::next(it) : managerCache_.erase(it);
  }
  gManagerLookupEpoch.fetch_add(1, std::memory_order_relaxed);
}

namespace {
// Where a class's answer is kept in a small per-thread table: class ids are addresses or numbers.
template <class TClassID>
size_t ClassSlot(TClassID classId) {
  if constexpr (std::is_pointer_v<TClassID>) {
    const auto bits = reinterpret_cast<uintptr_t>(classId);
    return (bits >> 3) ^ (bits >> 9);
  } else {
    return static_cast<size_t>(classId);
  }
}
}  // namespace

template <class TClassID>
auto CSXObjectManagerT<TClassID>::GetManager(TClassID classId) -> Manager* {
  // A manager once found stays the answer for the life of the store (managers are only added,
  // and the table below keeps what it found), and drawings ask for a few of them all the time:
  // the last answers are kept per thread, ahead of the table's name compares. A class that no
  // manager serves is asked for as often (a map's kernel has no dependency manager, and its
  // tasks ask for one each), so a miss is kept too, until the next manager is registered.
  struct SLast {
    const void* store = nullptr;
    TClassID id{};
    Manager* manager = nullptr;
    uint64_t epoch = 0;
  };
  // One slot per class: a task being made asks a dozen managers in turn, which a short list
  // tried in order and refilled in turn kept pushing out of each other.
  constexpr size_t kSlots = 64;
  thread_local SLast last[kSlots];
  SLast& slot = last[ClassSlot(classId) % kSlots];
  const uint64_t epoch = gManagerLookupEpoch.load(std::memory_order_relaxed);
  if (slot.epoch == epoch && slot.store == this && slot.id == classId) return slot.manager;
  auto remember = [&](Manager* manager) {
    slot = {this, classId, manager, epoch};
    return manager;
  };
  auto cached = managerCache_.find(classId);
  if (cached != managerCache_.end()) return remember(cached->second);
  Manager* found = nullptr;
  auto exact = managers_.find(classId);
  if (exact != managers_.end() && exact->second) {
    found = exact->second;
  } else {
    for (const auto& [id, manager] : managers_) {
      auto* object = dynamic_cast<Object*>(manager);
      if (object && object->IsKindOf(classId)) {
        found = manager;
        break;
      }
    }
  }
  managerCache_[classId] = found;
  return remember(found);
}

template <class TClassID>
auto CSXObjectManagerT<TClassID>::CreateObject(TClassID classId) -> Object* {
  // Most objects are of a class with a creator that is no single-instance one: a page built in
  // one go makes several per topic, and the class tables compare class names. The creator of
  // such a class is kept per thread, until a manager is registered or a store ends (the
  // lookup epoch) or a class is made single-instance (the tables only grow).
  struct SPlain {
    const void* store = nullptr;
    TClassID id{};
    Creator creator = nullptr;
    uint64_t epoch = 0;
    size_t singles = 0;
  };
  constexpr size_t kSlots = 32;
  thread_local SPlain plain[kSlots];
  SPlain& slot = plain[ClassSlot(classId) % kSlots];
  const uint64_t epoch = gManagerLookupEpoch.load(std::memory_order_relaxed);
  if (slot.creator && slot.store == this && slot.id == classId && slot.epoch == epoch &&
      slot.singles == singleInstance_.size()) {
    Object* object = slot.creator(context_);
    if (object) object->Attach();
    return object;
  }
  const bool isSingle = singleInstance_.count(classId) != 0;
  if (isSingle) {
    auto it = managers_.find(classId);
    if (it != managers_.end() && it->second) {
      auto* existing = dynamic_cast<Object*>(it->second);
      if (existing && IsEqualClassID(existing->GetClassID(), classId)) return existing;
    }
    auto made = instances_.find(classId);
    if (made != instances_.end() && made->second) return made->second;
  }
  auto single = singleIds_.find(classId);
  if (single != singleIds_.end()) {
    Object* existing = FindObject(single->second);
    if (existing && IsEqualClassID(existing->GetClassID(), classId)) return existing;
  }
  auto creator = creators_.find(classId);
  if (creator == creators_.end()) return nullptr;
  // Kept before the object is made: its Attach may make others. A class with an object's id
  // kept as its one object (a single-instance one) is never kept here.
  if (!isSingle && single == singleIds_.end() && creator->second) {
    slot = {this, classId, creator->second, epoch, singleInstance_.size()};
  }
  Object* object = creator->second(context_);
  if (object && isSingle) singleIds_[classId] = object->GetID();
  if (object) object->Attach();
  if (object && reused_.count(classId)) instances_[classId] = object;
  return object;
}

template <class TClassID>
int32_t CSXObjectManagerT<TClassID>::GetStoredId(const void* object, int32_t id) const {
  // A dead object is never stored, so its id would name some other object after a reload.
  // Inside a store bracket the table already knows which objects are alive.
  // A reference to an object at rest holds its id alone.
  if (id >= 0 && static_cast<size_t>(id) < storeIds_.size()) {
    const int32_t stored = storeIds_[static_cast<size_t>(id)];
    if (stored < 0) return -1;
    const uintptr_t entry = objects_.Entry(static_cast<size_t>(id));
    return (object ? entry == EntryOf(object) : (entry & CSXIdTable::kAtRest) != 0) ? stored : -1;
  }
  if (RestingSource* source = RestingSourceOf(id)) {
    return !object && source->IsRestingAlive(id) ? id : -1;
  }
  Object* found = MadeObject(id);
  if (!found || found != object || !found->IsAlive()) return -1;
  return id;
}

template <class TClassID>
void* CSXObjectManagerT<TClassID>::FindLoadedObject(int32_t storedId) const {
  return FindObject(storedId, true);
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::SortLoadIdMap() const {
  if (loadRunsSorted_) return;
  // Only a store that wrote its ids out of order gets here: its runs are taken apart into
  // entries, of which a stored id read twice keeps the last, as a map assignment would.
  std::vector<std::pair<int32_t, int32_t>> entries;
  ExpandLoadRuns(loadRuns_, [&](int32_t stored, int32_t id) { entries.emplace_back(stored, id); });
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<LoadRun> runs;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) continue;
    const auto [stored, id] = entries[i];
    if (!runs.empty()) {
      LoadRun& last = runs.back();
      if (int64_t{stored} == int64_t{last.stored} + last.length &&
          int64_t{id} == int64_t{last.id} + last.length) {
        ++last.length;
        continue;
      }
    }
    runs.push_back({stored, id, 1});
  }
  loadRuns_.swap(runs);
  loadRunsSorted_ = true;
}

template <class TClassID>
std::vector<std::pair<int32_t, int32_t>> CSXObjectManagerT<TClassID>::GetLoadIdMap() const {
  SortLoadIdMap();
  std::vector<std::pair<int32_t, int32_t>> entries;
  ExpandLoadRuns(loadRuns_, [&](int32_t stored, int32_t id) { entries.emplace_back(stored, id); });
  return entries;
}

template <class TClassID>
int32_t CSXObjectManagerT<TClassID>::TranslateLoadedId(int32_t storedId) const {
  if (loadRuns_.empty()) return storedId;
  const int32_t id = LoadedId(storedId);
  return id >= 0 ? id : storedId;
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::ClearLoadIdMap() {
  // The room a large load took goes back with the runs: a document keeps its stores open for
  // as long as it is open.
  std::vector<LoadRun>().swap(loadRuns_);
  loadRunsSorted_ = true;
  std::vector<int32_t>().swap(loadIdTable_);
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::BeginLoad() {
  if (context_) context_->BeginChange();
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->OnBeginLoad();
  }
  loading_ = true;
  pending_.clear();
  // Entries of an earlier load would bind this load's references to objects it did not read.
  ClearLoadIdMap();
  collecting_ = true;
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::SerializeObject(Object& object, CSXArch& ar) {
  if (ar.IsStoring()) {
    const int32_t id = object.GetID();
    const bool mapped = !storeIds_.empty() && id >= 0 && static_cast<size_t>(id) < storeIds_.size();
    ar.WriteLong(mapped ? storeIds_[static_cast<size_t>(id)] : id);
    object.Serialize(ar);
    return;
  }
  int32_t stored = -1;
  ar.ReadLong(stored);
  if (collecting_ && !ar.HasError()) NoteLoaded(stored, object.GetID());
  object.Serialize(ar);
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::ResolveLoadedIds() {
  collecting_ = false;
  SortLoadIdMap();
  // Stores number their objects densely from 0, so the stored ids usually index a table. A
  // load whose ids run in a few long runs needs none: its runs are searched as fast, and the
  // table (four bytes per object) would stand at the top of the open's memory while the
  // records at rest are placed.
  std::vector<int32_t>().swap(loadIdTable_);
  size_t entries = 0;
  for (const LoadRun& run : loadRuns_) entries += static_cast<size_t>(run.length);
  const LoadRun* const runs = loadRuns_.data();
  const size_t runCount = loadRuns_.size();
  if (runCount > kFewLoadRuns && loadRuns_.front().stored >= 0) {
    const LoadRun& last = loadRuns_.back();
    const size_t end = static_cast<size_t>(last.stored) + static_cast<size_t>(last.length);
    if (end <= 2 * entries + 1024) {
      loadIdTable_.assign(end, -1);
      ExpandLoadRuns(loadRuns_, [&](int32_t stored, int32_t id) {
        loadIdTable_[static_cast<size_t>(stored)] = id;
      });
    }
  }
  // Asked several times per reference: the table is read here rather than through a call.
  const int32_t* const table = loadIdTable_.data();
  const size_t tableSize = loadIdTable_.size();
  auto loadedId = [&](int32_t stored) -> int32_t {
    if (tableSize != 0)
      return stored >= 0 && static_cast<size_t>(stored) < tableSize ? table[stored] : -1;
    if (runCount > kFewLoadRuns) return LoadedId(stored);
    // The last run that starts at or before the stored id (the runs are sorted).
    for (size_t r = runCount; r-- > 0;) {
      if (stored < runs[r].stored) continue;
      const int64_t offset = int64_t{stored} - runs[r].stored;
      return offset < runs[r].length ? runs[r].id + static_cast<int32_t>(offset) : -1;
    }
    return -1;
  };
  CAcceptCache<Object> acceptCache(&AcceptsOfKind);
  // The references and their objects lie all over the heap. They are bound a group at a time,
  // in steps over the whole group: each step asks for what the next one reads (the reference,
  // then the slot of its object, then the object, then its liveness token, which an object
  // keyed by class record keeps in its RTTIObject part, then the record the token points to
  // and the binding counts up), so that the waits for memory of a group overlap instead of
  // adding up. A group is as long as a step takes to outlast one wait, and small enough to stay
  // in the nearest cache.
  constexpr size_t kGroup = 256;
  struct SGrouped {
    PendingRef ref;
    int32_t stored;
    int32_t loaded;
    Object* object;
  };
  std::array<SGrouped, kGroup> group;
  const size_t count = pending_.size();
  // References to ids at rest wait until the reader has placed their records.
  CSXPendingRefList resting;
  bindingResting_ = &resting;
  for (size_t first = 0; first < count; first += kGroup) {
    const size_t n = std::min(kGroup, count - first);
    for (size_t k = 0; k < n; ++k) {
      const size_t j = first + k;
      group[k].ref = pending_[j];
      __builtin_prefetch(reinterpret_cast<const void*>(group[k].ref.slot & ~uintptr_t{1}), 1);
    }
    // The group's entries are held here from now on.
    pending_.ReleaseBefore(first + kGroup);
    for (size_t k = 0; k < n; ++k) {
      SGrouped& g = group[k];
      g.stored = PendingId(g.ref);
      g.loaded = g.stored == -1 ? -1 : loadedId(g.stored);
      if (InTable(g.loaded)) objects_.Prefetch(static_cast<size_t>(g.loaded));
    }
    for (size_t k = 0; k < n; ++k) {
      SGrouped& g = group[k];
      g.object = g.loaded >= 0 ? MadeObject(g.loaded) : nullptr;
      if (g.object) __builtin_prefetch(g.object);
    }
    for (size_t k = 0; k < n; ++k) {
      if (const Object* object = group[k].object) __builtin_prefetch(object->AliveTokenPlace());
    }
    for (size_t k = 0; k < n; ++k) {
      if (const Object* object = group[k].object) object->PrefetchAlive();
    }
    for (size_t k = 0; k < n; ++k) {
      const SGrouped& g = group[k];
      const PendingRef p = g.ref;
      // Read again: a slot listed twice was bound by its first entry.
      const int32_t refId = PendingId(p);
      if (refId == -1) continue;
      // Only ids of objects read in this load are bound; the class must be the referenced one.
      Object* object = refId == g.stored ? g.object : nullptr;
      const int32_t loaded = refId == g.stored ? g.loaded : loadedId(refId);
      if (refId != g.stored && loaded >= 0) object = MadeObject(loaded);
      if (!object && restingCount_ > 0 && IsResting(loaded)) {
        SetPendingId(p, loaded);
        resting.Add(p.slot, p.kind);
        continue;
      }
      BindPending(p, object && acceptCache.Accepts(p.kind, object) ? object : nullptr);
    }
  }
  // Given back, not kept: a large load's list is tens of megabytes that the rest of the open
  // (the next store's objects) can use.
  pending_.clear();
  SXPhaseTrace::Mark("store: references bound");
  if (restingReader_ && loading_ && !pasting_) {
    // Counted in a table over the reserved ids the references named, which are the load's
    // own and so lie close together.
    const size_t restingCount = resting.size();
    int32_t low = 0;
    int32_t high = -1;
    for (size_t i = 0; i < restingCount; ++i) {
      const int32_t id = PendingId(resting[i]);
      low = high < low ? id : std::min(low, id);
      high = std::max(high, id);
    }
    restingRefBase_ = low;
    restingRefCounts_.assign(high >= low ? static_cast<size_t>(high - low) + 1 : 0, 0);
    for (size_t i = 0; i < restingCount; ++i) {
      uint8_t& n = restingRefCounts_[static_cast<size_t>(PendingId(resting[i]) - low)];
      if (n != kManyRestingRefs) ++n;
    }
    restingReader_->EndRestingLoad(*this, true);
    std::vector<uint8_t>().swap(restingRefCounts_);
  }
  SXPhaseTrace::Mark("store: records at rest placed");
  BindRestingRefs(resting);
  bindingResting_ = nullptr;
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::BindRestingRefs(const CSXPendingRefList& refs) {
  CAcceptCache<Object> acceptCache(&AcceptsOfKind);
  const size_t count = refs.size();
  for (size_t i = 0; i < count; ++i) {
    const PendingRef p = refs[i];
    const int32_t id = PendingId(p);
    const uintptr_t entry = InTable(id) ? objects_.Entry(static_cast<size_t>(id)) : 0;
    if (entry == 0) {
      BindPending(p, nullptr);
    } else if ((entry & CSXIdTable::kAtRest) == 0) {
      Object* object = AsObject(entry);
      BindPending(p, acceptCache.Accepts(p.kind, object) ? object : nullptr);
    } else {
      auto* source = reinterpret_cast<RestingSource*>(entry & ~CSXIdTable::kAtRest);
      Object* exemplar = source->GetRestingExemplar(id);
      // An accepted reference names the id already.
      if (!exemplar || !acceptCache.Accepts(p.kind, exemplar)) SetPendingId(p, -1);
    }
  }
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::EndLoad() {
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->OnEndLoad();
  }
  loading_ = false;
  if (context_) context_->EndChange();
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::ReadObjects(CSXArch& ar, std::vector<int32_t>* newIds) {
  int32_t version = -1;
  int32_t count = 0;
  ar.ReadLong(version);
  ar.ReadLong(count);
  // Every object takes at least its class id and its id.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) return false;
  // A set's records are always whole: one of another version would be read wrongly.
  if (pasting_ && version != kCurrentVersion) return false;
  storedVersion_ = version;
  const int32_t firstNewId = nextId_;
  // Only a single-instance object can come back from CreateObject a second time.
  std::vector<Object*> singles;
  // A class that is neither single-instance nor without creator always gets a new object from
  // its creator: remembered per class for the length of one read, so that each object of a
  // large file costs no look-up in the class tables.
  std::vector<std::pair<TClassID, Creator>> plain;
  auto create = [&](TClassID classId, bool& single) -> Object* {
    single = false;
    // The ids read are the registered ones themselves: compared as values first, by name
    // only when none is the same.
    auto known = std::find_if(plain.begin(), plain.end(),
                              [&](const auto& entry) { return entry.first == classId; });
    if (known == plain.end()) {
      known = std::find_if(plain.begin(), plain.end(),
                           [&](const auto& entry) { return IsEqualClassID(entry.first, classId); });
    }
    if (known != plain.end()) {
      Object* object = known->second(context_);
      if (object) {
        const CSXReadingRecord reading(object);
        object->Attach();
      }
      return object;
    }
    single = singleInstance_.count(classId) != 0;
    if (!single && !singleIds_.count(classId)) {
      auto creator = creators_.find(classId);
      if (creator != creators_.end() && creator->second)
        plain.emplace_back(classId, creator->second);
    }
    return CreateObject(classId);
  };
  // The records this read adds to the load-id map, and the entries it held before.
  size_t noted = 0;
  auto noteStored = [&] { ++noted; };
  size_t before = 0;
  for (const LoadRun& run : loadRuns_) before += static_cast<size_t>(run.length);
  // Room for what the count announces, growing as push_back would (a paste into a large store
  // must not copy its whole table). A file read leaves an eighth more: the first objects made
  // after an open would otherwise copy the whole table, on a large map at the first edit.
  auto reserve = [&](auto& v, size_t more) {
    const size_t needed = v.size() + more;
    const size_t room = pasting_ ? needed : needed + needed / 8;
    if (needed > v.capacity()) v.reserve(std::max(room, 2 * v.capacity()));
  };
  reserve(objects_, static_cast<size_t>(count));
  if (restingReader_ && loading_ && !pasting_)
    restingReader_->ExpectResting(static_cast<size_t>(count));
  typename Traits::ReadCache classNames;
  for (int32_t i = 0; i < count; ++i) {
    TClassID classId = Traits::kNone;
    Traits::Read(ar, classId, classNames);
    if (ar.HasError()) return false;
    if (decoder_) classId = decoder_->Decode(classId, version);
    // A pasted set owns nothing of the target: it would read over a manager's own record.
    if (pasting_ && singleInstance_.count(classId)) return false;
    if (restingReader_ && loading_ && !pasting_ && restingReader_->KeepsAtRest(classId)) {
      Object* made = nullptr;
      if (!ReadRestingRecord(ar, classId, made)) return false;
      noteStored();
      if (made) {
        if (newIds) newIds->push_back(made->GetID());
      }
      continue;
    }
    // Records carry no length: an object that cannot be made leaves no way to find the next.
    bool single = false;
    Object* object = create(classId, single);
    if (!object) return false;
    // A single-instance object named twice would read over references still pending.
    if (single) {
      if (std::find(singles.begin(), singles.end(), object) != singles.end()) return false;
      singles.push_back(object);
    }
    if (pasting_ && object->GetID() < firstNewId) return false;
    SerializeObject(*object, ar);
    if (ar.HasError()) return false;
    noteStored();
    if (newIds) newIds->push_back(object->GetID());
  }
  // Two objects under one stored id would make every reference to it ambiguous: the sorted
  // map keeps one entry per stored id, so a repeat leaves it short of the records read. Ids
  // read in rising order (as every store writes them) are sorted already.
  SortLoadIdMap();
  size_t after = 0;
  for (const LoadRun& run : loadRuns_) after += static_cast<size_t>(run.length);
  return after == before + noted;
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::ReadRestingRecord(CSXArch& ar, TClassID classId, Object*& made) {
  made = nullptr;
  const int32_t id = NextFreeId();
  objects_.MakeRoomFor(static_cast<size_t>(id));
  int32_t stored = -1;
  ar.ReadLong(stored);
  if (ar.HasError()) return false;
  objects_.Set(static_cast<size_t>(id), RestingEntry(restingReader_));
  ++restingCount_;
  NoteLoaded(stored, id);
  const int64_t at = ar.GetPosition();
  const bool kept = restingReader_->ReadResting(ar, classId, stored, id);
  if (kept && !ar.HasError()) return true;
  // Not kept at rest (or malformed): the id is the reader's no longer.
  objects_.Clear(static_cast<size_t>(id));
  --restingCount_;
  if (kept || ar.HasError()) return false;
  // Read again into the object, made under the reserved id.
  if (!ar.Seek(at, kSXSeekBegin)) {
    ar.SetError();
    return false;
  }
  auto creator = creators_.find(classId);
  if (creator == creators_.end() || !creator->second) return false;
  adoptId_ = id;
  Object* object = creator->second(context_);
  adoptId_ = -1;
  if (!object) return false;
  {
    const CSXReadingRecord reading(object);
    object->Attach();
  }
  object->Serialize(ar);
  made = object;
  return !ar.HasError();
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::BeginStoreIds() {
  if (storeIdDepth_++ > 0) return;
  // Every store numbers its alive objects here once: compact stores 0, 1, 2..., the others
  // by their ids; dead and missing objects get -1.
  storeIds_.assign(objects_.size(), -1);
  int32_t next = 0;
  for (size_t id = 0; id < objects_.size(); ++id) {
    if (Object* o = AsObject(objects_.Made(id))) {
      if (!o->IsAlive()) continue;
    } else if (RestingSource* source = RestingSourceOf(static_cast<int32_t>(id))) {
      if (!source->IsRestingAlive(static_cast<int32_t>(id))) continue;
    } else {
      continue;
    }
    storeIds_[id] = compactIds_ ? next : static_cast<int32_t>(id);
    ++next;
  }
  storeAlive_ = static_cast<size_t>(next);
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::EndStoreIds() {
  if (storeIdDepth_ > 0 && --storeIdDepth_ == 0) storeIds_.clear();
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    BeginStoreIds();
    ar.WriteLong(writeVersion_);
    // The bracket counted the alive objects as it opened, unless an outer one opened it.
    const bool counted = storeIdDepth_ == 1;
    ar.WriteLong(static_cast<int32_t>(counted ? storeAlive_ : GetAliveCount()));
    for (size_t id = 0; id < objects_.size(); ++id) {
      Object* o = AsObject(objects_.Made(id));
      if (RestingSource* source = o ? nullptr : RestingSourceOf(static_cast<int32_t>(id))) {
        const auto at = static_cast<int32_t>(id);
        if (counted ? storeIds_[id] < 0 : !source->IsRestingAlive(at)) continue;
        WriteClassID(ar, source->GetRestingClass(at));
        const bool mapped = !storeIds_.empty() && id < storeIds_.size();
        ar.WriteLong(mapped ? storeIds_[id] : at);
        source->StoreResting(at, ar);
        continue;
      }
      if (!o) continue;
      const bool alive = counted ? storeIds_[id] >= 0 : o->IsAlive();
      if (!alive) continue;
      WriteClassID(ar, o->GetClassID());
      SerializeObject(*o, ar);
    }
    EndStoreIds();
    return !ar.HasError();
  }
  if (!LoadKeepingBracket(ar)) return false;
  CommitLoad();
  return true;
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::LoadKeepingBracket(CSXArch& ar) {
  if (openLoad_) return false;
  versionBeforeLoad_ = storedVersion_;
  nextIdBeforeLoad_ = nextId_;
  ISXObjectResolver* previous = ar.GetObjectResolver();
  ar.SetObjectResolver(this);
  BeginLoad();
  const bool ok = ReadObjects(ar, nullptr) && !ar.HasError();
  ar.SetObjectResolver(previous);
  if (!ok) {
    ar.SetError();
    pending_.clear();
    collecting_ = false;
    if (restingReader_) restingReader_->EndRestingLoad(*this, false);
    ClearLoadIdMap();
    openLoad_ = true;
    AbortLoad();
    return false;
  }
  SXPhaseTrace::Mark("store: objects read");
  ResolveLoadedIds();
  SXPhaseTrace::Mark("store: references resolved");
  for (const auto& entry : managers_) {
    auto* manager = dynamic_cast<RTTIObject*>(entry.second);
    if (!manager || SXPassesLoadChecks(*manager)) continue;
    // Taken back as a failure later in the file would take it back.
    ar.SetError();
    std::vector<int32_t>().swap(loadIdTable_);
    ClearLoadIdMap();
    openLoad_ = true;
    AbortLoad();
    return false;
  }
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->OnEndLoad();
  }
  // The binding and the handlers watched many objects that no watch holds now (every branch and
  // branch place of an opened map): their liveness records go.
  for (size_t id = 0; id < objects_.size(); ++id) {
    if (Object* o = AsObject(objects_.Made(id))) {
      o->OnLoadRead();
      o->DropUnwatchedAlive();
    }
  }
  // The few look-ups after the end-of-load handlers use the runs, so that the next store's
  // load does not stand on top of the table.
  std::vector<int32_t>().swap(loadIdTable_);
  loading_ = false;
  openLoad_ = true;
  return true;
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::CommitLoad() {
  if (!openLoad_) return;
  // The load stays open while its events are dispatched, so that no listener refuses the change
  // that brings in a file already read and accepted.
  if (context_) context_->EndChange();
  openLoad_ = false;
}

template <class TClassID>
void CSXObjectManagerT<TClassID>::AbortLoad() {
  if (!openLoad_) return;
  openLoad_ = false;
  loading_ = false;
  storedVersion_ = versionBeforeLoad_;
  nextId_ = nextIdBeforeLoad_;
  // Cancelling the bracket reverts what was read and destroys the objects made for it.
  if (context_) context_->CancelChange();
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::WriteObjectSet(CSXArch& ar, std::vector<int32_t> ids) {
  ar.WriteLong(kCurrentVersion);
  SXDependentObjectsT<TClassID> record{ids, *this};
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->AddDependentObjects(record);
  }
  std::vector<Object*> objects;
  std::unordered_set<Object*> seen;
  for (int32_t id : ids) {
    Object* o = FindObject(id);
    // A single-instance object belongs to the kernel, not to what is copied.
    if (!o || !o->IsAlive() || singleInstance_.count(o->GetClassID())) continue;
    if (seen.insert(o).second) objects.push_back(o);
  }
  ar.WriteLong(static_cast<int32_t>(objects.size()));
  for (Object* o : objects) {
    WriteClassID(ar, o->GetClassID());
    SerializeObject(*o, ar);
  }
  return !ar.HasError();
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::ReadSet(CSXArch& ar, const SXParameterMap& parameters,
                                          std::vector<int32_t>& newIds) {
  if (!ReadObjects(ar, &newIds) || ar.HasError()) return false;
  ResolveLoadedIds();
  for (const auto& entry : managers_) {
    if (entry.second && !entry.second->CheckObjectsRead(newIds, parameters)) return false;
  }
  return true;
}

template <class TClassID>
bool CSXObjectManagerT<TClassID>::ReadObjectSet(CSXArch& ar, SXParameterMap parameters,
                                                SXParameterMap& idMap) {
  idMap.clear();
  if (loading_ || openLoad_ || pasting_) return false;
  // The set's version only steers how its own records are read: the document keeps its own,
  // and no old-file rebuild runs over the target's objects.
  const int32_t documentVersion = storedVersion_;
  pending_.clear();
  ClearLoadIdMap();
  collecting_ = true;
  pasting_ = true;
  std::vector<int32_t> newIds;
  const bool ok = ReadSet(ar, parameters, newIds);
  if (!ok) {
    // The caller cancels its bracket, which destroys the objects made so far.
    ar.SetError();
    pending_.clear();
    collecting_ = false;
    ClearLoadIdMap();
    pasting_ = false;
    storedVersion_ = documentVersion;
    return false;
  }
  for (const auto& [stored, now] : GetLoadIdMap()) idMap[stored] = now;
  ClearLoadIdMap();
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->OnObjectsRead(newIds, parameters);
  }
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->OnEndLoad();
  }
  pasting_ = false;
  storedVersion_ = documentVersion;
  return true;
}

namespace {

std::vector<std::pair<const ClassID*, SXLoadCheck>>& LoadChecks() {
  static std::vector<std::pair<const ClassID*, SXLoadCheck>> checks;
  return checks;
}

}  // namespace

void SXRegisterLoadCheck(const ClassID* managerClass, SXLoadCheck check) {
  if (managerClass && check) LoadChecks().emplace_back(managerClass, check);
}

bool SXPassesLoadChecks(RTTIObject& manager) {
  for (const auto& [record, check] : LoadChecks()) {
    if (manager.IsKindOf(record) && !check(manager)) return false;
  }
  return true;
}

template class CSXObjectT<ll_ClassID>;
template class CSXKernelObjectT<ll_ClassID>;
template class CSXObjectManagerT<ll_ClassID>;
template class CSXObjectT<const ClassID*>;
template class CSXKernelObjectT<const ClassID*>;
template class CSXObjectManagerT<const ClassID*>;
