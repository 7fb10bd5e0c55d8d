#include "planning/core/LPKernel.h"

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
  return LPManager<CLPEventManager>(object, ll_LPEventManager);
}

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
