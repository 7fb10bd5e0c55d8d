#pragma once
// Measures a plain topic text that stays on one line as the text host measures it, without
// loading it into a text document: the same font, text option and line layout, the same
// rounding. Most topics are such texts, and the document's own bookkeeping costs several times
// their layout. A text this cannot answer for exactly (RTF, more than one line, a line so near
// the width that the host lays it out again wider, characters the document treats apart) is
// refused, and the caller measures it through the host.
//
// Once many texts were measured, a text of words in the font's own Latin characters is summed
// from the widths of its words, each laid out once and remembered: the texts of a large map
// share most of their words. Between words only a space's kerning with its neighbours acts,
// which is tried first, with every character the sums take.

#include <QString>
#include <QTextLayout>
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "framework/core/SXString.h"

class CSXPlainLineMeasure {
 public:
  // Texts measured whole before words are summed: a small map never pays for trying the font.
  static constexpr size_t kWholeTextsFirst = 256;
  // Past this many remembered words the memory starts again from nothing.
  static constexpr size_t kMaxWords = 65536;

  explicit CSXPlainLineMeasure(size_t wholeTextsFirst = kWholeTextsFirst);
  CSXPlainLineMeasure(const CSXPlainLineMeasure&) = delete;
  CSXPlainLineMeasure& operator=(const CSXPlainLineMeasure&) = delete;

  // The size the host gives for `text` wrapped at `wrapAt`; false when the text is not one this
  // measures (the sizes are then untouched).
  bool Measure(SXStringView text, double wrapAt, double& width, double& height);
  // Whether texts are being summed from their words (the font passed its trial).
  bool SumsWords() const { return sums_ == Sums::kOn; }

 private:
  enum class Sums : uint8_t { kNotYet, kOn, kOff };

  // Lays `text` out on one line of `lineWidth`; false when it takes more than one line.
  bool LayOut(SXStringView text, int lineWidth, double& natural, double& tall);
  // The natural width of a one-line text from its words; false when the text is not one the
  // sums take, or lies so near `lineWidth` that the layout could break it.
  bool SumWords(SXStringView text, int lineWidth, double& natural);
  bool WordWidth(SXStringView word, double& width);
  double DigitsWidth(SXStringView digits) const;
  void TryFont();

  QTextLayout layout_;
  QString text_;
  size_t wholeTextsFirst_;
  size_t measured_ = 0;
  Sums sums_ = Sums::kNotYet;
  // Per character below 256: its width when the sums take it, else a negative value.
  std::array<double, 256> glyph_{};
  // What a space beside a character adds to the two widths: before it and after it.
  std::array<double, 256> spaceBefore_{};
  std::array<double, 256> spaceAfter_{};
  double space_ = 0;
  double tall_ = 0;
  // Whether a number's width is its digits' and their pairs' (digitPair_: what a pair of
  // digits adds to or takes from their widths apart).
  bool digitsAdd_ = false;
  double digitPair_[10][10] = {};
  // Found by a view of the word, through a hash and a comparison that take views and strings.
  struct SWordHash {
    using is_transparent = void;
    size_t operator()(SXStringView word) const { return std::hash<SXStringView>()(word); }
  };
  std::unordered_map<SXString, double, SWordHash, std::equal_to<>> words_;
};
