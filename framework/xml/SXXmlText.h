#pragma once
// Text helpers of the XML readers and writers.

#include <cstdarg>
#include <string>
#include <string_view>

#include "framework/core/SXString.h"

// Replaces every occurrence of `from` in `text` by `to`, going on after each replacement (so
// `to` is never searched again). Nothing happens for an empty `from`.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);
void ReplaceAll(SXString& text, SXStringView from, SXStringView to);

// printf-style formatting into a string of exactly the needed size.
std::string SXFormatV(const char* format, va_list args);
std::string SXFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
