#pragma once
// The object store of a kernel: every model object by id, the managers by class id, creation
// by class id, and the storing and loading of objects with the binding of their references.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/kernel/ll_ClassID.h"
#include "framework/undo/CSXStateUndoObject.h"

class CSXObject;
class CSXObjectManager;
class CSXStateUndoManager;
template <class T>
class CSXObjectPtrT;

// The link every object carries back to its container; model code opens and closes its
// change brackets through it.
class CSXContext {
 public:
  virtual ~CSXContext() = default;
  virtual void BeginChange() = 0;
  virtual bool EndChange() = 0;
  virtual void CancelChange() = 0;
  virtual CSXStateUndoManager* GetUndoManager() const = 0;
  CSXObjectManager* GetObjectManager() const { return objectManager_; }
  void SetObjectManager(CSXObjectManager* manager) { objectManager_ = manager; }

 private:
  CSXObjectManager* objectManager_ = nullptr;
};

// Base of every object of an object store.
class CSXObject {
 public:
  explicit CSXObject(CSXContext* context);
  CSXObject(const CSXObject&) = delete;
  CSXObject& operator=(const CSXObject&) = delete;
  virtual ~CSXObject();

  virtual bool IsAlive() const { return true; }
  virtual void Serialize(CSXArch& ar) = 0;
  // Called once right after a creator made the object (also while loading and pasting).
  virtual void Attach() {}
  int32_t GetID() const { return id_; }
  virtual bool IsKindOf(ll_ClassID classId) const {
    (void)classId;
    return false;
  }
  virtual ll_ClassID GetClassID() const = 0;
  CSXContext* GetContext() const { return context_; }
  CSXObjectManager* GetObjectManager() const { return context_->GetObjectManager(); }

 private:
  friend class CSXObjectManager;
  CSXContext* context_;
  int32_t id_ = -1;
};

// A model object whose persistent fields live in undoable snapshots.
class CSXKernelObject : public CSXObject, public CSXStateUndoObject {
 public:
  explicit CSXKernelObject(CSXContext* context);
  bool IsAlive() const override { return !IsDeleted(); }
};

// Handed to the managers before a set of copied objects is written, so that they can add the
// ids of objects the listed ones depend on.
struct SXDependentObjects {
  std::vector<int32_t>& ids;
  CSXObjectManager& objectManager;
};
using SXParameterMap = std::map<int32_t, int32_t>;

using SXObjectCreator = CSXObject* (*)(CSXContext* context);
using SXCreatorMap = std::map<ll_ClassID, SXObjectCreator>;

// Manager facet: a manager owns the objects of its classes.
class CSXManager {
 public:
  virtual ~CSXManager() = default;
  virtual void GetCreators(SXCreatorMap& creators) { (void)creators; }
  virtual void OnRegistered() {}
  virtual void OnBeginLoad() {}
  virtual void OnEndLoad() {}
  virtual void AddDependentObjects(SXDependentObjects& record) { (void)record; }
  virtual void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) {
    (void)ids;
    (void)parameters;
  }
};

// Base of every model manager: a kernel object that is also a manager.
class CSXKernelManager : public CSXKernelObject, public CSXManager {
 public:
  using CSXKernelObject::CSXKernelObject;
};

// Maps class ids of old files to current ones.
class CSXClassIDDecoder {
 public:
  virtual ~CSXClassIDDecoder() = default;
  // ll_None when the stored id names no class.
  virtual ll_ClassID Decode(int32_t storedId, int32_t loadedVersion) const = 0;
};

// The untyped part of an object reference: the object and its id; (null, -1) for none.
class CSXObjectRefBase {
 public:
  CSXObject* GetObjectBase() const { return object_; }
  int32_t GetID() const { return id_; }
  bool IsNull() const { return object_ == nullptr; }
  // Valid when the store still maps the id to this very object.
  bool IsValid(const CSXObjectManager& manager) const;

 protected:
  friend class CSXObjectManager;
  CSXObject* object_ = nullptr;
  int32_t id_ = -1;
};

class CSXObjectManager : public ISXObjectResolver {
 public:
  static constexpr int32_t kDefaultWriteVersion = 1;

  CSXObjectManager() = default;
  CSXObjectManager(const CSXObjectManager&) = delete;
  CSXObjectManager& operator=(const CSXObjectManager&) = delete;
  ~CSXObjectManager() override;

  void SetContext(CSXContext* context);
  CSXContext* GetContext() const { return context_; }
  void SetClassIDDecoder(std::unique_ptr<CSXClassIDDecoder> decoder) {
    decoder_ = std::move(decoder);
  }
  static bool IsEqualClassID(ll_ClassID a, ll_ClassID b) { return a == b; }
  static void WriteClassID(CSXArch& ar, ll_ClassID id) { ar.WriteLong(id); }
  static void ReadClassID(CSXArch& ar, ll_ClassID& id);

  bool RegisterManager(ll_ClassID classId, SXObjectCreator creator);
  CSXManager* GetManager(ll_ClassID classId);
  const std::map<ll_ClassID, CSXManager*>& GetManagers() const { return managers_; }
  bool HasCreator(ll_ClassID classId) const { return creators_.count(classId) != 0; }

  CSXObject* CreateObject(ll_ClassID classId);
  CSXObject* FindObject(int32_t id, bool translate = false) const;
  void AddObject(CSXObject* object);
  // Every object the store holds, alive or kept for undo, in ascending id order.
  template <class F>
  void ForEachObject(F f) const {
    for (CSXObject* o : objects_) {
      if (o) f(o);
    }
  }
  size_t GetObjectCount() const { return objectCount_; }
  size_t GetAliveCount() const;
  int32_t GetNextObjectID() const { return nextId_; }

