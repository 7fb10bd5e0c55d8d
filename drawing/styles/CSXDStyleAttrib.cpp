#include "drawing/styles/CSXDStyleAttrib.h"

#include <utility>

#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/styles/CSXDStyle.h"
#include "framework/io/CSXArch.h"

SX_IMPLEMENT_RTTI(CSXDStyleAttrib, CSXDObject)
SX_IMPLEMENT_RTTI(CSXDStyleAttribVariant, CSXDStyleAttrib)
SX_IMPLEMENT_RTTI(CSXDStyleAttribColor, CSXDStyleAttrib)
SX_IMPLEMENT_RTTI(CSXDStyleAttribPoint, CSXDStyleAttrib)
SX_IMPLEMENT_RTTI(CSXDStyleAttribSize, CSXDStyleAttrib)
SX_IMPLEMENT_RTTI(CSXDStyleAttribRect, CSXDStyleAttrib)

int32_t CSXDStyleAttrib::GetAttribId() const {
  const auto* p = std::as_const(*this).Prop<CSXDStyleAttribProp>();
  return p ? p->attribId : 0;
}

void CSXDStyleAttrib::SetAttribId(int32_t id) {
  if (auto* p = Prop<CSXDStyleAttribProp>()) p->attribId = id;
}

template <class F>
void CSXDStyleAttrib::Change(F write) {
  CSXDContext* context = GetDContext();
  if (context) context->BeginChange();
  write();
  NotifyStyleChanged();
  if (context) context->EndChange();
}

void CSXDStyleAttrib::NotifyStyleChanged() {
  if (auto* style = SXDCast<CSXDStyle>(GetParent())) style->Announce();
}

template <class T>
const T& TSXDStyleAttrib<T>::Value() const {
  static const T kEmpty{};
  const auto* p = this->template Prop<ValueProp>();
  return p ? p->value : kEmpty;
}

template <class T>
void TSXDStyleAttrib<T>::Store(const T& value) {
  if (this->IsDeleted()) return;
  Change([&] {
    if (auto* p = this->template Prop<ValueProp>()) p->value = value;
  });
}

template <class T>
void TSXDStyleAttrib<T>::CopyValueFrom(const CSXDStyleAttrib& other) {
  const auto* same = dynamic_cast<const TSXDStyleAttrib<T>*>(&other);
  if (!same || same == this) return;
  const T value = same->Value();
  if (SXDAttribValueTraits<T>::Equal(Value(), value)) return;
  Store(value);
}

template <class T>
void TSXDStyleAttrib<T>::Serialize(CSXArch& ar) {
  CSXDObject::Serialize(ar);
  auto* p = this->template Prop<ValueProp>();
  if (!p || ar.HasError()) return;
  if (ar.IsStoring()) {
    ar.WriteLong(p->attribId);
    SXDAttribValueTraits<T>::Write(ar, p->value);
  } else {
    ar.ReadLong(p->attribId);
    SXDAttribValueTraits<T>::Read(ar, p->value);
  }
}

template class TSXDStyleAttrib<CSXVariant>;
template class TSXDStyleAttrib<TK_COLOR>;
template class TSXDStyleAttrib<TSXPoint<double>>;
template class TSXDStyleAttrib<TSXRect<double>>;

// ---- variant setters: each compares through the getter of its kind

void CSXDStyleAttribVariant::SetValue(const CSXVariant& value) {
  if (Value().IsEqual(value)) return;
  Store(value);
}

void CSXDStyleAttribVariant::SetFloat(float value) {
  if (Value().GetFloat() == value) return;
  CSXVariant v;
  v.SetFloat(value);
  Store(v);
}

void CSXDStyleAttribVariant::SetInteger(int32_t value) {
  if (Value().GetInteger() == value) return;
  CSXVariant v;
  v.SetInteger(value);
  Store(v);
}

void CSXDStyleAttribVariant::SetFlag(bool value) {
  if (Value().GetFlag() == value) return;
  CSXVariant v;
  v.SetFlag(value ? 1 : 0);
  Store(v);
}

void CSXDStyleAttribVariant::SetBool(bool value) {
  if (Value().GetBool() == value) return;
  CSXVariant v;
  v.SetBool(value);
  Store(v);
}

void CSXDStyleAttribVariant::SetLong(int32_t value) {
  if (Value().GetLong() == value) return;
  CSXVariant v;
  v.SetLong(value);
  Store(v);
}

void CSXDStyleAttribVariant::SetDouble(double value) {
  if (Value().GetDouble() == value) return;
  CSXVariant v;
  v.SetDouble(value);
  Store(v);
}

// No caller can hold the attribute's own buffer (the getters hand out copies), so every call
// stores and announces.
void CSXDStyleAttribVariant::SetString(const char16_t* text) {
  CSXVariant v;
  v.SetString(text ? SXString(text) : SXString());
  Store(v);
}

void CSXDStyleAttribColor::SetColor(TK_COLOR color) {
  if (Value() == color) return;
  Store(color);
}

