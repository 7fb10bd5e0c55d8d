/*
 * Walks through topic names and notes, stopping at each word the engine flags. SetTexts collects
 * the topics and Start resets the walk; FindNext then shows the word at the current index, and
 * NextText moves on when a text has none left. Ignore advances the index, while the other actions
 * alter the engine or the text, flag the text again and keep the index. The entries hold plain
 * pointers, so topics and tasks must stay alive during the walk.
 */
#include "dialogs/spelling/CLMSpellCheckDlgController.h"

#include "document/CLMDocument.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/spelling/CSpellCheckWorker.h"
#include "view/spelling/SXSpellSettings.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/CSXRtfReader.h"

namespace {
bool IsRich(const SXString& text) {
  return CSXRtfReader::IsRtf(SXStringView(text));
}
}  // namespace

void CLMSpellCheckDlgController::SetTexts(CLMDocument* document, std::vector<ILMBranchPos*> topics,
                                          bool noteOnly,
                                          std::shared_ptr<CQVSpellCheckerEngine> engine) {
  document_ = document;
  engine_ = engine ? std::move(engine) : GetSpellCheckerEngine();
  noteOnly_ = noteOnly;
  entries_.clear();
  for (ILMBranchPos* topic : topics) {
    ILPTreeItem* item = topic ? topic->GetTreeItem() : nullptr;
    ILPTask* task = item ? item->GetTask() : nullptr;
    // A topic without its task has no text to check.
    if (task) entries_.push_back({topic, task});
    // Breaks after the first topic that has a task, so leading topics without one are passed over.
    if (noteOnly_ && !entries_.empty()) break;
  }
  finished_ = false;
  entry_ = 0;
  place_ = 0;
}

std::vector<CLMSpellCheckDlgController::Range> CLMSpellCheckDlgController::Flagged(
    const SXString& text) const {
  // Without an engine or text nothing counts as unknown, which lets the walk pass straight over
  // empty notes.
  if (!engine_ || text.empty()) return {};
  CSpellCheckWorker worker(engine_);
  worker.SetText(SXStringView(text));
  worker.Start();  // returns after the first full pass
  std::vector<Range> out;
  for (const auto& [start, end] : worker.GetRanges())
    if (end > start) out.emplace_back(start, end);
  worker.Stop();
  return out;
}

// Word positions are offsets into this plain form. For text that is not RTF it is the stored
// string itself, so the offsets also fit the stored text.
SXString CLMSpellCheckDlgController::PlainOf(const SXString& stored) const {
  if (!IsRich(stored)) return stored;
  std::unique_ptr<CSXRichTextService> service = CreateRichTextService();
  service->SetText(SXStringView(stored));
  return service->GetText(false);
}

SXString CLMSpellCheckDlgController::StoredText() const {
  if (entry_ >= entries_.size()) return {};
  ILPTask* task = entries_[entry_].task;
  return place_ == kPlaceNote ? task->GetNote() : task->GetName();
}

ILMBranchPos* CLMSpellCheckDlgController::CurrentTopic() const {
  return !finished_ && entry_ < entries_.size() ? entries_[entry_].topic : nullptr;
}

SXString CLMSpellCheckDlgController::CurrentWord() const {
  // The bounds are checked before the unsigned casts, so an empty or outdated range gives an empty
  // word.
  if (finished_ || word_.second <= word_.first || static_cast<size_t>(word_.second) > text_.size())
    return {};
  return text_.substr(static_cast<size_t>(word_.first),
                      static_cast<size_t>(word_.second - word_.first));
}

bool CLMSpellCheckDlgController::Start() {
  finished_ = false;
  entry_ = 0;
  place_ = 0;
  text_.clear();
  ranges_.clear();
  wordIndex_ = 0;
  word_ = {0, 0};
  suggestions_.clear();
  // FindNext uses the engine without a check, so a walk without one ends here.
  if (!engine_) return Finish();
  return FindNext();
}

