/*
 * Declares the resource as callers see it and as the kernel stores it. ILPResource is the
 * interface for clients, CLPResAssignObject joins it to the kernel object base, and CLPResource
 * implements both. The data sits in SLPResourceFields, wrapped by CLPStateT, and the object
 * reaches it through Fields(). A load query returns its result as a list of SLPResourceLoadPeriod,
 * ordered by time.
 */
#pragma once
// A resource: someone or something tasks use, either a work resource (time is booked on its
// own calendar) or a material resource (counted in units). Tasks use resources through
// assignments; every change runs through the resource manager.

#include <cstdint>
#include <map>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/kernel/CSXObjectManager.h"
#include "planning/core/CLPStateT.h"

class ILPCalendarMS;
class ILPProject;
class ILPTask;
class CLPCalendarMS;
class CLPResourceManager;
class CLPTask;

// One breakpoint of a resource's load: from start to finish the summed rate of work is `load`
// (1.0 = fully busy) with these tasks active, each with the rate with which it entered.
struct SLPResourceLoadPeriod {
  double start = 0.0;
  double finish = 0.0;
  // Rates add up over the active tasks: one at 0.5 and one at 0.75 give 1.25, which is more than
  // fully busy.
  double load = 0.0;
  // The keys are plain pointers that own nothing, so a result should not be kept beyond the life
  // of its tasks.
  std::map<CLPTask*, double> tasks;
};

// The numbers are written to the archive as they stand, so existing values must not be renumbered.
// Zero means material, which is why the field's default has to name the work type explicitly.
enum ELPResourceType : int32_t { LPMaterialResource = 0, LPWorkResource = 1 };

// The client's view of a resource. Types, units and accruals travel as plain int32_t, and the
// setters return nothing, so a caller that needs to know whether a value was taken has to read it
// back.
class ILPResource {
 public:
  virtual ~ILPResource() = default;
  virtual void SetCalendar(ILPCalendarMS* calendar) = 0;
  virtual ILPCalendarMS* GetCalendar() const = 0;
  virtual void SetName(const SXString& name) = 0;
  virtual SXString GetName() const = 0;
  virtual void SetText1(const SXString& text) = 0;
  virtual SXString GetText1() const = 0;
  virtual void SetText2(const SXString& text) = 0;
  virtual SXString GetText2() const = 0;
  virtual void SetEMail(const SXString& text) = 0;
  virtual SXString GetEMail() const = 0;
  virtual void SetType(int32_t type) = 0;
  virtual int32_t GetType() const = 0;
  virtual void SetStdCost(double cost) = 0;
  virtual double GetStdCost() const = 0;
  virtual void SetStdCostUnit(int32_t unit) = 0;
  virtual int32_t GetStdCostUnit() const = 0;
  virtual void SetCostAccrual(int32_t accrual) = 0;
  virtual int32_t GetCostAccrual() const = 0;
  virtual int32_t GetIndex() const = 0;
  // With includeAll false, only assignments whose task has its main tree item in the project
  // count; with true, any tree item of the task in that project is enough.
  virtual double GetCostInProject(double from, double to, ILPProject* project,
                                  bool includeAll) const = 0;
  virtual double GetCostOnTask(double from, double to, ILPTask* task) const = 0;
  virtual double GetCost(double from, double to) const = 0;
  virtual double GetManHoursInProject(double from, double to, ILPProject* project,
                                      bool includeAll) const = 0;
  virtual double GetManHoursOnTask(double from, double to, ILPTask* task) const = 0;
  virtual double GetManHours(double from, double to) const = 0;
  virtual bool IsOverallocated(double from, double to) const = 0;
  // The return value tells whether the resource is overloaded; the list is filled separately, so a
  // non-empty list alone does not mean overload.
  virtual bool GetOverallocations(std::vector<SLPResourceLoadPeriod>& out) const = 0;
};

struct SLPResourceFields {
  SXString name;
  SXString text1;
  SXString text2;
  SXString email;
  double stdCost = 0.0;
  int32_t stdCostUnit = 2;
  int32_t type = LPWorkResource;
  int32_t costAccrual = 1;
  // A reference to a kernel object, not a copy: the archive receives only the reference, and
  // Equals looks at its ID.
  CSXObjectPtrT<CLPCalendarMS> calendar;
  bool Equals(const SLPResourceFields& o) const;
};
using CLPResourceProp = CLPStateT<SLPResourceFields>;

// What can be assigned to a task. Abstract: CLPResource is the only kind.
class CLPResAssignObject : public ILPResource, public CSXKernelObject {
 public:
  using CSXKernelObject::CSXKernelObject;
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPResAssignObject; }
};

class CLPResource : public CLPResAssignObject {
 public:
  explicit CLPResource(CSXContext* context) : CLPResAssignObject(context) {}
  // The creator that the resource manager registers under ll_LPResource; the signature has to fit
  // its creator map.
  static CSXObject* Create(CSXContext* context) { return new CLPResource(context); }

  ll_ClassID GetClassID() const override { return ll_LPResource; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPResource; }
  // Version 9 and older have no second text; a standard cost that is not finite fails the load.
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  void OnDelete() override;
  // The block made here must be of the type that Fields() asks for, CLPResourceProp, or the lookup
  // would not match the data.
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPResourceProp>();
  }

  void SetCalendar(ILPCalendarMS* calendar) override;
  ILPCalendarMS* GetCalendar() const override;
  void SetName(const SXString& name) override;
  SXString GetName() const override;
  void SetText1(const SXString& text) override;
  SXString GetText1() const override;
  void SetText2(const SXString& text) override;
  SXString GetText2() const override;
  void SetEMail(const SXString& text) override;
  SXString GetEMail() const override;
  void SetType(int32_t type) override;
  int32_t GetType() const override;
  void SetStdCost(double cost) override;
  double GetStdCost() const override;
  void SetStdCostUnit(int32_t unit) override;
  int32_t GetStdCostUnit() const override;
  void SetCostAccrual(int32_t accrual) override;
  int32_t GetCostAccrual() const override;
  int32_t GetIndex() const override;
  double GetCostInProject(double from, double to, ILPProject* project,
                          bool includeAll) const override;
  double GetCostOnTask(double from, double to, ILPTask* task) const override;
  double GetCost(double from, double to) const override;
  double GetManHoursInProject(double from, double to, ILPProject* project,
                              bool includeAll) const override;
  double GetManHoursOnTask(double from, double to, ILPTask* task) const override;
  double GetManHours(double from, double to) const override;
  bool IsOverallocated(double from, double to) const override;
  bool GetOverallocations(std::vector<SLPResourceLoadPeriod>& out) const override;

  // Takes the concrete calendar class and, unlike SetCalendar, accepts null to drop the reference.
  void SetCalendarMS(CLPCalendarMS* calendar);
  CLPCalendarMS* GetCalendarMS() const;
  // Also true for a resource without fields, because GetType then falls back to the work type.
  bool IsWork() const { return GetType() == LPWorkResource; }

  // Direct access to the block. A write through it runs no equality test and posts no event, so
  // ordinary changes belong in the setters; AddResource and Attach use it while the resource is
  // being set up.
  SLPResourceFields* Fields();
  const SLPResourceFields* Fields() const;

 private:
  CLPResourceManager* Manager() const;
};
