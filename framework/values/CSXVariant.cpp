/*
 * Holds one value of a tagged kind, converts it on reading and stores it in an archive. m_nType
 * decides which payload field counts; a change of kind goes through Clear, so the unused fields
 * stay at zero or empty. A getter asked for a kind it does not convert answers zero, false or
 * empty. Serialize writes the tag and then the payload, and on loading fills a temporary that
 * replaces this value once the whole read has succeeded.
 */
#include "framework/values/CSXVariant.h"

#include <cmath>
#include <limits>

#include "framework/io/CSXArch.h"

namespace {

// Casting an out-of-range double to int32_t is undefined in C++, so the ends are clamped: 3e9
// gives 2147483647, 2.9 gives 2, -2.9 gives -2 and NaN gives 0.
int32_t TruncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(v);
}

float NarrowToFloat(double v) {
  // A finite value beyond the float range becomes an infinity here, as 1e39 does, since the cast
  // would be undefined for it; NaN and infinities pass through the cast.
  if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
    return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(v);
}

}  // namespace

void CSXVariant::Clear() {
  m_nType = kSXVariantEmpty;
  m_nValue = 0;
  m_fValue = 0;
  m_dValue = 0;
  m_sValue.reset();
  m_bytes.clear();
  // clear alone keeps the capacity; this asks for the memory back.
  m_bytes.shrink_to_fit();
}

void CSXVariant::SetFlag(int32_t value) {
  Clear();
  m_nType = kSXVariantFlag;
  // Kept whole, but GetFlag, IsEqual and Serialize use the low byte: 256 reads as false.
  m_nValue = value;
}
void CSXVariant::SetInteger(int32_t value) {
  Clear();
  m_nType = kSXVariantInteger;
  m_nValue = value;
}
void CSXVariant::SetFloat(float value) {
  Clear();
  m_nType = kSXVariantFloat;
  m_fValue = value;
}
void CSXVariant::SetLong(int32_t value) {
  Clear();
  m_nType = kSXVariantLong;
  m_nValue = value;
}
void CSXVariant::SetDouble(double value) {
  Clear();
  m_nType = kSXVariantDouble;
  m_dValue = value;
}
void CSXVariant::SetBool(bool value) {
  Clear();
  m_nType = kSXVariantBool;
  m_nValue = value ? 1 : 0;
}

void CSXVariant::SetString(const SXString& text) {
  // A string already held keeps its buffer when the new text fits.
  if (m_nType == kSXVariantString && m_sValue) {
    *m_sValue = text;
    return;
  }
  Clear();
  m_nType = kSXVariantString;
  m_sValue = text;
}

void CSXVariant::SetString(const char16_t* text) {
  if (text) {
    SetString(SXString(text));
    return;
  }
  Clear();
  // A null pointer gives a string without text: GetString returns an empty one, yet IsEqual tells
  // it from a string set to empty text.
  m_nType = kSXVariantString;
}

void CSXVariant::SetBytes(std::span<const uint8_t> bytes) {
  Clear();
  m_nType = kSXVariantBytes;
  m_bytes.assign(bytes.begin(), bytes.end());
}

SXString CSXVariant::GetString() const {
  return m_nType == kSXVariantString && m_sValue ? *m_sValue : SXString();
}

bool CSXVariant::GetFlag() const {
  return m_nType == kSXVariantFlag && (m_nValue & 0xFF) != 0;
}

bool CSXVariant::GetBool() const {
  switch (m_nType) {
    case kSXVariantInteger:
    case kSXVariantLong:
      return m_nValue != 0;
    case kSXVariantBool:
      return (m_nValue & 0xFF) != 0;
    // Flags, floats, doubles and strings are not converted and give false.
    default:
      return false;
  }
}

int32_t CSXVariant::GetLong() const {
  switch (m_nType) {
    case kSXVariantInteger:
    case kSXVariantLong:
      return m_nValue;
    case kSXVariantFloat:
      return TruncateToInt32(m_fValue);
    case kSXVariantDouble:
      return TruncateToInt32(m_dValue);
    default:
      return 0;
  }
}

float CSXVariant::GetFloat() const {
  switch (m_nType) {
    case kSXVariantInteger:
    case kSXVariantLong:
      // Whole numbers beyond 2^24 may round: 16777217 becomes 16777216.
      return static_cast<float>(m_nValue);
    case kSXVariantFloat:
      return m_fValue;
    case kSXVariantDouble:
      return NarrowToFloat(m_dValue);
    default:
      return 0;
  }
}

double CSXVariant::GetDouble() const {
  switch (m_nType) {
    case kSXVariantInteger:
    case kSXVariantLong:
      return m_nValue;
    case kSXVariantFloat:
      return m_fValue;
    case kSXVariantDouble:
      return m_dValue;
    default:
      return 0;
  }
}

std::span<const uint8_t> CSXVariant::GetBytes() const {
  // The view points into m_bytes, so it must not be used after the next change of this variant.
  return m_nType == kSXVariantBytes ? std::span<const uint8_t>(m_bytes)
                                    : std::span<const uint8_t>();
}

