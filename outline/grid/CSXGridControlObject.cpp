/*
 * Gives grid objects their class records, their owner link and their access to the context's
 * update bracket. An owner is kept in one of three places: an id (in the snapshot, or kept at
 * rest), a reference outside the snapshots, or a reference in the snapshot's base part. Setting,
 * reading and serializing try them in that order, so a class must not change its place between
 * saving and loading. Reads peek at the working snapshot first, while writes go through
 * GetCurrentState.
 */
#include "outline/grid/CSXGridControlObject.h"

#include "outline/grid/CSXGridControlContext.h"

const ClassID& SXObjectRTTIObjectRecord() {
  // Built on first call, so a class record in another source file can name it as parent during
  // static initialization, whatever the order.
  static const ClassID record(0, 0, "CSXObject_RTTIObject", &RTTIObject::classID);
  return record;
}

namespace {
// Registered by name before main, like every other record.
[[maybe_unused]] const ClassID& kObjectRecord = SXObjectRTTIObjectRecord();
}  // namespace

const ClassID CSXGridControlObject::classID(0, 0, "CSXGridControlObject",
                                            &SXObjectRTTIObjectRecord());

void* CSXGridControlObject::CastTo(const ClassID* record) {
  if (record == nullptr) return nullptr;
  if (record == &classID) return this;
  if (record == &SXObjectRTTIObjectRecord()) {
    // The record has no C++ class, so the pointer returned is that of the kernel object base. With
    // several bases its address may differ from `this`; a caller must cast the void* back to
    // exactly this type.
    return static_cast<CSXObjectT<const ClassID*>*>(this);
  }
  return RTTIObject::CastTo(record);
}

SX_IMPLEMENT_RTTI(CSXGridControlLinked, CSXGridControlObject, CSXBroadcaster, CSXListener)
SX_IMPLEMENT_RTTI(CSXGridControlManager, CSXGridControlLinked)

CSXGridControlObject::CSXGridControlObject(CSXGridContextBase* context)
    : CSXKernelObjectT<const ClassID*>(context) {}

CSXGridControlObject::~CSXGridControlObject() = default;

bool CSXGridControlObject::IsKindOf(const ClassID* record) const {
  const ClassID* own = GetClassID();
  return own == record || (own != nullptr && own->IsDerivedFrom(record));
}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlObject::CreateStateData() const {
  // Read and Write cast the snapshot unchecked to the fields asked for, so a class with fields of
  // its own must override this with a matching TSXGridProp.
  return std::make_unique<TSXGridProp<SXGridObjectFields>>();
}

const SXGridObjectFields& CSXGridControlObject::ReadBase() const {
  auto* self = const_cast<CSXGridControlObject*>(this);
  auto* state = static_cast<CSXGridControlObjectProp*>(self->PeekCurrentState());
  if (!state && !IsDeleted())
    state = static_cast<CSXGridControlObjectProp*>(self->GetCurrentState());
  // Stands in for a deleted object without a snapshot, and for classes whose Base() is null.
  static const SXGridObjectFields kNone{};
  const SXGridObjectFields* base = state ? state->Base() : nullptr;
  return base ? *base : kNone;
}

const CSXGridRef<CSXGridControlObject>& CSXGridControlObject::OwnerRef() const {
  if (auto* aside = const_cast<CSXGridControlObject*>(this)->OwnerAside()) return *aside;
  return ReadBase().owner;
}

const int32_t* CSXGridControlObject::ReadOwnerId() const {
  // Asked first, so that an object at rest is not woken just to read its owner.
  if (const int32_t* kept = KeptOwnerId()) return kept;
  auto* self = const_cast<CSXGridControlObject*>(this);
  CSXStateUndoObjectData* state = self->PeekCurrentState();
  if (!state && !IsDeleted()) state = self->GetCurrentState();
  return state ? static_cast<CSXGridControlObjectProp*>(state)->OwnerId() : nullptr;
}

