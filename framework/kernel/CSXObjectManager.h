#pragma once
// The object store of a kernel: every object by id, the managers by class id, creation by class
// id, and the storing and loading of objects with the binding of their references. Written once
// over the class-id type: the model's integer class ids (ll_ClassID) and the class records of
// the drawing and grid kernels (ClassID const *), which files hold by the class's name.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CSXAlive.h"
#include "framework/core/CSXSmallPool.h"
#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXIdTable.h"
#include "framework/kernel/ll_ClassID.h"
#include "framework/rtti/ClassID.h"
#include "framework/rtti/RTTIObject.h"
#include "framework/rtti/RTTITyped.h"
#include "framework/undo/CSXChunkedList.h"
#include "framework/undo/CSXStateUndoObject.h"

class CSXStateUndoManager;

// How a class id compares, orders and travels in an archive.
template <class TClassID>
struct CSXClassIDTraits;

template <>
struct CSXClassIDTraits<ll_ClassID> {
  static constexpr ll_ClassID kNone = ll_None;
  static bool Equal(ll_ClassID a, ll_ClassID b) { return a == b; }
  struct Less {
    bool operator()(ll_ClassID a, ll_ClassID b) const { return a < b; }
  };
  static void Write(CSXArch& ar, ll_ClassID id) { ar.WriteLong(id); }
  static void Read(CSXArch& ar, ll_ClassID& id) {
    int32_t value = ll_None;
    ar.ReadLong(value);
    id = static_cast<ll_ClassID>(value);
  }
  struct ReadCache {};
  static void Read(CSXArch& ar, ll_ClassID& id, ReadCache&) { Read(ar, id); }
};

// Class records are equal and ordered by name, so that the order does not depend on addresses.
template <>
struct CSXClassIDTraits<const ClassID*> {
  static constexpr const ClassID* kNone = nullptr;
  static const char* Name(const ClassID* id) { return (id && id->GetName()) ? id->GetName() : ""; }
  static bool Equal(const ClassID* a, const ClassID* b) {
    return a == b || (a && b && std::strcmp(Name(a), Name(b)) == 0);
  }
  struct Less {
    bool operator()(const ClassID* a, const ClassID* b) const {
      return std::strcmp(Name(a), Name(b)) < 0;
    }
  };
  static void Write(CSXArch& ar, const ClassID* id) { ar.WriteString(Name(id)); }
  // A name that is not registered reads as no class.
  static void Read(CSXArch& ar, const ClassID*& id) {
    std::string name;
    ar.ReadString(name);
    id = Find(name);
  }
  // The names one read met and their classes: a file names the class of each of its records,
  // and a few dozen classes make them all, mostly in a repeating order, so the two classes
  // that last followed the one before are tried first, without reading the name.
  struct ReadCache {
    struct Known {
      std::string name;
      std::string stored;  // the name as a file stores it
      const ClassID* id;
      size_t next;  // both guesses, packed (see CSXObjectManager.cpp)
    };
    std::string scratch;
    std::vector<Known> known;
    size_t last = SIZE_MAX;
  };
  static void Read(CSXArch& ar, const ClassID*& id, ReadCache& cache);

 private:
  static const ClassID* Find(const std::string& name) {
    const ClassID* found = name.empty() ? nullptr : FindClassID(name.c_str());
    return (found && name == Name(found)) ? found : nullptr;
  }
};

template <class TClassID>
class CSXObjectManagerT;

// The link every object carries back to its container; model code opens and closes its
// change brackets through it.
template <class TClassID>
class CSXContextT {
 public:
  virtual ~CSXContextT() = default;
  virtual void BeginChange() = 0;
  virtual bool EndChange() = 0;
  virtual void CancelChange() = 0;
  virtual CSXStateUndoManager* GetUndoManager() const = 0;
  CSXObjectManagerT<TClassID>* GetObjectManager() const { return objectManager_; }
  void SetObjectManager(CSXObjectManagerT<TClassID>* manager) { objectManager_ = manager; }

 private:
  CSXObjectManagerT<TClassID>* objectManager_ = nullptr;
};

template <class TClassID>
class CSXObjectT;

// Where a store object keeps its liveness token: a token of its own.
template <class TClassID>
class CSXObjectTokenT : public RTTITyped<TClassID> {
 protected:
  const CSXAliveToken& ObjectToken() const { return alive_; }

 private:
  CSXAliveToken alive_;
};

// Objects of the stores keyed by class records are all RTTIObjects, and share its token: one
// token and one record, where two would cost every drawing and grid object a word, and a
// record each once it is heard and referenced. Every watch names the object.
template <>
class CSXObjectTokenT<const ClassID*> : public RTTITyped<const ClassID*>,
                                        public virtual RTTIObject {
 public:
  // Both facets answer with the class record; the class's SX_DECLARE_RTTI defines it.
  const ClassID* GetClassID() const override = 0;
  bool IsKindOf(const ClassID* record) const override { return RTTIObject::IsKindOf(record); }

 protected:
  // Ends the watches as a token of the object's own would end with it.
  ~CSXObjectTokenT() override { EndAlive(); }
  const CSXAliveToken& ObjectToken() const { return AliveToken(); }
  inline CSXAliveWatch FirstWatch() const override;
};

