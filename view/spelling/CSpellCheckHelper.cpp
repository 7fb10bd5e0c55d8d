/*
 * Connects a text control, the spelling engine and a background worker. Text changes push the
 * control's text to the worker, whose ranges say what to underline. A right click refreshes that
 * text, finds the word and builds a menu; the chosen command then acts on the remembered range.
 * Edits made through the menu send the new text and ask for a full check again.
 */
#include "view/spelling/CSpellCheckHelper.h"

#include <algorithm>
#include <cmath>

#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/text/CSXRichTextService.h"

SXString CSXRichTextSpellControl::GetPlainText() {
  return service_.GetText(false);
}

SXString CSXRichTextSpellControl::GetRtfText() {
  return service_.GetText(true);
}

void CSXRichTextSpellControl::SetSel(int32_t start, int32_t end) {
  service_.SetSelection(start, end);
}

void CSXRichTextSpellControl::ReplaceSel(SXStringView text) {
  service_.ReplaceSelection(text);
}

void CSXRichTextSpellControl::Copy() {
  service_.Copy();
}

void CSXRichTextSpellControl::Cut() {
  service_.Cut();
}

void CSXRichTextSpellControl::Paste() {
  service_.Paste();
}

CSpellCheckHelper::CSpellCheckHelper(ISpellCheckControl& control,
                                     std::shared_ptr<CQVSpellCheckerEngine> engine)
    : control_(control), engine_(engine), worker_(std::move(engine)) {}

CSpellCheckHelper::~CSpellCheckHelper() {
  Stop();
}

std::vector<CSpellCheckHelper::Range> CSpellCheckHelper::GetUnderlineRanges() const {
  std::vector<Range> out;
  for (int32_t i = 0;; ++i) {
    const Range r = GetRange(i);
    // The worker's {0, 0} marks the end of the list.
    if (r == Range{0, 0}) break;
    out.push_back(r);
  }
  return out;
}

void CSpellCheckHelper::Start() {
  if (running_) return;
  // The worker gets its text before it starts, so its first pass already sees the current content.
  OnTextChanged();
  clicked_ = {0, 0};
  worker_.Start();
  running_ = true;
}

bool CSpellCheckHelper::Stop() {
  if (!running_) return false;
  worker_.Stop();
  menu_.clear();
  running_ = false;
  return true;
}

void CSpellCheckHelper::OnTextChanged() {
  SXString text = control_.GetPlainText();
  // CR LF counts as one position in the control.
  SXString lf;
  lf.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the CR of a pair is dropped, a lone CR stays. "a\r\nb" becomes "a\nb", which puts b at
    // position 2, where the control counts it.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    lf += text[i];
  }
  worker_.SetText(lf);
  control_.Invalidate();
}

void CSpellCheckHelper::OnKeyUp(int) {
  OnTextChanged();
}

void CSpellCheckHelper::OnChar(char16_t c) {
  // Typing inside a word sends nothing from here; the separator that ends the word does.
  if (CSpellCheckWorker::IsSeparator(c)) OnTextChanged();
}

bool CSpellCheckHelper::PrepareContextMenu(int32_t index) {
  // The index refers to the control as it is now, so the worker's text has to be brought up to
  // date before the word is looked up.
  OnTextChanged();
  const SXString text = worker_.GetText();
  const auto word = CSpellCheckWorker::WordAt(text, index);
  if (!word) return false;
  clicked_ = *word;
  const SXString clicked = WordOf(word->first, word->second);
  if (engine_->CheckWord(clicked)) return false;

  menu_.clear();
  std::vector<SXString> suggestions;
  engine_->Suggest(clicked, suggestions);
  if (suggestions.size() > kMaxMenuSuggestions) suggestions.resize(kMaxMenuSuggestions);
  for (auto& s : suggestions) menu_.push_back({kSuggestion, std::move(s)});
  // Moving the strings out above emptied them but not the vector, so this still tells whether
  // there were suggestions.
  if (suggestions.empty()) menu_.push_back({kNoSuggestions, u"No suggestions"});
  menu_.push_back({});
  menu_.push_back({kSpelling, u"Spelling...\tF7"});
  menu_.push_back({});
  menu_.push_back({kIgnoreAll, u"Ignore All"});
  menu_.push_back({kAddToDictionary, u"Add to dictionary"});
  menu_.push_back({});
  menu_.push_back({kCut, u"Cu&t\tCtrl+X"});
  menu_.push_back({kCopy, u"&Copy\tCtrl+C"});
  menu_.push_back({kPaste, u"&Paste\tCtrl+V"});
  menu_.push_back({});
  menu_.push_back({kSelectAll, u"Select all..."});
  menu_.push_back({kFont, u"Font..."});
  return true;
}

