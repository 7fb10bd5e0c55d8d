/*
 * Keeps the ordered list of calendars, with the standard one first, and carries out their setters.
 * A setter checks its input, returns early if nothing would change, opens an LPChange, fetches the
 * fields again, writes, and posts an update event. During a batch of events the manager notes
 * which calendars were changed or deleted, and at its end it passes this on to the calendars based
 * on them. After a load it breaks loops between bases and gives calendars from older data their
 * base.
 */
#include "planning/calendar/CLPCalendarManagerMS.h"

#include <set>

#include "framework/kernel/CSXKernelProperty.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"

bool SLPCalendarManagerFields::Equals(const SLPCalendarManagerFields& o) const {
  if (!calendars.Equals(o.calendars, SXSameObjectID())) return false;
  return true;
}

// marks_ gathers bits for each calendar: 1 for deleted, 2 for updated. They are combined with OR,
// so the order in which the events arrive does not matter.
CLPCalendarManagerMS::CLPCalendarManagerMS(CSXContext* context) : CSXKernelManager(context) {
  Subscribe(LPEventID::CalendarMSDel, [this](CSXEventT<CSXEventEnum>& e) {
    auto* ev = dynamic_cast<CLPEventCalendarMS*>(&e);
    if (auto* cal = ev ? dynamic_cast<CLPCalendarMS*>(ev->GetObject()) : nullptr) marks_[cal] |= 1;
    return 0;
  });
  Subscribe(LPEventID::CalendarMSUpdate, [this](CSXEventT<CSXEventEnum>& e) {
    auto* ev = dynamic_cast<CLPEventCalendarMS*>(&e);
    if (auto* cal = ev ? dynamic_cast<CLPCalendarMS*>(ev->GetObject()) : nullptr) {
      // An update for a calendar that is already deleted sets both bits, 1 | 2 = 3, so its
      // dependents let go of it even if this is the only event seen.
      marks_[cal] |= cal->IsDeleted() ? 3 : 2;
    }
    return 0;
  });
}

// Without this the subscriptions made in the constructor would receive nothing from the kernel's
// event manager.
void CLPCalendarManagerMS::Attach() {
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->GetKernelEventManager()->AttachListener(this);
}

SLPCalendarManagerFields* CLPCalendarManagerMS::Fields() {
  return LPFieldsOf<CLPCalendarManagerMSProp>(*this);
}

const SLPCalendarManagerFields* CLPCalendarManagerMS::Fields() const {
  return const_cast<CLPCalendarManagerMS*>(this)->Fields();
}

void CLPCalendarManagerMS::Serialize(CSXArch& ar) {
  LPSkipVersion1ObjectList(*this, ar);
}

void CLPCalendarManagerMS::GetCreators(SXCreatorMap& creators) {
  creators.emplace(ll_LPCalendarMS, &CLPCalendarMS::Create);
  creators.emplace(ll_LPWPCalendarMS, &CLPWPCalendarMS::Create);
}

// The class is declared single-instance before the standard calendar is created, and that calendar
// is made here so that it comes first in the list.
void CLPCalendarManagerMS::OnRegistered() {
  if (CSXObjectManager* om = GetObjectManager()) om->AddSingleInstanceClass(ll_LPWPCalendarMS);
  CreateStandardCalendar();
}

void CLPCalendarManagerMS::CreateStandardCalendar() {
  CSXObjectManager* om = GetObjectManager();
  auto* cal = om ? dynamic_cast<CLPCalendarMS*>(om->CreateObject(ll_LPWPCalendarMS)) : nullptr;
  if (!cal) return;
  for (int32_t i = 0; i < 7; ++i) {
    // Days 1 to 5 become working days; 0 and 6 do not.
    SetWeekDayWorking(cal, i, i >= 1 && i <= 5);
    // The two intervals are 8:00 to 12:00 (1/3 to 1/2) and 13:00 to 17:00 (13/24 to 17/24), eight
    // hours together. Days 0 and 6 get them too, so switching such a day to working gives it hours
    // at once.
    AddWeekDayInterval(cal, i, 1.0 / 3, 1.0 / 2);
    AddWeekDayInterval(cal, i, 13.0 / 24, 17.0 / 24);
  }
}

int32_t CLPCalendarManagerMS::GetListCount() const {
  const SLPCalendarManagerFields* f = Fields();
  return f ? static_cast<int32_t>(f->calendars.size()) : 0;
}

CLPCalendarMS* CLPCalendarManagerMS::GetListItem(int32_t index) const {
  const SLPCalendarManagerFields* f = Fields();
  if (!f || index < 0 || index >= static_cast<int32_t>(f->calendars.size())) return nullptr;
  return f->calendars[static_cast<size_t>(index)].Get();
}