// Base of every object of an object store.
template <class TClassID>
class CSXObjectT : public CSXObjectTokenT<TClassID> {
 public:
  explicit CSXObjectT(CSXContextT<TClassID>* context);
  CSXObjectT(const CSXObjectT&) = delete;
  CSXObjectT& operator=(const CSXObjectT&) = delete;
  ~CSXObjectT() override;

  virtual bool IsAlive() const { return true; }
  virtual void Serialize(CSXArch& ar) = 0;
  // Called once right after a creator made the object (also while loading and pasting).
  virtual void Attach() {}
  // Called once the load that read the object has resolved its references and run every
  // end-of-load handler: an object the rest of an open only reads may let go of what it need
  // not hold.
  virtual void OnLoadRead() {}
  int32_t GetID() const { return id_; }
  CSXContextT<TClassID>* GetContext() const { return context_; }
  CSXObjectManagerT<TClassID>* GetObjectManager() const { return context_->GetObjectManager(); }
  // False from the moment this object is destroyed (references resolve to null from then on).
  // The watch names the object, which is how a reference finds it.
  CSXAliveWatch WatchAlive() const {
    return this->ObjectToken().WatchNaming(const_cast<CSXObjectT*>(this), id_);
  }
  CSXAliveIdWatch WatchAliveWithId() const {
    return this->ObjectToken().WatchNamingId(const_cast<CSXObjectT*>(this), id_);
  }
  // Asks for the token's record ahead of a watch taken soon.
  void PrefetchAlive() const { this->ObjectToken().Prefetch(); }
  // Frees the token's record when no watch holds it (CSXAliveToken::DropUnwatched).
  void DropUnwatchedAlive() const { this->ObjectToken().DropUnwatched(); }
  // Where the token lies, to fetch it ahead of PrefetchAlive.
  const void* AliveTokenPlace() const { return &this->ObjectToken(); }

  // From the small pools: a load makes an object for every record of the file.
  static void* operator new(size_t size) { return SXSmallAllocate(size); }
  static void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
      return SXSmallAllocate(size);
    } catch (...) {
      return nullptr;
    }
  }
  static void operator delete(void* block, size_t size) { SXSmallFree(block, size); }

 private:
  friend class CSXObjectManagerT<TClassID>;
  CSXContextT<TClassID>* context_;
  int32_t id_ = -1;
};

inline CSXAliveWatch CSXObjectTokenT<const ClassID*>::FirstWatch() const {
  return static_cast<const CSXObjectT<const ClassID*>*>(this)->WatchAlive();
}

// An object whose persistent fields live in undoable snapshots.
template <class TClassID>
class CSXKernelObjectT : public CSXObjectT<TClassID>, public CSXStateUndoObject {
 public:
  explicit CSXKernelObjectT(CSXContextT<TClassID>* context);
  bool IsAlive() const override { return !IsDeleted(); }
};

// Handed to the managers before a set of copied objects is written, so that they can add the
// ids of objects the listed ones depend on.
template <class TClassID>
struct SXDependentObjectsT {
  std::vector<int32_t>& ids;
  CSXObjectManagerT<TClassID>& objectManager;
};
using SXParameterMap = std::map<int32_t, int32_t>;

template <class TClassID>
using SXObjectCreatorT = CSXObjectT<TClassID>* (*)(CSXContextT<TClassID>* context);
template <class TClassID>
using SXCreatorMapT =
    std::map<TClassID, SXObjectCreatorT<TClassID>, typename CSXClassIDTraits<TClassID>::Less>;

// Manager facet: a manager owns the objects of its classes.
template <class TClassID>
class CSXManagerT {
 public:
  virtual ~CSXManagerT() = default;
  virtual void GetCreators(SXCreatorMapT<TClassID>& creators) { (void)creators; }
  virtual void OnRegistered() {}
  virtual void OnBeginLoad() {}
  virtual void OnEndLoad() {}
  virtual void AddDependentObjects(SXDependentObjectsT<TClassID>& record) { (void)record; }
  // Asked before OnObjectsRead whether the objects of a pasted set make sense together and
  // with the paste's parameters; one false answer refuses the whole set.
  virtual bool CheckObjectsRead(const std::vector<int32_t>& ids, const SXParameterMap& parameters) {
    (void)ids;
    (void)parameters;
    return true;
  }
  virtual void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) {
    (void)ids;
    (void)parameters;
  }
};

// Base of every model manager: a kernel object that is also a manager.
template <class TClassID>
class CSXKernelManagerT : public CSXKernelObjectT<TClassID>, public CSXManagerT<TClassID> {
 public:
  using CSXKernelObjectT<TClassID>::CSXKernelObjectT;
};

// Maps class ids of old files to current ones.
template <class TClassID>
class CSXClassIDDecoderT {
 public:
  virtual ~CSXClassIDDecoderT() = default;
  // The traits' kNone when the stored id names no class.
  virtual TClassID Decode(TClassID stored, int32_t loadedVersion) const = 0;
};

