/*
 * Answers what a calendar says about a day, and loads, stores and forwards changes to it. A lookup
 * starts at the calendar and climbs its chain of bases until one of them answers; an excepted day
 * outranks a week day. The getters for working state and intervals build on GetWeekDay,
 * GetExceptedDay and GetDayDescription, which return pointers into the stored fields, so a result
 * should be used before the calendar changes. The setters write nothing themselves: they pass the
 * call to the manager, which edits the data reached through Fields().
 */
#include "planning/calendar/CLPCalendarMS.h"

#include <cmath>
#include <limits>

#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/core/LPKernel.h"

namespace {

// Both maps are walked in step. Keys come in ascending order, so equal maps hold the same key at
// the same position, and the size check keeps the second iterator from running past its end.
bool SameExcepted(const std::map<int32_t, SLPCalendarDay>& a,
                  const std::map<int32_t, SLPCalendarDay>& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || ia->second.isDefault != ib->second.isDefault ||
        !ia->second.SameWork(ib->second))
      return false;
  }
  return true;
}

// The order of the values is the one ReadDay expects when it reads with the default flag; a change
// here needs the same change there.
void WriteDay(CSXArch& ar, const SLPCalendarDay& day) {
  ar.WriteBool(day.isDefault != 0);
  ar.WriteBool(day.working != 0);
  ar.WriteLong(static_cast<int32_t>(day.intervals.size()));
  for (const SLPInterval& iv : day.intervals) {
    ar.WriteDouble(iv.from);
    ar.WriteDouble(iv.to);
  }
}

// Intervals must be valid, sorted and apart, as the setters keep them; anything else is
// damaged data and fails the load.
bool ReadDay(CSXArch& ar, SLPCalendarDay& day, bool withDefaultFlag) {
  bool flag = false;
  // Without the flag in the data, the day keeps the isDefault value it had before the call.
  if (withDefaultFlag) {
    ar.ReadBool(flag);
    day.isDefault = flag ? 1 : 0;
  }
  ar.ReadBool(flag);
  day.working = flag ? 1 : 0;
  int32_t n = 0;
  ar.ReadLong(n);
  // The 16 matches the two eight-byte doubles of one interval. A negative or refused count ends
  // the load before the loop can run on it.
  if (ar.HasError() || n < 0 || !ar.CheckCount(static_cast<uint64_t>(n), 16)) {
    ar.SetError();
    return false;
  }
  day.intervals.clear();
  for (int32_t i = 0; i < n; ++i) {
    SLPInterval iv;
    ar.ReadDouble(iv.from);
    ar.ReadDouble(iv.to);
    // The comparison is strict, so touching intervals are refused too: 0.25 to 0.5 may be followed
    // by 0.6 to 0.75, but not by 0.5 to 0.75.
    if (ar.HasError() || !LPIsValidInterval(iv.from, iv.to) ||
        (!day.intervals.empty() && !(day.intervals.back().to < iv.from))) {
      ar.SetError();
      return false;
    }
    day.intervals.push_back(iv);
  }
  return true;
}

// Walks the excepted days of one calendar in ascending day number, by key so that the walk
// survives snapshot switches.
class CLPExceptedDayIteratorAlgorithm : public IteratorAlgorithmT<double> {
 public:
  // A negative direction starts at the largest key and makes Next go down. With no excepted days
  // the iterator is at its end from the start.
  CLPExceptedDayIteratorAlgorithm(const CLPCalendarMS* calendar, int32_t direction)
      : calendar_(calendar), forward_(direction >= 0) {
    const auto* f = calendar_->Fields();
    if (!f || f->excepted.empty()) return;
    key_ = forward_ ? f->excepted.begin()->first : f->excepted.rbegin()->first;
    valid_ = true;
  }
  CLPExceptedDayIteratorAlgorithm* Clone() const override {
    return new CLPExceptedDayIteratorAlgorithm(*this);
  }
  void Next() override { Step(forward_); }
  void Prev() override { Step(!forward_); }
  bool IsEnd() const override { return !valid_; }
  // At the end the output is left untouched, so callers should test IsEnd first.
  void Get(double& out) const override {
    if (valid_) out = key_;
  }
  // Two iterators that have ended on the same calendar are equal whatever key each stopped at.
  bool IsEqual(const IteratorAlgorithmT<double>& other) const override {
    auto* o = dynamic_cast<const CLPExceptedDayIteratorAlgorithm*>(&other);
    return o && o->calendar_ == calendar_ && o->valid_ == valid_ && (!valid_ || o->key_ == key_);
  }

