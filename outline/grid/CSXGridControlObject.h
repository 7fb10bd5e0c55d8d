#pragma once
// The objects of a grid kernel: every one lives in the kernel's store keyed by class record and
// keeps its persistent fields in undo snapshots. The few that others hear or that hear others
// (styles, columns, managers) are broadcasters and listeners as well; the many of a large outline
// (nodes, rows, cells) are neither. The manager base lets the store find the grid's managers by
// class record and call their hooks.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "framework/core/CSXAlive.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/notify/CSXBroadcaster.h"
#include "framework/undo/CSXChunkedList.h"
#include "framework/undo/CSXSharedFieldsT.h"

class CSXGridControlContext;
class CSXGridControlObject;

using CSXGridObjectManager = CSXObjectManager_RTTIObject;
using CSXGridContextBase = CSXContextT<const ClassID*>;
using CSXGridObjectBase = CSXObjectT<const ClassID*>;
template <class T>
using CSXGridRef = CSXObjectPtrT<T, const ClassID*>;
// Lists of references inside snapshots: chunks shared between snapshots, copied on write.
template <class T>
using SXGridRefList = CSXChunkedList<CSXGridRef<T>>;
using SXGridCreatorMap = SXCreatorMapT<const ClassID*>;
using SXGridCreator = SXObjectCreatorT<const ClassID*>;

// The record every object of a class-record store answers to (no C++ class of its own).
const ClassID& SXObjectRTTIObjectRecord();

// References compare by object and id: a load reads ids before it binds the objects.
template <class T>
bool SXSameRef(const CSXGridRef<T>& a, const CSXGridRef<T>& b) {
  return a == b;
}
template <class T>
bool SXSameRefs(const SXGridRefList<T>& a, const SXGridRefList<T>& b) {
  return a == b;
}

// The part of every grid snapshot: the owner reference.
struct SXGridObjectFields {
  CSXGridRef<CSXGridControlObject> owner;
  bool EqualsBase(const SXGridObjectFields& o) const { return SXSameRef(owner, o.owner); }
  bool Equals(const SXGridObjectFields& o) const { return EqualsBase(o); }
};

class CSXGridControlObjectProp : public CSXStateUndoObjectData {
 public:
  // The owner part; null for the fields of classes that keep their owner aside or by id.
  virtual SXGridObjectFields* Base() = 0;
  // The owner's id, for fields with an `int32_t ownerId` instead of the owner part (nodes and
  // rows, which a large outline holds one of each per topic, and whose owner is none): bound by
  // a load as a reference is. Null for the fields of other classes.
  virtual int32_t* OwnerId() = 0;
};

// A snapshot of fields TFields (with `bool Equals(const TFields&) const`; derived from
// SXGridObjectFields, whose part Equals includes, unless the class keeps its owner aside). A
// large outline holds several objects per topic, each with a base and a working snapshot, so
// snapshots share their field block.
template <class TFields>
class TSXGridProp final
    : public CSXSharedFieldsBaseT<TSXGridProp<TFields>, TFields, CSXGridControlObjectProp> {
  using Shared = CSXSharedFieldsBaseT<TSXGridProp<TFields>, TFields, CSXGridControlObjectProp>;

 public:
  using Shared::Shared;
  SXGridObjectFields* Base() override {
    if constexpr (std::is_base_of_v<SXGridObjectFields, TFields>) {
      return &this->v;
    } else {
      return nullptr;
    }
  }
  int32_t* OwnerId() override {
    if constexpr (requires(TFields & f) { f.ownerId; }) {
      return &this->v.ownerId;
    } else {
      return nullptr;
    }
  }
};

class CSXGridControlObject : public CSXKernelObjectT<const ClassID*>, public virtual RTTIObject {
  SX_DECLARE_RTTI(CSXGridControlObject)

 public:
  explicit CSXGridControlObject(CSXGridContextBase* context);
  ~CSXGridControlObject() override;

  bool IsKindOf(const ClassID* record) const override;
  // The record: the owner's id.
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override;

