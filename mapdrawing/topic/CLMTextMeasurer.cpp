/*
 * Answers text-size requests from a memory keyed by text and wrap width, laying a text out only
 * when its key is new or a fresh measurement is asked for. LayOut needs a GUI application and
 * makes the service on first use; Remember takes sizes from outside instead. Answers stand in
 * arrival order, their characters in separate text blocks, and a probing table holds their
 * numbers. Nothing is removed singly: Clear drops answers, table and texts together, because
 * answers point into the text blocks.
 */
#include "mapdrawing/topic/CLMTextMeasurer.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <functional>

#include "view/text/CSXPlainLineMeasure.h"
#include "view/text/CSXRichTextService.h"

namespace {

// Texts are packed into blocks of this many characters; a text of more than a quarter of one
// takes a block of its own.
constexpr size_t kTextBlock = 16384;

// A text whose characters all lie below 256 (rich texts, mostly) is kept in a byte each; its
// length carries this mark.
constexpr uint32_t kNarrow = 0x80000000u;

bool Narrowable(SXStringView text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}

// Whether a kept text, wide or narrow, is `text`.
bool SameText(const char16_t* kept, uint32_t length, SXStringView text) {
  if ((length & kNarrow) == 0) return SXStringView(kept, length) == text;
  if ((length & ~kNarrow) != text.size()) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(kept);
  for (size_t i = 0; i < text.size(); ++i) {
    if (bytes[i] != text[i]) return false;
  }
  return true;
}

// A kept text as it was given.
void Widen(const char16_t* kept, uint32_t length, SXString& out) {
  if ((length & kNarrow) == 0) {
    out.assign(kept, length);
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(kept);
  out.assign(bytes, bytes + (length & ~kNarrow));
}

}  // namespace

CLMTextMeasurer::CLMTextMeasurer() = default;
CLMTextMeasurer::~CLMTextMeasurer() = default;

size_t CLMTextMeasurer::Hash(SXStringView text, double wrap) {
  return std::hash<SXStringView>()(text) ^ (std::hash<double>()(wrap) * 0x9E3779B97F4A7C15ull);
}

void CLMTextMeasurer::SetService(std::unique_ptr<CSXRichTextService> service) {
  // Answers of the former service are dropped with it. Without `plainLine_` the new service
  // measures every text itself; handing in null lets LayOut make a service again on the next
  // measurement.
  service_ = std::move(service);
  failed_ = false;
  plainLine_.reset();
  Clear();
}

bool CLMTextMeasurer::CanMeasure() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void CLMTextMeasurer::Clear() {
  answers_.clear();
  answers_.shrink_to_fit();
  answerCount_ = 0;
  slots_.clear();
  slots_.shrink_to_fit();
  texts_.clear();
  filling_ = nullptr;
  textRoom_ = 0;
}

void CLMTextMeasurer::Reserve(size_t count) {
  count = std::min(count, kMaxEntries);
  // The test asks whether `count` answers would pass four fifths of the slots. For 1000 answers
  // the table gets 1258 slots, and 5000 is then below 5032; a table already large enough is left
  // alone.
  if (count * 5 > slots_.size() * 4) Rehash(count * 5 / 4 + 8);
}

CLMTextMeasurer::Answer* CLMTextMeasurer::Find(SXStringView text, double wrap, size_t hash) {
  if (slots_.empty()) return nullptr;
  const auto low = static_cast<uint32_t>(hash);
  // The walk ends at the first free slot, which the load limit guarantees. Entries are never
  // deleted one by one, so a free slot proves that the key is absent.
  for (size_t i = hash % slots_.size(); slots_[i] != 0; i = i + 1 == slots_.size() ? 0 : i + 1) {
    Answer& a = AnswerAt(slots_[i] - 1);
    if (a.hash == low && a.wrap == wrap && SameText(a.text, a.length, text)) return &a;
  }
  return nullptr;
}

const char16_t* CLMTextMeasurer::KeepText(SXStringView text) {
  if (text.empty()) return u"";
  const bool narrow = Narrowable(text);
  // Two narrow characters share one unit, rounded up: 5 characters take 3 units. The block limits
  // count units, so a narrow text of up to 8192 characters still goes into a shared block.
  const size_t units = narrow ? (text.size() + 1) / 2 : text.size();
  char16_t* kept = nullptr;
  if (units > kTextBlock / 4) {
    kept = texts_.emplace_back(std::make_unique_for_overwrite<char16_t[]>(units)).get();
  } else {
    if (textRoom_ < units) {
      filling_ = texts_.emplace_back(std::make_unique_for_overwrite<char16_t[]>(kTextBlock)).get();
      textRoom_ = kTextBlock;
    }
    kept = filling_ + (kTextBlock - textRoom_);
    textRoom_ -= units;
  }
  if (narrow) {
    auto* bytes = reinterpret_cast<unsigned char*>(kept);
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<unsigned char>(text[i]);
  } else {
    std::memcpy(kept, text.data(), text.size() * sizeof(char16_t));
  }
  return kept;
}

void CLMTextMeasurer::Rehash(size_t slotCount) {
  slots_.assign(slotCount, 0);
  SXString text;
  for (size_t n = 0; n < answerCount_; ++n) {
    const Answer& a = AnswerAt(n);
    // An answer keeps only the low half of its hash, so the whole one is computed again. The text
    // is widened first, as the hash was taken over wide characters.
    Widen(a.text, a.length, text);
    size_t i = Hash(text, a.wrap) % slotCount;
    while (slots_[i] != 0) i = i + 1 == slotCount ? 0 : i + 1;
    slots_[i] = static_cast<uint32_t>(n + 1);
  }
}

void CLMTextMeasurer::Add(SXStringView text, double wrap, size_t hash,
                          const TSXPoint<double>& size) {
  const size_t count = answerCount_ + 1;
  // The caller must have found the key absent, as no duplicate is looked for here. Growth comes
  // before the insertion: the first answer makes 9 slots, the eighth (40 > 36) makes 23.
  if (count * 5 > slots_.size() * 4) Rehash(count * 15 / 8 + 8);
  const uint32_t length = static_cast<uint32_t>(text.size()) | (Narrowable(text) ? kNarrow : 0);
  if (answerCount_ % kAnswerBlock == 0)
    answers_.push_back(std::make_unique_for_overwrite<Answer[]>(kAnswerBlock));
  AnswerAt(answerCount_) = {KeepText(text), length, static_cast<uint32_t>(hash), wrap, size};
  answerCount_ = count;
  size_t i = hash % slots_.size();
  while (slots_[i] != 0) i = i + 1 == slots_.size() ? 0 : i + 1;
  slots_[i] = static_cast<uint32_t>(count);
}

bool CLMTextMeasurer::Measure(SXStringView text, double wrapWidth, TSXPoint<double>& size) {
  const size_t hash = Hash(text, wrapWidth);
  if (const Answer* a = Find(text, wrapWidth, hash)) {
    size = a->size;
    return true;
  }
  // Added under the hash the look-up took, with no second look-up: a page's texts are mostly
  // met once each, and the key's hash and the search cost a fair part of a summed text's measure.
  if (!LayOut(text, wrapWidth, size)) return false;
  if (answerCount_ >= kMaxEntries) Clear();
  Add(text, wrapWidth, hash, size);
  return true;
}

void CLMTextMeasurer::Remember(SXStringView text, double wrapWidth, const TSXPoint<double>& size) {
  const size_t hash = Hash(text, wrapWidth);
  // A full memory refuses the answer instead of starting again, unlike Measure, so sizes taken
  // over in bulk cannot push out what is there.
  if (answerCount_ >= kMaxEntries || Find(text, wrapWidth, hash)) return;
  Add(text, wrapWidth, hash, size);
}

bool CLMTextMeasurer::Contradicts(SXStringView text, double wrapWidth,
                                  const TSXPoint<double>& size) {
  const Answer* a = Find(text, wrapWidth, Hash(text, wrapWidth));
  return a && a->size != size;
}

bool CLMTextMeasurer::MeasureAnew(SXStringView text, double wrapWidth, TSXPoint<double>& size) {
  if (!LayOut(text, wrapWidth, size)) return false;
  if (answerCount_ >= kMaxEntries) Clear();
  const size_t hash = Hash(text, wrapWidth);
  // A remembered key is overwritten in place; adding it again would leave the old answer in front
  // of the new one on the probe path.
  if (Answer* a = Find(text, wrapWidth, hash)) {
    a->size = size;
  } else {
    Add(text, wrapWidth, hash, size);
  }
  return true;
}

bool CLMTextMeasurer::LayOut(SXStringView text, double wrapWidth, TSXPoint<double>& size) {
  if (!CanMeasure()) return false;
  if (!service_ && !failed_) {
    service_ = CreateRichTextService();
    // A failed creation is noted, so it is not tried again for each text; SetService resets the
    // note.
    failed_ = service_ == nullptr;
    if (service_) plainLine_ = std::make_unique<CSXPlainLineMeasure>();
  }
  if (!service_) return false;
  double w = size.x;
  double h = size.y;
  // A plain text of one line is measured without loading it into the service; a service handed
  // in measures everything itself.
  if (!(plainLine_ && plainLine_->Measure(text, wrapWidth, w, h)) &&
      !service_->Measure(w, h, text, wrapWidth))
    return false;
  ++measured_;
  size = {w, h};
  return true;
}