// The untyped part of an object reference: the object and its id; (null, -1) for none. An object
// may be destroyed while references to it remain (a deleted object whose step left the undo
// history); such a reference resolves to null and keeps only its id.
template <class TClassID>
class CSXObjectRefBaseT {
 public:
  CSXObjectT<TClassID>* GetObjectBase() const { return alive_.IsAlive() ? Named() : nullptr; }
  int32_t GetID() const { return alive_.GetId(); }
  bool IsNull() const { return GetObjectBase() == nullptr; }
  // Valid when the store still maps the id to this very object.
  bool IsValid(const CSXObjectManagerT<TClassID>& manager) const {
    CSXObjectT<TClassID>* object = GetObjectBase();
    return object && manager.FindObject(GetID()) == object;
  }

 protected:
  friend class CSXObjectManagerT<TClassID>;
  // The object's own id goes with it.
  void Bind(CSXObjectT<TClassID>* object) {
    alive_ = object ? object->WatchAliveWithId() : CSXAliveIdWatch();
  }
  void BindId(int32_t id) { alive_ = CSXAliveIdWatch(id); }
  // The bound object, also once it is destroyed (for comparing, never for use).
  CSXObjectT<TClassID>* Named() const {
    return static_cast<CSXObjectT<TClassID>*>(alive_.GetOwner());
  }
  bool SameObject(const CSXObjectRefBaseT& other) const { return alive_ == other.alive_; }

  // The object and its id come from one word: a large map holds tens of references per topic.
  CSXAliveIdWatch alive_;
};

// A typed reference to an object of the store; its wire form is the id, -1 for none.
template <class T, class TClassID = ll_ClassID>
class CSXObjectPtrT : public CSXObjectRefBaseT<TClassID> {
  using Base = CSXObjectRefBaseT<TClassID>;

 public:
  CSXObjectPtrT() = default;
  CSXObjectPtrT(T* object) { Set(object); }  // NOLINT: references are made from objects
  CSXObjectPtrT(const CSXObjectPtrT& other) = default;
  CSXObjectPtrT& operator=(const CSXObjectPtrT& other) = default;
  // Moves leave the liveness record's count alone: a growing list of references moves them.
  CSXObjectPtrT(CSXObjectPtrT&& other) noexcept = default;
  CSXObjectPtrT& operator=(CSXObjectPtrT&& other) noexcept = default;

  void Set(T* object) { Base::Bind(object); }
  void Reset() { Base::Bind(nullptr); }
  // A reference that names an id alone, as a load leaves one to an object kept at rest.
  static CSXObjectPtrT NamingId(int32_t id) {
    CSXObjectPtrT ref;
    ref.Base::BindId(id);
    return ref;
  }
  // Null once the object is destroyed.
  T* Get() const { return static_cast<T*>(Base::GetObjectBase()); }
  T* operator->() const { return Get(); }
  bool operator==(const CSXObjectPtrT& other) const { return Base::SameObject(other); }
  static bool Accepts(CSXObjectT<TClassID>* object) { return dynamic_cast<T*>(object) != nullptr; }
};

// Snapshots compare object references by id: the object of an id never changes.
struct SXSameObjectID {
  template <class R>
  bool operator()(const R& a, const R& b) const {
    return a.GetID() == b.GetID();
  }
};

// Objects a store keeps as compact records until they are first used: the store reserves their
// ids and answers a look-up by id (FindObject) with the object made from the record then. The
// source of a reserved id makes it, writes its record when the store is stored, and answers
// for its class. A made object equals its record and is at rest: its making is no undo step.
template <class TClassID>
class ISXRestingSourceT {
 public:
  virtual ~ISXRestingSourceT() = default;
  virtual TClassID GetRestingClass(int32_t id) const = 0;
  virtual bool IsRestingAlive(int32_t id) const = 0;
  // An object of the id's class outside any store, for the type checks of references.
  virtual CSXObjectT<TClassID>* GetRestingExemplar(int32_t id) const = 0;
  // The record after its stored id, the bytes the made object would write.
  virtual void StoreResting(int32_t id, CSXArch& ar) const = 0;
  // Makes the object under its id (CSXObjectManagerT::MakeReserved); null when it cannot.
  virtual CSXObjectT<TClassID>* MakeResting(int32_t id) = 0;
};

// Keeps records of a load at rest: it reads the records of its classes into ids the store
// reserved for them (the source of those ids until the load ends), and once the load has bound
// its references hands each record to the source that keeps it or makes its object.
template <class TClassID>
class ISXRestingReaderT : public ISXRestingSourceT<TClassID> {
 public:
  virtual bool KeepsAtRest(TClassID classId) const = 0;
  // Before a load's records are read: the objects it announces, of which at most that many are
  // records kept at rest.
  virtual void ExpectResting(size_t objects) { (void)objects; }
  // The record after its stored id; false when this record is not kept at rest (the store then
  // reads it again into a made object) or the data is malformed (the archive's error is set).
  virtual bool ReadResting(CSXArch& ar, TClassID classId, int32_t storedId, int32_t id) = 0;
  // After the load's references are bound, except those to reserved ids: every record goes to
  // a source (SetRestingSource) or is made (MakeReserved). A failed load passes false, and the
  // records are forgotten (ForgetResting).
  virtual void EndRestingLoad(CSXObjectManagerT<TClassID>& store, bool ok) = 0;
};

