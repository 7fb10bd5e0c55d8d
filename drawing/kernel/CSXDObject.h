#pragma once
// The base of every drawing-kernel object: identity through the object store, the parent
// reference kept in the undo snapshot, deletion that undo can take back, and the first field of
// every object record. References between objects are (pointer, id) pairs, stored as the id.

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "framework/core/TSXRect.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/notify/CSXBroadcaster.h"
#include "framework/rtti/RTTIObject.h"
#include "framework/undo/CSXChunkedList.h"

using SXDClassID = const ClassID*;
using CSXDContextBase = CSXContextT<SXDClassID>;
template <class T>
using SXDRef = CSXObjectPtrT<T, SXDClassID>;
// The lists that snapshots carry (children, zones, layers, styles): chunks shared between
// snapshots, so that a step costs what it changes.
template <class T>
using SXDRefList = CSXChunkedList<SXDRef<T>>;

class CSXDContext;
class CSXDObject;
class CSXDActiveZone;
class CSXDDrawing;

extern const ClassID kSXObjectRTTIObjectRecord;

// References compare by id and by object: a reference read from a file holds the id alone
// until it is resolved, and a cancelled load must still be seen as a change.
template <class A, class B>
bool SXDSameRef(const SXDRef<A>& a, const SXDRef<B>& b) {
  return a.GetID() == b.GetID() && a.GetObjectBase() == b.GetObjectBase();
}

template <class T>
bool SXDSameIds(const SXDRefList<T>& a, const SXDRefList<T>& b) {
  return a.Equals(b, [](const SXDRef<T>& x, const SXDRef<T>& y) { return SXDSameRef(x, y); });
}

// Drops the entries that hold no object.
template <class T>
void SXDDropNull(SXDRefList<T>& list) {
  list.EraseIf([](const SXDRef<T>& r) { return r.Get() == nullptr; });
}

// The fields of every drawing-kernel object; subclasses extend both value operations and call
// the base first. The undo history holds them through CSXDPropBox, so that snapshots with equal
// fields share one set.
class CSXDObjectProp : public CSXStateUndoObjectData {
  // First, so that the count fills the room the base leaves after the snapshot number.
  friend class CSXDPropBox;
  friend class CSXDObject;
  uint32_t holders_ = 1;  // the boxes that share these fields

 public:
  SXDRef<CSXDObject> parent;

  bool IsEqual(const ISXStateUndoObjectData& other) const final {
    return EqualValues(static_cast<const CSXDObjectProp&>(other));
  }
  void CopyFrom(const ISXStateUndoObjectData& other) final {
    if (&other != this) CopyValues(static_cast<const CSXDObjectProp&>(other));
  }
  virtual bool EqualValues(const CSXDObjectProp& other) const {
    return SXDSameRef(parent, other.parent);
  }
  virtual void CopyValues(const CSXDObjectProp& other) { parent = other.parent; }

 private:
  const CSXDObject* owner_ = nullptr;  // makes fields of the same class for a private copy
};

// Where a zone is and how big: origin (relative to the zone that owns it), size and angle.
struct SXDGeometry {
  TSXPoint<double> origin;
  TSXPoint<double> size{2.0, 2.0};
  double angle = 0.0;
  bool operator==(const SXDGeometry&) const = default;
};

// A drawing placed against another one (a sub-topic against its parent topic): the stored
// origin is where it stood while the other stood at `base`, and every later move of the other
// carries it along without a write of its own, so that shifting a whole subtree writes its root.
struct SXDAnchor {
  CSXDActiveZone* zone = nullptr;
  TSXPoint<double> base;
  bool operator==(const SXDAnchor&) const = default;
};

// One snapshot of a drawing-kernel object: a handle on its fields. At the end of a step the undo
// manager copies a snapshot by sharing its fields (so a loaded or unchanged object's base and
// working snapshot hold one set), and the working snapshot takes a private copy the first time
// its fields are handed out for writing (MakeFieldsWritable).
//
// A drawing keeps its geometry in the box itself (CSXDGeomBox), beside the shared fields: a move
// then writes a few dozen bytes of its own snapshot and copies no field block.
class CSXDPropBox : public CSXStateUndoObjectData {
 public:
  explicit CSXDPropBox(std::unique_ptr<CSXDObjectProp> fields) : fields_(fields.release()) {}
  // Shares fields whose count the caller already took.
  struct SShared {};
  CSXDPropBox(CSXDObjectProp* fields, SShared) : fields_(fields) {}
  CSXDPropBox(const CSXDPropBox&) = delete;
  CSXDPropBox& operator=(const CSXDPropBox&) = delete;
  ~CSXDPropBox() override { Release(fields_); }

