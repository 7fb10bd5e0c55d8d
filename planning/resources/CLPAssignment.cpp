/*
 * Stores and reads back one assignment and answers questions about it, while its setters hand the
 * work to CLPAssignmentManager. That manager opens the change, posts the event, writes the fields
 * and recalculates; without a manager the setters do nothing. The getters read the fields
 * directly, and the dates fall back to the task's design dates where the periods do not apply.
 * Period iterators work on a copy of the map.
 */
#include "planning/resources/CLPAssignment.h"

#include <cmath>

#include "planning/core/LPKernel.h"
#include "framework/core/SXDouble.h"
#include "framework/core/SXExactCast.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/task/CLPTask.h"

namespace {

// Walks a period map forward or backward, handing out copies.
class CIteratorAlgManHourPeriods : public IteratorAlgorithmT<ILPAssignment::SLPManHourPeriod> {
 public:
  CIteratorAlgManHourPeriods(LPManHourPeriods periods, bool backward)
      : periods_(std::move(periods)), backward_(backward) {
    // The index counts from the map's first period in both directions. With three periods a
    // backward walk starts at 2, and with none at -1, which IsEnd already takes as the end.
    index_ = backward ? static_cast<int64_t>(periods_.size()) - 1 : 0;
  }
  CIteratorAlgManHourPeriods* Clone() const override {
    return new CIteratorAlgManHourPeriods(*this);
  }
  void Next() override { index_ += backward_ ? -1 : 1; }
  void Prev() override { index_ += backward_ ? 1 : -1; }
  bool IsEnd() const override {
    return index_ < 0 || index_ >= static_cast<int64_t>(periods_.size());
  }
  // Past either end the output is left untouched, so test IsEnd first.
  void Get(ILPAssignment::SLPManHourPeriod& out) const override {
    if (IsEnd()) return;
    auto it = std::next(periods_.begin(), index_);
    out = {it->first, it->second.finish, it->second.manHours};
  }
  // Position and periods decide; the direction is not compared. A forward and a backward iterator
  // that both stand on index 1 of the same periods are equal.
  bool IsEqual(const IteratorAlgorithmT<ILPAssignment::SLPManHourPeriod>& other) const override {
    auto* o = dynamic_cast<const CIteratorAlgManHourPeriods*>(&other);
    return o && o->index_ == index_ && o->periods_ == periods_;
  }

 private:
  LPManHourPeriods periods_;
  bool backward_;
  int64_t index_ = 0;
};

}  // namespace

bool SLPAssignmentFields::Equals(const SLPAssignmentFields& o) const {
  if (!SXSameBits(use, o.use) || task.GetID() != o.task.GetID() ||
      resource.GetID() != o.resource.GetID() || !SXSameBits(manHours, o.manHours) ||
      periods.size() != o.periods.size()) {
    return false;
  }
  // Both maps advance together while only the first is tested for its end, which is why the sizes
  // had to agree above.
  for (auto a = periods.begin(), b = o.periods.begin(); a != periods.end(); ++a, ++b) {
    if (!SXSameBits(a->first, b->first) || !SXSameBits(a->second.finish, b->second.finish) ||
        !SXSameBits(a->second.manHours, b->second.manHours)) {
      return false;
    }
  }
  return true;
}

SLPAssignmentFields* CLPAssignment::Fields() {
  return LPFieldsOf<CLPAssignmentProp>(*this);
}

// Goes through the same access as a writer. Inside a step, use ReadFields when nothing will be
// written.
const SLPAssignmentFields* CLPAssignment::Fields() const {
  return const_cast<CLPAssignment*>(this)->Fields();
}

const SLPAssignmentFields* CLPAssignment::ReadFields() const {
  return LPReadFieldsOf<CLPAssignmentProp>(*this);
}

CLPAssignmentManager* CLPAssignment::Manager() const {
  return LPManager<CLPAssignmentManager>(*this, ll_LPAssignmentManager);
}

// The storing branch and the reading part below must keep the same order: task, resource, use,
// man-hours, count, then start, finish and man-hours of each period.
void CLPAssignment::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  SLPAssignmentFields* f = Fields();
  if (!om || !f) return;
  if (ar.IsStoring()) {
    om->WriteObjectRef(ar, f->task);
    om->WriteObjectRef(ar, f->resource);
    ar.WriteDouble(f->use);
    ar.WriteDouble(f->manHours);
    ar.WriteLong(static_cast<int32_t>(f->periods.size()));
    for (const auto& [start, value] : f->periods) {
      ar.WriteDouble(start);
      ar.WriteDouble(value.finish);
      ar.WriteDouble(value.manHours);
    }
    return;
  }
  om->ReadObjectRef(ar, f->task);
  om->ReadObjectRef(ar, f->resource);
  ar.ReadDouble(f->use);
  bool finite = std::isfinite(f->use);
  f->periods.clear();
  // For older files the man-hours are worked out in the manager's OnEndLoad, once the task and
  // resource can be reached.
  if (LPStoredVersion(*this) >= 5) {
    ar.ReadDouble(f->manHours);
    finite = finite && std::isfinite(f->manHours);
    int32_t count = 0;
    ar.ReadLong(count);
    // The 24 bytes are the three doubles read for each period. A count that fails the check ends
    // the reading before the loop starts.
    if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 24)) {
      ar.SetError();
      return;
    }
    for (int32_t i = 0; i < count; ++i) {
      double start = 0.0, finish = 0.0, manHours = 0.0;
      ar.ReadDouble(start);
      ar.ReadDouble(finish);
      ar.ReadDouble(manHours);
      // A bad value only sets the flag. The loop reads on to the last period and the error is
      // raised once, after it.
      if (!std::isfinite(start) || !std::isfinite(finish) || !std::isfinite(manHours)) {
        finite = false;
      } else if (finish > start) {
        // A period of no length has no rate; it is dropped.
        f->periods[start] = {finish, manHours};
      }
    }
  }
  if (!finite) ar.SetError();
  // The references may bind only later in the load; the manager looks again at its end.
  if (CLPAssignmentManager* m = Manager()) m->NoteAssignmentRead(this);
}