bool CLMSpellCheckDlgController::NextText() {
  for (;;) {
    // Place 0 means the walk has not begun, so the first entry is taken without advancing. The
    // order is then name 0, note 0, name 1, note 1; in note-only mode it is note 0 and the end.
    if (place_ == 0) {
      place_ = noteOnly_ ? kPlaceNote : kPlaceText;
    } else if (place_ == kPlaceText) {
      place_ = kPlaceNote;
    } else {
      if (noteOnly_) return false;
      ++entry_;
      place_ = kPlaceText;
    }
    if (entry_ >= entries_.size()) return false;
    text_ = PlainOf(StoredText());
    ranges_ = Flagged(text_);
    wordIndex_ = 0;
    if (!ranges_.empty()) return true;
  }
}

bool CLMSpellCheckDlgController::FindNext() {
  // NextText succeeds only with at least one range and the index at 0, so one successful move ends
  // the loop.
  while (wordIndex_ >= ranges_.size()) {
    if (!NextText()) return Finish();
  }
  word_ = ranges_[wordIndex_];
  suggestions_.clear();
  engine_->Suggest(SXStringView(CurrentWord()), suggestions_);
  // Called last, so the callback can already read the new word and its suggestions.
  if (onShow) onShow(entries_[entry_].topic, place_, word_);
  return true;
}

bool CLMSpellCheckDlgController::Finish() {
  finished_ = true;
  text_.clear();
  ranges_.clear();
  suggestions_.clear();
  word_ = {0, 0};
  return false;
}

void CLMSpellCheckDlgController::Recheck() {
  text_ = PlainOf(StoredText());
  ranges_ = Flagged(text_);
}

bool CLMSpellCheckDlgController::Ignore() {
  if (finished_) return false;
  // The text is unchanged, so its ranges still hold and only the index moves.
  ++wordIndex_;
  return FindNext();
}

bool CLMSpellCheckDlgController::IgnoreAll() {
  if (finished_) return false;
  engine_->IgnoreAll(SXStringView(CurrentWord()));
  // The ignored word no longer counts, so the index stays.
  Recheck();
  return FindNext();
}

bool CLMSpellCheckDlgController::Add() {
  if (finished_) return false;
  const SXString word = CurrentWord();
  engine_->AddWord(SXStringView(word));
  if (userWords_) {
    bool known = false;
    // The engine gets the word in any case; the list takes it once, and the callback runs only
    // when the list grew.
    for (const SXString& w : *userWords_) known = known || w == word;
    if (!known) {
      userWords_->push_back(word);
      if (onWordAdded) onWordAdded();
    }
  }
  Recheck();
  return FindNext();
}

bool CLMSpellCheckDlgController::Change(const SXString& replacement) {
  if (finished_) return false;
  // An empty replacement changes nothing and leaves the same word shown.
  if (replacement.empty() || entry_ >= entries_.size()) return true;
  const SXString stored = StoredText();
  SXString changed;
  if (IsRich(stored)) {
    // The positions are those of the same document's plain text, so they match exactly.
    std::unique_ptr<CSXRichTextService> service = CreateRichTextService();
    service->SetText(SXStringView(stored));
    service->SetSelection(word_.first, word_.second);
    service->ReplaceSelection(SXStringView(replacement));
    changed = service->GetText(true);
  } else {
    changed = stored;
    changed.replace(static_cast<size_t>(word_.first),
                    static_cast<size_t>(word_.second - word_.first), replacement);
  }
  {
    // Both scopes close before Recheck reads the text back, the kernel change first and the
    // command frame last.
    const CLMCommandFrame step(document_);
    const CLMKernelChange change(document_);
    ILPTask* task = entries_[entry_].task;
    if (place_ == kPlaceNote) {
      task->SetNote(changed);
    } else {
      task->SetName(changed);
    }
  }
  // A replacement that is itself unknown is shown next: the index stays.
  Recheck();
  return FindNext();
}