// The references a load read and binds at its end, several per object of a large file: each in
// eight bytes (its place in the low 48 bits of the address, the kind of its class check in the
// high 16), in blocks that stay where they are, so that the list is never copied nor reserved
// far beyond what it holds. A place beyond 48 bits, which no supported system gives out, is
// kept whole beside them.
class CSXPendingRefList {
 public:
  struct Entry {
    uintptr_t slot;
    uint16_t kind;
  };

  CSXPendingRefList() = default;
  CSXPendingRefList(const CSXPendingRefList&) = delete;
  CSXPendingRefList& operator=(const CSXPendingRefList&) = delete;

  void Add(uintptr_t slot, uint16_t kind) {
    if ((static_cast<uint64_t>(slot) >> kSlotBits) != 0) {
      wide_.push_back({slot, kind});
      return;
    }
    if (next_ == end_) Grow();
    *next_++ = static_cast<uint64_t>(slot) | (static_cast<uint64_t>(kind) << kSlotBits);
  }
  size_t size() const { return Packed() + wide_.size(); }
  bool empty() const { return size() == 0; }
  Entry operator[](size_t i) const {
    const size_t packed = Packed();
    if (i >= packed) return wide_[i - packed];
    const uint64_t bits = blocks_[i >> kBlockBits][i & (kBlock - 1)];
    return {static_cast<uintptr_t>(bits & ((uint64_t{1} << kSlotBits) - 1)),
            static_cast<uint16_t>(bits >> kSlotBits)};
  }
  // The place of the entry whose slot is `slot`, searched from `from` on among the entries
  // still held; SIZE_MAX for none.
  size_t Find(size_t from, uintptr_t slot) const;
  // Points the entry at another slot of the same kind; false for a slot the list cannot pack.
  bool SetSlot(size_t i, uintptr_t slot);
  // Gives the storage back.
  void clear();
  // Gives back the blocks whose entries all lie before `i`; those are never read again. A list
  // read once from the front so hands its memory on to what the reading makes.
  void ReleaseBefore(size_t i) {
    if ((i & (kBlock - 1)) == 0 && i != 0) ReleaseBlocks(i >> kBlockBits);
  }

 private:
  static constexpr unsigned kSlotBits = 48;
  // A block is as large as a slab of the small pools (CSXSmallPool::kSlabBytes): the room of one
  // given back as the binding walks past it serves a slab whole, where a larger block's rest was
  // too short for one.
  static constexpr unsigned kBlockBits = 12;
  static constexpr size_t kBlock = size_t{1} << kBlockBits;
  size_t Packed() const {
    return blocks_.empty() ? 0
                           : ((blocks_.size() - 1) << kBlockBits) +
                                 static_cast<size_t>(next_ - blocks_.back().get());
  }
  void Grow();
  void ReleaseBlocks(size_t count);

  std::vector<std::unique_ptr<uint64_t[]>> blocks_;
  uint64_t* next_ = nullptr;
  uint64_t* end_ = nullptr;
  std::vector<Entry> wide_;
};

template <class TClassID>
class CSXObjectManagerT : public ISXObjectResolver {
 public:
  using Traits = CSXClassIDTraits<TClassID>;
  using Object = CSXObjectT<TClassID>;
  using Manager = CSXManagerT<TClassID>;
  using Context = CSXContextT<TClassID>;
  using Creator = SXObjectCreatorT<TClassID>;
  using CreatorMap = SXCreatorMapT<TClassID>;
  using ManagerMap = std::map<TClassID, Manager*, typename Traits::Less>;
  using RefBase = CSXObjectRefBaseT<TClassID>;
  static constexpr int32_t kDefaultWriteVersion = 1;
  // The version of the records this program writes; copied sets always carry it.
  static constexpr int32_t kCurrentVersion = 11;

  CSXObjectManagerT();
  CSXObjectManagerT(const CSXObjectManagerT&) = delete;
  CSXObjectManagerT& operator=(const CSXObjectManagerT&) = delete;
  ~CSXObjectManagerT() override;

  void SetContext(Context* context);
  Context* GetContext() const { return context_; }
  void SetClassIDDecoder(std::unique_ptr<CSXClassIDDecoderT<TClassID>> decoder) {
    decoder_ = std::move(decoder);
  }
  static bool IsEqualClassID(TClassID a, TClassID b) { return Traits::Equal(a, b); }
  static void WriteClassID(CSXArch& ar, TClassID id) { Traits::Write(ar, id); }
  static void ReadClassID(CSXArch& ar, TClassID& id) { Traits::Read(ar, id); }

  bool RegisterManager(TClassID classId, Creator creator);
  Manager* GetManager(TClassID classId);
  const ManagerMap& GetManagers() const { return managers_; }
  bool HasCreator(TClassID classId) const { return creators_.count(classId) != 0; }
  // Classes of which a kernel holds exactly one object (every manager, and objects such as
  // the standard calendar that their manager names): they are never copied nor pasted, and
  // creating one again returns the object there is.
  void AddSingleInstanceClass(TClassID classId) { singleInstance_.insert(classId); }
  bool IsSingleInstanceClass(TClassID classId) const { return singleInstance_.count(classId) != 0; }
  // A single-instance class whose object is made once: creating it again (loading included)
  // answers the object already made.
  void AddReusedInstanceClass(TClassID classId) {
    singleInstance_.insert(classId);
    reused_.insert(classId);
  }

