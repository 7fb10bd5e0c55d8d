/*
 * Leads from a planning object to the services of its kernel: the event manager, the kernel
 * properties and the stored file version. Each path starts at the object's manager. Where that or
 * the property store is missing, reads give nothing and writes are dropped without a report.
 */
#include "planning/core/LPKernel.h"

#include "framework/core/SXExactCast.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "planning/events/CLPEventManager.h"

namespace {

CSXKernelProperty* Properties(const CSXObject& object) {
  CSXObjectManager* om = object.GetObjectManager();
  return om ? GetKernelProperties(*om) : nullptr;
}

const CSXVariant* Find(const CSXObject& object, int32_t id) {
  CSXKernelProperty* props = Properties(object);
  return props ? props->GetProperty(id) : nullptr;
}

}  // namespace

CLPEventManager* LPEvents(const CSXObject& object) {
  // Every change of the model asks for it: its exact type is checked before the general cast.
  CSXObjectManager* om = object.GetObjectManager();
  return om ? SXExactCast<CLPEventManager>(om->GetManager(ll_LPEventManager)) : nullptr;
}

// An unset property gives nullopt rather than 0, so a caller can tell a stored 0 from no value and
// apply its own default.
std::optional<int32_t> LPGetIntProperty(const CSXObject& object, int32_t id) {
  const CSXVariant* v = Find(object, id);
  if (!v) return std::nullopt;
  return v->GetLong();
}

std::optional<double> LPGetDoubleProperty(const CSXObject& object, int32_t id) {
  const CSXVariant* v = Find(object, id);
  if (!v) return std::nullopt;
  return v->GetDouble();
}

std::optional<SXString> LPGetStringProperty(const CSXObject& object, int32_t id) {
  const CSXVariant* v = Find(object, id);
  if (!v) return std::nullopt;
  return v->GetString();
}

void LPSetIntProperty(const CSXObject& object, int32_t id, int32_t value) {
  if (CSXKernelProperty* props = Properties(object)) props->SetInt(id, value);
}

void LPSetBoolProperty(const CSXObject& object, int32_t id, bool value) {
  if (CSXKernelProperty* props = Properties(object)) props->SetBool(id, value);
}

void LPSetDoubleProperty(const CSXObject& object, int32_t id, double value) {
  if (CSXKernelProperty* props = Properties(object)) props->SetDouble(id, value);
}

int32_t LPStoredVersion(const CSXObject& object) {
  CSXObjectManager* om = object.GetObjectManager();
  return om ? om->GetStoredKernelVersion() : -1;
}

void LPSkipVersion1ObjectList(const CSXObject& manager, CSXArch& ar) {
  if (ar.IsStoring() || LPStoredVersion(manager) > 1) return;
  int32_t count = 0;
  ar.ReadLong(count);
  // The count comes from the file, so it is checked before it drives the loop.
  if (count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
    ar.SetError();
    return;
  }
  // The references are read only to move the archive on: a count of 3 passes three of them.
  // Otherwise the next field would be read from inside the list.
  for (int32_t i = 0; i < count; ++i) ar.ReadObjectRef();
}
