#include "drawing/kernel/CSXDObject.h"

#include "drawing/kernel/CSXDrawKernel.h"

// The record of the object-store base of the class-record kernels.
const ClassID kSXObjectRTTIObjectRecord(0, 0, "CSXObject_RTTIObject", &RTTIObject::classID);

const ClassID CSXDObject::classID(0, 0, "CSXDObject", &kSXObjectRTTIObjectRecord);
void* CSXDObject::CastTo(const ClassID* record) {
  if (record == nullptr) return nullptr;
  if (record == &classID || record == &kSXObjectRTTIObjectRecord) return static_cast<void*>(this);
  return CSXListener::CastTo(record);
}
SX_IMPLEMENT_RTTI(CSXDManager, CSXDObject)

CSXDObject::CSXDObject(CSXDContextBase* context) : CSXKernelObjectT<SXDClassID>(context) {}

CSXDObject::~CSXDObject() = default;

CSXObjectManager_RTTIObject* CSXDObject::GetObjects() const {
  return GetContext() ? GetContext()->GetObjectManager() : nullptr;
}

CSXDContext* CSXDObject::GetDContext() const {
  return static_cast<CSXDContext*>(GetContext());
}

CSXDObject* CSXDObject::GetParent() const {
  const auto* p = Prop<CSXDObjectProp>();
  return p ? p->parent.Get() : nullptr;
}

int32_t CSXDObject::GetParentId() const {
  const auto* p = Prop<CSXDObjectProp>();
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
  auto* p = Prop<CSXDObjectProp>();
  CSXObjectManager_RTTIObject* om = GetObjects();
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