void CSpellCheckHelper::OnMenuCommand(size_t position) {
  if (position >= menu_.size() || menu_[position].IsSeparator()) return;
  // A copy, because clearing the menu below destroys the entry while its id and text are still
  // needed.
  const SpellMenuItem item = menu_[position];
  if (item.id == kNoSuggestions) return;  // the menu stays
  menu_.clear();
  switch (item.id) {
    case kIgnoreAll:
      IgnoreAll(clicked_.first, clicked_.second);
      break;
    case kAddToDictionary:
      AddToDictionary(clicked_.first, clicked_.second);
      break;
    case kSpelling:
      if (spellingCommand_) spellingCommand_();
      break;
    case kCopy:
      control_.Copy();
      break;
    case kCut:
      control_.Cut();
      AfterEdit();
      break;
    case kPaste:
      control_.Paste();
      AfterEdit();
      break;
    case kSelectAll:
      control_.SetSel(0, -1);
      break;
    case kFont:
      control_.FontDialog();
      control_.Invalidate();
      break;
    default:
      // Suggestions share id 0, so the item's text is what tells them apart and becomes the
      // replacement.
      ReplaceWord(clicked_.first, clicked_.second, item.text);
      break;
  }
}

SXString CSpellCheckHelper::WordOf(int32_t start, int32_t end) const {
  const SXString text = worker_.GetText();
  // Both ends are clamped, since the text may have become shorter since the range was taken; an
  // empty or reversed range gives an empty string.
  const auto s =
      static_cast<size_t>(std::clamp<int32_t>(start, 0, static_cast<int32_t>(text.size())));
  const auto e =
      static_cast<size_t>(std::clamp<int32_t>(end, 0, static_cast<int32_t>(text.size())));
  return e > s ? text.substr(s, e - s) : SXString();
}

void CSpellCheckHelper::AfterEdit() {
  OnTextChanged();
  // The text is sent first, so that the check asked for here runs on the edited content.
  worker_.RequestFullCheck(1);
  control_.Invalidate();
}

void CSpellCheckHelper::IgnoreAll(int32_t start, int32_t end) {
  // The word is read from the range before the selection is collapsed to its end. The text itself
  // stays the same, only the verdict on it changes, so the new check has to be requested
  // explicitly.
  engine_->IgnoreAll(WordOf(start, end));
  control_.SetSel(end, end);
  worker_.RequestFullCheck(1);
  control_.Invalidate();
}

void CSpellCheckHelper::AddToDictionary(int32_t start, int32_t end) {
  engine_->AddWord(WordOf(start, end));
  control_.SetSel(end, end);
  worker_.RequestFullCheck(1);
  control_.Invalidate();
}

void CSpellCheckHelper::ReplaceWord(int32_t start, int32_t end, SXStringView text) {
  control_.SetSel(start, end);
  control_.ReplaceSel(text);
  // The caret goes behind the new word, whatever the old one's length: five characters put in at
  // 10 leave it at 15.
  const auto caret = start + static_cast<int32_t>(text.size());
  control_.SetSel(caret, caret);
  AfterEdit();
}

bool CSpellCheckHelper::GetSuggestions(SXStringView word, std::vector<SXString>& out) {
  return engine_->Suggest(word, out);
}

int32_t CSpellCheckHelper::GetUnderlineOffset(double dpi, double fallbackHeight) const {
  const SXString rtf = control_.GetRtfText();
  if (rtf.empty() || dpi <= 0) return 0;
  double height = 0;
  // The search also hits longer control words that begin the same way. For "\fswiss Arial" the
  // scan below stops at the space with no digits read, so the value stays 0 and cannot raise the
  // maximum.
  for (size_t at = rtf.find(u"\\fs"); at != SXString::npos; at = rtf.find(u"\\fs", at + 3)) {
    size_t i = at + 3;
    while (i < rtf.size() && !(rtf[i] >= u'0' && rtf[i] <= u'9')) {
      if (rtf[i] == u' ' || rtf[i] == u'\\') break;  // \fsN without a number is no size
      ++i;
    }
    double value = 0;
    int digits = 0;
    // Six digits at most are read, which bounds the value for malformed input.
    while (i < rtf.size() && rtf[i] >= u'0' && rtf[i] <= u'9' && digits < 6) {
      value = value * 10 + (rtf[i] - u'0');
      ++i;
      ++digits;
    }
    height = std::max(height, value);
  }
  if (height == 0) height = fallbackHeight;
  // "\fs24" as the largest size gives 24 * 72 / 96 = 18 at 96 dpi; fractions round up.
  return static_cast<int32_t>(std::ceil(height * 72 / dpi));
}
