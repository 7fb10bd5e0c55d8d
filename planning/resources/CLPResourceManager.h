/*
 * Declares two layers: an interface that hands resources out as ILPResource pointers, and the
 * kernel manager that implements it over concrete CLPResource objects. The manager's state is a
 * single struct holding the resource list, and CreateStateData gives the undo framework a matching
 * state object. Changes to a resource are declared here as setters that take the resource as their
 * first argument, while the cost, man-hour and overallocation queries are const members.
 */
#pragma once
// The resource manager: owns the resources of a kernel in the order they attached, names new
// ones ("Resource1", "Resource2", ...), gives every work resource a calendar of its own, and
// sums costs and man-hours of a resource and sweeps its load for overallocation.

#include <cstdint>
#include <map>
#include <vector>

#include "framework/kernel/CSXObjectManager.h"
#include "framework/undo/CSXChunkedList.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/IteratorT.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/LPManHourPeriods.h"

class CLPAssignmentManager;
class CLPCalendarManagerMS;

// Code that needs only to add, delete or walk resources can depend on this interface alone and
// stays free of the concrete CLPResource type.
class ILPResourceManager {
 public:
  virtual ~ILPResourceManager() = default;
  virtual ILPResource* AddResource(int32_t type, bool ownCalendar) = 0;
  virtual void DeleteResource(ILPResource* resource) = 0;
  virtual IteratorT<ILPResource*> GetResources() const = 0;
  virtual IteratorT<ILPResource*> GetResourcesBackward() const = 0;
};

// The manager's undoable state. A field added here has to be covered by Equals as well, otherwise
// two states that differ only in that field compare as equal.
struct SLPResourceManagerFields {
  CSXChunkedList<CSXObjectPtrT<CLPResource>> resources;
  bool Equals(const SLPResourceManagerFields& o) const;
};
using CLPResourceManagerProp = CLPStateT<SLPResourceManagerFields>;

// Declares no data member of its own: the list is reached through Fields(), so anything that must
// follow undo belongs in SLPResourceManagerFields and not in this class.
class CLPResourceManager : public ILPResourceManager, public CSXKernelManager {
 public:
  static constexpr int32_t kResourceWord = 276;
  static constexpr int32_t kResourceCounter = 277;

  explicit CLPResourceManager(CSXContext* context) : CSXKernelManager(context) {}
  // The object is returned as a bare pointer from new, so whoever calls this has to take it over.
  static CSXObject* Create(CSXContext* context) { return new CLPResourceManager(context); }

  ll_ClassID GetClassID() const override { return ll_LPResourceManager; }
  // Matches its own class id only and does not ask the base class, so a query with the id of a
  // more general kind gives false.
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPResourceManager; }
  // Empty; version 1 carried the list of resources, which is read and dropped.
  void Serialize(CSXArch& ar) override;
  // Hands back a default-constructed state with an empty list, not a copy of the current one.
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPResourceManagerProp>();
  }
  void GetCreators(SXCreatorMap& creators) override;
  void OnEndLoad() override;
  void AddDependentObjects(SXDependentObjects& record) override;
  void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) override;

  ILPResource* AddResource(int32_t type, bool ownCalendar) override;
  void DeleteResource(ILPResource* resource) override;
  IteratorT<ILPResource*> GetResources() const override;
  IteratorT<ILPResource*> GetResourcesBackward() const override;
  // The same kind of walk as GetResources, but typed as CLPResource for code that needs the
  // concrete class.
  IteratorT<CLPResource*> Resources() const;
  int32_t GetListCount() const;
  // Templates such as CLPFilterAlgT call this by name on their source type, so a renamed or
  // changed signature breaks them at compile time. A null result counts there as no match.
  CLPResource* GetListItem(int32_t index) const;

  void RegisterResource(CLPResource* resource);
  int32_t GetIndex(const CLPResource* resource) const;
  void SetResourceCalendar(CLPResource* resource, CLPCalendarMS* calendar);
  void SetResourceName(CLPResource* resource, const SXString& name);
  void SetResourceText1(CLPResource* resource, const SXString& text);
  void SetResourceText2(CLPResource* resource, const SXString& text);
  void SetResourceEMail(CLPResource* resource, const SXString& text);
  void SetResourceType(CLPResource* resource, int32_t type);
  // A cost that is not finite is refused.
  void SetResourceStdCost(CLPResource* resource, double cost);
  void SetResourceStdCostUnit(CLPResource* resource, int32_t unit);
  void SetResourceCostAccrual(CLPResource* resource, int32_t accrual);

  double GetResourceCostInProject(const CLPResource* r, double from, double to, ILPProject* project,
                                  bool includeAll) const;
  double GetResourceCostOnTask(const CLPResource* r, double from, double to, ILPTask* task) const;
  double GetResourceCost(const CLPResource* r, double from, double to) const;
  double GetResourceManHoursInProject(const CLPResource* r, double from, double to,
                                      ILPProject* project, bool includeAll) const;
  double GetResourceManHoursOnTask(const CLPResource* r, double from, double to,
                                   ILPTask* task) const;
  double GetResourceManHours(const CLPResource* r, double from, double to) const;
  bool IsResourceOverallocated(const CLPResource* r, double from, double to) const;
  bool GetResourceOverallocations(const CLPResource* r,
                                  std::vector<SLPResourceLoadPeriod>& out) const;

  CLPCalendarManagerMS* Calendars() const;
  CLPAssignmentManager* Assignments() const;

 private:
  SLPResourceManagerFields* Fields();
  const SLPResourceManagerFields* Fields() const;
  // Takes the same kind of breakpoint map as LPSweepLoad, passed by pointer so that a caller can
  // ask for the verdict without the points.
  bool Sweep(const CLPResource* r, double from, double to,
             std::map<double, SLPLoadPoint>* points) const;
};
