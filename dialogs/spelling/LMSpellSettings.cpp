/*
 * Turns the stored language choice, the installed dictionaries and the user's word file into the
 * spelling engine. At start-up the word file is read into the program's list first, then the
 * choice is loaded and the restart function picks the active languages, builds an engine and
 * installs it. The restart takes its words from that shared list, so the list must be up to date
 * before the call. Saving the choice or the words does not touch the running engine.
 */
#include "dialogs/spelling/LMSpellSettings.h"

#include <QLocale>
#include <QString>
#include <array>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <system_error>

#include "framework/app/CSXPreferencesArch.h"
#include "framework/platform/CSXRegistry.h"
#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/spelling/CSpellLanguage.h"
#include "view/spelling/SXSpellSettings.h"

namespace {

// Windows language ids, as the stored choice holds them.
constexpr std::array<SLMSpellLanguageRow, 32> kLanguages{{
    {0x0409, "en_US"}, {0x0809, "en_GB"}, {0x0C09, "en_AU"}, {0x1009, "en_CA"}, {0x1409, "en_NZ"},
    {0x1C09, "en_ZA"}, {0x0407, "de_DE"}, {0x0807, "de_CH"}, {0x0C07, "de_AT"}, {0x040C, "fr_FR"},
    {0x0C0C, "fr_CA"}, {0x080C, "fr_BE"}, {0x0410, "it_IT"}, {0x0C0A, "es_ES"}, {0x080A, "es_MX"},
    {0x0816, "pt_PT"}, {0x0416, "pt_BR"}, {0x0413, "nl_NL"}, {0x0813, "nl_BE"}, {0x041D, "sv_SE"},
    {0x0406, "da_DK"}, {0x0414, "nb_NO"}, {0x0814, "nn_NO"}, {0x040B, "fi_FI"}, {0x0415, "pl_PL"},
    {0x0405, "cs_CZ"}, {0x041B, "sk_SK"}, {0x040E, "hu_HU"}, {0x0419, "ru_RU"}, {0x0422, "uk_UA"},
    {0x0408, "el_GR"}, {0x041F, "tr_TR"},
}};

constexpr const char16_t* kGroup = u"Preferences";
// Bounds the stored count before it sizes a buffer; 1024 ids take 4096 bytes.
constexpr uint32_t kMaxStoredLanguages = 1024;

// Besides blank and tab this covers the no-break space, the ideographic space and the range U+2000
// to U+200B, which ends with the zero-width space.
bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0x00A0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
}

// Strict UTF-8 to UTF-16; false on a malformed sequence.
bool DecodeUtf8(const std::string& bytes, SXString& out) {
  out.clear();
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    uint32_t cp = 0;
    size_t more = 0;
    // The lead byte gives the number of continuation bytes. 0xC0 and 0xC1 are refused because they
    // could only spell values below 0x80 in two bytes, so two-byte forms need no range check
    // later.
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0 && b >= 0xC2) {
      cp = b & 0x1F;
      more = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      more = 2;
    } else if ((b & 0xF8) == 0xF0 && b <= 0xF4) {
      cp = b & 0x07;
      more = 3;
    } else {
      return false;
    }
    // The last continuation byte sits at i + more and must lie inside the string: with 3 bytes, i
    // = 1 and more = 2, index 3 is past the end.
    if (i + more >= bytes.size() && more > 0) return false;
    for (size_t k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses values written longer than needed, surrogates, and values above the Unicode limit.
    if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    if (cp >= 0x10000) {
      // Above U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, which gives D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += more + 1;
  }
  return true;
}

}  // namespace

std::span<const SLMSpellLanguageRow> LMSpellLanguageTable() {
  // The span views a constant table with static storage, so it stays valid for the whole run.
  return kLanguages;
}

uint32_t LMSpellLanguageId(std::string_view locale) {
  // Cuts the encoding or modifier: "de_DE.UTF-8" becomes "de_DE". Without either, the search gives
  // npos and the whole name stays. The comparison is exact, so "de" alone gives 0.
  locale = locale.substr(0, locale.find_first_of(".@"));
  for (const SLMSpellLanguageRow& row : kLanguages)
    if (locale == row.locale) return row.id;
  return 0;
}

const SLMSpellLanguageRow* LMFindSpellLanguage(uint32_t id) {
  for (const SLMSpellLanguageRow& row : kLanguages)
    if (row.id == id) return &row;
  return nullptr;
}

