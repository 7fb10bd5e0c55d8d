/*
 * Converts date, time and duration texts into day numbers with a scanner that only moves forward.
 * Each converter chains Number and Separator calls with &&, so the first field that fails ends the
 * read, and `value` is assigned only once the whole chain has succeeded. Text left after the last
 * number is not looked at.
 */
#include "framework/xml/CPropT.h"

#include "framework/values/CSXDateTime.h"

namespace {

// Reads fields the way the scanf conversions "%Nd" and "%1s" do: white space before either is
// skipped; a number has an optional sign and at most `width` characters (0: nine digits, so it
// cannot overflow); a separator is any one character that is not white space.
class Scanner {
 public:
  explicit Scanner(SXStringView text) : text_(text) {}

  bool Number(int width, int& out) {
    SkipSpace();
    // The width counts from the first character after the white space and includes a sign: width 2
    // on "-12" reads -1 and leaves "2" for the next call.
    size_t end = width > 0 ? pos_ + static_cast<size_t>(width) : text_.size();
    if (end > text_.size()) end = text_.size();
    bool negative = false;
    if (pos_ < end && (text_[pos_] == u'+' || text_[pos_] == u'-'))
      negative = text_[pos_++] == u'-';
    int digits = 0;
    long long v = 0;
    while (pos_ < end && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
      // A tenth digit fails the read instead of being cut off; nine digits reach at most
      // 999999999, which fits an int.
      if (++digits > 9) return false;
      v = v * 10 + (text_[pos_++] - u'0');
    }
    if (digits == 0) return false;
    out = static_cast<int>(negative ? -v : v);
    return true;
  }

  bool Separator() {
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    ++pos_;
    return true;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == u' ' || (text_[pos_] >= u'\t' && text_[pos_] <= u'\r')))
      ++pos_;
  }
  SXStringView text_;
  size_t pos_ = 0;
};

bool ReadTime(SXStringView text, double& value) {
  Scanner s(text);
  int h = 0, m = 0, sec = 0;
  if (!(s.Number(0, h) && s.Separator() && s.Number(0, m) && s.Separator() && s.Number(0, sec)))
    return false;
  // "8:30:0" gives 30/1440 + 8/24, about 0.354. Hours past 23 carry into whole days: "36:0:0"
  // gives 1.5.
  value = sec / 86400.0 + m / 1440.0 + h / 24.0;
  return true;
}

}  // namespace

bool CPropDate::FromText(const SXString* text, double& value) const {
  if (text == nullptr) {
    value = 0;
    return true;
  }
  Scanner s(*text);
  CSXDateTime date;
  if (!(s.Number(4, date.year) && s.Separator() && s.Number(2, date.month) && s.Separator() &&
        s.Number(2, date.day) && s.Separator() && s.Number(2, date.hour) && s.Separator() &&
        s.Number(2, date.minute) && s.Separator() && s.Number(2, date.second)))
    return false;
  date.UpdateWeekDay();
  // Six numbers that scan well can still be refused here, before `value` is touched.
  if (!date.IsValid()) return false;
  value = date.ToDayNumber();
  return true;
}

bool CPropTime::FromText(const SXString* text, double& value) const {
  if (text == nullptr) {
    value = 0;
    return true;
  }
  return ReadTime(*text, value);
}

bool CPropDuration::FromText(const SXString* text, double& value) const {
  if (text == nullptr || text->compare(0, 2, u"PT") != 0) {
    value = 0;
    return true;
  }
  // For "PT8H30M0S" the scanner sees "8H30M0S": H and M pass as separators and the final S stays
  // unread.
  return ReadTime(SXStringView(*text).substr(2), value);
}