void CSXDStyleAttribPoint::SetPoint(double x, double y) {
  if (Value().x == x && Value().y == y) return;
  Store(TSXPoint<double>(x, y));
}

void CSXDStyleAttribSize::SetSize(double width, double height) {
  if (Value().x == width && Value().y == height) return;
  Store(TSXPoint<double>(width, height));
}

void CSXDStyleAttribRect::SetRect(TSXRect<double> rect) {
  if (Value() == rect) return;
  Store(rect);
}

// ---- the defaults of the drawing kernel

namespace {
const SXDDefaultAttrib kDefaults[] = {
    {1, &CSXDStyleAttribColor::classID, 0xFF000000u, kSXVariantEmpty, 0, nullptr},
    {2, &CSXDStyleAttribColor::classID, 0xFF000000u, kSXVariantEmpty, 0, nullptr},
    {3, &CSXDStyleAttribVariant::classID, 0, kSXVariantDouble, 1.0, nullptr},
    {4, &CSXDStyleAttribVariant::classID, 0, kSXVariantLong, 1, nullptr},
    {5, &CSXDStyleAttribColor::classID, 0xFF000000u, kSXVariantEmpty, 0, nullptr},
    {6, &CSXDStyleAttribColor::classID, 0xFFFFFFFFu, kSXVariantEmpty, 0, nullptr},
    {7, &CSXDStyleAttribVariant::classID, 0, kSXVariantLong, 1, nullptr},
    {8, &CSXDStyleAttribColor::classID, 0xFF000000u, kSXVariantEmpty, 0, nullptr},
    {9, &CSXDStyleAttribColor::classID, 0xFF000000u, kSXVariantEmpty, 0, nullptr},
    {10, &CSXDStyleAttribVariant::classID, 0, kSXVariantLong, 1, nullptr},
    {11, &CSXDStyleAttribVariant::classID, 0, kSXVariantEmpty, 0, nullptr},
    {12, &CSXDStyleAttribVariant::classID, 0, kSXVariantDouble, 1.57, nullptr},
    {13, &CSXDStyleAttribVariant::classID, 0, kSXVariantString, 0, u"Arial"},
    {14, &CSXDStyleAttribVariant::classID, 0, kSXVariantLong, 8, nullptr},
    {15, &CSXDStyleAttribVariant::classID, 0, kSXVariantEmpty, 0, nullptr},
    {16, &CSXDStyleAttribVariant::classID, 0, kSXVariantLong, 3, nullptr},
    {17, &CSXDStyleAttribVariant::classID, 0, kSXVariantEmpty, 0, nullptr},
    {18, &CSXDStyleAttribColor::classID, 0xFF000000u, kSXVariantEmpty, 0, nullptr},
    {19, &CSXDStyleAttribColor::classID, 0xFFFFFFFFu, kSXVariantEmpty, 0, nullptr},
    {20, &CSXDStyleAttribVariant::classID, 0, kSXVariantEmpty, 0, nullptr},
    {21, &CSXDStyleAttribVariant::classID, 0, kSXVariantEmpty, 0, nullptr},
    {22, &CSXDStyleAttribVariant::classID, 0, kSXVariantEmpty, 0, nullptr},
};
}  // namespace

const SXDDefaultAttrib* SXDFindDefaultAttrib(int32_t id) {
  if (id < kSXDFirstAttribId || id > kSXDLastAttribId) return nullptr;
  return &kDefaults[id - kSXDFirstAttribId];
}

CSXVariant SXDDefaultVariant(const SXDDefaultAttrib& entry) {
  CSXVariant v;
  switch (entry.tag) {
    case kSXVariantDouble:
      v.SetDouble(entry.number);
      break;
    case kSXVariantLong:
      v.SetLong(static_cast<int32_t>(entry.number));
      break;
    case kSXVariantString:
      v.SetString(SXString(entry.text));
      break;
    default:
      break;
  }
  return v;
}

TK_COLOR SXDDefaultColor(const SXDDefaultAttrib& entry) {
  const uint32_t c = entry.argb;
  return TK_COLOR::FromARGB(static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16),
                            static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
}

void SXDFillDefaultAttributes(CSXDStyle& style) {
  for (const SXDDefaultAttrib& entry : kDefaults) {
    CSXDStyleAttrib* attrib = style.GetOwnAttrib(entry.id);
    if (!attrib || !attrib->IsKindOf(entry.record))
      attrib = style.AddAttrib(entry.id, entry.record);
    if (auto* color = dynamic_cast<CSXDStyleAttribColor*>(attrib)) {
      color->SetColor(SXDDefaultColor(entry));
    } else if (auto* variant = dynamic_cast<CSXDStyleAttribVariant*>(attrib)) {
      // Through the typed setters, so an empty default stays an empty variant.
      switch (entry.tag) {
        case kSXVariantDouble:
          variant->SetDouble(entry.number);
          break;
        case kSXVariantString:
          variant->SetString(entry.text);
          break;
        case kSXVariantLong:
          variant->SetLong(static_cast<int32_t>(entry.number));
          break;
        default:
          variant->SetLong(0);
          break;
      }
    }
  }
}
