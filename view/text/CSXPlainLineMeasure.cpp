#include "view/text/CSXPlainLineMeasure.h"

#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <vector>

#include "view/text/CSXRichTextService.h"
#include "view/text/IVTextHost.h"

namespace {

// Characters laid out alike in a document and in a lone layout. Breaks and separators make new
// lines or blocks in a document, a few private code points stand for frames and objects there,
// and right-to-left writing takes its direction from the block.
bool PlainLineChar(char16_t c) {
  // Printable ASCII first: nearly every character of a topic's text.
  if (c >= 0x20 && c < 0x7F) return true;
  if (c <= 0x9F) return false;                   // the controls
  if (c >= 0x0590 && c <= 0x08FF) return false;  // Hebrew, Arabic, Syriac, Thaana, N'Ko
  if (c >= 0x200E && c <= 0x200F) return false;  // direction marks
  if (c >= 0x2028 && c <= 0x202E) return false;  // separators, embeddings and overrides
  if (c >= 0x2066 && c <= 0x2069) return false;  // isolates
  if (c >= 0xD800 && c <= 0xDFFF) return false;  // beyond the first plane
  if (c >= 0xFB1D && c <= 0xFEFF) return false;  // right-to-left forms, frame marks, BOM
  if (c == 0xFFFC) return false;                 // an object's place
  return true;
}

// What is left between a summed width and the line's width: a glyph standing out past its
// advance at the line's end counts when the layout decides where to break.
constexpr double kSumMargin = 16.0;

// The characters tried for the sums: printable Latin, without the spaces and the soft hyphen,
// which the layout treats apart.
bool SummableCandidate(char16_t c) {
  return (c > 0x20 && c < 0x7F) || (c > 0xA0 && c <= 0xFF && c != 0xAD);
}

}  // namespace

CSXPlainLineMeasure::CSXPlainLineMeasure(size_t wholeTextsFirst)
    : wholeTextsFirst_(wholeTextsFirst) {
  layout_.setFont(IVTextHost::DefaultFont());
  layout_.setTextOption(IVTextHost::DefaultTextOption());
  layout_.setCacheEnabled(false);
  glyph_.fill(-1);
  spaceBefore_.fill(0);
  spaceAfter_.fill(0);
}

bool CSXPlainLineMeasure::LayOut(SXStringView text, int lineWidth, double& natural, double& tall) {
  text_.resize(static_cast<qsizetype>(text.size()));
  std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(text_.data()));
  layout_.setText(text_);
  layout_.beginLayout();
  QTextLine line = layout_.createLine();
  if (!line.isValid()) {
    layout_.endLayout();
    return false;
  }
  line.setLineWidth(lineWidth);
  const bool wrapped = layout_.createLine().isValid();
  layout_.endLayout();
  if (wrapped) return false;
  natural = layout_.maximumWidth();
  tall = line.ascent() + line.descent() + line.leading();
  return true;
}

void CSXPlainLineMeasure::TryFont() {
  sums_ = Sums::kOff;
  constexpr int kWide = IVTextHost::kMaxLayoutWidth;
  double natural = 0;
  // The height of a line of the font's own characters; one drawn from another font differs.
  if (!LayOut(u"x", kWide, natural, tall_)) return;
  double x = 0;
  double l = 0;
  double tall = 0;
  if (!LayOut(u"x", kWide, x, tall) || !LayOut(u"l", kWide, l, tall)) return;
  double xx = 0;
  double ll = 0;
  if (!LayOut(u"x x", kWide, xx, tall) || !LayOut(u"l l", kWide, ll, tall)) return;
  space_ = xx - 2 * x;
  // A space paired with either letter shows as two answers for its width.
  if (ll - 2 * l != space_ || !(space_ > 0)) return;
  // Some letters are kerned with a space ("A T", "Y ..."): what a space beside each character
  // adds, before and after it.
  char16_t pair[3] = {0, u' ', 0};
  std::vector<char16_t> before;
  std::vector<char16_t> after;
  for (char16_t c = 0; c < 0x100; ++c) {
    if (!SummableCandidate(c)) continue;
    double w = 0;
    if (!LayOut(SXStringView(&c, 1), kWide, w, tall) || tall != tall_ || !(w >= 0)) continue;
    pair[0] = c;
    pair[2] = u'x';
    double ahead = 0;
    if (!LayOut(SXStringView(pair, 3), kWide, ahead, tall) || tall != tall_) continue;
    pair[0] = u'x';
    pair[2] = c;
    double behind = 0;
    if (!LayOut(SXStringView(pair, 3), kWide, behind, tall) || tall != tall_) continue;
    glyph_[c] = w;
    spaceAfter_[c] = ahead - (w + space_ + x);
    spaceBefore_[c] = behind - (x + space_ + w);
    if (spaceAfter_[c] != 0) before.push_back(c);
    if (spaceBefore_[c] != 0) after.push_back(c);
  }
  // Both kerns of one space add up.
  for (char16_t a : before) {
    for (char16_t b : after) {
      pair[0] = a;
      pair[2] = b;
      double w = 0;
      if (!LayOut(SXStringView(pair, 3), kWide, w, tall) ||
          w != glyph_[a] + spaceAfter_[a] + space_ + spaceBefore_[b] + glyph_[b])
        return;
    }
  }
  // Digits are kerned in pairs ("11"); a number is summed from its digits and their pairs once
  // every run of three digits is seen to add up so.
  digitsAdd_ = true;
  for (char16_t c = u'0'; c <= u'9'; ++c) digitsAdd_ = digitsAdd_ && glyph_[c] >= 0;
  for (char16_t a = u'0'; a <= u'9' && digitsAdd_; ++a) {
    for (char16_t b = u'0'; b <= u'9' && digitsAdd_; ++b) {
      const char16_t two[2] = {a, b};
      double w = 0;
      digitsAdd_ = LayOut(SXStringView(two, 2), kWide, w, tall) && tall == tall_;
      digitPair_[a - u'0'][b - u'0'] = w - glyph_[a] - glyph_[b];
    }
  }
  for (char16_t a = u'0'; a <= u'9' && digitsAdd_; ++a) {
    for (char16_t b = u'0'; b <= u'9' && digitsAdd_; ++b) {
      for (char16_t c = u'0'; c <= u'9' && digitsAdd_; ++c) {
        const char16_t three[3] = {a, b, c};
        double w = 0;
        digitsAdd_ = LayOut(SXStringView(three, 3), kWide, w, tall) && tall == tall_ &&
                     w == DigitsWidth(SXStringView(three, 3));
      }
    }
  }
  sums_ = Sums::kOn;
}

