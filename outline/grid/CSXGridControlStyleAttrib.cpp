/*
 * Gives each kind of attribute value its comparison and archive routine, holds the variant
 * attribute's setters and sends word of a change. The typed template uses the comparisons in its
 * setter and in snapshot equality. A variant setter leaves early on an equal value; otherwise
 * Change writes inside an update scope, then calls NotifyOwnerStyle.
 */
#include "outline/grid/CSXGridControlStyleAttrib.h"

#include "framework/io/CSXArch.h"
#include "outline/grid/CSXGridControlStyle.h"

SX_IMPLEMENT_RTTI(CSXGridControlStyleAttrib, CSXGridControlObject)
SX_IMPLEMENT_RTTI(CSXGridControlStyleAttribVariant, CSXGridControlStyleAttrib)
SX_IMPLEMENT_RTTI(CSXGridControlStyleAttribColor, CSXGridControlStyleAttrib)
SX_IMPLEMENT_RTTI(CSXGridControlStyleAttribPoint, CSXGridControlStyleAttrib)
SX_IMPLEMENT_RTTI(CSXGridControlStyleAttribSize, CSXGridControlStyleAttrib)
SX_IMPLEMENT_RTTI(CSXGridControlStyleAttribRect, CSXGridControlStyleAttrib)

bool SXAttribValueEqual(const CSXVariant& a, const CSXVariant& b) {
  return a.IsEqual(b);
}
bool SXAttribValueEqual(const TK_COLOR& a, const TK_COLOR& b) {
  return a == b;
}
// Serves sizes as well as points, since both hold an SXPointD; the match is exact, without
// tolerance.
bool SXAttribValueEqual(const SXPointD& a, const SXPointD& b) {
  return a.x == b.x && a.y == b.y;
}
bool SXAttribValueEqual(const SXRectD& a, const SXRectD& b) {
  return a == b;
}

void SXAttribValueSerialize(CSXArch& ar, CSXVariant& v) {
  v.Serialize(ar);
}
void SXAttribValueSerialize(CSXArch& ar, TK_COLOR& v) {
  v.Serialize(ar);
}
void SXAttribValueSerialize(CSXArch& ar, SXPointD& v) {
  if (ar.IsStoring()) {
    ar.WriteDouble(v.x);
    ar.WriteDouble(v.y);
    return;
  }
  ar.ReadDouble(v.x);
  ar.ReadDouble(v.y);
}
void SXAttribValueSerialize(CSXArch& ar, SXRectD& v) {
  v.Serialize(ar);
}

// The style is the broadcaster, not the attribute. The notification lives on this stack frame, so
// a listener must not keep its address after the call.
void CSXGridControlStyleAttrib::NotifyOwnerStyle() {
  CSXGridControlObject* owner = GetOwner();
  auto* style = SXCastTo<CSXGridControlStyle>(owner);
  if (!style) return;
  CSXGridControlStyleNotification notification(style);
  style->BroadcastNotification(&notification);
}

// Compares whole variants, so a zero can replace the empty variant of a fresh attribute, which the
// getter tests below would take for zero already.
void CSXGridControlStyleAttribVariant::SetValue(CSXVariant value) {
  if (Value().IsEqual(value)) return;
  Change([&](CSXVariant& v) { v = value; });
}

void CSXGridControlStyleAttribVariant::SetFloat(float value) {
  if (Value().GetFloat() == value) return;
  Change([&](CSXVariant& v) { v.SetFloat(value); });
}

void CSXGridControlStyleAttribVariant::SetInteger(int32_t value) {
  if (Value().GetInteger() == value) return;
  Change([&](CSXVariant& v) { v.SetInteger(value); });
}

void CSXGridControlStyleAttribVariant::SetFlag(uint8_t value) {
  // Any non-zero byte counts as set: with the flag already set, passing 2 changes nothing.
  if (Value().GetFlag() == (value != 0)) return;
  Change([&](CSXVariant& v) { v.SetFlag(value); });
}

void CSXGridControlStyleAttribVariant::SetBool(uint8_t value) {
  if (Value().GetBool() == (value != 0)) return;
  Change([&](CSXVariant& v) { v.SetBool(value != 0); });
}

void CSXGridControlStyleAttribVariant::SetLong(int32_t value) {
  if (Value().GetLong() == value) return;
  Change([&](CSXVariant& v) { v.SetLong(value); });
}

// A NaN never equals itself, so setting one writes and notifies even over a NaN.
void CSXGridControlStyleAttribVariant::SetDouble(double value) {
  if (Value().GetDouble() == value) return;
  Change([&](CSXVariant& v) { v.SetDouble(value); });
}

void CSXGridControlStyleAttribVariant::SetString(const char16_t* text) {
  // Null text counts as the empty string.
  const SXString wanted = text ? SXString(text) : SXString();
  if (Value().GetString() == wanted) return;
  Change([&](CSXVariant& v) { v.SetString(wanted); });
}
