/*
 * Turns a POSIX locale name into language and country codes and finds the matching Hunspell
 * dictionary pair on disk. The constructor does the parsing once; if it returns early, hasNames_
 * stays false, and the locale and file checks then answer false. Folder searches build their paths
 * from the codes stored there.
 */
#include "view/spelling/CSpellLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <filesystem>

#include "view/platform/QtStrings.h"

namespace {

bool IsAsciiLetters(const std::string& s, size_t minLen, size_t maxLen, bool upper) {
  if (s.size() < minLen || s.size() > maxLen) return false;
  for (char c : s) {
    if (upper ? (c < 'A' || c > 'Z') : (c < 'a' || c > 'z')) return false;
  }
  return true;
}

// An empty folder stays empty: adding a slash would turn it into the file system's root.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

CSpellLanguage::CSpellLanguage(const std::string& localeName) {
  // "en_US.UTF-8" becomes "en_US"; with no "." or "@", the whole name is kept.
  localeName_ = localeName.substr(0, localeName.find_first_of(".@"));
  const size_t sep = localeName_.find('_');
  const std::string lang = localeName_.substr(0, sep);
  const std::string country =
      sep == std::string::npos ? std::string() : localeName_.substr(sep + 1);
  // Only well-formed names reach the file system as part of a dictionary path.
  if (!IsAsciiLetters(lang, 2, 3, false) || !IsAsciiLetters(country, 2, 2, true)) return;
  const QLocale locale(QString::fromStdString(localeName_));
  // QLocale falls back to the C locale for a language it doesn't know.
  if (locale.language() == QLocale::C) return;
  const QString name = QLocale::languageToString(locale.language());
  if (name.isEmpty()) return;
  languageName_ = FromQString(name);
  iso639_ = SXFromUtf8(lang);
  iso3166_ = SXFromUtf8(country);
  hasNames_ = true;
}

CSpellLanguage::~CSpellLanguage() = default;

bool CSpellLanguage::SetEnabled(bool enabled) {
  const bool previous = enabled_;
  enabled_ = enabled;
  return previous;
}

// QLocale may substitute another territory for an unknown pairing, so the territory it settled on
// is compared with the one asked for.
bool CSpellLanguage::IsValidLocale() const {
  if (!hasNames_) return false;
  const QLocale locale(QString::fromStdString(localeName_));
  return locale.language() != QLocale::C &&
         QLocale::territoryToCode(locale.territory()) == QString::fromStdString(SXToUtf8(iso3166_));
}

SXString CSpellLanguage::GetDictionaryName() const {
  return iso639_ + u"_" + iso3166_;
}

bool CSpellLanguage::HasDictionaryFiles(const std::string& folder) const {
  if (!hasNames_) return false;
  const std::string base = WithSlash(folder) + SXToUtf8(GetDictionaryName());
  std::error_code ec;
  // With the error code, an unreadable folder counts as having no file instead of throwing.
  return std::filesystem::is_regular_file(base + ".aff", ec) &&
         std::filesystem::is_regular_file(base + ".dic", ec);
}

std::string CSpellLanguage::FindDictionaryFolder(const std::vector<std::string>& folders) const {
  for (const auto& folder : folders) {
    if (HasDictionaryFiles(folder)) return WithSlash(folder);
  }
  return {};
}

std::vector<std::string> CSpellLanguage::DefaultDictionaryFolders() {
  std::vector<std::string> folders;
  // applicationDirPath() needs an application object. This folder goes first, so
  // FindDictionaryFolder prefers its dictionaries to the system's.
  if (QCoreApplication::instance()) {
    folders.push_back(QCoreApplication::applicationDirPath().toStdString() + "/dicts/");
  }
  folders.push_back("/usr/share/hunspell/");
  return folders;
}