// Rests on the order of the list: the standard calendar is registered first, and DeleteCalendar
// refuses position 0.
CLPCalendarMS* CLPCalendarManagerMS::Standard() const {
  return GetListItem(0);
}

IteratorT<ILPCalendarMS*> CLPCalendarManagerMS::GetCalendars() const {
  return IteratorT<ILPCalendarMS*>(new CCalendarAlgFull(this, 1));
}

IteratorT<ILPCalendarMS*> CLPCalendarManagerMS::GetCalendarsBackward() const {
  return IteratorT<ILPCalendarMS*>(new CCalendarAlgFull(this, -1));
}

// Called from the calendar's Attach. A calendar already listed is left where it is, so attaching
// it again neither duplicates nor moves it.
void CLPCalendarManagerMS::RegisterCalendar(CLPCalendarMS* calendar) {
  SLPCalendarManagerFields* f = Fields();
  if (!f || !calendar) return;
  for (const auto& r : f->calendars) {
    if (r.GetID() == calendar->GetID()) return;
  }
  f->calendars.emplace_back(calendar);
}

ILPCalendarMS* CLPCalendarManagerMS::CreateResourceCalendar() {
  CSXObjectManager* om = GetObjectManager();
  if (!om) return nullptr;
  // Opened before the object is created, so that the creation and the setting of its base belong
  // to one change.
  LPChange change(*this);
  auto* cal = dynamic_cast<CLPCalendarMS*>(om->CreateObject(ll_LPCalendarMS));
  if (!cal) return nullptr;
  SetBaseCalendar(cal, Standard());
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostCalendarMSAdd(cal);
  return cal;
}

void CLPCalendarManagerMS::DeleteCalendar(ILPCalendarMS* calendar) {
  auto* cal = dynamic_cast<CLPCalendarMS*>(calendar);
  SLPCalendarManagerFields* f = Fields();
  if (!cal || !f) return;
  size_t at = 0;
  while (at < f->calendars.size() && f->calendars[at].GetID() != cal->GetID()) ++at;
  // Position 0 is the standard calendar, which must stay; a position equal to the size means the
  // calendar is not in the list.
  if (at == 0 || at == f->calendars.size()) return;
  LPChange change(*this);
  f = Fields();
  f->calendars.erase(f->calendars.begin() + static_cast<std::ptrdiff_t>(at));
  // Calendars based on this one are not touched here. Their lookups skip a dead base from now on,
  // and OnEventsEnd clears the reference once the delete event has been seen.
  cal->MarkDeleted();
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostCalendarMSDel(cal);
}

SLPWorkSettings CLPCalendarManagerMS::WorkSettings() const {
  SLPWorkSettings s;
  // Every conversion of a duration asks: the kernel's properties are found once for all three.
  CSXObjectManager* om = GetObjectManager();
  CSXKernelProperty* props = om ? GetKernelProperties(*om) : nullptr;
  if (!props) return s;
  // A property that is missing leaves the default of SLPWorkSettings in force.
  const auto read = [props](int32_t id, int32_t otherwise) {
    const CSXVariant* v = props->GetProperty(id);
    return v ? v->GetLong() : otherwise;
  };
  s.hoursPerDay = read(LPProp::HoursPerDay, s.hoursPerDay);
  s.hoursPerWeek = read(LPProp::HoursPerWeek, s.hoursPerWeek);
  s.daysPerMonth = read(LPProp::DaysPerMonth, s.daysPerMonth);
  return s;
}

double CLPCalendarManagerMS::DaysToUnit(double days, int32_t unit) const {
  return LPDaysToUnit(days, unit, WorkSettings());
}

double CLPCalendarManagerMS::UnitToDays(double value, int32_t unit) const {
  return LPUnitToDays(value, unit, WorkSettings());
}

// Setters.

void CLPCalendarManagerMS::ReportUpdate(CLPCalendarMS* cal) {
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostCalendarMSUpdate(cal);
}

void CLPCalendarManagerMS::SetName(CLPCalendarMS* cal, const SXString& name) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  if (!f || f->name == name) return;
  LPChange change(*this);
  // The pointer fetched before the change served only for the checks; writing through it could
  // alter the snapshot that undo needs.
  f = cal->Fields();
  f->name = name;
  ReportUpdate(cal);
}

