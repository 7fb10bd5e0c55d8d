#pragma once
// Measures topic texts through one rich-text service and remembers the answers by text and wrap
// width: a map shows the same texts again and again (every relayout measures anew, and so does
// every opened file), while laying a text out costs far more than a look-up.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"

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
  // Room for `count` answers, so that remembering many at once does not grow the table by steps.
  void Reserve(size_t count) { sizes_.reserve(count < kMaxEntries ? count : kMaxEntries); }
  size_t GetEntryCount() const { return sizes_.size(); }
  size_t GetMeasureCount() const { return measured_; }
  void Clear() { sizes_.clear(); }
  // The service is made on first use; tests hand in one of their own.
  void SetService(std::unique_ptr<CSXRichTextService> service);

 private:
  struct Key {
    SXString text;
    double wrap;
  };
  // A look-up goes by a view of the text: asking copies nothing.
  struct KeyView {
    SXStringView text;
    double wrap;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const KeyView& k) const;
    size_t operator()(const Key& k) const { return (*this)(KeyView{k.text, k.wrap}); }
  };
  struct KeyEqual {
    using is_transparent = void;
    static bool Same(const KeyView& a, const KeyView& b) {
      return a.wrap == b.wrap && a.text == b.text;
    }
    bool operator()(const Key& a, const Key& b) const {
      return Same({a.text, a.wrap}, {b.text, b.wrap});
    }
    bool operator()(const KeyView& a, const Key& b) const { return Same(a, {b.text, b.wrap}); }
    bool operator()(const Key& a, const KeyView& b) const { return Same({a.text, a.wrap}, b); }
  };

  std::unique_ptr<CSXRichTextService> service_;
  bool failed_ = false;
  std::unordered_map<Key, TSXPoint<double>, KeyHash, KeyEqual> sizes_;
  size_t measured_ = 0;
};