  CSXDObjectProp* Fields() const { return fields_; }
  bool IsShared() const { return fields_->holders_ > 1; }
  // The geometry the box holds; null when it lives in the fields.
  SXDGeometry* BoxGeometry();
  const SXDGeometry* BoxGeometry() const;
  // The anchor the box holds beside its geometry; null when the geometry lives in the fields.
  SXDAnchor* BoxAnchor();
  const SXDAnchor* BoxAnchor() const;

  bool IsEqual(const ISXStateUndoObjectData& other) const override;
  // From another box by sharing its fields; from bare fields by copying their values.
  void CopyFrom(const ISXStateUndoObjectData& other) override;
  // Handing out the working box copies nothing: its fields are copied on their first write
  // (MakeFieldsWritable), and a write of the box geometry copies no fields at all.
  void MakeWritable() override {}
  void MakeFieldsWritable();
  std::unique_ptr<CSXStateUndoObjectData> ShareCopy() const override;
  const void* GetSharedBlock() const override { return fields_; }

 protected:
  CSXDPropBox(CSXDObjectProp* fields, SShared, bool hasGeometry)
      : hasGeometry_(hasGeometry), fields_(fields) {}

 private:
  static const CSXDPropBox* AsBox(const ISXStateUndoObjectData& data);
  static const CSXDObjectProp& FieldsOf(const ISXStateUndoObjectData& data);
  // The box holding the geometry of a box, or of bare fields handed out as an object's working
  // snapshot; null when the geometry lives in the fields.
  static const CSXDPropBox* GeometryBoxOf(const ISXStateUndoObjectData& data);
  static void Release(CSXDObjectProp* fields);

  // In the room the base leaves after the snapshot number.
  bool hasGeometry_ = false;
  CSXDObjectProp* fields_;
};

class CSXDGeomBox final : public CSXDPropBox {
 public:
  explicit CSXDGeomBox(std::unique_ptr<CSXDObjectProp> fields)
      : CSXDPropBox(fields.release(), SShared{}, true) {}
  CSXDGeomBox(CSXDObjectProp* fields, SShared, const SXDGeometry& geometry, const SXDAnchor& anchor)
      : CSXDPropBox(fields, SShared{}, true), geometry_(geometry), anchor_(anchor) {}

 private:
  friend class CSXDPropBox;
  SXDGeometry geometry_;
  SXDAnchor anchor_;
};

inline SXDGeometry* CSXDPropBox::BoxGeometry() {
  return hasGeometry_ ? &static_cast<CSXDGeomBox*>(this)->geometry_ : nullptr;
}

inline const SXDGeometry* CSXDPropBox::BoxGeometry() const {
  return hasGeometry_ ? &static_cast<const CSXDGeomBox*>(this)->geometry_ : nullptr;
}

inline SXDAnchor* CSXDPropBox::BoxAnchor() {
  return hasGeometry_ ? &static_cast<CSXDGeomBox*>(this)->anchor_ : nullptr;
}

inline const SXDAnchor* CSXDPropBox::BoxAnchor() const {
  return hasGeometry_ ? &static_cast<const CSXDGeomBox*>(this)->anchor_ : nullptr;
}

class CSXDObject : public CSXKernelObjectT<SXDClassID>, public CSXListener {
  SX_DECLARE_RTTI(CSXDObject)

 public:
  explicit CSXDObject(CSXDContextBase* context);
  ~CSXDObject() override;

  // A page holds many small objects (its zones above all): they come from the pools of their
  // size, which keeps malloc's per-block header and rounding off each.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, size_t size);