void CLPAssignment::Attach() {
  if (CLPAssignmentManager* m = Manager()) m->RegisterAssignment(this);
}

CLPTask* CLPAssignment::TaskImpl() const {
  const SLPAssignmentFields* f = Fields();
  return f ? f->task.Get() : nullptr;
}

// Narrower than GetResource, which hands out whatever object the assignment names, whether or not
// it is a CLPResource.
CLPResource* CLPAssignment::ResourceImpl() const {
  const SLPAssignmentFields* f = Fields();
  // Asked for at every step of a recalculation; what an assignment names is nearly always a
  // resource itself.
  return f ? SXExactCast<CLPResource>(f->resource.Get()) : nullptr;
}

bool CLPAssignment::IsWork() const {
  CLPResource* r = ResourceImpl();
  return r && r->IsWork();
}

void CLPAssignment::SetUse(double use) {
  if (CLPAssignmentManager* m = Manager()) m->SetAssignmentUse(this, use);
}

double CLPAssignment::GetUse() const {
  const SLPAssignmentFields* f = Fields();
  return f ? f->use : 0.0;
}

// A null or foreign resource is ignored, so this cannot be used to clear the resource. SetTask
// treats its argument the same way.
void CLPAssignment::SetResource(ILPResource* resource) {
  auto* impl = dynamic_cast<CLPResource*>(resource);
  CLPAssignmentManager* m = Manager();
  if (impl && m) m->SetAssignmentResource(this, impl);
}

ILPResource* CLPAssignment::GetResource() const {
  const SLPAssignmentFields* f = Fields();
  return f ? f->resource.Get() : nullptr;
}

void CLPAssignment::SetTask(ILPTask* task) {
  auto* impl = dynamic_cast<CLPTask*>(task);
  CLPAssignmentManager* m = Manager();
  if (impl && m) m->SetAssignmentTask(this, impl);
}

ILPTask* CLPAssignment::GetTask() const {
  return TaskImpl();
}

void CLPAssignment::SetManHours(double value, int32_t unit) {
  if (CLPAssignmentManager* m = Manager()) m->SetAssignmentManHours(this, value, unit);
}

// Man-hours are held in days, so LPUnitDays needs no conversion, and a material quantity has no
// time unit to convert. An assignment without a resource is converted like work.
double CLPAssignment::GetManHours(int32_t unit) const {
  const SLPAssignmentFields* f = Fields();
  if (!f) return 0.0;
  CLPResource* r = ResourceImpl();
  if (unit == LPUnitDays || (r && r->GetType() == LPMaterialResource)) return f->manHours;
  CLPAssignmentManager* m = Manager();
  return m ? m->DaysToUnit(f->manHours, unit) : f->manHours;
}

// The result is true in every case. Periods count only when the task answers IsTask; otherwise the
// design start is given, or 0 without a task. The map is ordered by start, so its first key is the
// earliest.
bool CLPAssignment::GetStart(double& start) const {
  const SLPAssignmentFields* f = Fields();
  CLPTask* task = TaskImpl();
  if (f && !f->periods.empty() && task && task->IsTask()) {
    start = f->periods.begin()->first;
  } else {
    start = task ? task->GetDesignStartDate() : 0.0;
  }
  return true;
}

bool CLPAssignment::GetFinish(double& finish) const {
  const SLPAssignmentFields* f = Fields();
  CLPTask* task = TaskImpl();
  if (f && !f->periods.empty() && task && task->IsTask()) {
    // This is the finish of the period that starts last.
    finish = f->periods.rbegin()->second.finish;
  } else {
    finish = task ? task->GetDesignFinishDate() : 0.0;
  }
  return true;
}

IteratorT<ILPAssignment::SLPManHourPeriod> CLPAssignment::GetPeriods() const {
  const SLPAssignmentFields* f = Fields();
  // The iterator gets its own copy of the periods, so a recalculation during the walk does not
  // disturb it.
  return IteratorT<SLPManHourPeriod>(
      new CIteratorAlgManHourPeriods(f ? f->periods : LPManHourPeriods(), false));
}

IteratorT<ILPAssignment::SLPManHourPeriod> CLPAssignment::GetPeriodsBackward() const {
  const SLPAssignmentFields* f = Fields();
  return IteratorT<SLPManHourPeriod>(
      new CIteratorAlgManHourPeriods(f ? f->periods : LPManHourPeriods(), true));
}
