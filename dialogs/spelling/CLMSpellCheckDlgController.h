#pragma once
// Tools > Spelling: a walk over the texts of a page's topics, each topic's text and then its note,
// that stops at every word the spelling engine does not know. Ignore skips the word, Ignore All
// and Add make the engine accept it, Change writes the replacement into the topic as one undo step.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/SXString.h"

class CLMDocument;
class CQVSpellCheckerEngine;
class ILMBranchPos;
class ILPTask;

class CLMSpellCheckDlgController : public CSXDialogController {
 public:
  using Range = std::pair<int32_t, int32_t>;  // start, end (exclusive)
  enum Place : int32_t { kPlaceText = 1, kPlaceNote = 2 };

  std::unique_ptr<CSXDlgData> CreateData() override { return std::make_unique<CSXDlgData>(); }
  // Nothing to run without showing: ShowDialog runs the window modally.
  int32_t RunModal() override { return 1; }
  int32_t ShowDialog() override {
    CSXDialog* dialog = GetDialog();
    return dialog && dialog->RunModal() ? 1 : 0;
  }

  // The topics to check in walk order; with `noteOnly` only the first topic's note. The engine is
  // the program's unless one is given.
  void SetTexts(CLMDocument* document, std::vector<ILMBranchPos*> topics, bool noteOnly,
                std::shared_ptr<CQVSpellCheckerEngine> engine = nullptr);
  // Added words also go into this list (the program's, saved by `onWordAdded`).
  void SetUserWords(std::vector<SXString>* words) { userWords_ = words; }
  std::function<void()> onWordAdded;
  // Told of each text the walk moves to, so the program can show its topic or note.
  std::function<void(ILMBranchPos* topic, int32_t place, Range word)> onShow;

  // Goes to the first unknown word; false when there is none (the check is complete).
  bool Start();
  bool IsFinished() const { return finished_; }
  bool IsNoteOnly() const { return noteOnly_; }

  // The text being checked, the word shown in it and the engine's suggestions for the word.
  const SXString& Text() const { return text_; }
  Range Word() const { return word_; }
  SXString CurrentWord() const;
  const std::vector<SXString>& Suggestions() const { return suggestions_; }
  ILMBranchPos* CurrentTopic() const;
  int32_t CurrentPlace() const { return place_; }

  // Each answers whether a word is shown afterwards (false: the check is complete).
  bool Ignore();
  bool IgnoreAll();
  bool Add();
  bool Change(const SXString& replacement);

 private:
  struct Entry {
    ILMBranchPos* topic;
    ILPTask* task;
  };
  // The unknown words of a text, as the background checker finds them.
  std::vector<Range> Flagged(const SXString& text) const;
  SXString PlainOf(const SXString& stored) const;
  SXString StoredText() const;
  // Moves on to the next text with unknown words; false past the last.
  bool NextText();
  // Shows the word at the index, or moves to the next text.
  bool FindNext();
  void Recheck();
  bool Finish();

  CLMDocument* document_ = nullptr;
  std::shared_ptr<CQVSpellCheckerEngine> engine_;
  std::vector<SXString>* userWords_ = nullptr;
  std::vector<Entry> entries_;
  bool noteOnly_ = false;
  size_t entry_ = 0;
  int32_t place_ = 0;  // of the current text; 0 before the first
  SXString text_;
  std::vector<Range> ranges_;
  size_t wordIndex_ = 0;
  Range word_{0, 0};
  std::vector<SXString> suggestions_;
  bool finished_ = false;
};
