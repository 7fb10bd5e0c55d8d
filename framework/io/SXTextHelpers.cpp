/*
 * Converts text between UTF-8 and UTF-16 and changes letter case one UTF-16 unit at a time. The
 * buffer conversions build the whole result as a string first, and CopyOut then decides whether it
 * fits, so a target is either complete and terminated or untouched. The two case functions share
 * the range tables, and the MakeUpper and MakeLower forms run them over a text in place, which
 * keeps its length.
 */
#include "framework/io/SXTextHelpers.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

template <class Char>
Char* CopyOut(const std::basic_string<Char>& s, Char* target, size_t room) {
  // The terminator needs a place of its own: five characters want a room of 6.
  if (!target || s.size() + 1 > room) return nullptr;
  std::copy(s.begin(), s.end(), target);
  target[s.size()] = 0;
  return target;
}

// Blocks where upper and lower case alternate, the upper letter on the even or odd code.
struct PairRange {
  char16_t first, last;
};
// Both ends belong to the block. The gaps hold codes outside the pairing, such as 0x0138, and
// blocks of the other parity, which kOddUpper lists.
constexpr PairRange kEvenUpper[] = {{0x0100, 0x012F}, {0x0132, 0x0137}, {0x014A, 0x0177},
                                    {0x0460, 0x0481}, {0x048A, 0x04BF}, {0x04D0, 0x052F},
                                    {0x1E00, 0x1E95}, {0x1EA0, 0x1EFF}};
constexpr PairRange kOddUpper[] = {{0x0139, 0x0148}, {0x0179, 0x017E}, {0x04C1, 0x04CE}};

}  // namespace

char16_t SXToUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c < 0x80) return c;
  // These letters lie 32 above their capitals. 0xF7 is the division sign, and 0x3C2 less 32 would
  // give 0x3A2, which is no letter.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
      (c >= 0x430 && c <= 0x44F)) {
    return c - 32;
  }
  if (c == 0xFF) return 0x178;
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  for (const auto& r : kEvenUpper) {
    // 0x0101 becomes 0x0100, while 0x0100 is even and already upper.
    if (c >= r.first && c <= r.last && (c % 2) == 1) return c - 1;
  }
  for (const auto& r : kOddUpper) {
    if (c >= r.first && c <= r.last && (c % 2) == 0) return c - 1;
  }
  return c;
}

// Not an exact inverse of SXToUpper: the final sigma 0x3C2 goes up to 0x3A3, which comes down as
// 0x3C3.
char16_t SXToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c < 0x80) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F)) {
    return c + 32;
  }
  if (c == 0x178) return 0xFF;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  for (const auto& r : kEvenUpper) {
    if (c >= r.first && c <= r.last && (c % 2) == 0) return c + 1;
  }
  for (const auto& r : kOddUpper) {
    if (c >= r.first && c <= r.last && (c % 2) == 1) return c + 1;
  }
  return c;
}

char* WideToUtf8(char* target, const char16_t* text, size_t units, size_t targetSize) {
  if (!text) return nullptr;
  return CopyOut(SXToUtf8(SXStringView(text, units)), target, targetSize);
}

char16_t* Utf8ToWide(char16_t* target, const char* text, size_t bytes, size_t targetUnits) {
  if (!text) return nullptr;
  return CopyOut(SXFromUtf8(std::string_view(text, bytes)), target, targetUnits);
}

char* AnsiToUtf8(char* target, const char* text, size_t bytes, size_t targetSize) {
  if (!text) return nullptr;
  // Through UTF-16, so that malformed bytes come out as U+FFFD.
  return CopyOut(SXToUtf8(SXFromUtf8(std::string_view(text, bytes))), target, targetSize);
}

char* Utf8ToAnsi(char* target, const char* text, size_t bytes, size_t targetSize) {
  return AnsiToUtf8(target, text, bytes, targetSize);
}

SXString Utf8ToWideAlloc(const char* text, size_t bytes) {
  return text ? SXFromUtf8(std::string_view(text, bytes)) : SXString();
}

std::string Utf8ToCodePageAlloc(const char* text, size_t bytes) {
  return text ? SXToUtf8(SXFromUtf8(std::string_view(text, bytes))) : std::string();
}

char16_t* MakeUpper(char16_t* text) {
  // Stops at the terminator, where the SXString form goes on through NUL units inside the text.
  for (char16_t* p = text; p && *p; ++p) *p = SXToUpper(*p);
  return text;
}

char16_t* MakeLower(char16_t* text) {
  for (char16_t* p = text; p && *p; ++p) *p = SXToLower(*p);
  return text;
}

SXString& MakeUpper(SXString& text) {
  for (char16_t& c : text) c = SXToUpper(c);
  return text;
}

SXString& MakeLower(SXString& text) {
  for (char16_t& c : text) c = SXToLower(c);
  return text;
}
