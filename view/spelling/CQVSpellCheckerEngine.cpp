/*
 * Combines several language checkers with two word lists into one answer. A word is correct if it
 * is ignored, is in the user's list, or is accepted by at least one checker; suggestions are
 * gathered from all checkers in the order they were added. The mutex is not recursive, so a method
 * holding it must not call another public method that takes it.
 */
#include "view/spelling/CQVSpellCheckerEngine.h"

#include <algorithm>

#include "view/spelling/CQVSpellChecker.h"
#include "view/spelling/CSpellLanguage.h"

namespace {

// The comparison is exact, so a listed word does not cover its other capitalisations.
bool Contains(const std::vector<SXString>& list, SXStringView word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

CQVSpellCheckerEngine::CQVSpellCheckerEngine(std::vector<SXString>* userWords)
    : userWords_(userWords ? userWords : &ownUserWords_) {}

CQVSpellCheckerEngine::~CQVSpellCheckerEngine() = default;

bool CQVSpellCheckerEngine::AddLanguage(const std::string& folder, const CSpellLanguage* language) {
  if (!language || !language->IsValidLocale() || !language->IsEnabled() ||
      !language->HasDictionaryFiles(folder)) {
    return false;
  }
  // The dictionary is loaded before the lock is taken, so checks on other threads do not wait for
  // the files.
  auto checker = std::make_unique<CQVSpellChecker>(folder, language);
  std::lock_guard<std::mutex> guard(lock_);
  checkers_.push_back(std::move(checker));
  return true;
}

bool CQVSpellCheckerEngine::AddLanguage(const std::vector<std::string>& folders,
                                        const CSpellLanguage* language) {
  if (!language) return false;
  const std::string folder = language->FindDictionaryFolder(folders);
  return !folder.empty() && AddLanguage(folder, language);
}

size_t CQVSpellCheckerEngine::GetCheckerCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return checkers_.size();
}

bool CQVSpellCheckerEngine::CheckWord(SXStringView word) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Contains(ignored_, word) || Contains(*userWords_, word)) return true;
  for (const auto& checker : checkers_) {
    if (checker->CheckWord(word)) return true;
  }
  return false;
}

bool CQVSpellCheckerEngine::Suggest(SXStringView word, std::vector<SXString>& out) {
  std::lock_guard<std::mutex> guard(lock_);
  out.clear();
  // Each checker appends, so two languages offering the same word leave it in the list twice.
  for (const auto& checker : checkers_) checker->Suggest(word, out);
  return !out.empty();
}

void CQVSpellCheckerEngine::IgnoreAll(SXStringView word) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!Contains(ignored_, word)) ignored_.emplace_back(word);
}

void CQVSpellCheckerEngine::AddWord(SXStringView word) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!Contains(*userWords_, word)) userWords_->emplace_back(word);
}

bool CQVSpellCheckerEngine::IsIgnored(SXStringView word) const {
  std::lock_guard<std::mutex> guard(lock_);
  return Contains(ignored_, word);
}

bool CQVSpellCheckerEngine::IsUserWord(SXStringView word) const {
  std::lock_guard<std::mutex> guard(lock_);
  return Contains(*userWords_, word);
}