 private:
  // Looks the position up again by key at each step. With keys 10, 20 and 30 and the iterator on
  // 20, up gives 30 and down gives 10, even if 20 has been erased in the meantime. Once past
  // either end the iterator stays ended; stepping the other way does not revive it.
  void Step(bool up) {
    const auto* f = calendar_->Fields();
    if (!valid_ || !f) {
      valid_ = false;
      return;
    }
    if (up) {
      auto it = f->excepted.upper_bound(key_);
      valid_ = it != f->excepted.end();
      if (valid_) key_ = it->first;
    } else {
      auto it = f->excepted.lower_bound(key_);
      valid_ = it != f->excepted.begin();
      if (valid_) key_ = std::prev(it)->first;
    }
  }
  // Held as a plain pointer, so the calendar must outlive the iterator: each step fetches its
  // fields again.
  const CLPCalendarMS* calendar_;
  bool forward_;
  bool valid_ = false;
  int32_t key_ = 0;
};

// The base named by fields already fetched: a day's lookup walks the chain of bases for every
// day a schedule passes, and fetches each calendar's fields once per step.
CLPCalendarMS* BaseIn(const SLPCalendarFields* f) {
  CLPCalendarMS* base = f ? f->base.Get() : nullptr;
  // A base that is no longer alive counts as no base, so a calendar whose base was deleted falls
  // back to its own values at once.
  return (base && base->IsAlive()) ? base : nullptr;
}

}  // namespace

bool SLPCalendarFields::Equals(const SLPCalendarFields& o) const {
  if (name != o.name || excepted.size() != o.excepted.size()) return false;
  // Keys and default flags are stored too: a snapshot that ignored them would let undo and a
  // cancelled load (a failed open) leave them changed.
  for (int i = 0; i < 7; ++i) {
    if (week[i].isDefault != o.week[i].isDefault || !week[i].SameWork(o.week[i])) return false;
  }
  return SameExcepted(excepted, o.excepted) && base.GetID() == o.base.GetID();
}

SLPCalendarFields* CLPCalendarMS::Fields() {
  return LPFieldsOf<CLPCalendarMSProp>(*this);
}

const SLPCalendarFields* CLPCalendarMS::Fields() const {
  return const_cast<CLPCalendarMS*>(this)->Fields();
}

CLPCalendarManagerMS* CLPCalendarMS::Manager() const {
  return LPManager<CLPCalendarManagerMS>(*this, ll_LPCalendarManagerMS);
}

// A chain without a loop meets each calendar at most once, so one step more than the number of
// objects does not cut it short. Without an object manager only the calendar itself is looked at.
size_t CLPCalendarMS::ChainLimit() const {
  CSXObjectManager* om = GetObjectManager();
  return om ? om->GetObjectCount() + 1 : 1;
}

// The time of day is cut off, so 45123.75 gives the key 45123. On failure the key is left as it
// was.
bool CLPCalendarMS::ExceptedKey(double date, int32_t& key) {
  if (!std::isfinite(date)) return false;
  const double day = std::trunc(date);
  // The range is tested before the cast because converting a double that does not fit into int32_t
  // is undefined.
  if (day < std::numeric_limits<int32_t>::min() || day > std::numeric_limits<int32_t>::max())
    return false;
  key = static_cast<int32_t>(day);
  return true;
}

CLPCalendarMS* CLPCalendarMS::Base() const {
  return BaseIn(Fields());
}

void CLPCalendarMS::Attach() {
  if (CLPCalendarManagerMS* m = Manager()) m->RegisterCalendar(this);
}

