#pragma once
// Background spell checking of one control's text: a thread that finds the misspelt words and
// keeps their ranges, re-checking only the grown last word and the new text after an append.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/SXString.h"

class CQVSpellCheckerEngine;

class CSpellCheckWorker {
 public:
  using Range = std::pair<int, int>;  // start, end (exclusive)

  // The worker shares the engine, so that whoever replaces or discards it cannot pull it away
  // from under a running pass.
  explicit CSpellCheckWorker(std::shared_ptr<CQVSpellCheckerEngine> engine);
  ~CSpellCheckWorker();  // stops the thread
  CSpellCheckWorker(const CSpellCheckWorker&) = delete;
  CSpellCheckWorker& operator=(const CSpellCheckWorker&) = delete;

  // The latest text of the control (line breaks as LF); false when it did not change.
  bool SetText(SXStringView text);
  // A non-zero flag makes the next pass check the whole text from the start.
  void RequestFullCheck(int flag);
  bool IsFullCheckRequested() const;
  SXString GetText() const;

  int GetMisspellingCount() const;
  Range GetRange(int index) const;  // (0, 0) outside the ranges
  std::vector<Range> GetRanges() const;
  void AddRange(int start, int end);
  bool RemoveRange(int start, int end);  // the first equal pair; the others keep their order
  void ClearRanges();

  // Starts the thread and returns after its first full pass; nothing when running.
  void Start();
  // Asks the thread to leave and waits until it has (after a pass under way); false when idle.
  bool Stop();
  bool IsRunning() const;
  // For callers that wait for a pass: clear the "pass done" signal, then wait for it.
  void ResetDone();
  void WaitDone();
  // Waits until every stored text and check request has been through a pass.
  void WaitIdle();

  // Word separators: punctuation, symbols and white space, except "-".
  static bool IsSeparator(char16_t c);
  // The word under a click at `index`; nothing on a separator or past the last character.
  static std::optional<Range> WordAt(SXStringView text, int index);

 private:
  void ThreadMain();
  // `checked` is the length of the text the previous pass saw.
  void Pass(const SXString& text, bool full, size_t& scan, size_t checked);

  const std::shared_ptr<CQVSpellCheckerEngine> engine_;
  mutable std::mutex lock_;
  std::condition_variable signal_;
  std::vector<Range> ranges_;
  int fullCheck_ = 0;
  SXString text_;
  bool wake_ = false;
  bool done_ = false;
  bool stop_ = false;
  bool busy_ = false;
  bool running_ = false;
  std::thread thread_;
};