// False means that nothing was changed: the calendar has no fields, the base is already set, or it
// would close a loop. A null base removes the present one.
bool CLPCalendarManagerMS::SetBaseCalendar(CLPCalendarMS* cal, ILPCalendarMS* base) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  if (!f) return false;
  auto* b = dynamic_cast<CLPCalendarMS*>(base);
  if (f->base.Get() == b) return false;
  // A calendar that is, through its bases, its own base would make every day lookup loop.
  size_t steps = GetObjectManager() ? GetObjectManager()->GetObjectCount() + 1 : 1;
  // The walk starts at the new base itself. If B is based on A, making B the base of A visits B,
  // then A, and is refused; naming a calendar as its own base fails at the first step.
  for (CLPCalendarMS* c = b; c && steps > 0; c = c->Base(), --steps) {
    if (c == cal) return false;
  }
  LPChange change(*this);
  f = cal->Fields();
  if (b)
    f->base.Set(b);
  else
    f->base.Reset();
  ReportUpdate(cal);
  return true;
}

void CLPCalendarManagerMS::SetWeekDayDefault(CLPCalendarMS* cal, int32_t day, bool flag) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  if (!f || day < 0 || day > 6 || (f->week[day].isDefault != 0) == flag) return;
  LPChange change(*this);
  f = cal->Fields();
  // Only the flag changes. The day's own working state and intervals stay stored and apply again
  // when the flag is taken back.
  f->week[day].isDefault = flag ? 1 : 0;
  ReportUpdate(cal);
}

void CLPCalendarManagerMS::SetWeekDayWorking(CLPCalendarMS* cal, int32_t day, bool flag) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  if (!f || day < 0 || day > 6 || (f->week[day].working != 0) == flag) return;
  LPChange change(*this);
  f = cal->Fields();
  // Giving the day a value of its own ends its dependence on the base.
  f->week[day].isDefault = 0;
  f->week[day].working = flag ? 1 : 0;
  ReportUpdate(cal);
}

void CLPCalendarManagerMS::ClearWeekDayIntervals(CLPCalendarMS* cal, int32_t day) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  if (!f || day < 0 || day > 6 || f->week[day].intervals.empty()) return;
  LPChange change(*this);
  f = cal->Fields();
  f->week[day].isDefault = 0;
  f->week[day].intervals.clear();
  ReportUpdate(cal);
}

bool CLPCalendarManagerMS::AddWeekDayInterval(CLPCalendarMS* cal, int32_t day, double from,
                                              double to) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  // An end of 0 means midnight at the close of the day: 0.75 to 0 becomes 0.75 to 1.
  if (to == 0.0) to = 1.0;
  if (!f || day < 0 || day > 6 || !LPIsValidInterval(from, to)) return false;
  LPChange change(*this);
  f = cal->Fields();
  // A refused interval returns before the default flag is cleared, so the day goes on following
  // its base and no update is posted.
  if (!f->week[day].AddInterval(from, to)) return false;
  f->week[day].isDefault = 0;
  ReportUpdate(cal);
  return true;
}

// Works on this calendar's own days only: switching a day off does not hide one that a base
// excepts. A new day starts with the default values of SLPCalendarDay; its working state and
// intervals are set by further calls.
void CLPCalendarManagerMS::SetExceptedDay(CLPCalendarMS* cal, double date, bool on) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  int32_t key = 0;
  if (!f || !CLPCalendarMS::ExceptedKey(date, key)) return;
  if ((f->excepted.count(key) != 0) == on) return;
  LPChange change(*this);
  f = cal->Fields();
  if (on)
    f->excepted.emplace(key, SLPCalendarDay{});
  else
    f->excepted.erase(key);
  ReportUpdate(cal);
}

void CLPCalendarManagerMS::ClearExceptedDays(CLPCalendarMS* cal) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  if (!f || f->excepted.empty()) return;
  LPChange change(*this);
  f = cal->Fields();
  f->excepted.clear();
  ReportUpdate(cal);
}

void CLPCalendarManagerMS::SetExceptedDayWorking(CLPCalendarMS* cal, double date, bool flag) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  int32_t key = 0;
  if (!f || !CLPCalendarMS::ExceptedKey(date, key)) return;
  auto it = f->excepted.find(key);
  if (it == f->excepted.end() || (it->second.working != 0) == flag) return;
  LPChange change(*this);
  // An iterator belongs to one map, so it too is looked up again after the change is opened.
  it = cal->Fields()->excepted.find(key);
  it->second.working = flag ? 1 : 0;
  ReportUpdate(cal);
}

void CLPCalendarManagerMS::ClearExceptedDayIntervals(CLPCalendarMS* cal, double date) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  int32_t key = 0;
  if (!f || !CLPCalendarMS::ExceptedKey(date, key)) return;
  auto it = f->excepted.find(key);
  if (it == f->excepted.end() || it->second.intervals.empty()) return;
  LPChange change(*this);
  it = cal->Fields()->excepted.find(key);
  it->second.intervals.clear();
  ReportUpdate(cal);
}