  // The objects made next take these ids, one each in order, where the id is free and below
  // the next new id; the others get new ids. An undo that makes objects again in place of ones
  // it destroyed gives them back their numbers, so the store writes them where they stood.
  void AdoptIdsForNext(std::vector<int32_t> ids) {
    adoptNext_ = std::move(ids);
    adoptAt_ = 0;
  }
  void ClearAdoptedIds() {
    adoptNext_.clear();
    adoptAt_ = 0;
  }

  Object* CreateObject(TClassID classId);
  // The object of an id; an object kept at rest is made first.
  Object* FindObject(int32_t id, bool translate = false) const;
  void AddObject(Object* object);
  // Every made object the store holds, alive or kept for undo, in ascending id order (objects
  // at rest equal their records and are left as they are).
  template <class F>
  void ForEachObject(F f) const {
    for (size_t id = 0; id < objects_.size(); ++id) {
      if (Object* o = AsObject(objects_.Made(id))) f(o);
    }
  }
  size_t GetObjectCount() const { return objectCount_; }
  // Made objects and objects at rest that are alive.
  size_t GetAliveCount() const;

  // Objects at rest (see ISXRestingSourceT).
  using RestingSource = ISXRestingSourceT<TClassID>;
  using RestingReader = ISXRestingReaderT<TClassID>;
  // The reader that keeps records of loads at rest; null keeps none.
  void SetRestingReader(RestingReader* reader) { restingReader_ = reader; }
  RestingReader* GetRestingReader() const { return restingReader_; }
  bool IsResting(int32_t id) const {
    return InTable(id) && objects_.IsAtRest(static_cast<size_t>(id));
  }
  RestingSource* GetRestingSource(int32_t id) const { return RestingSourceOf(id); }
  size_t GetRestingCount() const { return restingCount_; }
  // Hands a reserved id to another source.
  void SetRestingSource(int32_t id, RestingSource* source);
  // Gives up a reserved id that the source no longer keeps (its owner went): it names nothing.
  void ForgetResting(int32_t id, RestingSource* source);
  // Reserves for the source the id CreateObject would give the next object: an object kept at
  // rest from its making. -1 while the next objects take given ids (AdoptIdsForNext).
  int32_t ReserveResting(RestingSource* source);
  // Makes the object of a reserved id from the class's creator, under that id; the caller
  // gives it the record's values. Null when the class has no creator (the id then names nothing).
  Object* MakeReserved(TClassID classId, int32_t id);
  // How many references of the load ended at a reserved id (asked while EndRestingLoad runs);
  // -1 for more than a few hundred, which no count of the caller's matches.
  int32_t CountRestingRefs(int32_t id) const;
  // The object id a stored id of the open load stands for; -1 when the load read none.
  int32_t FindLoadedId(int32_t storedId) const;

  // While a load reads: an object that lets go of its snapshot right after its record moves
  // the references it read into what it keeps instead. The count marks where an object's own
  // references start; the moves search from there.
  size_t GetPendingRefCount() const { return pending_.size(); }
  // The reference read into `from` is bound through `to` instead (of the same type); false
  // when the load holds no such reference.
  bool MovePendingRef(size_t mark, const RefBase& from, RefBase& to);
  // The reference read into `ref` is bound now, as the load's end would bind it, when its
  // object was read before it; false (nothing changed) when it was not, or is kept at rest.
  template <class T>
  bool BindReadRefNow(size_t mark, CSXObjectPtrT<T, TClassID>& ref);
  // The reference read into `ref` is no longer bound (the reader copies another one's binding).
  bool DropPendingRef(size_t mark, const RefBase& ref);
  bool HasPendingRef(size_t mark, const RefBase& ref) const;
  // `copy` is bound as `ref` is, when the load still holds `ref` to bind.
  void BindPendingRefAlso(const RefBase& ref, RefBase& copy);
  // Whether references read by the open load may still wait in the lists (anywhere before the
  // records at rest are placed and bound): moves are then needed for a reference kept there.
  bool IsBindingLoad() const { return collecting_ || bindingResting_; }
  int32_t GetNextObjectID() const { return nextId_; }

  // References.
  void WriteObjectRef(CSXArch& ar, const RefBase& ref) const {
    // The raw pointer, without asking its liveness record: ids are never reused, so the store
    // maps the id to this very object only while it exists.
    ar.WriteLong(GetStoredId(ref.Named(), ref.GetID()));
  }
  template <class T>
  void ReadObjectRef(CSXArch& ar, CSXObjectPtrT<T, TClassID>& ref);
  // A reference kept as its id alone (lists of many references that look their objects up):
  // the same wire form, and a load binds the id as it binds a reference to an object of T,
  // to -1 where the reference would name none. The id must stay where it is until then.
  void WriteObjectId(CSXArch& ar, int32_t id) const {
    ar.WriteLong(GetStoredId(MadeObject(id), id));
  }
  template <class T>
  void ReadObjectId(CSXArch& ar, int32_t& id);
  // The made object of an id, without making one kept at rest; null for none.
  Object* FindMadeObject(int32_t id) const { return MadeObject(id); }
  template <class T>
  void WriteObjectRefVector(CSXArch& ar, const std::vector<CSXObjectPtrT<T, TClassID>>& refs) const;
  template <class T>
  bool ReadObjectRefVector(CSXArch& ar, std::vector<CSXObjectPtrT<T, TClassID>>& refs);
  // The same wire form for the shared-chunk lists of snapshots.
  template <class T, size_t N>
  void WriteObjectRefVector(CSXArch& ar,
                            const CSXChunkedList<CSXObjectPtrT<T, TClassID>, N>& refs) const;
  template <class T, size_t N>
  bool ReadObjectRefVector(CSXArch& ar, CSXChunkedList<CSXObjectPtrT<T, TClassID>, N>& refs);
  int32_t GetStoredId(const void* object, int32_t id) const override;
  void* FindLoadedObject(int32_t storedId) const override;

