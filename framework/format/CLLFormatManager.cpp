/*
 * Builds display strings from numbers, using symbols fetched as keyed texts and three settings:
 * currency placement, decimals and currency symbol. Unit symbols and the initial currency symbol
 * are fetched once per manager, while type names are looked up at each call. The setters record a
 * real change in a flag and then call Notify, which tells the observers at once or, between
 * BeginUpdate and EndUpdate, waits for the end. Manager and listener point at each other, and
 * whichever is destroyed first clears the link.
 */
#include "framework/format/CLLFormatManager.h"

#include <algorithm>
#include <charconv>

#include "framework/strings/CSXStringManager.h"
#include "framework/values/CSXDateTime.h"

namespace {

struct KeyedText {
  const char* key;
  const char16_t* text;
};

// In this order: currency, five long units, five short units, two resource types, four links.
constexpr KeyedText kTexts[] = {
    {"FormatManagerDefaultCurrencySymbol", u"$"},
    {"FormatManagerLMinSymbol", u"m"},
    {"FormatManagerLHourSymbol", u"h"},
    {"FormatManagerLDaySymbol", u"d"},
    {"FormatManagerLWeekSymbol", u"w"},
    {"FormatManagerLMonthSymbol", u"mo"},
    {"FormatManagerMinSymbol", u"m"},
    {"FormatManagerHourSymbol", u"h"},
    {"FormatManagerDaySymbol", u"d"},
    {"FormatManagerWeekSymbol", u"w"},
    {"FormatManagerMonthSymbol", u"mo"},
    {"FormatManagerResourceTypeMaterial", u"Material"},
    {"FormatManagerResourceTypeWorker", u"Worker"},
    {"FormatManagerLinkTypeStartToStart", u"Start to Start"},
    {"FormatManagerLinkTypeStartToFinish", u"Start to Finish"},
    {"FormatManagerLinkTypeFinishToStart", u"Finish to Start"},
    {"FormatManagerLinkTypeFinishToFinish", u"Finish to Finish"},
};
// Index of the first entry of each group in kTexts, so a text inserted there shifts the values
// after it. Link type 2, for example, is entry 13 + 2 = 15, Finish to Start.
enum { kCurrency = 0, kLong = 1, kShort = 6, kMaterial = 11, kWorker = 12, kLinks = 13 };

SXString Text(int index) {
  return SXLoadKeyedText(GetFormatManagerTextIds()[static_cast<size_t>(index)]);
}

// Fixed-point text of a number, independent of the process's locale.
SXString Fixed(double value, int decimals) {
  char buffer[400];
  // The largest double has 309 digits before the point; with a sign, the point and 10 decimals
  // that makes 321 characters, which fit. The result has no terminating zero, hence the text is
  // built from the range up to end.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return SXString();
  return SXString(buffer, end);
}

}  // namespace

const std::vector<int32_t>& GetFormatManagerTextIds() {
  // Runs on the first call only; an id's index equals its text's index in kTexts.
  static const std::vector<int32_t> ids = [] {
    std::vector<int32_t> out;
    for (const KeyedText& t : kTexts) {
      out.push_back(GetStringManager()->RegisterKeyedText(t.key, t.text));
    }
    return out;
  }();
  return ids;
}

CLLFormatManagerListener::~CLLFormatManagerListener() {
  if (manager_) manager_->RemoveObserver(this);
}

CLLFormatManager::CLLFormatManager() {
  for (int i = 0; i < 5; ++i) {
    long_[i] = Text(kLong + i);
    short_[i] = Text(kShort + i);
  }
  symbol_ = Text(kCurrency);
}

CLLFormatManager::~CLLFormatManager() {
  // Listeners may outlive the manager; without this their destructors would call into a deleted
  // object.
  for (CLLFormatManagerListener* o : observers_) o->manager_ = nullptr;
}

