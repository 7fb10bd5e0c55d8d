/*
 * A link's ends, type and lag live in a snapshot record reached through Fields(), and the object
 * itself holds no copy. Reads go straight to that record and fall back to neutral values when it
 * is null. Edits are forwarded to the link manager, which checks them, records the step and posts
 * the events. Loading is the exception: Serialize fills the record directly, so it has to tell the
 * manager that its index by task is stale.
 */
#include "planning/links/CLPLink.h"

#include <cmath>

#include "planning/calendar/LPWorkingTime.h"
#include "planning/core/LPKernel.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/task/CLPTask.h"

// The ends are compared by object ID, so two snapshots can be compared without resolving either
// task.
bool SLPLinkFields::Equals(const SLPLinkFields& o) const {
  return from.GetID() == o.from.GetID() && to.GetID() == o.to.GetID() && type == o.type &&
         lag == o.lag && lagUnit == o.lagUnit;
}

SLPLinkFields* CLPLink::Fields() {
  return LPFieldsOf<CLPLinkProp>(*this);
}

const SLPLinkFields* CLPLink::Fields() const {
  return const_cast<CLPLink*>(this)->Fields();
}

CLPLinkManager* CLPLink::Manager() const {
  return LPManager<CLPLinkManager>(*this, ll_LPLinkManager);
}

void CLPLink::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  SLPLinkFields* f = Fields();
  if (!om || !f) return;
  if (ar.IsStoring()) {
    om->WriteObjectRef(ar, f->from);
    om->WriteObjectRef(ar, f->to);
    ar.WriteDouble(f->lag);
    ar.WriteLong(f->lagUnit);
    ar.WriteLong(f->type);
    return;
  }
  // The ends change behind the manager's back: its index by task must be built anew.
  if (CLPLinkManager* m = Manager()) m->InvalidateLinkIndex();
  // The reads must keep the order of the writes above.
  om->ReadObjectRef(ar, f->from);
  om->ReadObjectRef(ar, f->to);
  ar.ReadDouble(f->lag);
  // When the unit is not stored, the record keeps its initial 2.
  if (LPStoredVersion(*this) >= 3) ar.ReadLong(f->lagUnit);
  ar.ReadLong(f->type);
  if (!LPIsWalkableDuration(f->lag)) ar.SetError();
}

// RegisterLink skips an ID already in the list, so attaching a listed link again does not add it
// twice.
void CLPLink::Attach() {
  if (CLPLinkManager* m = Manager()) m->RegisterLink(this);
}

CLPTask* CLPLink::FromTask() const {
  const SLPLinkFields* f = Fields();
  return f ? f->from.Get() : nullptr;
}

CLPTask* CLPLink::ToTask() const {
  const SLPLinkFields* f = Fields();
  return f ? f->to.Get() : nullptr;
}

int32_t CLPLink::SetFrom(ILPTask* task) {
  CLPLinkManager* m = Manager();
  return m ? m->SetLinkFrom(this, task) : LPLinkAccepted;
}

ILPTask* CLPLink::GetFrom() const {
  return FromTask();
}

int32_t CLPLink::SetTo(ILPTask* task) {
  CLPLinkManager* m = Manager();
  return m ? m->SetLinkTo(this, task) : LPLinkAccepted;
}

ILPTask* CLPLink::GetTo() const {
  return ToTask();
}

int32_t CLPLink::SetType(int32_t type) {
  CLPLinkManager* m = Manager();
  return m ? m->SetLinkType(this, type) : LPLinkAccepted;
}

int32_t CLPLink::GetType() const {
  const SLPLinkFields* f = Fields();
  return f ? f->type : -1;
}

void CLPLink::SetLag(double days, int32_t unit) {
  if (CLPLinkManager* m = Manager()) m->SetLinkLag(this, days, unit);
}

// The value is converted before it is handed on, so the record holds days while the unit is kept
// for showing the lag.
void CLPLink::SetLagInUnit(double value, int32_t unit) {
  if (CLPLinkManager* m = Manager()) m->SetLinkLag(this, m->UnitToDays(value, unit), unit);
}

double CLPLink::GetLag() const {
  const SLPLinkFields* f = Fields();
  return f ? f->lag : 0.0;
}

double CLPLink::GetLagInUnit() const {
  const SLPLinkFields* f = Fields();
  CLPLinkManager* m = Manager();
  if (!f) return 0.0;
  return m ? m->DaysToUnit(f->lag, f->lagUnit) : f->lag;
}

int32_t CLPLink::GetLagUnit() const {
  const SLPLinkFields* f = Fields();
  return f ? f->lagUnit : 2;
}
