#pragma once
// Measures topic texts through one rich-text service and remembers the answers by text and wrap
// width: a map shows the same texts again and again (every relayout measures anew, and so does
// every opened file), while laying a text out costs far more than a look-up.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"

class CSXPlainLineMeasure;
class CSXRichTextService;

class CLMTextMeasurer {
 public:
  // Past this many remembered texts the memory starts again from nothing.
  static constexpr size_t kMaxEntries = 200000;

  CLMTextMeasurer();
  ~CLMTextMeasurer();
  CLMTextMeasurer(const CLMTextMeasurer&) = delete;
  CLMTextMeasurer& operator=(const CLMTextMeasurer&) = delete;

  // Text is measured with the machine's fonts, which only a GUI application has; without one
  // (command-line tools, benchmarks of the model) nothing is measured.
  static bool CanMeasure();
  // False when no service can be made; the size is then left as it was.
  bool Measure(SXStringView text, double wrapWidth, TSXPoint<double>& size);
  // Measures anew whatever is remembered, and remembers the new answer.
  bool MeasureAnew(SXStringView text, double wrapWidth, TSXPoint<double>& size);
  // Takes `size` as the answer for the text without measuring it (a size an opened file holds,
  // once a sample of its texts measured the same here); an answer already remembered stays.
  void Remember(SXStringView text, double wrapWidth, const TSXPoint<double>& size);
  // Whether an answer is remembered for the text that differs from `size`.
  bool Contradicts(SXStringView text, double wrapWidth, const TSXPoint<double>& size);
  // Room for `count` answers, so that remembering many at once does not grow the table by steps.
  void Reserve(size_t count);
  size_t GetEntryCount() const { return answerCount_; }
  size_t GetMeasureCount() const { return measured_; }
  void Clear();
  // The service is made on first use; tests hand in one of their own.
  void SetService(std::unique_ptr<CSXRichTextService> service);

 private:
  // One answer. An opened map remembers one per topic, so its text lives in the measurer's own
  // text blocks (in a byte a character where every character fits one) rather than in a string
  // of its own, and the table that finds it holds its number.
  struct Answer {
    const char16_t* text;
    uint32_t length;
    uint32_t hash;  // the low half of the key's hash, compared before the text
    double wrap;
    TSXPoint<double> size;
  };
  static size_t Hash(SXStringView text, double wrap);
  // The answer for the key; null when none is remembered.
  Answer* Find(SXStringView text, double wrap, size_t hash);
  void Add(SXStringView text, double wrap, size_t hash, const TSXPoint<double>& size);
  const char16_t* KeepText(SXStringView text);
  void Rehash(size_t slotCount);
  // Lays the text out, remembering nothing; `size` is set only when it was measured.
  bool LayOut(SXStringView text, double wrapWidth, TSXPoint<double>& size);

  std::unique_ptr<CSXRichTextService> service_;
  bool failed_ = false;
  // Made with the service when the measurer makes that itself; none beside a service handed in.
  std::unique_ptr<CSXPlainLineMeasure> plainLine_;
  Answer& AnswerAt(size_t n) { return answers_[n / kAnswerBlock][n % kAnswerBlock]; }
  // Blocks, so that many answers never move (nor copy) the ones there are; large ones, as an
  // opened map remembers an answer per topic.
  static constexpr size_t kAnswerBlock = 1024;
  std::vector<std::unique_ptr<Answer[]>> answers_;
  size_t answerCount_ = 0;
  // Open addressing over the answers: an answer's number plus one, 0 for a free slot; at most
  // four fifths full.
  std::vector<uint32_t> slots_;
  // The texts, packed into blocks that are never moved; a long text takes a block of its own.
  std::vector<std::unique_ptr<char16_t[]>> texts_;
  char16_t* filling_ = nullptr;  // the block short texts go into
  size_t textRoom_ = 0;          // what is left of it
  size_t measured_ = 0;
};
