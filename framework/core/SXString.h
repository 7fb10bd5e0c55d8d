#pragma once
// Text is UTF-16 in memory; these helpers are the only place it changes encoding.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using SXString = std::u16string;
using SXStringView = std::u16string_view;

// UTF-16 <-> UTF-8. Unpaired surrogates become U+FFFD; invalid UTF-8 sequences become U+FFFD.
std::string SXToUtf8(SXStringView text);
SXString SXFromUtf8(std::string_view text);

// Legacy narrow code pages ("WINDOWS-1252", "WINDOWS-1251", "ISO-8859-1", ...) through iconv.
// Returns nothing when the code page is unknown. Bytes the code page cannot map become U+FFFD.
std::optional<SXString> SXFromCodePage(std::string_view bytes, const char* codePage);
// Characters the code page cannot hold are replaced by `fallback` (when non-zero) or make the
// call fail (when zero).
std::optional<std::string> SXToCodePage(SXStringView text, const char* codePage,
                                        char fallback = '?');

// Convenience for literals and test output.
inline SXString SXLit(std::string_view utf8) {
  return SXFromUtf8(utf8);
}
