/*
 * Forwards a resource's public calls to its resource manager and reads its own state back from a
 * separate fields block. Setters hand the new value to the manager, which compares, records and
 * announces it, while getters read the block directly and fall back to a default when there is
 * none. Cost, man-hour and load queries also go to the manager, since they need the assignments.
 * The rest ties the object to its surroundings: saving and loading the block, joining the
 * manager's list with a numbered name, and taking its calendar along when it is deleted.
 */
#include "planning/resources/CLPResource.h"

#include <cmath>

#include "planning/calendar/CLPCalendarMS.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/core/LPKernel.h"
#include "planning/resources/CLPResourceManager.h"

bool SLPResourceFields::Equals(const SLPResourceFields& o) const {
  // The calendar is compared by object ID, so an edit inside the same calendar leaves two states
  // equal, while a switch to another calendar makes them differ. A field added to the struct has
  // to be added here too, or a difference in it alone goes unnoticed.
  return name == o.name && text1 == o.text1 && text2 == o.text2 && email == o.email &&
         stdCost == o.stdCost && type == o.type && costAccrual == o.costAccrual &&
         stdCostUnit == o.stdCostUnit && calendar.GetID() == o.calendar.GetID();
}

SLPResourceFields* CLPResource::Fields() {
  return LPFieldsOf<CLPResourceProp>(*this);
}

const SLPResourceFields* CLPResource::Fields() const {
  // Casting const away lets both overloads share one lookup; the result is const again, so getters
  // cannot write through it.
  return const_cast<CLPResource*>(this)->Fields();
}

CLPResourceManager* CLPResource::Manager() const {
  // The manager is looked up on each call and can be null; setters then do nothing and queries
  // return their neutral value.
  return LPManager<CLPResourceManager>(*this, ll_LPResourceManager);
}

void CLPResource::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  SLPResourceFields* f = Fields();
  if (!om || !f) return;
  if (ar.IsStoring()) {
    // The order of the writes is the format: the reading branch below must take the same fields in
    // the same sequence. A new field belongs at the end, behind a version test like that of text2.
    om->WriteObjectRef(ar, f->calendar);
    ar.WriteDouble(f->stdCost);
    ar.WriteLong(f->costAccrual);
    ar.WriteLong(f->type);
    ar.WriteWString(f->email);
    ar.WriteWString(f->name);
    ar.WriteWString(f->text1);
    ar.WriteLong(f->stdCostUnit);
    ar.WriteWString(f->text2);
    return;
  }
  om->ReadObjectRef(ar, f->calendar);
  ar.ReadDouble(f->stdCost);
  ar.ReadLong(f->costAccrual);
  ar.ReadLong(f->type);
  ar.ReadWString(f->email);
  ar.ReadWString(f->name);
  ar.ReadWString(f->text1);
  ar.ReadLong(f->stdCostUnit);
  if (LPStoredVersion(*this) >= 10) ar.ReadWString(f->text2);
  // The check comes after the last read, so the whole record has been consumed before the archive
  // is marked as failed.
  if (!std::isfinite(f->stdCost)) ar.SetError();
}

// Enters the resource in the manager's list, then builds its default name from a word and a
// running number, both kept as properties. With the word "Resource" and a counter of 3 the name
// becomes "Resource3" and 4 is stored for the next one. Without a word the name stays empty and
// the counter is not advanced.
void CLPResource::Attach() {
  CLPResourceManager* m = Manager();
  if (!m) return;
  m->RegisterResource(this);
  SLPResourceFields* f = Fields();
  if (!f) return;
  std::optional<SXString> word = LPGetStringProperty(*this, CLPResourceManager::kResourceWord);
  if (!word) {
    f->name.clear();
    return;
  }
  const int32_t number = LPGetIntProperty(*this, CLPResourceManager::kResourceCounter).value_or(1);
  // Written straight into the block, so this default name posts no update event, unlike SetName.
  f->name = *word + SXFromUtf8(std::to_string(number));
  LPSetIntProperty(*this, CLPResourceManager::kResourceCounter, number + 1);
}

// A resource takes its calendar with it: the calendar manager deletes whichever calendar is set at
// this moment.
void CLPResource::OnDelete() {
  CLPCalendarMS* calendar = GetCalendarMS();
  CLPResourceManager* m = Manager();
  if (calendar && m && m->Calendars()) m->Calendars()->DeleteCalendar(calendar);
}

void CLPResource::SetCalendar(ILPCalendarMS* calendar) {
  // Null and foreign implementations of the interface fail the cast and are ignored, so this call
  // cannot clear the calendar. SetCalendarMS does pass a null on to the manager.
  if (auto* impl = dynamic_cast<CLPCalendarMS*>(calendar)) SetCalendarMS(impl);
}

