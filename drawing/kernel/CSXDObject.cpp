/*
 * Implements the snapshot handling under every drawing object. Each object's state is a box
 * pointing at a counted block of fields, and several boxes may point at one block. Reads go
 * through ReadState or ReadBox and leave the block shared; writes go through GetCurrentState,
 * which first gives the working box a block of its own. Geometry held in the box is copied by
 * value, outside that sharing. Parent access, deletion and serialization build on these accessors.
 */
#include "drawing/kernel/CSXDObject.h"

#include <utility>

#include "drawing/kernel/CSXDrawKernel.h"
#include "framework/core/CSXSmallPool.h"

// The record of the object-store base of the class-record kernels.
const ClassID kSXObjectRTTIObjectRecord(0, 0, "CSXObject_RTTIObject", &RTTIObject::classID);

const ClassID CSXDObject::classID(0, 0, "CSXDObject", &kSXObjectRTTIObjectRecord);
void* CSXDObject::CastTo(const ClassID* record) {
  if (record == nullptr) return nullptr;
  // Both records lead to this same address; other records are left to the listener base, whose
  // subobject may lie elsewhere.
  if (record == &classID || record == &kSXObjectRTTIObjectRecord) return static_cast<void*>(this);
  return CSXListener::CastTo(record);
}
SX_IMPLEMENT_RTTI(CSXDManager, CSXDObject)

// ---- shared snapshots

const CSXDPropBox* CSXDPropBox::AsBox(const ISXStateUndoObjectData& data) {
  // Every snapshot of the kernel is a box or bare fields, and only a box names a shared block.
  const auto& d = static_cast<const CSXStateUndoObjectData&>(data);
  return d.GetSharedBlock() ? static_cast<const CSXDPropBox*>(&d) : nullptr;
}

const CSXDObjectProp& CSXDPropBox::FieldsOf(const ISXStateUndoObjectData& data) {
  if (const CSXDPropBox* box = AsBox(data)) return *box->fields_;
  return static_cast<const CSXDObjectProp&>(data);
}

const CSXDPropBox* CSXDPropBox::GeometryBoxOf(const ISXStateUndoObjectData& data) {
  if (const CSXDPropBox* box = AsBox(data)) return box->hasGeometry_ ? box : nullptr;
  // Bare fields stand for their object's working snapshot when they are its fields.
  const auto& fields = static_cast<const CSXDObjectProp&>(data);
  // Fields know their owner but not their box, so the box is reached through the owner's working
  // snapshot.
  const auto* box =
      fields.owner_ ? static_cast<const CSXDPropBox*>(fields.owner_->PeekCurrentState()) : nullptr;
  // The pointer test rejects fields that belong to another snapshot, whose geometry may differ
  // from the working one.
  return box && box->fields_ == &fields && box->hasGeometry_ ? box : nullptr;
}

void CSXDPropBox::Release(CSXDObjectProp* fields) {
  // The last holder deletes the block, so a raw fields pointer is valid only while some box still
  // holds it.
  if (--fields->holders_ == 0) delete fields;
}

bool CSXDPropBox::IsEqual(const ISXStateUndoObjectData& other) const {
  // Geometry counts only when both sides keep it in a box; otherwise the fields alone decide.
  const CSXDPropBox* theirs = hasGeometry_ ? GeometryBoxOf(other) : nullptr;
  if (theirs &&
      (!(*BoxGeometry() == *theirs->BoxGeometry()) || !(*BoxAnchor() == *theirs->BoxAnchor())))
    return false;
  const CSXDObjectProp& o = FieldsOf(other);
  // Boxes sharing one block are equal without comparing values.
  return &o == fields_ || fields_->EqualValues(o);
}

void CSXDPropBox::CopyFrom(const ISXStateUndoObjectData& other) {
  if (&other == this) return;
  if (const CSXDPropBox* theirs = hasGeometry_ ? GeometryBoxOf(other) : nullptr) {
    *BoxGeometry() = *theirs->BoxGeometry();
    *BoxAnchor() = *theirs->BoxAnchor();
  }
  const CSXDObjectProp& o = FieldsOf(other);
  if (&o == fields_) return;
  if (AsBox(other)) {
    // The new block is counted before this box points at it, because Release on either side relies
    // on one count per box.
    ++const_cast<CSXDObjectProp&>(o).holders_;
    Release(fields_);
    fields_ = const_cast<CSXDObjectProp*>(&o);
    return;
  }
  // Bare fields carry no share to take, so their values are copied, and the target must be private
  // first or the other holders would change too.
  MakeFieldsWritable();
  fields_->CopyValues(o);
}

// Copy on write. With two holders, the fresh block starts at a count of 1, and Release lowers the
// old one from 2 to 1, leaving the other snapshot its values. Pointers to the old fields no longer
// refer to this box afterwards.
void CSXDPropBox::MakeFieldsWritable() {
  if (!IsShared()) return;
  const CSXDObject* owner = fields_->owner_;
  // The owner creates the block so that it has the full subclass type; without an owner the fields
  // stay shared.
  std::unique_ptr<CSXDObjectProp> fresh = owner ? owner->CreateProp() : nullptr;
  if (!fresh) return;
  fresh->owner_ = owner;
  fresh->CopyValues(*fields_);
  Release(fields_);
  fields_ = fresh.release();
}

