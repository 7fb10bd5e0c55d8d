/*
 * Replaces substrings in narrow and wide strings through one shared template, and formats
 * printf-style text by measuring it first and writing it second.
 */
#include "framework/xml/SXXmlText.h"

#include <cstdio>

namespace {
template <class S, class V>
void ReplaceAllIn(S& text, V from, V to) {
  if (from.empty()) return;
  // Resuming behind the inserted text keeps the loop finite when `to` contains `from`: "a" to "aa"
  // turns "aba" into "aabaa".
  for (size_t pos = text.find(from); pos != S::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}
}  // namespace

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  ReplaceAllIn(text, from, to);
}

void ReplaceAll(SXString& text, SXStringView from, SXStringView to) {
  ReplaceAllIn(text, from, to);
}

std::string SXFormatV(const char* format, va_list args) {
  if (format == nullptr) return {};
  va_list copy;
  // Measuring uses up an argument list, so it runs on a copy and `args` stays fresh for the second
  // pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  return text;
}

std::string SXFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = SXFormatV(format, args);
  va_end(args);
  return text;
}