double CSXPlainLineMeasure::DigitsWidth(SXStringView digits) const {
  double width = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    width += glyph_[digits[i]];
    if (i > 0) width += digitPair_[digits[i - 1] - u'0'][digits[i] - u'0'];
  }
  return width;
}

bool CSXPlainLineMeasure::WordWidth(SXStringView word, double& width) {
  if (digitsAdd_ &&
      std::all_of(word.begin(), word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    width = DigitsWidth(word);
    return true;
  }
  // Looked up as it stands in the text: a copy is made only for a word met the first time.
  if (auto it = words_.find(word); it != words_.end()) {
    width = it->second;
    return true;
  }
  double tall = 0;
  if (!LayOut(word, IVTextHost::kMaxLayoutWidth, width, tall) || tall != tall_) return false;
  if (words_.size() >= kMaxWords) words_.clear();
  words_.emplace(SXString(word), width);
  return true;
}

bool CSXPlainLineMeasure::SumWords(SXStringView text, int lineWidth, double& natural) {
  if (sums_ == Sums::kNotYet && measured_ >= wholeTextsFirst_) TryFont();
  if (sums_ != Sums::kOn || text.empty()) return false;
  // Words apart by single spaces, no space at either end: the layout counts no space at the
  // end of a line, and runs of them are rare enough to leave to it.
  if (text.front() == u' ' || text.back() == u' ') return false;
  double sum = 0;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u' ') {
      if (text[i] >= 0x100 || glyph_[text[i]] < 0) return false;
      continue;
    }
    if (i == start) return false;  // two spaces in a row
    double word = 0;
    if (!WordWidth(text.substr(start, i - start), word)) return false;
    sum += word;
    if (start > 0) sum += spaceBefore_[text[start]];
    if (i < text.size()) sum += space_ + spaceAfter_[text[i - 1]];
    start = i + 1;
  }
  if (sum + kSumMargin > lineWidth) return false;
  natural = sum;
  return true;
}

bool CSXPlainLineMeasure::Measure(SXStringView text, double wrapAt, double& width, double& height) {
  if (CSXRichTextService::IsRtfText(text)) return false;
  if (!std::all_of(text.begin(), text.end(), PlainLineChar)) return false;
  const int w = IVTextHost::LayoutWidth(std::ceil(wrapAt));
  if (w <= 0) return false;
  double natural = 0;
  double tall = 0;
  if (SumWords(text, w, natural)) {
    tall = tall_;
  } else if (!LayOut(text, w, natural, tall)) {
    return false;
  }
  ++measured_;
  // As the host rounds: the width fitted to the text, the line's height in whole pixels.
  const int fitWidth = static_cast<int>(std::ceil(std::min<double>(w, natural) - 1e-6));
  // The host lays a text out again two pixels wider than that, and takes the height from there.
  if (IVTextHost::LayoutWidth(fitWidth + 2) > w) return false;
  width = fitWidth;
  height = static_cast<int>(std::ceil(std::ceil(tall) - 1e-6));
  return true;
}