  // Loading and storing.
  void BeginLoad();
  void SerializeObject(Object& object, CSXArch& ar);
  // Binds the references read since BeginLoad: only to objects read in this load (through the
  // load-id map), and only to objects of the referenced class; all others become none.
  void ResolveLoadedIds();
  void EndLoad();
  // The whole store: false when the data is malformed or names a class without creator; a
  // failed load cancels its bracket, which reverts what was read.
  bool Serialize(CSXArch& ar);
  // Loads the whole store but leaves the load's bracket open, so that a failure later in the
  // same file can still take the load back: CommitLoad closes the bracket, AbortLoad cancels it
  // and restores the stored version. A false answer has already cancelled.
  bool LoadKeepingBracket(CSXArch& ar);
  void CommitLoad();
  void AbortLoad();
  bool HasOpenLoad() const { return openLoad_; }
  void ClearLoadIdMap();
  // The open load's stored ids and the ids their objects got, in stored-id order (a stored id
  // read twice keeps its last object). Made on each call: look single ids up with FindLoadedId.
  std::vector<std::pair<int32_t, int32_t>> GetLoadIdMap() const;
  bool IsLoading() const { return loading_; }
  bool IsCollecting() const { return collecting_; }
  int32_t GetStoredKernelVersion() const { return storedVersion_; }
  int32_t GetWriteVersion() const { return writeVersion_; }
  void SetWriteVersion(int32_t version) { writeVersion_ = version; }
  // Stores the alive objects under the numbers 0, 1, 2... in id order, so that a set stores the
  // same bytes whatever ids its objects got in this session.
  void SetCompactIdsOnStore(bool compact) { compactIds_ = compact; }
  // Records kept outside the store that name its objects by id are written inside this bracket,
  // so that they get the same numbers as the store's own records.
  void BeginStoreIds();
  void EndStoreIds();

  // Copy and paste of object sets.
  bool WriteObjectSet(CSXArch& ar, std::vector<int32_t> ids);
  // Reads a set into the open bracket of the caller. A set is refused (false) when it is
  // malformed, carries another version, names a single-instance class or an id twice, or a
  // manager's CheckObjectsRead refuses it; the objects made so far stay until the caller
  // cancels its bracket, which it must do on false. The kernel's stored version is kept.
  bool ReadObjectSet(CSXArch& ar, SXParameterMap parameters, SXParameterMap& idMap);
  bool IsPasting() const { return pasting_; }

 private:
  friend class CSXObjectT<TClassID>;
  // Drops the kept misses of GetManager, here and in every thread's last answers.
  void ForgetManagerMisses();
  using Accepts = bool (*)(Object*);
  // A pending reference names the check of its class by a number given once per kind of
  // reference, so that the list keeps it in the slot's eight bytes.
  static uint16_t AcceptsKind(Accepts accepts);
  static Accepts AcceptsOfKind(uint16_t kind);
  template <class T>
  static uint16_t KindOf() {
    static const uint16_t kind = AcceptsKind(&CSXObjectPtrT<T, TClassID>::Accepts);
    return kind;
  }
  using PendingRef = CSXPendingRefList::Entry;
  static bool IsIdSlot(const PendingRef& p) { return (p.slot & 1) != 0; }
  static int32_t PendingId(const PendingRef& p) {
    return IsIdSlot(p) ? *reinterpret_cast<const int32_t*>(p.slot & ~uintptr_t{1})
                       : reinterpret_cast<const RefBase*>(p.slot)->GetID();
  }
  // The reference names the id alone.
  static void SetPendingId(const PendingRef& p, int32_t id) {
    if (IsIdSlot(p)) {
      *reinterpret_cast<int32_t*>(p.slot & ~uintptr_t{1}) = id;
    } else {
      reinterpret_cast<RefBase*>(p.slot)->BindId(id);
    }
  }
  // The object's id, or -1 for none.
  static void BindPending(const PendingRef& p, Object* object) {
    if (IsIdSlot(p)) {
      *reinterpret_cast<int32_t*>(p.slot & ~uintptr_t{1}) = object ? object->GetID() : -1;
    } else {
      reinterpret_cast<RefBase*>(p.slot)->Bind(object);
    }
  }
  void RemoveObject(Object* object);
  // A reserved id's entry holds its source with the lowest bit set.
  static_assert(alignof(Object) >= 8 && alignof(RestingSource) >= 8, "the table's encoding");
  static Object* AsObject(uintptr_t entry) { return reinterpret_cast<Object*>(entry); }
  static uintptr_t EntryOf(const void* object) { return reinterpret_cast<uintptr_t>(object); }
  static uintptr_t RestingEntry(RestingSource* source) {
    return reinterpret_cast<uintptr_t>(source) | CSXIdTable::kAtRest;
  }
  bool InTable(int32_t id) const { return id >= 0 && static_cast<size_t>(id) < objects_.size(); }
  RestingSource* RestingSourceOf(int32_t id) const {
    if (!InTable(id)) return nullptr;
    return reinterpret_cast<RestingSource*>(objects_.Resting(static_cast<size_t>(id)));
  }
  // The made object of an id; null for none and for an id at rest.
  Object* MadeObject(int32_t id) const {
    if (!InTable(id)) return nullptr;
    return AsObject(objects_.Made(static_cast<size_t>(id)));
  }
  int32_t NextFreeId();
  // Where a pending entry that is bound no more points: its id is -1, so it is never written.
  static RefBase& NoRef() {
    static RefBase none;
    return none;
  }
  // Whether a reference of `kind` accepts the object, from the answers BindReadRefNow kept: an
  // open binds a few references of each of its hundred thousand records as it reads them.
  bool AcceptsRead(uint16_t kind, Object* object);
  // Reads a record of a class the reader keeps at rest; false on malformed data.
  bool ReadRestingRecord(CSXArch& ar, TClassID classId, Object*& made);
  // Binds the references of the load that ended at reserved ids, once the reader placed them.
  void BindRestingRefs(const CSXPendingRefList& refs);
  bool ReadObjects(CSXArch& ar, std::vector<int32_t>* newIds);
  bool ReadSet(CSXArch& ar, const SXParameterMap& parameters, std::vector<int32_t>& newIds);
  int32_t TranslateLoadedId(int32_t storedId) const;
  // The object id of a stored id of the open load; -1 for none.
  int32_t LoadedId(int32_t storedId) const;
  void NoteLoaded(int32_t storedId, int32_t id);
  void SortLoadIdMap() const;

