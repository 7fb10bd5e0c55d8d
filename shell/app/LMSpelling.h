#pragma once
// Spelling while typing: the program's spelling engine with the dictionary of the user's
// language (English when that one is not installed), set up once at start-up.

#include <string>

// Makes the engine and turns checking on or off; false when no dictionary was found (then
// nothing is checked). `locale` is a POSIX locale name such as "de_DE".
bool LMStartSpelling(const std::string& locale, bool enabled);
// The "UseSpellCheck" preference (on unless the user turned it off).
bool LMUseSpellCheckPreference();