ILPCalendarMS* CLPResource::GetCalendar() const {
  return GetCalendarMS();
}

void CLPResource::SetCalendarMS(CLPCalendarMS* calendar) {
  if (CLPResourceManager* m = Manager()) m->SetResourceCalendar(this, calendar);
}

CLPCalendarMS* CLPResource::GetCalendarMS() const {
  const SLPResourceFields* f = Fields();
  return f ? f->calendar.Get() : nullptr;
}

// Generates one setter and getter pair per text field. The getter returns a copy, or an empty
// string when there are no fields.
#define LP_RESOURCE_TEXT(Set, Get, Field, ManagerSet)                 \
  void CLPResource::Set(const SXString& text) {                       \
    if (CLPResourceManager* m = Manager()) m->ManagerSet(this, text); \
  }                                                                   \
  SXString CLPResource::Get() const {                                 \
    const SLPResourceFields* f = Fields();                            \
    return f ? f->Field : SXString();                                 \
  }
LP_RESOURCE_TEXT(SetName, GetName, name, SetResourceName)
LP_RESOURCE_TEXT(SetText1, GetText1, text1, SetResourceText1)
LP_RESOURCE_TEXT(SetText2, GetText2, text2, SetResourceText2)
LP_RESOURCE_TEXT(SetEMail, GetEMail, email, SetResourceEMail)
#undef LP_RESOURCE_TEXT

void CLPResource::SetType(int32_t type) {
  if (CLPResourceManager* m = Manager()) m->SetResourceType(this, type);
}

int32_t CLPResource::GetType() const {
  const SLPResourceFields* f = Fields();
  // The fallbacks in this and the following getters match the initial values in SLPResourceFields,
  // so a resource without a block reads like a new one.
  return f ? f->type : LPWorkResource;
}

void CLPResource::SetStdCost(double cost) {
  if (CLPResourceManager* m = Manager()) m->SetResourceStdCost(this, cost);
}

double CLPResource::GetStdCost() const {
  const SLPResourceFields* f = Fields();
  return f ? f->stdCost : 0.0;
}

void CLPResource::SetStdCostUnit(int32_t unit) {
  if (CLPResourceManager* m = Manager()) m->SetResourceStdCostUnit(this, unit);
}

int32_t CLPResource::GetStdCostUnit() const {
  const SLPResourceFields* f = Fields();
  return f ? f->stdCostUnit : 2;
}

void CLPResource::SetCostAccrual(int32_t accrual) {
  if (CLPResourceManager* m = Manager()) m->SetResourceCostAccrual(this, accrual);
}

int32_t CLPResource::GetCostAccrual() const {
  const SLPResourceFields* f = Fields();
  return f ? f->costAccrual : 1;
}

int32_t CLPResource::GetIndex() const {
  CLPResourceManager* m = Manager();
  return m ? m->GetIndex(this) : -1;
}

double CLPResource::GetCostInProject(double from, double to, ILPProject* project,
                                     bool includeAll) const {
  CLPResourceManager* m = Manager();
  // A missing project gives 0 rather than the total over all projects; GetCost is the call for
  // that total.
  return m && project ? m->GetResourceCostInProject(this, from, to, project, includeAll) : 0.0;
}

double CLPResource::GetCostOnTask(double from, double to, ILPTask* task) const {
  CLPResourceManager* m = Manager();
  return m && task ? m->GetResourceCostOnTask(this, from, to, task) : 0.0;
}

double CLPResource::GetCost(double from, double to) const {
  CLPResourceManager* m = Manager();
  return m ? m->GetResourceCost(this, from, to) : 0.0;
}

double CLPResource::GetManHoursInProject(double from, double to, ILPProject* project,
                                         bool includeAll) const {
  CLPResourceManager* m = Manager();
  return m && project ? m->GetResourceManHoursInProject(this, from, to, project, includeAll) : 0.0;
}

double CLPResource::GetManHoursOnTask(double from, double to, ILPTask* task) const {
  CLPResourceManager* m = Manager();
  return m && task ? m->GetResourceManHoursOnTask(this, from, to, task) : 0.0;
}

double CLPResource::GetManHours(double from, double to) const {
  CLPResourceManager* m = Manager();
  return m ? m->GetResourceManHours(this, from, to) : 0.0;
}

bool CLPResource::IsOverallocated(double from, double to) const {
  CLPResourceManager* m = Manager();
  return m && m->IsResourceOverallocated(this, from, to);
}

bool CLPResource::GetOverallocations(std::vector<SLPResourceLoadPeriod>& out) const {
  CLPResourceManager* m = Manager();
  // Cleared before the manager is asked, so old periods do not survive in the caller's vector when
  // there is no manager.
  out.clear();
  return m && m->GetResourceOverallocations(this, out);
}