bool CLPCalendarManagerMS::AddExceptedDayInterval(CLPCalendarMS* cal, double date, double from,
                                                  double to) {
  SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
  int32_t key = 0;
  if (!f || !CLPCalendarMS::ExceptedKey(date, key) || !LPIsValidInterval(from, to)) return false;
  auto it = f->excepted.find(key);
  // The day must have been made excepted first; adding an interval does not create it.
  if (it == f->excepted.end()) return false;
  LPChange change(*this);
  it = cal->Fields()->excepted.find(key);
  if (!it->second.AddInterval(from, to)) return false;
  ReportUpdate(cal);
  return true;
}

// Loading, pasting and batches.

void CLPCalendarManagerMS::BreakBaseLoops() {
  // Follows the chain from each calendar and drops its base if the chain returns to it. With A
  // based on B and B on A, A is met first and loses its base, after which B may keep A. The limit
  // ends a walk that enters a loop not containing the starting calendar; that loop is broken when
  // one of its own members has its turn.
  const size_t limit = static_cast<size_t>(GetListCount()) + 1;
  for (int32_t i = 0; i < GetListCount(); ++i) {
    CLPCalendarMS* cal = GetListItem(i);
    SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
    if (!f) continue;
    size_t steps = limit;
    for (CLPCalendarMS* c = f->base.Get(); c && steps > 0;
         c = c->Fields() ? c->Fields()->base.Get() : nullptr, --steps) {
      if (c == cal) {
        f->base.Reset();
        break;
      }
    }
  }
}

void CLPCalendarManagerMS::OnEndLoad() {
  // Done first, since the lookups and the base changes that follow walk the same chains.
  BreakBaseLoops();
  if (LPStoredVersion(*this) >= 5) return;
  CLPCalendarMS* standard = Standard();
  // Data below version 5 gets the standard calendar as the base of all the others; the loop starts
  // at 1 to leave out the standard one itself.
  for (int32_t i = 1; i < GetListCount(); ++i) SetBaseCalendar(GetListItem(i), standard);
}

void CLPCalendarManagerMS::OnObjectsRead(const std::vector<int32_t>& ids,
                                         SXParameterMap parameters) {
  (void)parameters;
  CSXObjectManager* om = GetObjectManager();
  if (!om) return;
  for (int32_t id : ids) {
    auto* cal = dynamic_cast<CLPCalendarMS*>(om->FindObject(id, true));
    // The standard calendar can be among the objects read, because creating one yields the
    // existing instance; it must be neither announced as new nor based on itself.
    if (!cal || !cal->IsAlive() || cal == Standard()) continue;
    if (CLPEventManager* ev = LPEvents(*this)) ev->PostCalendarMSAdd(cal);
    SetBaseCalendar(cal, Standard());
  }
}

int CLPCalendarManagerMS::OnEventsBegin(const Group& group) {
  (void)group;
  // Marks are valid for one batch only; left over, they would make the next batch act on old
  // events and hold pointers to calendars long gone.
  marks_.clear();
  return 0;
}

int CLPCalendarManagerMS::OnEventsEnd(const Group& group) {
  (void)group;
  for (int32_t i = 0; i < GetListCount(); ++i) {
    CLPCalendarMS* cal = GetListItem(i);
    SLPCalendarFields* f = cal ? cal->Fields() : nullptr;
    // Reads the stored reference rather than Base(), which gives null for a deleted calendar and
    // would hide the very base that has to be cleared here.
    CLPCalendarMS* base = f ? f->base.Get() : nullptr;
    if (!base || base == cal) continue;
    auto it = marks_.find(base);
    if (it == marks_.end()) continue;
    // Deletion is tested first, so a base both updated and deleted is removed. A base that was
    // only updated leads to an update event for the dependent calendar, whose inherited days may
    // have changed.
    if (it->second & 1)
      SetBaseCalendar(cal, nullptr);
    else if (it->second & 2)
      ReportUpdate(cal);
  }
  return 0;
}

// Old kernel properties.

void CLPOldKernelProp::Serialize(CSXArch& ar) {
  // Takes part only in loading data below version 10; in other cases nothing is read or written.
  if (ar.IsStoring() || LPStoredVersion(*this) >= 10) return;
  bool oldSetting = false;
  double hoursPerWeek = 0;
  double daysPerMonth = 0;
  double hoursPerDay = 0;
  ar.ReadBool(oldSetting);
  ar.ReadDouble(hoursPerWeek);
  ar.ReadDouble(daysPerMonth);
  ar.ReadDouble(hoursPerDay);
  // All four values are read before the first property is set, so damaged data leaves the kernel's
  // properties as they were.
  if (ar.HasError()) return;
  LPSetBoolProperty(*this, 257, oldSetting);
  LPSetDoubleProperty(*this, 259, hoursPerWeek);
  LPSetDoubleProperty(*this, 260, daysPerMonth);
  LPSetDoubleProperty(*this, 258, hoursPerDay);
}