  CSXIdTable objects_;  // ids are never reused
  size_t objectCount_ = 0;
  CSXPendingRefList pending_;
  CreatorMap creators_;
  std::set<TClassID, typename Traits::Less> singleInstance_;
  std::map<TClassID, int32_t, typename Traits::Less> singleIds_;  // the one object's id
  // Stored id -> new id, as runs along which both rise by one: a store numbers its records
  // densely in order and a load gives them ids in turn, so that a large load is a few runs
  // rather than an entry per object. Sorted by stored id and without overlaps once sorted.
  struct LoadRun {
    int32_t stored;
    int32_t id;
    int32_t length;
  };
  mutable std::vector<LoadRun> loadRuns_;
  mutable bool loadRunsSorted_ = true;
  // While a load's references are bound and its end-of-load handlers run: its stored ids as a
  // table, -1 where none was read; empty when they spread too wide or lie in a few runs
  // (kFewLoadRuns, looked through at each reference). Runs are short where objects make
  // others as they are read, and a search per reference would cost more than the four bytes
  // per id.
  std::vector<int32_t> loadIdTable_;
  static constexpr size_t kFewLoadRuns = 8;
  ManagerMap managers_;
  // Answers of GetManager, null for a class no manager serves.
  ManagerMap managerCache_;
  std::set<TClassID, typename Traits::Less> reused_;
  std::map<TClassID, Object*, typename Traits::Less> instances_;  // the objects of reused_
  Context* context_ = nullptr;
  int32_t nextId_ = 0;
  bool collecting_ = false;
  bool loading_ = false;
  bool openLoad_ = false;
  bool pasting_ = false;
  int32_t storedVersion_ = -1;
  int32_t versionBeforeLoad_ = -1;
  // The id the next object took before the open load: a refused load gives back those it used.
  int32_t nextIdBeforeLoad_ = 0;
  int32_t writeVersion_ = kDefaultWriteVersion;
  bool compactIds_ = false;
  std::vector<int32_t> storeIds_;  // while a store runs: id -> stored number, or -1 when dead
  size_t storeAlive_ = 0;          // the alive objects when the outermost bracket opened
  int storeIdDepth_ = 0;
  std::unique_ptr<CSXClassIDDecoderT<TClassID>> decoder_;
  RestingReader* restingReader_ = nullptr;
  size_t restingCount_ = 0;
  int32_t adoptId_ = -1;  // the reserved id the next object made takes
  // The ids of AdoptIdsForNext, and how many of them were given out.
  std::vector<int32_t> adoptNext_;
  size_t adoptAt_ = 0;
  // While EndRestingLoad runs: how many of the load's references named each reserved id, from
  // restingRefBase_ on, up to kManyRestingRefs (a byte per id: the table spans every record
  // of a large page and stands at the open's highest memory).
  static constexpr uint8_t kManyRestingRefs = 255;
  std::vector<uint8_t> restingRefCounts_;
  int32_t restingRefBase_ = 0;
  // While the records at rest are placed: the references to them, bound after (a move must
  // find a reference there as well).
  CSXPendingRefList* bindingResting_ = nullptr;
  struct SReadAccepts;
  std::unique_ptr<SReadAccepts> readAccepts_;
};

