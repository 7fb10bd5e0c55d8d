#pragma once
// Buffer-filling text conversions and case changes for callers that work on C buffers. The
// conversions themselves are those of framework/core/SXString.h; the system's narrow ("ANSI")
// encoding is UTF-8 here.

#include <cstddef>
#include <string>

#include "framework/core/SXString.h"

// Each converts `text` into the caller's buffer, terminates it and returns the buffer, or null
// when nothing was converted (no text, or the result with its terminator does not fit).
char* WideToUtf8(char* target, const char16_t* text, size_t units, size_t targetSize);
char16_t* Utf8ToWide(char16_t* target, const char* text, size_t bytes, size_t targetUnits);
char* AnsiToUtf8(char* target, const char* text, size_t bytes, size_t targetSize);
char* Utf8ToAnsi(char* target, const char* text, size_t bytes, size_t targetSize);

// Owned results; the length plus one is the room a C buffer would need.
SXString Utf8ToWideAlloc(const char* text, size_t bytes);
std::string Utf8ToCodePageAlloc(const char* text, size_t bytes);

// Change the case in place and return the text (null stays null). Covers Latin, Greek and
// Cyrillic letters; other characters stay as they are.
char16_t* MakeUpper(char16_t* text);
char16_t* MakeLower(char16_t* text);
SXString& MakeUpper(SXString& text);
SXString& MakeLower(SXString& text);
char16_t SXToUpper(char16_t c);
char16_t SXToLower(char16_t c);
