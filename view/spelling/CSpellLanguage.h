#pragma once
// One candidate spelling language: a locale with its names and its dictionary pair.

#include <string>
#include <vector>

#include "framework/core/SXString.h"

class CSpellLanguage {
 public:
  // `localeName` is a POSIX locale name such as "en_US" (the part before any "." or "@").
  explicit CSpellLanguage(const std::string& localeName);
  ~CSpellLanguage();

  bool SetEnabled(bool enabled);  // -> the previous value
  bool IsEnabled() const { return enabled_; }
  // True when the locale names a language and a country this system knows.
  bool IsValidLocale() const;
  bool HasNames() const { return hasNames_; }

  const std::string& GetLocaleName() const { return localeName_; }
  const SXString& GetLanguageName() const { return languageName_; }
  const SXString& GetIso639Name() const { return iso639_; }
  const SXString& GetIso3166Name() const { return iso3166_; }
  // ISO 639 name + "_" + ISO 3166 name, such as "en_US".
  SXString GetDictionaryName() const;

  // True when `folder` holds both the ".aff" and the ".dic" file of the language.
  bool HasDictionaryFiles(const std::string& folder) const;
  // The first of `folders` that holds both files; empty when none does.
  std::string FindDictionaryFolder(const std::vector<std::string>& folders) const;

  // Where dictionaries are looked for: "dicts" beside the program, then the system's folder.
  static std::vector<std::string> DefaultDictionaryFolders();

 private:
  std::string localeName_;
  SXString languageName_;
  SXString iso639_;
  SXString iso3166_;
  bool hasNames_ = false;
  bool enabled_ = true;
};
