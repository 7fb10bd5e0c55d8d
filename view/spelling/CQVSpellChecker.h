#pragma once
// One open Hunspell dictionary with the conversions between UTF-16 and the dictionary's encoding.
// Not thread-safe: the engine serialises every use.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/SXString.h"
#include "view/spelling/CSpellLanguage.h"

class Hunspell;

class CQVSpellChecker {
 public:
  // Words whose dictionary form needs more bytes are not correct and get no suggestions.
  static constexpr size_t kMaxWordBytes = 99;
  static constexpr size_t kMaxSuggestionUnits = 100;

  // `folder` holds the language's ".aff" and ".dic" files (UTF-8 path, trailing slash optional).
  CQVSpellChecker(const std::string& folder, const CSpellLanguage* language);
  virtual ~CQVSpellChecker();
  CQVSpellChecker(const CQVSpellChecker&) = delete;
  CQVSpellChecker& operator=(const CQVSpellChecker&) = delete;

  bool IsOpen() const { return dictionary_ != nullptr; }
  // The checker's own copy: the language table may change while the engine lives on.
  const CSpellLanguage* GetLanguage() const { return language_ ? &*language_ : nullptr; }
  bool CheckWord(SXStringView word);
  // Appends the dictionary's suggestions for the word.
  void Suggest(SXStringView word, std::vector<SXString>& out);

 private:
  bool ToDictionary(SXStringView word, std::string& out);

  std::optional<CSpellLanguage> language_;
  std::unique_ptr<Hunspell> dictionary_;
  void* toDictionary_;    // iconv handle; (void*)-1 when not open
  void* fromDictionary_;  // iconv handle; (void*)-1 when not open
};
