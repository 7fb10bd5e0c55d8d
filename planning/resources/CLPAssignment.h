#pragma once
// An assignment books one resource on one task: how much of it the task uses, the man-hours
// that follow, and how they are spread over time as man-hour periods.

#include <cstdint>

#include "framework/kernel/CSXObjectManager.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/IteratorT.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/LPManHourPeriods.h"

class CLPAssignmentManager;

class ILPAssignment {
 public:
  struct SLPManHourPeriod {
    double start = 0.0;
    double finish = 0.0;
    double manHours = 0.0;
  };
  virtual ~ILPAssignment() = default;
  virtual void SetUse(double use) = 0;
  virtual double GetUse() const = 0;
  virtual void SetResource(ILPResource* resource) = 0;
  virtual ILPResource* GetResource() const = 0;
  virtual void SetTask(ILPTask* task) = 0;
  virtual ILPTask* GetTask() const = 0;
  virtual void SetManHours(double value, int32_t unit) = 0;
  virtual double GetManHours(int32_t unit) const = 0;
  virtual bool GetStart(double& start) const = 0;
  virtual bool GetFinish(double& finish) const = 0;
  virtual IteratorT<SLPManHourPeriod> GetPeriods() const = 0;
  virtual IteratorT<SLPManHourPeriod> GetPeriodsBackward() const = 0;
};

struct SLPAssignmentFields {
  CSXObjectPtrT<CLPTask> task;
  CSXObjectPtrT<CLPResAssignObject> resource;
  double use = 0.0;
  double manHours = 0.0;  // work: days of 24 hours; material: the quantity
  LPManHourPeriods periods;
  bool Equals(const SLPAssignmentFields& o) const;
};
using CLPAssignmentProp = CLPStateT<SLPAssignmentFields>;

class CLPAssignment : public ILPAssignment, public CSXKernelObject {
 public:
  explicit CLPAssignment(CSXContext* context) : CSXKernelObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLPAssignment(context); }

  ll_ClassID GetClassID() const override { return ll_LPAssignment; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPAssignment; }
  // Versions 4 and older carry neither man-hours nor periods. Periods of no length are
  // dropped; values that are not finite fail the load.
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPAssignmentProp>();
  }

  void SetUse(double use) override;
  double GetUse() const override;
  void SetResource(ILPResource* resource) override;
  ILPResource* GetResource() const override;
  void SetTask(ILPTask* task) override;
  ILPTask* GetTask() const override;
  void SetManHours(double value, int32_t unit) override;
  double GetManHours(int32_t unit) const override;
  bool GetStart(double& start) const override;
  bool GetFinish(double& finish) const override;
  IteratorT<SLPManHourPeriod> GetPeriods() const override;
  IteratorT<SLPManHourPeriod> GetPeriodsBackward() const override;

  CLPTask* TaskImpl() const;
  CLPResource* ResourceImpl() const;
  // Work resource (type 1); false without a resource.
  bool IsWork() const;

  SLPAssignmentFields* Fields();
  const SLPAssignmentFields* Fields() const;
  // For reading only: the step does not count the assignment as changed.
  const SLPAssignmentFields* ReadFields() const;

 private:
  CLPAssignmentManager* Manager() const;
};