SLMSpellChoice LMLoadSpellChoice() {
  SLMSpellChoice choice;
  CSXPreferencesArch ar(true);
  // Without the group the defaults stand: checking on, no language chosen.
  if (!ar.OpenGroup(kGroup)) return choice;
  int value = 0;
  if (ar.ReadInt(u"UseSpellCheck", value)) choice.useSpellCheck = value > 0;
  int count = 0;
  if (ar.ReadInt(u"SizeOfLangDictMap", count) && count > 0 &&
      static_cast<uint32_t>(count) <= kMaxStoredLanguages) {
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    const uint32_t bytes =
        ar.ReadBinary(u"LangDictMap", ids.data(), static_cast<uint32_t>(ids.size() * 4));
    // Counts the bytes actually read, not the stored count, so unfilled entries are not taken as
    // ids: 10 bytes give two ids. The set merges duplicates.
    for (uint32_t i = 0; i < bytes / 4; ++i) choice.enabled.insert(ids[i]);
  }
  ar.CloseGroup();
  return choice;
}

bool LMSaveSpellChoice(const SLMSpellChoice& choice) {
  CSXPreferencesArch ar(false);
  if (!ar.OpenGroup(kGroup)) return false;
  const std::vector<uint32_t> ids(choice.enabled.begin(), choice.enabled.end());
  bool ok = ar.WriteBinary(u"LangDictMap", ids.data(), static_cast<uint32_t>(ids.size() * 4));
  // The write stands before "&& ok", so it is still tried after an earlier one failed. An empty
  // choice stores the count 0, and loading then skips the block.
  ok = ar.WriteInt(u"SizeOfLangDictMap", static_cast<int>(ids.size())) && ok;
  ok = ar.WriteInt(u"UseSpellCheck", choice.useSpellCheck ? 1 : 0) && ok;
  ar.CloseGroup();
  return ok;
}

std::vector<SLMInstalledLanguage> LMInstalledSpellLanguages(
    const std::vector<std::string>& folders) {
  std::vector<SLMInstalledLanguage> out;
  for (const SLMSpellLanguageRow& row : kLanguages) {
    const CSpellLanguage language(row.locale);
    const std::string folder = language.FindDictionaryFolder(folders);
    // A language without a dictionary in the folders is left out; the rest keep the table's order.
    if (folder.empty()) continue;
    const QLocale locale(QString::fromLatin1(row.locale));
    const QString name =
        QStringLiteral("%1 (%2)").arg(QLocale::languageToString(locale.language()),
                                      QLocale::territoryToString(locale.territory()));
    out.push_back({row.id, row.locale, folder, name.toStdU16String()});
  }
  return out;
}

std::vector<SLMInstalledLanguage> LMActiveSpellLanguages(const SLMSpellChoice& choice,
                                                         std::string_view systemLocale,
                                                         const std::vector<std::string>& folders) {
  const std::vector<SLMInstalledLanguage> installed = LMInstalledSpellLanguages(folders);
  std::vector<SLMInstalledLanguage> active;
  // Chosen ids without an installed dictionary drop out here, and the result follows the table's
  // order, not the choice's.
  for (const SLMInstalledLanguage& language : installed)
    if (choice.enabled.count(language.id)) active.push_back(language);
  if (!active.empty()) return active;
  // Tried in order, one language at most: for "fr_FR" without a French dictionary, US English is
  // used if installed. Id 0 marks a system locale outside the table and is skipped.
  for (const uint32_t id : {LMSpellLanguageId(systemLocale), LMSpellLanguageId("en_US")}) {
    for (const SLMInstalledLanguage& language : installed)
      if (id != 0 && language.id == id) return {language};
  }
  return {};
}

std::shared_ptr<CQVSpellCheckerEngine> LMBuildSpellEngine(
    const std::vector<SLMInstalledLanguage>& languages, const std::vector<SXString>& userWords) {
  // The engine keeps a list of its own, so a later edit of the program's list never races its
  // checkers; the list is handed over by adding each word.
  auto engine = std::make_shared<CQVSpellCheckerEngine>();
  for (const SLMInstalledLanguage& row : languages) {
    CSpellLanguage language(row.locale);
    engine->AddLanguage(row.folder, &language);
  }
  for (const SXString& word : userWords) engine->AddWord(word);
  return engine;
}

