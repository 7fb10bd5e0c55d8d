#include "framework/kernel/CSXKernelProperty.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "framework/core/SXDouble.h"
#include "framework/kernel/CSXKernel.h"

namespace {

using T = SXKernelPropertyType;
using S = SXKernelPropertyInfo;

// Every kernel property the program uses, defined once.
constexpr std::array<SXKernelPropertyInfo, 30> kTable = {{
    {257, T::kBool, S::kKernelSetup, 0, 0, nullptr, nullptr, false},
    {258, T::kInt, S::kKernelSetup, 8, 8, nullptr, nullptr, false},
    {259, T::kInt, S::kKernelSetup, 40, 40, nullptr, nullptr, false},
    {260, T::kInt, S::kKernelSetup, 20, 20, nullptr, nullptr, false},
    {272, T::kText, S::kKernelSetup, 0, 0, "Topic", "Task", false},
    {273, T::kInt, S::kNobody, 1, 1, nullptr, nullptr, false},
    {274, T::kText, S::kKernelSetup, 0, 0, "Page", "Project", false},
    {275, T::kInt, S::kNobody, 1, 1, nullptr, nullptr, false},
    {276, T::kText, S::kKernelSetup, 0, 0, "Resource", "Resource", false},
    {277, T::kInt, S::kNobody, 1, 1, nullptr, nullptr, false},
    {278, T::kDouble, S::kKernelSetup, 0, 100.0, nullptr, nullptr, true},
    {288, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {289, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {290, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {291, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {292, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {293, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {294, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {296, T::kInt, S::kMapDocument, 0, 0, nullptr, nullptr, false},
    {297, T::kInt, S::kMapDocument, 1, 1, nullptr, nullptr, false},
    {298, T::kInt, S::kMapDocument, -1, -1, nullptr, nullptr, false},
    {300, T::kInt, S::kMapDocument, 2, 2, nullptr, nullptr, false},
    {301, T::kInt, S::kMapDocument, 0, 0, nullptr, nullptr, false},
    {302, T::kDouble, S::kMapDocument, 0.0, 0.0, nullptr, nullptr, false},
    {303, T::kBool, S::kMapDocument, 0, 0, nullptr, nullptr, false},
    {304, T::kBool, S::kMapDocument, 0, 0, nullptr, nullptr, false},
    {305, T::kInt, S::kMapDocument, 0x00FEF6F4, 0x00FEF6F4, nullptr, nullptr, false},
    {306, T::kInt, S::kMapDocument, -1, -1, nullptr, nullptr, false},
    {307, T::kText, S::kMapDocument, 0, 0, "", "", false},
    {308, T::kBool, S::kMapDocument, 1, 1, nullptr, nullptr, false},
}};

// A file may store a value under another numeric tag than the setter writes (a long, a
// double); the setters compare such a value as their own type, as the getters read it.
bool HoldsNumber(const CSXVariant* v) {
  if (!v) return false;
  switch (v->GetType()) {
    case kSXVariantInteger:
    case kSXVariantLong:
    case kSXVariantFloat:
    case kSXVariantDouble:
    case kSXVariantBool:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::span<const SXKernelPropertyInfo> GetKernelPropertyTable() {
  return kTable;
}

const SXKernelPropertyInfo* FindKernelPropertyInfo(int32_t id) {
  auto it = std::find_if(kTable.begin(), kTable.end(), [id](const auto& p) { return p.id == id; });
  return it == kTable.end() ? nullptr : &*it;
}

namespace {

// Doubles by their bits, not within the variants' 1e-6: the end of a step records only the
// snapshots that changed, and a value it took for unchanged would stay with no undo to take it
// back.
bool SameStoredValue(const CSXVariant& a, const CSXVariant& b) {
  if (a.GetType() == kSXVariantDouble && b.GetType() == kSXVariantDouble) {
    return SXSameBits(a.GetDouble(), b.GetDouble());
  }
  return a.IsEqual(b);
}

}  // namespace

bool CSXKernelPropertyProp::IsEqual(const ISXStateUndoObjectData& other) const {
  const auto& o = static_cast<const CSXKernelPropertyProp&>(other);
  if (values.size() != o.values.size()) return false;
  auto a = values.begin();
  for (auto b = o.values.begin(); b != o.values.end(); ++a, ++b) {
    if (a->first != b->first || !SameStoredValue(a->second, b->second)) return false;
  }
  return true;
}

void CSXKernelPropertyProp::CopyFrom(const ISXStateUndoObjectData& other) {
  if (&other != this) values = static_cast<const CSXKernelPropertyProp&>(other).values;
}

const CSXVariant* CSXKernelProperty::GetProperty(int32_t id) {
  CSXKernelPropertyProp* state = State();
  if (!state) return nullptr;
  auto it = state->values.find(id);
  return it == state->values.end() ? nullptr : &it->second;
}

void CSXKernelProperty::Store(int32_t id, CSXVariant value) {
  CSXContext* context = GetContext();
  context->BeginChange();
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->PostKernelPropertyEvent(id);
  if (CSXKernelPropertyProp* state = State()) state->values[id] = std::move(value);
  context->EndChange();
}

void CSXKernelProperty::SetValue(int32_t id, const CSXVariant& value) {
  const CSXVariant* old = GetProperty(id);
  if (old && old->GetType() == value.GetType() && old->IsEqual(value)) return;
  Store(id, value);
}

void CSXKernelProperty::SetBool(int32_t id, bool value) {
  const CSXVariant* old = GetProperty(id);
  if (HoldsNumber(old) && old->GetBool() == value) return;
  CSXVariant v;
  v.SetBool(value);
  Store(id, std::move(v));
}

void CSXKernelProperty::SetString(int32_t id, const SXString& value) {
  // Texts are not compared: the step records nothing when the text did not change.
  CSXVariant v;
  v.SetString(value);
  Store(id, std::move(v));
}

void CSXKernelProperty::SetDouble(int32_t id, double value) {
  // Dates and counts of the model: a value that is not a real number never enters.
  if (!std::isfinite(value)) return;
  const CSXVariant* old = GetProperty(id);
  if (HoldsNumber(old) && old->GetDouble() == value) return;
  CSXVariant v;
  v.SetDouble(value);
  Store(id, std::move(v));
}

void CSXKernelProperty::SetInt(int32_t id, int32_t value) {
  const CSXVariant* old = GetProperty(id);
  if (HoldsNumber(old) && old->GetLong() == value) return;
  CSXVariant v;
  v.SetInteger(value);
  Store(id, std::move(v));
}

bool CSXKernelProperty::GetBool(int32_t id, bool fallback) {
  const CSXVariant* v = GetProperty(id);
  return v ? v->GetBool() : fallback;
}

int32_t CSXKernelProperty::GetInt(int32_t id, int32_t fallback) {
  const CSXVariant* v = GetProperty(id);
  return v ? v->GetLong() : fallback;
}

double CSXKernelProperty::GetDouble(int32_t id, double fallback) {
  const CSXVariant* v = GetProperty(id);
  return v ? v->GetDouble() : fallback;
}

SXString CSXKernelProperty::GetString(int32_t id, const SXString& fallback) {
  const CSXVariant* v = GetProperty(id);
  return v ? v->GetString() : fallback;
}

void CSXKernelProperty::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    const CSXKernelPropertyProp* state = State();
    if (!state) {
      ar.WriteLong(0);
      return;
    }
    ar.WriteLong(static_cast<int32_t>(state->values.size()));
    for (const auto& [id, value] : state->values) {
      ar.WriteLong(id);
      const_cast<CSXVariant&>(value).Serialize(ar);
    }
    return;
  }
  int32_t count = 0;
  ar.ReadLong(count);
  // Each entry holds at least its id and the variant's tag.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) {
    ar.SetError();
    return;
  }
  CSXKernelPropertyProp* state = State();
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    ar.ReadLong(id);
    CSXVariant value;
    if (!value.Serialize(ar) || ar.HasError()) {
      ar.SetError();
      return;
    }
    const SXVariantType type = value.GetType();
    if ((type == kSXVariantDouble || type == kSXVariantFloat) &&
        !std::isfinite(value.GetDouble())) {
      ar.SetError();
      return;
    }
    if (state) state->values[id] = std::move(value);
  }
}

CSXKernelProperty* GetKernelProperties(CSXObjectManager& objectManager) {
  return GetManagerAs<CSXKernelProperty>(objectManager, ll_KernelProperty);
}

void SetDocumentPropertyDefaults(CSXKernelProperty& properties) {
  for (const SXKernelPropertyInfo& p : kTable) {
    if (p.setBy != SXKernelPropertyInfo::kMapDocument) continue;
    switch (p.type) {
      case SXKernelPropertyType::kBool:
        properties.SetBool(p.id, p.number != 0);
        break;
      case SXKernelPropertyType::kInt:
        properties.SetInt(p.id, static_cast<int32_t>(p.number));
        break;
      case SXKernelPropertyType::kDouble:
        properties.SetDouble(p.id, p.number);
        break;
      case SXKernelPropertyType::kText:
        properties.SetString(p.id, SXFromUtf8(p.text));
        break;
    }
  }
}
