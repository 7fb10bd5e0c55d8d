#pragma once
// The text of a character that opens an in-place editor.

#include <cstdint>

#include "framework/core/SXString.h"

// A code point as text: one unit, or two beyond the 16-bit range.
inline SXString SXTypedText(int32_t character) {
  if (character < 0x10000 || character > 0x10FFFF)
    return SXString(1, static_cast<char16_t>(character));
  const int32_t rest = character - 0x10000;
  return SXString{static_cast<char16_t>(0xD800 + (rest >> 10)),
                  static_cast<char16_t>(0xDC00 + (rest & 0x3FF))};
}
