#pragma once
// Spell checking of one rich-text control: keeps the background worker fed with the control's
// text, answers right clicks with a spelling menu and carries out its commands. The control is
// reached through ISpellCheckControl, so that the service window and window-based edits share it.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"
#include "view/spelling/CSpellCheckWorker.h"

class CQVSpellCheckerEngine;
class CSXRichTextService;

class ISpellCheckControl {
 public:
  virtual ~ISpellCheckControl() = default;
  virtual SXString GetPlainText() = 0;
  virtual SXString GetRtfText() = 0;
  virtual void SetSel(int32_t start, int32_t end) = 0;
  virtual void ReplaceSel(SXStringView text) = 0;
  virtual void Invalidate() = 0;
  virtual void Copy() = 0;
  virtual void Cut() = 0;
  virtual void Paste() = 0;
  virtual void FontDialog() = 0;
};

// The control of a rich-text service (the hidden edit window of topic texts).
class CSXRichTextSpellControl : public ISpellCheckControl {
 public:
  explicit CSXRichTextSpellControl(CSXRichTextService& service) : service_(service) {}
  SXString GetPlainText() override;
  SXString GetRtfText() override;
  void SetSel(int32_t start, int32_t end) override;
  void ReplaceSel(SXStringView text) override;
  void Invalidate() override {}
  void Copy() override;
  void Cut() override;
  void Paste() override;
  void FontDialog() override {}

 private:
  CSXRichTextService& service_;
};

struct SpellMenuItem {
  int32_t id = 0;  // 0 for a suggestion and for a separator
  SXString text;   // empty for a separator
  bool IsSeparator() const { return id == 0 && text.empty(); }
};

class CSpellCheckHelper {
 public:
  enum Command : int32_t {
    kSuggestion = 0,
    kIgnoreAll = 33157,
    kAddToDictionary = 33158,
    kNoSuggestions = 33159,
    kSpelling = 33160,
    kCopy = 57634,
    kCut = 57635,
    kPaste = 57637,
    kSelectAll = 57642,
    kFont = 57696,
  };
  static constexpr size_t kMaxMenuSuggestions = 10;
  using Range = CSpellCheckWorker::Range;

  // Shares the engine with its worker: replacing or discarding the program's engine leaves this
  // helper with the one it started with until it goes.
  CSpellCheckHelper(ISpellCheckControl& control, std::shared_ptr<CQVSpellCheckerEngine> engine);
  ~CSpellCheckHelper();
  CSpellCheckHelper(const CSpellCheckHelper&) = delete;
  CSpellCheckHelper& operator=(const CSpellCheckHelper&) = delete;

  // The control gained the focus: returns after the first full pass. Nothing when running.
  void Start();
  // The control lost the focus: waits for the thread; false when not running.
  bool Stop();
  bool IsRunning() const { return running_; }

  void OnTextChanged();
  void OnKeyUp(int key);
  void OnChar(char16_t c);

  // A right click on character `index`: builds the spelling menu for a misspelt word. False (and
  // no menu, so the control shows its own) on a separator, past the last character or on a
  // correct word.
  bool PrepareContextMenu(int32_t index);
  const std::vector<SpellMenuItem>& GetMenu() const { return menu_; }
  bool HasMenu() const { return !menu_.empty(); }
  Range GetClickedWord() const { return clicked_; }
  void OnMenuCommand(size_t position);
  // The program's Spelling command, run by the menu's "Spelling..." item.
  void SetSpellingCommand(std::function<void()> command) { spellingCommand_ = std::move(command); }

  void IgnoreAll(int32_t start, int32_t end);
  void AddToDictionary(int32_t start, int32_t end);
  void ReplaceWord(int32_t start, int32_t end, SXStringView text);

  // For the spelling dialog.
  void ResetDone() { worker_.ResetDone(); }
  void WaitDone() { worker_.WaitDone(); }
  void WaitIdle() { worker_.WaitIdle(); }
  bool IsMisspellingCount(int32_t n) const { return worker_.GetMisspellingCount() == n; }
  Range GetRange(int32_t index) const { return worker_.GetRange(index); }
  // The ranges from the first up to the first empty one, for the controls that underline them.
  std::vector<Range> GetUnderlineRanges() const;
  void SetSel(int32_t start, int32_t end) { control_.SetSel(start, end); }
  bool GetSuggestions(SXStringView word, std::vector<SXString>& out);
  void InvalidateControl() { control_.Invalidate(); }

  // How far below a line's top the underline runs: from the largest "\fs" of the control's RTF,
  // else from `fallbackHeight`, in points at `dpi`.
  int32_t GetUnderlineOffset(double dpi, double fallbackHeight) const;

 private:
  SXString WordOf(int32_t start, int32_t end) const;
  void AfterEdit();

  ISpellCheckControl& control_;
  const std::shared_ptr<CQVSpellCheckerEngine> engine_;
  CSpellCheckWorker worker_;
  bool running_ = false;
  Range clicked_{0, 0};
  std::vector<SpellMenuItem> menu_;
  std::function<void()> spellingCommand_;
};