bool CLLFormatManager::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt(placement_);
    ar.WriteInt(decimals_);
    ar.WriteWString(symbol_);
    return !ar.HasError();
  }
  int32_t placement = 0;
  int32_t decimals = 0;
  SXString symbol;  // an empty stored symbol reads as empty
  ar.ReadInt(placement);
  ar.ReadInt(decimals);
  ar.ReadWString(symbol);
  // The values were read into locals, so a failed load leaves the current settings as they were.
  if (ar.HasError()) return false;
  placement_ = placement;
  // A stored count of 25 becomes 10, the same limit SetDecimals applies. The placement is taken
  // unchecked, and FormatCurrency answers an empty text for an unknown one.
  decimals_ = std::clamp(decimals, 0, kMaxDecimals);
  symbol_ = symbol;
  return true;
}

SXString CLLFormatManager::GetUnitSymbol(int32_t unit, bool shortForm) const {
  if (unit < 0 || unit > 4) return SXString();
  return shortForm ? short_[unit] : long_[unit];
}

SXString CLLFormatManager::FormatDuration(double value, int32_t unit) const {
  return Fixed(value, 1) + u" " + GetUnitSymbol(unit, true);
}

SXString CLLFormatManager::FormatCurrency(double value) const {
  const SXString number = Fixed(value, decimals_);
  switch (placement_) {
    case kBefore:
      return symbol_ + number;
    case kAfter:
      return number + symbol_;
    case kBeforeSpaced:
      return symbol_ + u" " + number;
    case kAfterSpaced:
      return number + u" " + symbol_;
    default:
      return SXString();
  }
}

SXString CLLFormatManager::FormatRate(double value, int32_t unit) const {
  // With the default texts and settings, 12.5 per unit 1 gives "12.50 $/h".
  return FormatCurrency(value) + u"/" + GetUnitSymbol(unit, false);
}

SXString CLLFormatManager::FormatPercent(double value) const {
  // The value is already in percent and is not scaled: 50 gives "50 %".
  return Fixed(value, 0) + u" %";
}

SXString CLLFormatManager::GetResourceTypeName(bool worker) const {
  return Text(worker ? kWorker : kMaterial);
}

SXString CLLFormatManager::GetLinkTypeName(int32_t type) const {
  // 0 start to start, 1 start to finish, 2 finish to start, 3 finish to finish; the order must
  // match the link entries of kTexts.
  if (type < 0 || type > 3) return SXString();
  return Text(kLinks + type);
}

SXString CLLFormatManager::FormatDate(double dayNumber) const {
  SXString text;
  CSXDateTime::FormatDate(text, 1, dayNumber);
  return text;
}

void CLLFormatManager::AddObserver(CLLFormatManagerListener* observer) {
  if (!observer || observer->manager_ == this) return;
  // A listener observes one manager at a time, so adding it here takes it away from its previous
  // one.
  if (observer->manager_) observer->manager_->RemoveObserver(observer);
  observers_.push_back(observer);
  observer->manager_ = this;
}

void CLLFormatManager::RemoveObserver(CLLFormatManagerListener* observer) {
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it == observers_.end()) return;
  observers_.erase(it);
  observer->manager_ = nullptr;
}

void CLLFormatManager::BeginUpdate() {
  // A flag and not a counter, so updates do not nest: the first EndUpdate ends them.
  updating_ = true;
  changed_ = false;
}

void CLLFormatManager::EndUpdate() {
  updating_ = false;
  Notify();
}

void CLLFormatManager::Notify() {
  if (updating_ || !changed_) return;
  // Walks a copy, because a callback may add or remove observers and so change the list; the check
  // skips one that was removed meanwhile.
  for (CLLFormatManagerListener* o : std::vector<CLLFormatManagerListener*>(observers_)) {
    if (o->manager_ == this) o->OnFormatsChanged(*this);
  }
  changed_ = false;
}

void CLLFormatManager::SetCurrencyPlacement(int32_t placement) {
  if (placement != placement_) changed_ = true;
  placement_ = placement;
  Notify();
}

void CLLFormatManager::SetDecimals(int32_t decimals) {
  // Clamped before the comparison, so asking for 12 when 10 is set counts as no change.
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  if (decimals != decimals_) changed_ = true;
  decimals_ = decimals;
  Notify();
}

void CLLFormatManager::SetCurrencySymbol(const SXString& symbol) {
  if (symbol != symbol_) changed_ = true;
  symbol_ = symbol;
  Notify();
}