  // References.
  void WriteObjectRef(CSXArch& ar, const CSXObjectRefBase& ref) const;
  template <class T>
  void ReadObjectRef(CSXArch& ar, CSXObjectPtrT<T>& ref);
  template <class T>
  void WriteObjectRefVector(CSXArch& ar, const std::vector<CSXObjectPtrT<T>>& refs) const;
  template <class T>
  bool ReadObjectRefVector(CSXArch& ar, std::vector<CSXObjectPtrT<T>>& refs);
  int32_t GetStoredId(const void* object, int32_t id) const override;
  void* FindLoadedObject(int32_t storedId) const override;

  // Loading and storing.
  void BeginLoad();
  void SerializeObject(CSXObject& object, CSXArch& ar);
  void ResolveLoadedIds();
  void EndLoad();
  // The whole store: false when the data is malformed or names a class without creator.
  bool Serialize(CSXArch& ar);
  void ClearLoadIdMap();
  const std::vector<std::pair<int32_t, int32_t>>& GetLoadIdMap() const;
  bool IsLoading() const { return loading_; }
  bool IsCollecting() const { return collecting_; }
  int32_t GetStoredKernelVersion() const { return storedVersion_; }
  int32_t GetWriteVersion() const { return writeVersion_; }
  void SetWriteVersion(int32_t version) { writeVersion_ = version; }

  // Copy and paste of object sets.
  bool WriteObjectSet(CSXArch& ar, std::vector<int32_t> ids);
  bool ReadObjectSet(CSXArch& ar, SXParameterMap parameters, SXParameterMap& idMap);

 private:
  friend class CSXObject;
  struct PendingRef {
    CSXObjectRefBase* ref;
    bool (*accepts)(CSXObject*);
  };
  void RemoveObject(CSXObject* object);
  void AddPending(CSXObjectRefBase* ref, bool (*accepts)(CSXObject*)) {
    pending_.push_back({ref, accepts});
  }
  bool ReadObjects(CSXArch& ar, std::vector<int32_t>* newIds);
  int32_t TranslateLoadedId(int32_t storedId) const;
  void SortLoadIdMap() const;

  std::vector<CSXObject*> objects_;  // indexed by id; ids are never reused
  size_t objectCount_ = 0;
  std::vector<PendingRef> pending_;
  SXCreatorMap creators_;
  std::set<ll_ClassID> singleInstance_;
  mutable std::vector<std::pair<int32_t, int32_t>> loadIds_;  // stored id -> new id
  mutable bool loadIdsSorted_ = true;
  std::map<ll_ClassID, CSXManager*> managers_;
  std::map<ll_ClassID, CSXManager*> managerCache_;
  CSXContext* context_ = nullptr;
  int32_t nextId_ = 0;
  bool collecting_ = false;
  bool loading_ = false;
  int32_t storedVersion_ = -1;
  int32_t writeVersion_ = kDefaultWriteVersion;
  std::unique_ptr<CSXClassIDDecoder> decoder_;
};

// A typed reference to an object of the store; its wire form is the id, -1 for none.
template <class T>
class CSXObjectPtrT : public CSXObjectRefBase {
 public:
  CSXObjectPtrT() = default;
  CSXObjectPtrT(T* object) { Set(object); }  // NOLINT: references are made from objects
  CSXObjectPtrT(const CSXObjectPtrT& other) = default;
  CSXObjectPtrT& operator=(const CSXObjectPtrT& other) = default;

  void Set(T* object) {
    object_ = object;
    id_ = object ? object->GetID() : -1;
  }
  void Reset() {
    object_ = nullptr;
    id_ = -1;
  }
  T* Get() const { return static_cast<T*>(object_); }
  T* operator->() const { return Get(); }
  bool operator==(const CSXObjectPtrT& other) const {
    return object_ == other.object_ && id_ == other.id_;
  }
  static bool Accepts(CSXObject* object) { return dynamic_cast<T*>(object) != nullptr; }
};

template <class T>
void CSXObjectManager::ReadObjectRef(CSXArch& ar, CSXObjectPtrT<T>& ref) {
  const int32_t id = ar.ReadObjectRef();
  ref.object_ = nullptr;
  ref.id_ = id;
  if (collecting_ && id != -1) AddPending(&ref, &CSXObjectPtrT<T>::Accepts);
}

template <class T>
void CSXObjectManager::WriteObjectRefVector(CSXArch& ar,
                                            const std::vector<CSXObjectPtrT<T>>& refs) const {
  ar.WriteLong(static_cast<int32_t>(refs.size()));
  for (const auto& r : refs) WriteObjectRef(ar, r);
}

template <class T>
bool CSXObjectManager::ReadObjectRefVector(CSXArch& ar, std::vector<CSXObjectPtrT<T>>& refs) {
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
    ar.SetError();
    return false;
  }
  // Sized first: pending references point into the vector, so it must not move afterwards.
  refs.assign(static_cast<size_t>(count), CSXObjectPtrT<T>());
  for (auto& r : refs) ReadObjectRef(ar, r);
  return !ar.HasError();
}

// Casts the manager of a class id to its interface.
template <class T>
T* GetManagerAs(CSXObjectManager& manager, ll_ClassID classId) {
  return dynamic_cast<T*>(manager.GetManager(classId));
}