// Storing and loading must keep the same order: name, week days, excepted days with their day
// numbers, then the base reference. Data below version 4 carries neither default flags nor a base
// reference.
void CLPCalendarMS::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  SLPCalendarFields* f = Fields();
  if (!om || !f) return;
  if (ar.IsStoring()) {
    ar.WriteWString(f->name);
    ar.WriteLong(7);
    for (int32_t i = 0; i < 7; ++i) WriteDay(ar, *GetWeekDay(i, false));
    ar.WriteLong(static_cast<int32_t>(f->excepted.size()));
    for (const auto& [day, rec] : f->excepted) {
      ar.WriteLong(day);
      WriteDay(ar, rec);
    }
    om->WriteObjectRef(ar, f->base);
    return;
  }
  const bool current = LPStoredVersion(*this) >= 4;
  f->name.clear();
  ar.ReadWString(f->name);
  int32_t weekDays = 0;
  // This number is read only to move past it; the storing branch writes seven days each time.
  ar.ReadLong(weekDays);
  for (int32_t i = 0; i < 7; ++i) {
    if (!ReadDay(ar, f->week[i], current)) return;
  }
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 10)) {
    ar.SetError();
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t day = 0;
    ar.ReadLong(day);
    // The record is created first and then filled in place, so a day number that occurs twice ends
    // with the values read last.
    if (!ReadDay(ar, f->excepted[day], current)) return;
  }
  if (current) om->ReadObjectRef(ar, f->base);
}

// Reads.

SXString CLPCalendarMS::GetName() const {
  const SLPCalendarFields* f = Fields();
  return f ? f->name : SXString();
}

// The nearest calendar wins: a day excepted both here and in the base is answered from here. With
// ownOnly the search ends after this calendar.
const SLPCalendarDay* CLPCalendarMS::GetExceptedDay(double date, bool ownOnly) const {
  int32_t key = 0;
  if (!ExceptedKey(date, key)) return nullptr;
  const CLPCalendarMS* cal = this;
  for (size_t steps = ChainLimit(); cal && steps > 0; --steps) {
    const SLPCalendarFields* f = cal->Fields();
    if (!f) return nullptr;
    auto it = f->excepted.find(key);
    if (it != f->excepted.end()) return &it->second;
    if (ownOnly) return nullptr;
    cal = BaseIn(f);
  }
  return nullptr;
}

// Climbs while the day is marked default and a live base exists. If Monday is default here and set
// in the base, the base's record is returned; with ownOnly it is this calendar's own. The last
// calendar of the chain answers even if its day is still marked default.
const SLPCalendarDay* CLPCalendarMS::GetWeekDay(int32_t day, bool ownOnly) const {
  if (day < 0 || day > 6) return nullptr;
  const CLPCalendarMS* cal = this;
  const SLPCalendarDay* found = nullptr;
  for (size_t steps = ChainLimit(); cal && steps > 0; --steps) {
    const SLPCalendarFields* f = cal->Fields();
    if (!f) break;
    found = &f->week[day];
    CLPCalendarMS* base = BaseIn(f);
    if (!found->isDefault || ownOnly || !base) break;
    cal = base;
  }
  return found;
}

// True as soon as one week day resolves to a working day with at least one interval. Excepted days
// play no part in the answer.
bool CLPCalendarMS::HasWorkingTime() const {
  // Asked before every walk through working time: the fields of the calendars up the chain of
  // bases are fetched once each, and only as far up as the days looked at need them.
  constexpr size_t kKept = 4;
  const SLPCalendarFields* chain[kKept] = {};
  CLPCalendarMS* bases[kKept] = {};
  size_t known = 0;
  const size_t limit = ChainLimit();
  for (int32_t i = 0; i < 7; ++i) {
    const SLPCalendarDay* d = nullptr;
    for (size_t depth = 0; depth < limit; ++depth) {
      if (depth == kKept) {
        d = GetWeekDay(i, false);  // a chain this long is walked the ordinary way
        break;
      }
      // The first known levels are already fetched. If day 0 climbed to the first base, two levels
      // are filled, and day 1 reuses both and fetches a third only if it must climb further.
      if (depth == known) {
        const CLPCalendarMS* cal = depth == 0 ? this : bases[depth - 1];
        chain[depth] = cal ? cal->Fields() : nullptr;
        bases[depth] = BaseIn(chain[depth]);
        ++known;
      }
      // When a base has no fields, d still holds the day of the level below, which then decides.
      if (!chain[depth]) break;
      d = &chain[depth]->week[i];
      if (!d->isDefault || !bases[depth]) break;
    }
    if (d && d->working && !d->intervals.empty()) return true;
  }
  return false;
}

