/*
 * Converts doubles to and from text with the locale-independent charconv calls, so the decimal
 * separator is a point under any process locale.
 */
#include "framework/platform/SXCNumbers.h"

#include <charconv>
#include <system_error>

std::string SXFormatDoubleC(double value) {
  char buffer[400];  // the largest double has 309 digits before the point
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return "0.000000";
  return std::string(buffer, r.ptr);
}

std::string SXFormatFloatC(float value) {
  return SXFormatDoubleC(static_cast<double>(value));
}

bool SXParseDoubleC(std::string_view text, double& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars takes a minus itself, so without this check "+-5" would be read as -5.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return false;
  double parsed = 0;
  const auto r = std::from_chars(text.data() + i, text.data() + text.size(), parsed);
  if (r.ec == std::errc::invalid_argument) return false;
  // A number beyond the range of a double is refused rather than guessed.
  if (r.ec == std::errc::result_out_of_range) return false;
  // Reached only on success, so a failed parse leaves the caller's value untouched; " -2.5x" gives
  // -2.5.
  value = negative ? -parsed : parsed;
  return true;
}
