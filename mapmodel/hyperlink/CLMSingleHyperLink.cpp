/*
 * Holds a topic's single hyperlink and converts it to and from a one-line text: target, kind and
 * option, separated by carriage returns and closed by a CR LF pair. ToString cleans the target so
 * that FromString can split the line again, and FromString stores its result through SetLink.
 * Index 0 is the only valid one; calls with another index do nothing or answer null.
 */
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"

#include <array>
#include <string>
#include <vector>

namespace {

// Reads a decimal integer as the C library's wide conversion does: leading blanks and one sign,
// digits up to the first other character, 0 without digits. Saturates instead of overflowing.
int64_t ParseDecimal(SXStringView s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  int64_t value = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    // Once the value reaches 2^40 further digits are skipped, so it stays below about 1.1e13 and
    // cannot overflow, yet is far outside the ranges the caller accepts.
    if (value < (int64_t{1} << 40)) value = value * 10 + (s[i] - u'0');
  }
  return negative ? -value : value;
}

SXString Decimal(int64_t v) {
  return SXFromUtf8(std::to_string(v));
}

}  // namespace

// The table is indexed by the kind, so its order must follow ELMHyperLinkKind. The texts are
// static, so the returned reference stays valid.
const SXString& GetHyperLinkKeyword(int32_t kind) {
  static const std::array<SXString, 6> keywords = {u"_NONE_", u"_URL_",    u"_TOPICID_",
                                                   u"_FILE_", u"_FOLDER_", u"_EMAIL_"};
  static const SXString none;
  return (kind >= 0 && kind < 6) ? keywords[static_cast<size_t>(kind)] : none;
}

SXString MakeTopicLinkTarget(int32_t topicId) {
  return Decimal(topicId);
}

CLMSingleHyperLink::CLMSingleHyperLink(const CLMSingleHyperLink& other) {
  if (other.record_) record_ = std::make_unique<HyperLinkRecord>(*other.record_);
}

// The self test matters: the reset below would otherwise destroy the record before it is copied.
CLMSingleHyperLink& CLMSingleHyperLink::operator=(const CLMSingleHyperLink& other) {
  if (this != &other) {
    record_.reset();
    if (other.record_) record_ = std::make_unique<HyperLinkRecord>(*other.record_);
  }
  return *this;
}

const HyperLinkRecord* CLMSingleHyperLink::GetLink(int32_t index) const {
  return index == 0 ? record_.get() : nullptr;
}

// An existing record is overwritten in place, so a pointer from GetLink stays valid and shows the
// new values. The record passed in may be that very one.
void CLMSingleHyperLink::SetLink(int32_t index, const HyperLinkRecord& record) {
  if (index != 0) return;
  if (!record_) {
    record_ = std::make_unique<HyperLinkRecord>(record);
  } else if (&record != record_.get()) {
    *record_ = record;
  }
}

// Does nothing when a link is already there; replacing it takes SetLink.
void CLMSingleHyperLink::AddLink(const HyperLinkRecord& record) {
  if (!record_) record_ = std::make_unique<HyperLinkRecord>(record);
}

void CLMSingleHyperLink::RemoveLink(int32_t index) {
  if (index == 0) record_.reset();
}

SXString CLMSingleHyperLink::ToString() const {
  if (!record_) return SXString();
  SXString target = record_->target;
  // A line break inside the target would end the form early.
  for (size_t at; (at = target.find(u"\r\n")) != SXString::npos;) target.replace(at, 2, u" ");
  // A single carriage return would be read back as a separator and shift the kind and option.
  for (char16_t& c : target) {
    if (c == u'\r') c = u' ';
  }
  return target + u'\r' + Decimal(record_->kind) + u'\r' + Decimal(record_->option) + u"\r\n";
}

// For "5", CR, "2", CR, "0", CR LF the pieces are 5, 2 and 0: a link to topic 5. On failure the
// present link is kept, so an empty text does not clear it.
bool CLMSingleHyperLink::FromString(SXStringView text) {
  const size_t end = text.find(u"\r\n");
  if (end == SXStringView::npos) return false;
  std::vector<SXStringView> pieces;
  size_t start = 0;
  // Runs up to and including end, where the closing carriage return finishes the last piece.
  for (size_t i = 0; i <= end; ++i) {
    if (text[i] == u'\r') {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (pieces.size() < 3) return false;
  HyperLinkRecord record;
  record.target = SXString(pieces[0]);
  const int64_t kind = ParseDecimal(pieces[1]);
  const int64_t option = ParseDecimal(pieces[2]);
  // Checked before narrowing: 4294967297 cast straight to 32 bits would become 1, a valid kind,
  // while here it becomes 0.
  record.kind = (kind >= 0 && kind <= 5) ? static_cast<int32_t>(kind) : 0;
  record.option = (option >= 0 && option <= 2) ? static_cast<int32_t>(option) : 0;
  SetLink(0, record);
  return true;
}