const SLPCalendarDay* CLPCalendarMS::GetDayDescription(double date) const {
  // One walk up the chain of bases serves both lookups: an excepted day anywhere on it comes
  // first, else the week day of the first calendar with a day of its own.
  int32_t key = 0;
  const bool keyed = ExceptedKey(date, key);
  const int32_t weekDay = LPWeekDay(date);
  const SLPCalendarDay* week = nullptr;
  // A week day outside 0 to 6 counts as already settled, so the week array is not indexed with it
  // and only the excepted lookup remains.
  bool weekFound = weekDay < 0 || weekDay > 6;
  const CLPCalendarMS* cal = this;
  for (size_t steps = ChainLimit(); cal && steps > 0; --steps) {
    if (!keyed && weekFound) break;
    const SLPCalendarFields* f = cal->Fields();
    if (!f) break;
    if (keyed) {
      auto it = f->excepted.find(key);
      // This outranks a week day already found lower down: if this calendar sets its own Mondays
      // but the base excepts one of them, that date gets the base's excepted day.
      if (it != f->excepted.end()) return &it->second;
    }
    CLPCalendarMS* base = BaseIn(f);
    if (!weekFound) {
      week = &f->week[weekDay];
      // Settles the week day only; the walk goes on while the date has a key, as a calendar
      // further up may except it.
      weekFound = !week->isDefault || !base;
    }
    cal = base;
  }
  return week;
}

// The flag counts only while there is a live base to take the day from.
bool CLPCalendarMS::IsWeekDayDefault(int32_t day) const {
  const SLPCalendarDay* own = GetWeekDay(day, true);
  return own && Base() && own->isDefault;
}

bool CLPCalendarMS::IsWeekDayWorking(int32_t day) const {
  const SLPCalendarDay* d = GetWeekDay(day, false);
  return d && d->working;
}

// Intervals of a day marked non-working are counted too, unlike in GetDayIntervalCount; ask
// IsWeekDayWorking as well.
int32_t CLPCalendarMS::GetWeekDayIntervalCount(int32_t day) const {
  const SLPCalendarDay* d = GetWeekDay(day, false);
  return d ? static_cast<int32_t>(d->intervals.size()) : 0;
}

SLPInterval CLPCalendarMS::GetWeekDayInterval(int32_t day, int32_t index) const {
  const SLPCalendarDay* d = GetWeekDay(day, false);
  if (!d || index < 0 || index >= static_cast<int32_t>(d->intervals.size())) return {};
  return d->intervals[static_cast<size_t>(index)];
}

bool CLPCalendarMS::HasExceptedDay(double date) const {
  return GetExceptedDay(date, false) != nullptr;
}

bool CLPCalendarMS::IsExceptedDayWorking(double date) const {
  const SLPCalendarDay* d = GetExceptedDay(date, false);
  return d && d->working;
}

// Lists this calendar's own excepted days only, whereas HasExceptedDay also finds those of its
// bases.
IteratorT<double> CLPCalendarMS::GetExceptedDays() const {
  return IteratorT<double>(new CLPExceptedDayIteratorAlgorithm(this, 1));
}

int32_t CLPCalendarMS::GetExceptedDayIntervalCount(double date) const {
  const SLPCalendarDay* d = GetExceptedDay(date, false);
  return (d && d->working) ? static_cast<int32_t>(d->intervals.size()) : 0;
}

