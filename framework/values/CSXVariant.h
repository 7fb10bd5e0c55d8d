#pragma once
// The framework's tagged value: flag, integer, float, wide string, long, double, bool or byte
// block, with converting getters, a tolerant equality and a binary form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/core/SXString.h"

class CSXArch;

enum SXVariantType : int32_t {
  kSXVariantEmpty = 0,
  kSXVariantFlag = 1,
  kSXVariantInteger = 2,
  kSXVariantFloat = 3,
  kSXVariantString = 4,
  kSXVariantLong = 5,
  kSXVariantDouble = 6,
  kSXVariantBool = 7,
  kSXVariantBytes = 8,
};

class CSXVariant {
 public:
  CSXVariant() = default;
  CSXVariant(const CSXVariant& other) { Assign(other); }
  CSXVariant& operator=(const CSXVariant& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  CSXVariant(CSXVariant&&) noexcept = default;
  CSXVariant& operator=(CSXVariant&&) noexcept = default;

  SXVariantType GetType() const { return m_nType; }

  // Only the low byte of a flag counts.
  void SetFlag(int32_t value);
  void SetInteger(int32_t value);
  void SetFloat(float value);
  void SetString(const SXString& text);
  // A null text makes an absent string (written with length 0, read back as empty).
  void SetString(const char16_t* text);
  void SetLong(int32_t value);
  void SetDouble(double value);
  void SetBool(bool value);
  void SetBytes(std::span<const uint8_t> bytes);

  // The text of a string; empty for an absent string and for every other kind.
  SXString GetString() const;
  bool IsAbsentString() const { return m_nType == kSXVariantString && !m_sValue; }
  bool GetFlag() const;
  // The low byte of a flag (its option bits); 0 for every other kind.
  uint8_t GetFlagBits() const { return m_nType == kSXVariantFlag ? (m_nValue & 0xFF) : 0; }
  // Integer and long: value != 0; bool: the stored byte; the flag and the rest: false.
  bool GetBool() const;
  // Integer and long as stored, float and double truncated toward zero (clamped to the 32-bit
  // range, NaN gives 0), the rest 0.
  int32_t GetLong() const;
  int32_t GetInteger() const { return GetLong(); }
  float GetFloat() const;
  double GetDouble() const;
  std::span<const uint8_t> GetBytes() const;

  // Doubles within 1e-6 (inclusive) are equal; see the tag rules in the source.
  bool IsEqual(const CSXVariant& other) const;
  void Assign(const CSXVariant& other);
  void Clear();

  // Storing writes the tag (`long`) and the kind's payload; loading clears and reads it. A
  // tag outside 0..8, a length past the data or a short read fails the load: false, the
  // archive's error is set and the variant is left empty.
  bool Serialize(CSXArch& archive);

 private:
  SXVariantType m_nType = kSXVariantEmpty;
  int32_t m_nValue = 0;  // flag, integer, long, bool
  float m_fValue = 0;
  double m_dValue = 0;
  std::optional<SXString> m_sValue;
  std::vector<uint8_t> m_bytes;
};
