#pragma once
// The spelling settings of the program: one table of the languages the preferences can name,
// keyed by the language ids stored in "LangDictMap", each mapped to the Hunspell dictionary of its
// locale; the stored choice; the user's own words in "user.dic"; and the engine made from them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/SXString.h"

class CQVSpellCheckerEngine;

struct SLMSpellLanguageRow {
  uint32_t id;         // the stored language id
  const char* locale;  // the dictionary's name, such as "en_US"
};
std::span<const SLMSpellLanguageRow> LMSpellLanguageTable();
// 0 when the locale ("de_DE", also "de_DE.UTF-8") is not in the table.
uint32_t LMSpellLanguageId(std::string_view locale);
// Null when the id is not in the table.
const SLMSpellLanguageRow* LMFindSpellLanguage(uint32_t id);

struct SLMSpellChoice {
  bool useSpellCheck = true;
  std::set<uint32_t> enabled;  // ids of the chosen languages
  bool operator==(const SLMSpellChoice&) const = default;
};
// "UseSpellCheck", "SizeOfLangDictMap" and "LangDictMap" of the group "Preferences". Every whole id
// the block holds is enabled; a block shorter than one id, or longer than the count's ids,
// enables nothing.
SLMSpellChoice LMLoadSpellChoice();
bool LMSaveSpellChoice(const SLMSpellChoice& choice);

// A language of the table with its dictionary pair found in one of `folders`, and its name for
// the list.
struct SLMInstalledLanguage {
  uint32_t id;
  std::string locale;
  std::string folder;
  SXString name;  // "English (United States)"
};
std::vector<SLMInstalledLanguage> LMInstalledSpellLanguages(
    const std::vector<std::string>& folders);

// The languages that check: the chosen ones that are installed; without any, the system's
// locale, else "en_US", when installed.
std::vector<SLMInstalledLanguage> LMActiveSpellLanguages(const SLMSpellChoice& choice,
                                                         std::string_view systemLocale,
                                                         const std::vector<std::string>& folders);
// An engine with those languages that knows the user's words.
std::shared_ptr<CQVSpellCheckerEngine> LMBuildSpellEngine(
    const std::vector<SLMInstalledLanguage>& languages, const std::vector<SXString>& userWords);

// The user's words, one per line in UTF-8. Lines that are empty are skipped; lines that are not
// one word (white space or control characters inside, not UTF-8, longer than kLMMaxUserWord) are
// left out and told in `bad` as "line N: reason". False when the file exists but cannot be read.
inline constexpr size_t kLMMaxUserWord = 100;
bool LMReadUserWords(const std::filesystem::path& path, std::vector<SXString>& words,
                     std::vector<std::string>& bad);
// Written beside and renamed over the old file, so a failure leaves it whole.
bool LMWriteUserWords(const std::filesystem::path& path, const std::vector<SXString>& words);
// "user.dic" beside the settings file; empty without a home folder.
std::filesystem::path LMUserWordsPath();
// Whether a word may go into the list.
bool LMIsUserWord(SXStringView word);

// The program's list of user words, kept for the run.
std::vector<SXString>& LMUserWords();

// Start-up and the preferences: reads the choice and the user's words, makes the engine and turns
// checking on or off. False when no dictionary is installed (nothing is then checked). The lines
// of user.dic that were left out are told in `bad`.
bool LMStartSpellingFromSettings(std::string_view systemLocale, std::vector<std::string>* bad);
// The same after the preferences or the user dictionary changed: the engine is made again from
// the given choice and the program's word list. In the background, the dictionaries are loaded on
// another thread and the first use of the engine waits for them (start-up goes on meanwhile).
bool LMRestartSpelling(const SLMSpellChoice& choice, std::string_view systemLocale,
                       bool inBackground = false);
