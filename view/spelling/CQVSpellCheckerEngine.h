#pragma once
// The process-wide spelling engine: the checkers of the enabled languages, the words ignored until
// the program ends, and the user's own word list. One lock guards every operation, because the
// background checkers and the interface thread use the engine at the same time.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/SXString.h"

class CQVSpellChecker;
class CSpellLanguage;

class CQVSpellCheckerEngine {
 public:
  // `userWords` is the application's list (kept by the caller, changed only through the engine
  // while the engine lives); null gives the engine a list of its own.
  explicit CQVSpellCheckerEngine(std::vector<SXString>* userWords = nullptr);
  virtual ~CQVSpellCheckerEngine();
  CQVSpellCheckerEngine(const CQVSpellCheckerEngine&) = delete;
  CQVSpellCheckerEngine& operator=(const CQVSpellCheckerEngine&) = delete;

  // Adds a checker for an installed, enabled language whose dictionary pair lies in `folder`.
  bool AddLanguage(const std::string& folder, const CSpellLanguage* language);
  // The same, with the first folder that holds the pair.
  bool AddLanguage(const std::vector<std::string>& folders, const CSpellLanguage* language);
  size_t GetCheckerCount() const;

  bool CheckWord(SXStringView word);
  // Empties `out`, then appends every checker's suggestions; true when there are any.
  bool Suggest(SXStringView word, std::vector<SXString>& out);
  void IgnoreAll(SXStringView word);
  void AddWord(SXStringView word);
  bool IsIgnored(SXStringView word) const;
  bool IsUserWord(SXStringView word) const;

 private:
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<CQVSpellChecker>> checkers_;
  std::vector<SXString> ignored_;
  std::vector<SXString> ownUserWords_;
  std::vector<SXString>* userWords_;
};
