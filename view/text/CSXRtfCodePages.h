#pragma once
// Code pages of RTF text: which code page a font's charset stands for, and byte <-> character
// tables for the single-byte ones.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/SXString.h"

class CSXRtfCodePages {
 public:
  // The Windows code page a \fcharset value stands for (0 is Windows-1252); 0 when the charset
  // names none (1, the default charset, and unknown ones: the caller uses the document's
  // \ansicpg).
  static int CodePageOfCharset(int charset);
  // The charset a writer declares for text of that code page (0 when there is none).
  static int CharsetOfCodePage(int codePage);

  // True for the code pages whose characters are one byte each.
  static bool IsSingleByte(int codePage);
  // Decodes bytes of the code page; unknown code pages decode as Windows-1252.
  static SXString Decode(std::string_view bytes, int codePage);
  // The byte that holds `c` in a single-byte code page, or nothing.
  static std::optional<char> EncodeChar(char16_t c, int codePage);

 private:
  static const std::array<char16_t, 256>* Table(int codePage);
};