bool LMIsUserWord(SXStringView word) {
  // The length counts UTF-16 units, so a character above U+FFFF takes two of the hundred.
  if (word.empty() || word.size() > kLMMaxUserWord) return false;
  // The line and paragraph separators U+2028 and U+2029 lie outside the range IsSpace covers, so
  // they are tested separately.
  for (const char16_t c : word)
    if (c < 0x20 || c == 0x7F || IsSpace(c) || c == 0x2028 || c == 0x2029) return false;
  return true;
}

bool LMReadUserWords(const std::filesystem::path& path, std::vector<SXString>& words,
                     std::vector<std::string>& bad) {
  // Cleared before the file is looked for, so a missing file succeeds with an empty list.
  words.clear();
  bad.clear();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Empty lines count too, so a reported number matches the line in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A byte order mark can only open the file. This runs before the empty test, so a first line
    // holding nothing else is skipped rather than reported.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (line.empty()) continue;
    SXString word;
    const char* reason = nullptr;
    // The length is tested before LMIsUserWord, which also refuses long words, so that they get
    // their own reason.
    if (!DecodeUtf8(line, word)) {
      reason = "not UTF-8";
    } else if (word.size() > kLMMaxUserWord) {
      reason = "longer than a word";
    } else if (!LMIsUserWord(word)) {
      reason = "not one word";
    }
    if (reason != nullptr) {
      bad.push_back("line " + std::to_string(number) + ": " + reason);
      continue;
    }
    bool known = false;
    // A repeated word is dropped without a report; the first one keeps its place.
    for (const SXString& w : words) known = known || w == word;
    if (!known) words.push_back(std::move(word));
  }
  // Reaching the end sets the eof and fail bits but not the bad bit, so only a real read error
  // gives false. Words read before it stay in the list.
  return !in.bad();
}

bool LMWriteUserWords(const std::filesystem::path& path, const std::vector<SXString>& words) {
  if (path.empty()) return false;
  std::error_code ec;
  // The error is not looked at here: if the folder is still missing, opening the new file fails
  // below.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path temp = path;
  // "user.dic" gives "user.dic.new" in the same folder, so the rename stays within one file
  // system.
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const SXString& word : words) out << SXToUtf8(word) << '\n';
    // Pushes buffered words out so that a full disk shows in the stream state before the old file
    // is replaced. The block then closes the stream ahead of the rename.
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

std::filesystem::path LMUserWordsPath() {
  const std::filesystem::path settings = CSXRegistry::DefaultPath();
  // An empty path passes through: reading then finds no file and gives no words, and writing
  // refuses it.
  return settings.empty() ? settings : settings.parent_path() / "user.dic";
}

std::vector<SXString>& LMUserWords() {
  // Created on the first call and shared by all callers through the reference. Nothing here locks
  // it.
  static std::vector<SXString> words;
  return words;
}

bool LMRestartSpelling(const SLMSpellChoice& choice, std::string_view systemLocale,
                       bool inBackground) {
  const std::vector<SLMInstalledLanguage> languages =
      LMActiveSpellLanguages(choice, systemLocale, CSpellLanguage::DefaultDictionaryFolders());
  // With no dictionary the old engine is removed and checking is turned off, whatever the choice
  // says.
  if (languages.empty()) {
    SetSpellCheckerEngine(nullptr);
    SetSpellCheckEnabled(false);
    return false;
  }
  if (inBackground) {
    // The thread has copies of its own: the program's word list may change meanwhile.
    SetSpellCheckerEngineWhenBuilt(std::async(
        std::launch::async,
        [languages, words = LMUserWords()] { return LMBuildSpellEngine(languages, words); }));
  } else {
    SetSpellCheckerEngine(LMBuildSpellEngine(languages, LMUserWords()));
  }
  // The engine is set even when the choice turns checking off, so true means that a dictionary was
  // found, not that checking is on.
  SetSpellCheckEnabled(choice.useSpellCheck);
  return true;
}

bool LMStartSpellingFromSettings(std::string_view systemLocale, std::vector<std::string>* bad) {
  std::vector<std::string> badLines;
  // Must come before the restart, which builds the engine from this list.
  LMReadUserWords(LMUserWordsPath(), LMUserWords(), badLines);
  if (bad) *bad = std::move(badLines);
  return LMRestartSpelling(LMLoadSpellChoice(), systemLocale);
}