SLPInterval CLPCalendarMS::GetExceptedDayInterval(double date, int32_t index) const {
  const SLPCalendarDay* d = GetExceptedDay(date, false);
  if (!d || index < 0 || index >= static_cast<int32_t>(d->intervals.size())) return {};
  return d->intervals[static_cast<size_t>(index)];
}

bool CLPCalendarMS::IsWorkingDay(double date) const {
  const SLPCalendarDay* d = GetDayDescription(date);
  return d && d->working;
}

int32_t CLPCalendarMS::GetDayIntervalCount(double date) const {
  const SLPCalendarDay* d = GetDayDescription(date);
  return (d && d->working) ? static_cast<int32_t>(d->intervals.size()) : 0;
}

// Anything without an answer, such as a non-working day or an index out of range, gives a default
// SLPInterval, so loop up to GetDayIntervalCount.
SLPInterval CLPCalendarMS::GetDayInterval(double date, int32_t index) const {
  const SLPCalendarDay* d = GetDayDescription(date);
  if (!d || !d->working || index < 0 || index >= static_cast<int32_t>(d->intervals.size()))
    return {};
  return d->intervals[static_cast<size_t>(index)];
}

// Setters, carried out by the manager.

void CLPCalendarMS::SetName(const SXString& name) {
  // Without a manager the setters do nothing, and those that return a bool give false.
  if (CLPCalendarManagerMS* m = Manager()) m->SetName(this, name);
}
void CLPCalendarMS::SetBaseCalendar(ILPCalendarMS* base) {
  if (CLPCalendarManagerMS* m = Manager()) m->SetBaseCalendar(this, base);
}
void CLPCalendarMS::SetWeekDayDefault(int32_t day, bool flag) {
  if (CLPCalendarManagerMS* m = Manager()) m->SetWeekDayDefault(this, day, flag);
}
void CLPCalendarMS::SetWeekDayWorking(int32_t day, bool flag) {
  if (CLPCalendarManagerMS* m = Manager()) m->SetWeekDayWorking(this, day, flag);
}
void CLPCalendarMS::ClearWeekDayIntervals(int32_t day) {
  if (CLPCalendarManagerMS* m = Manager()) m->ClearWeekDayIntervals(this, day);
}
bool CLPCalendarMS::AddWeekDayInterval(int32_t day, double from, double to) {
  CLPCalendarManagerMS* m = Manager();
  return m && m->AddWeekDayInterval(this, day, from, to);
}
void CLPCalendarMS::SetExceptedDay(double date, bool on) {
  if (CLPCalendarManagerMS* m = Manager()) m->SetExceptedDay(this, date, on);
}
void CLPCalendarMS::ClearExceptedDays() {
  if (CLPCalendarManagerMS* m = Manager()) m->ClearExceptedDays(this);
}
void CLPCalendarMS::SetExceptedDayWorking(double date, bool flag) {
  if (CLPCalendarManagerMS* m = Manager()) m->SetExceptedDayWorking(this, date, flag);
}
void CLPCalendarMS::ClearExceptedDayIntervals(double date) {
  if (CLPCalendarManagerMS* m = Manager()) m->ClearExceptedDayIntervals(this, date);
}
bool CLPCalendarMS::AddExceptedDayInterval(double date, double from, double to) {
  CLPCalendarManagerMS* m = Manager();
  return m && m->AddExceptedDayInterval(this, date, from, to);
}

CSXObject* CLPWPCalendarMS::Create(CSXContext* context) {
  CSXObjectManager* om = context ? context->GetObjectManager() : nullptr;
  auto* manager =
      om ? dynamic_cast<CLPCalendarManagerMS*>(om->GetManager(ll_LPCalendarManagerMS)) : nullptr;
  if (manager) {
    // The existing calendar is handed back only if the manager's first one really is of this
    // class; otherwise, or without a manager, a new one is made.
    if (auto* existing = dynamic_cast<CLPWPCalendarMS*>(manager->Standard())) return existing;
  }
  return new CLPWPCalendarMS(context);
}