template <class TClassID>
template <class T>
bool CSXObjectManagerT<TClassID>::BindReadRefNow(size_t mark, CSXObjectPtrT<T, TClassID>& ref) {
  const int32_t stored = ref.GetID();
  if (stored == -1) return true;
  if (!collecting_) return false;
  const int32_t loaded = LoadedId(stored);
  Object* object = loaded >= 0 ? MadeObject(loaded) : nullptr;
  if (!object) return false;
  const size_t at = pending_.Find(mark, reinterpret_cast<uintptr_t>(static_cast<RefBase*>(&ref)));
  if (at == SIZE_MAX) return false;
  pending_.SetSlot(at, reinterpret_cast<uintptr_t>(&NoRef()));
  ref.Bind(AcceptsRead(KindOf<T>(), object) ? object : nullptr);
  return true;
}

template <class TClassID>
template <class T>
void CSXObjectManagerT<TClassID>::ReadObjectRef(CSXArch& ar, CSXObjectPtrT<T, TClassID>& ref) {
  const int32_t id = ar.ReadObjectRef();
  ref.BindId(id);
  if (collecting_ && id != -1)
    pending_.Add(reinterpret_cast<uintptr_t>(static_cast<RefBase*>(&ref)), KindOf<T>());
}

template <class TClassID>
template <class T>
void CSXObjectManagerT<TClassID>::ReadObjectId(CSXArch& ar, int32_t& id) {
  static_assert(alignof(int32_t) > 1 && alignof(RefBase) > 1, "the lowest bit tells them apart");
  id = ar.ReadObjectRef();
  if (collecting_ && id != -1) pending_.Add(reinterpret_cast<uintptr_t>(&id) | 1, KindOf<T>());
}

template <class TClassID>
template <class T>
void CSXObjectManagerT<TClassID>::WriteObjectRefVector(
    CSXArch& ar, const std::vector<CSXObjectPtrT<T, TClassID>>& refs) const {
  ar.WriteLong(static_cast<int32_t>(refs.size()));
  for (const auto& r : refs) WriteObjectRef(ar, r);
}

template <class TClassID>
template <class T>
bool CSXObjectManagerT<TClassID>::ReadObjectRefVector(
    CSXArch& ar, std::vector<CSXObjectPtrT<T, TClassID>>& refs) {
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
    ar.SetError();
    return false;
  }
  // Sized first: pending references point into the vector, so it must not move afterwards.
  refs.assign(static_cast<size_t>(count), CSXObjectPtrT<T, TClassID>());
  for (auto& r : refs) ReadObjectRef(ar, r);
  return !ar.HasError();
}

template <class TClassID>
template <class T, size_t N>
void CSXObjectManagerT<TClassID>::WriteObjectRefVector(
    CSXArch& ar, const CSXChunkedList<CSXObjectPtrT<T, TClassID>, N>& refs) const {
  ar.WriteLong(static_cast<int32_t>(refs.size()));
  for (const auto& r : refs) WriteObjectRef(ar, r);
}

template <class TClassID>
template <class T, size_t N>
bool CSXObjectManagerT<TClassID>::ReadObjectRefVector(
    CSXArch& ar, CSXChunkedList<CSXObjectPtrT<T, TClassID>, N>& refs) {
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
    ar.SetError();
    return false;
  }
  // Sized first and written in place: pending references point into the list's chunks, which
  // nothing else shares until the load binds them.
  refs.assign(static_cast<size_t>(count), CSXObjectPtrT<T, TClassID>());
  refs.ModifyEach([&](CSXObjectPtrT<T, TClassID>& r) { ReadObjectRef(ar, r); });
  return !ar.HasError();
}

extern template class CSXObjectT<ll_ClassID>;
extern template class CSXKernelObjectT<ll_ClassID>;
extern template class CSXObjectManagerT<ll_ClassID>;
extern template class CSXObjectT<const ClassID*>;
extern template class CSXKernelObjectT<const ClassID*>;
extern template class CSXObjectManagerT<const ClassID*>;

// The model's instances.
using CSXContext = CSXContextT<ll_ClassID>;
using CSXObject = CSXObjectT<ll_ClassID>;
using CSXKernelObject = CSXKernelObjectT<ll_ClassID>;
using CSXManager = CSXManagerT<ll_ClassID>;
using CSXKernelManager = CSXKernelManagerT<ll_ClassID>;
using CSXObjectManager = CSXObjectManagerT<ll_ClassID>;
using CSXClassIDDecoder = CSXClassIDDecoderT<ll_ClassID>;
using CSXObjectRefBase = CSXObjectRefBaseT<ll_ClassID>;
using SXDependentObjects = SXDependentObjectsT<ll_ClassID>;
using SXObjectCreator = SXObjectCreatorT<ll_ClassID>;
using SXCreatorMap = SXCreatorMapT<ll_ClassID>;
using CSXObjectManager_RTTITyped = CSXObjectManagerT<ll_ClassID>;
// The instance keyed by class records (drawing and grid kernels).
using CSXObjectManager_RTTIObject = CSXObjectManagerT<const ClassID*>;

// Casts the manager of a class id to its interface.
template <class T, class TClassID>
T* GetManagerAs(CSXObjectManagerT<TClassID>& manager, TClassID classId) {
  return dynamic_cast<T*>(manager.GetManager(classId));
}