int32_t* CSXGridControlObject::WriteOwnerId() {
  CSXStateUndoObjectData* state = GetCurrentState();
  return state ? static_cast<CSXGridControlObjectProp*>(state)->OwnerId() : nullptr;
}

void CSXGridControlObject::SetOwner(CSXGridControlObject* owner) {
  if (const int32_t* id = ReadOwnerId()) {
    const int32_t wanted = owner ? owner->GetID() : -1;
    // Setting the same owner again ends here, before the working snapshot is asked for writing.
    if (*id == wanted) return;
    if (int32_t* field = WriteOwnerId()) *field = wanted;
    return;
  }
  const CSXGridRef<CSXGridControlObject>& now = OwnerRef();
  // The id counts as well as the object: a reference with id 7 but no bound object is not the same
  // as no owner, and must still be cleared.
  if (now.Get() == owner && now.GetID() == (owner ? owner->GetID() : -1)) return;
  if (auto* aside = OwnerAside()) {
    aside->Set(owner);
    return;
  }
  if (auto* state = static_cast<CSXGridControlObjectProp*>(GetCurrentState())) {
    if (SXGridObjectFields* base = state->Base()) base->owner.Set(owner);
  }
}

CSXGridControlObject* CSXGridControlObject::GetOwner() const {
  if (const int32_t* id = ReadOwnerId()) {
    CSXGridObjectManager* store = GetStore();
    // The id is looked up on every call; a negative one means no owner.
    return store && *id >= 0 ? dynamic_cast<CSXGridControlObject*>(store->FindMadeObject(*id))
                             : nullptr;
  }
  return OwnerRef().Get();
}

int32_t CSXGridControlObject::GetOwnerId() const {
  if (const int32_t* id = ReadOwnerId()) return *id;
  return OwnerRef().GetID();
}

CSXGridControlContext* CSXGridControlObject::GetGridContext() const {
  return static_cast<CSXGridControlContext*>(GetContext());
}

void CSXGridControlObject::Serialize(CSXArch& ar) {
  CSXGridObjectManager* store = GetStore();
  if (ar.IsStoring()) {
    if (const int32_t* id = ReadOwnerId()) {
      store->WriteObjectId(ar, *id);
    } else {
      store->WriteObjectRef(ar, OwnerRef());
    }
    return;
  }
  if (int32_t* id = WriteOwnerId()) {
    store->ReadObjectId<CSXGridControlObject>(ar, *id);
    return;
  }
  if (auto* aside = OwnerAside()) {
    store->ReadObjectRef(ar, *aside);
    return;
  }
  if (auto* state = static_cast<CSXGridControlObjectProp*>(GetCurrentState())) {
    if (SXGridObjectFields* base = state->Base()) store->ReadObjectRef(ar, base->owner);
  }
}

void CSXGridControlObject::OnStateChanged(int kind) {
  if (kind != 3) OnRestored();
}

bool CSXGridControlLinked::HandleNotification(CSXBroadcaster*, CSXNotification*) {
  return false;
}

void CSXGridControlLinked::MarkDeleted() {
  CSXGridControlObject::MarkDeleted();
  SetEnabled(false);
}

void CSXGridControlLinked::OnStateChanged(int kind) {
  // Switched on before the base call, so OnRestored lays its listener links on an object that
  // already hears.
  SetEnabled(kind != 3);
  CSXGridControlObject::OnStateChanged(kind);
}

void CSXGridControlObject::BeginUpdate() const {
  if (CSXGridControlContext* c = GetGridContext()) c->BeginUpdate();
}

void CSXGridControlObject::EndUpdate() const {
  if (CSXGridControlContext* c = GetGridContext()) c->EndUpdate();
}

SXGridUpdateScope::SXGridUpdateScope(const CSXGridControlObject& object)
    : context_(object.GetGridContext()) {
  if (!context_) return;
  watch_ = context_->Watch();
  context_->BeginUpdate();
}

SXGridUpdateScope::~SXGridUpdateScope() {
  // The watch is tested before the context is touched, since the pointer dangles if the context
  // died inside the scope.
  if (context_ && watch_.IsAlive()) context_->EndUpdate();
}