  bool IsKindOf(SXDClassID record) const override { return RTTIObject::IsKindOf(record); }
  // The base record: the parent's id.
  void Serialize(CSXArch& ar) override;
  // Puts a fresh or re-created object into its default state.
  virtual void InitDefaults() {}
  // The store calls it right after a creator made the object (also while loading).
  void Attach() override { InitDefaults(); }
  int32_t GetId() const { return GetID(); }
  CSXObjectManager_RTTIObject* GetObjects() const;
  CSXDContext* GetDContext() const;
  virtual CSXDObject* GetParent() const;
  virtual void SetParent(CSXDObject* parent);
  int32_t GetParentId() const;
  // The object's zone part without a cast through the class records (positions walk parents).
  virtual CSXDActiveZone* AsActiveZone() { return nullptr; }
  virtual CSXDDrawing* AsDrawing() { return nullptr; }

  // The undoable delete, as one change: OnDelete first, then the object counts as deleted
  // until undo.
  virtual void Delete();
  // A box around fresh fields of the object's class (CreateProp).
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const final;
  // Fresh fields of the object's class; every subclass with fields of its own overrides it.
  virtual std::unique_ptr<CSXDObjectProp> CreateProp() const {
    return std::make_unique<CSXDObjectProp>();
  }
  // Whether the snapshots hold the geometry in the box instead of the fields (drawings, which
  // move often and have large fields).
  virtual bool KeepsGeometryInBox() const { return false; }
  // The working snapshot's fields, made private to it as for a write (the undo manager's own
  // accessor gives the box around them); null while deleted.
  CSXDObjectProp* GetCurrentState();

  // A deleted object hears nothing; its snapshots come back with undo, so the gate cannot be
  // left closed by a step that was reverted.
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) final;
  virtual bool OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification);

  CSXListener* AsListener() { return static_cast<CSXListener*>(this); }

 protected:
  // The current snapshot's fields as the given class, for writing: private to the working
  // snapshot and counted in the open step; null while deleted.
  template <class P>
  P* Prop() {
    return static_cast<P*>(GetCurrentState());
  }
  // The same fields for reading: neither copied nor counted in the step, so reads of objects at
  // rest leave their snapshots shared.
  template <class P>
  const P* Prop() const {
    return static_cast<const P*>(ReadState());
  }
  // The working snapshot's box for reading, made as a write would make it when there is none;
  // null while deleted.
  const CSXDPropBox* ReadBox() const;
  // The working snapshot's box as it stands, also while deleted (where undo left it); made again
  // for an object at rest; null when there is none.
  const CSXDPropBox* PeekBox() const {
    const_cast<CSXDObject*>(this)->WakeFromRest();
    return static_cast<const CSXDPropBox*>(PeekCurrentState());
  }
  // The working snapshot's box, counted in the open step, its fields left shared; null while
  // deleted.
  CSXDPropBox* TouchBox();

 private:
  const CSXDObjectProp* ReadState() const;
};

// Base of the kernel's managers: an object that is also a manager of the object store.
class CSXDManager : public CSXDObject, public CSXManagerT<SXDClassID> {
  SX_DECLARE_RTTI(CSXDManager)

 public:
  using CSXDObject::CSXDObject;
  void Serialize(CSXArch&) override {}
  // The store's registration hooks, under the names the managers use.
  void GetCreators(SXCreatorMapT<SXDClassID>& creators) override { RegisterCreators(creators); }
  void OnRegistered() override { Reset(); }
  virtual void RegisterCreators(SXCreatorMapT<SXDClassID>& creators) { (void)creators; }
  virtual void Reset() {}
};

// Typed cast by class record; null when the object has no such part. A class below the object
// store's base is found from the object's own record and reached by a static cast (hot paths
// cast every drawing they visit); any other part is asked of the object's class records.
template <class T>
T* SXDCast(CSXObjectT<SXDClassID>* object) {
  if (object == nullptr) return nullptr;
  if constexpr (requires(CSXObjectT<SXDClassID> * o) { static_cast<T*>(o); }) {
    const ClassID* record = object->GetClassID();
    return record != nullptr && record->IsDerivedFrom(&T::classID) ? static_cast<T*>(object)
                                                                   : nullptr;
  } else {
    auto* rtti = dynamic_cast<RTTIObject*>(object);
    return rtti ? SXCastTo<T>(rtti) : nullptr;
  }
}

// Creator of class T for the creator table.
template <class T>
CSXObjectT<SXDClassID>* SXDCreate(CSXDContextBase* context) {
  return new (std::nothrow) T(context);
}