  void SetOwner(CSXGridControlObject* owner);
  CSXGridControlObject* GetOwner() const;
  int32_t GetOwnerId() const;
  CSXGridControlContext* GetGridContext() const;
  CSXGridObjectManager* GetStore() const { return GetObjectManager(); }

  void OnStateChanged(int kind) override;

 protected:
  // The fields of the working snapshot for writing; null for a deleted object.
  template <class TFields>
  TFields* Write() {
    auto* state = static_cast<TSXGridProp<TFields>*>(GetCurrentState());
    return state ? &state->v : nullptr;
  }
  // The fields for reading, without marking the object touched; the defaults once deleted.
  template <class TFields>
  const TFields& Read() const {
    auto* self = const_cast<CSXGridControlObject*>(this);
    auto* state = static_cast<TSXGridProp<TFields>*>(self->PeekCurrentState());
    if (!state && !IsDeleted()) state = static_cast<TSXGridProp<TFields>*>(self->GetCurrentState());
    static const TFields kDefaults{};
    return state ? state->v : kDefaults;
  }
  const SXGridObjectFields& ReadBase() const;
  // The owner's id in the snapshot of a class that keeps it so (an `ownerId` field), in the
  // working snapshot for writing; null for other classes and for a deleted object.
  const int32_t* ReadOwnerId() const;
  int32_t* WriteOwnerId();
  // Where an object at rest of such a class finds its owner's id without waking; null when it
  // is not at rest.
  virtual const int32_t* KeptOwnerId() const { return nullptr; }
  // Where a class that keeps its owner outside the snapshots keeps it; null for the others.
  // Only a class whose objects get their owner in the step that makes them (or in their load)
  // may: an undo never has to put an owner back then.
  virtual CSXGridRef<CSXGridControlObject>* OwnerAside() { return nullptr; }
  const CSXGridRef<CSXGridControlObject>& OwnerRef() const;
  // After an undo or redo put other snapshot values back: listener links that follow snapshot
  // fields are laid again.
  virtual void OnRestored() {}

  void BeginUpdate() const;
  void EndUpdate() const;
};

// A grid object that others hear and that hears others.
class CSXGridControlLinked : public CSXGridControlObject,
                             public CSXBroadcaster,
                             public CSXListener {
  SX_DECLARE_RTTI(CSXGridControlLinked)

 public:
  using CSXGridControlObject::CSXGridControlObject;
  // Notifications of objects this one does not know are not handled.
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  // A deleted object hears nothing; an undo or redo that revives it lets it hear again.
  void MarkDeleted() override;
  void OnStateChanged(int kind) override;
};

// The manager base: a grid object that the store finds by class record and whose hooks it runs.
class CSXGridControlManager : public CSXGridControlLinked, public CSXManagerT<const ClassID*> {
  SX_DECLARE_RTTI(CSXGridControlManager)

 public:
  using CSXGridControlLinked::CSXGridControlLinked;
};

// Opens one level of the grid's update bracket for the length of a scope.
class SXGridUpdateScope {
 public:
  explicit SXGridUpdateScope(const CSXGridControlObject& object);
  ~SXGridUpdateScope();
  SXGridUpdateScope(const SXGridUpdateScope&) = delete;
  SXGridUpdateScope& operator=(const SXGridUpdateScope&) = delete;

 private:
  CSXGridControlContext* context_;
  CSXAliveWatch watch_;  // the context may go with its kernel while the scope is open
};

// The store's object of a class, cast to T; null when the store holds none or another class.
template <class T>
T* SXGridCreate(CSXGridObjectManager* store) {
  return store ? dynamic_cast<T*>(store->CreateObject(&T::classID)) : nullptr;
}
template <class T>
T* SXGridFind(const CSXGridObjectManager* store, int32_t id, bool translate = false) {
  return store ? dynamic_cast<T*>(store->FindObject(id, translate)) : nullptr;
}
template <class T>
T* SXGridManager(CSXGridObjectManager* store) {
  return store ? dynamic_cast<T*>(store->GetManager(&T::classID)) : nullptr;
}