std::unique_ptr<CSXStateUndoObjectData> CSXDPropBox::ShareCopy() const {
  // The sharing constructors take no count themselves, so it is raised here: a sole holder's 1
  // becomes 2.
  ++fields_->holders_;
  if (const SXDGeometry* g = BoxGeometry()) {
    return std::make_unique<CSXDGeomBox>(fields_, SShared{}, *g, *BoxAnchor());
  }
  return std::make_unique<CSXDPropBox>(fields_, SShared{});
}

// ---- object

CSXDObject::CSXDObject(CSXDContextBase* context) : CSXKernelObjectT<SXDClassID>(context) {}

std::unique_ptr<CSXStateUndoObjectData> CSXDObject::CreateStateData() const {
  std::unique_ptr<CSXDObjectProp> fields = CreateProp();
  // Set before boxing, since later private copies and geometry lookups both go through the owner.
  fields->owner_ = this;
  if (KeepsGeometryInBox()) return std::make_unique<CSXDGeomBox>(std::move(fields));
  return std::make_unique<CSXDPropBox>(std::move(fields));
}

CSXDObjectProp* CSXDObject::GetCurrentState() {
  CSXDPropBox* box = TouchBox();
  if (!box) return nullptr;
  // Touching the box comes first, so the step has its snapshot before any field changes; only then
  // are the fields split off.
  box->MakeFieldsWritable();
  return box->Fields();
}

CSXDPropBox* CSXDObject::TouchBox() {
  return static_cast<CSXDPropBox*>(CSXStateUndoObject::GetCurrentState());
}

const CSXDPropBox* CSXDObject::ReadBox() const {
  if (IsDeleted()) return nullptr;
  if (const auto* box = static_cast<const CSXDPropBox*>(PeekCurrentState())) return box;
  // An object at rest is read as it stood; no step sees the read.
  if (const_cast<CSXDObject*>(this)->WakeFromRest()) {
    return static_cast<const CSXDPropBox*>(PeekCurrentState());
  }
  // With no snapshot to wake, the first one is created through the write path.
  return const_cast<CSXDObject*>(this)->TouchBox();
}

const CSXDObjectProp* CSXDObject::ReadState() const {
  if (IsDeleted()) return nullptr;
  if (const CSXDPropBox* box = static_cast<const CSXDPropBox*>(PeekCurrentState())) {
    return box->Fields();
  }
  if (const_cast<CSXDObject*>(this)->WakeFromRest()) {
    return static_cast<const CSXDPropBox*>(PeekCurrentState())->Fields();
  }
  // The first snapshot is made as a write would make it.
  return const_cast<CSXDObject*>(this)->GetCurrentState();
}

CSXDObject::~CSXDObject() = default;

void* CSXDObject::operator new(size_t size) {
  return SXSmallAllocate(size);
}

// Turns a pool failure into null, so a nothrow new expression skips the constructor and yields
// null.
void* CSXDObject::operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return SXSmallAllocate(size);
  } catch (...) {
    return nullptr;
  }
}

// The size must match the one allocated; the virtual destructor makes the language pass the size
// of the most derived class.
void CSXDObject::operator delete(void* block, size_t size) {
  SXSmallFree(block, size);
}

CSXObjectManager_RTTIObject* CSXDObject::GetObjects() const {
  return GetContext() ? GetContext()->GetObjectManager() : nullptr;
}

CSXDContext* CSXDObject::GetDContext() const {
  return static_cast<CSXDContext*>(GetContext());
}

CSXDObject* CSXDObject::GetParent() const {
  const auto* p = std::as_const(*this).Prop<CSXDObjectProp>();
  return p ? p->parent.Get() : nullptr;
}

int32_t CSXDObject::GetParentId() const {
  const auto* p = std::as_const(*this).Prop<CSXDObjectProp>();
  // A deleted object has no readable fields and reports -1.
  return p ? p->parent.GetID() : -1;
}

void CSXDObject::SetParent(CSXDObject* parent) {
  if (auto* p = Prop<CSXDObjectProp>()) p->parent.Set(parent);
}

void CSXDObject::Delete() {
  if (IsDeleted()) return;
  // Inside a bracket, so that the end of the step sees the deleted flag set.
  CSXDContextBase* context = GetContext();
  if (context) context->BeginChange();
  MarkDeleted();
  if (context) context->EndChange();
}

void CSXDObject::Serialize(CSXArch& ar) {
  // A store only reads, and leaves shared snapshots shared.
  auto* p = ar.IsStoring()
                ? const_cast<CSXDObjectProp*>(std::as_const(*this).Prop<CSXDObjectProp>())
                : Prop<CSXDObjectProp>();
  CSXObjectManager_RTTIObject* om = GetObjects();
  // A deleted object has no fields to store or fill, so the archive is marked failed instead of
  // silently missing the parent reference.
  if (!p || !om) {
    ar.SetError();
    return;
  }
  if (ar.IsStoring()) {
    om->WriteObjectRef(ar, p->parent);
  } else {
    om->ReadObjectRef(ar, p->parent);
  }
}

bool CSXDObject::HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  if (!IsAlive()) return false;
  return OnObjectNotification(sender, notification);
}

bool CSXDObject::OnObjectNotification(CSXBroadcaster*, CSXNotification*) {
  return false;
}