bool CSXVariant::IsEqual(const CSXVariant& other) const {
  // No conversion between kinds: integer 5 and long 5 differ.
  if (m_nType != other.m_nType) return false;
  switch (m_nType) {
    case kSXVariantFlag:
    case kSXVariantBool:
      return (m_nValue & 0xFF) == (other.m_nValue & 0xFF);
    case kSXVariantInteger:
    case kSXVariantLong:
      return m_nValue == other.m_nValue;
    case kSXVariantFloat:
      return m_fValue == other.m_fValue;
    case kSXVariantString:
      if (!m_sValue || !other.m_sValue) return !m_sValue && !other.m_sValue;
      return *m_sValue == *other.m_sValue;
    case kSXVariantDouble: {
      const double d = m_dValue - other.m_dValue;
      // Doubles within 1e-6 count as equal, so 1.0 equals 1.0000005, while floats above compare
      // exactly.
      return d >= -1e-6 && d <= 1e-6;
    }
    case kSXVariantBytes:
      return m_bytes == other.m_bytes;
    default:
      return true;
  }
}

void CSXVariant::Assign(const CSXVariant& other) {
  // Clear runs before the copy, so other has to be a different object.
  Clear();
  m_nType = other.m_nType;
  m_nValue = other.m_nValue;
  m_fValue = other.m_fValue;
  m_dValue = other.m_dValue;
  m_sValue = other.m_sValue;
  m_bytes = other.m_bytes;
}

bool CSXVariant::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    ar.WriteLong(m_nType);
    switch (m_nType) {
      case kSXVariantFlag:
        ar.WriteByte(static_cast<uint8_t>(m_nValue));
        break;
      case kSXVariantInteger:
        ar.WriteInt(m_nValue);
        break;
      case kSXVariantFloat:
        ar.WriteFloat(m_fValue);
        break;
      case kSXVariantString: {
        const SXString empty;
        // Missing text is written as length 0 and comes back as empty text.
        const SXString& text = m_sValue ? *m_sValue : empty;
        // The count is stored in 32 bits; a longer text is refused, after the tag has been
        // written.
        if (text.size() > std::numeric_limits<uint32_t>::max()) {
          ar.SetError();
          return false;
        }
        ar.WriteULong(static_cast<uint32_t>(text.size()));
        ar.WriteUnits(text.data(), text.size());
        break;
      }
      case kSXVariantLong:
        ar.WriteLong(m_nValue);
        break;
      case kSXVariantDouble:
        ar.WriteDouble(m_dValue);
        break;
      case kSXVariantBool:
        ar.WriteByte(static_cast<uint8_t>(m_nValue));
        break;
      case kSXVariantBytes:
        if (m_bytes.size() > std::numeric_limits<uint32_t>::max()) {
          ar.SetError();
          return false;
        }
        ar.WriteULong(static_cast<uint32_t>(m_bytes.size()));
        ar.WriteBytes(m_bytes.data(), m_bytes.size());
        break;
      // The empty kind is its tag alone.
      default:
        break;
    }
    return !ar.HasError();
  }

  // A failed load thus leaves an empty variant, not the old value.
  Clear();
  int32_t tag = 0;
  ar.ReadLong(tag);
  if (ar.HasError()) return false;
  CSXVariant read;
  read.m_nType = static_cast<SXVariantType>(tag);
  switch (tag) {
    case kSXVariantEmpty:
      break;
    case kSXVariantFlag: {
      uint8_t b = 0;
      ar.ReadByte(b);
      read.m_nValue = b;
      break;
    }
    case kSXVariantInteger:
      ar.ReadInt(read.m_nValue);
      break;
    case kSXVariantFloat:
      ar.ReadFloat(read.m_fValue);
      break;
    case kSXVariantString: {
      uint32_t n = 0;
      ar.ReadULong(n);
      // Checked before n sizes the buffer, so a count that fails ends the load without the
      // allocation.
      if (!ar.CheckCount(n, 2)) return false;
      SXString text(n, u'\0');
      ar.ReadUnits(text.data(), n);
      read.m_sValue = std::move(text);
      break;
    }
    case kSXVariantLong:
      ar.ReadLong(read.m_nValue);
      break;
    case kSXVariantDouble:
      ar.ReadDouble(read.m_dValue);
      break;
    case kSXVariantBool: {
      uint8_t b = 0;
      ar.ReadByte(b);
      read.m_nValue = b;
      break;
    }
    case kSXVariantBytes: {
      uint32_t n = 0;
      ar.ReadULong(n);
      if (!ar.CheckCount(n, 1)) return false;
      read.m_bytes.resize(n);
      ar.ReadBytes(read.m_bytes.data(), n);
      break;
    }
    default:
      // Its payload cannot be sized, so nothing after it could be read correctly.
      ar.SetError();
      return false;
  }
  // Errors of the payload reads are tested once here, before the value is taken over.
  if (ar.HasError()) return false;
  *this = std::move(read);
  return true;
}
