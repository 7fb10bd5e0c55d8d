#pragma once
// The calendars of a kernel: the standard calendar (made at registration) and the resource
// calendars based on it. Carries out every calendar setter in a change bracket with its event,
// keeps derived calendars in step with their base, and converts durations between days and
// the units shown to the user.

#include <cstdint>
#include <map>
#include <vector>

#include "framework/kernel/CSXEventManager.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/undo/CSXChunkedList.h"
#include "planning/calendar/CLPCalendarMS.h"
#include "planning/calendar/LPDurationUnits.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/IteratorT.h"

class ILPCalendarManagerMS {
 public:
  virtual ~ILPCalendarManagerMS() = default;
  virtual IteratorT<ILPCalendarMS*> GetCalendars() const = 0;
  virtual IteratorT<ILPCalendarMS*> GetCalendarsBackward() const = 0;
  virtual ILPCalendarMS* CreateResourceCalendar() = 0;
  virtual ILPCalendarMS* GetStandardCalendar() const = 0;
  virtual double DaysToUnit(double days, int32_t unit) const = 0;
  virtual double UnitToDays(double value, int32_t unit) const = 0;
};

struct SLPCalendarManagerFields {
  CSXChunkedList<CSXObjectPtrT<CLPCalendarMS>> calendars;
  bool Equals(const SLPCalendarManagerFields& o) const;
};
using CLPCalendarManagerMSProp = CLPStateT<SLPCalendarManagerFields>;

class CLPCalendarManagerMS : public ILPCalendarManagerMS,
                             public CSXKernelManager,
                             public CSXEventListenerT<CSXEventEnum> {
 public:
  explicit CLPCalendarManagerMS(CSXContext* context);
  static CSXObject* Create(CSXContext* context) { return new CLPCalendarManagerMS(context); }

  ll_ClassID GetClassID() const override { return ll_LPCalendarManagerMS; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPCalendarManagerMS; }
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPCalendarManagerMSProp>();
  }
  void GetCreators(SXCreatorMap& creators) override;
  void OnRegistered() override;
  void OnEndLoad() override;
  void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) override;

  // ILPCalendarManagerMS.
  IteratorT<ILPCalendarMS*> GetCalendars() const override;
  IteratorT<ILPCalendarMS*> GetCalendarsBackward() const override;
  ILPCalendarMS* CreateResourceCalendar() override;
  ILPCalendarMS* GetStandardCalendar() const override { return Standard(); }
  double DaysToUnit(double days, int32_t unit) const override;
  double UnitToDays(double value, int32_t unit) const override;
  SLPWorkSettings WorkSettings() const;

  CLPCalendarMS* Standard() const;
  void RegisterCalendar(CLPCalendarMS* calendar);
  void DeleteCalendar(ILPCalendarMS* calendar);
  int32_t GetListCount() const;
  CLPCalendarMS* GetListItem(int32_t index) const;

  // Setters of the calendars.
  void SetName(CLPCalendarMS* cal, const SXString& name);
  // Refuses (no change) a base that would make the calendar its own base through the chain.
  bool SetBaseCalendar(CLPCalendarMS* cal, ILPCalendarMS* base);
  void SetWeekDayDefault(CLPCalendarMS* cal, int32_t day, bool flag);
  void SetWeekDayWorking(CLPCalendarMS* cal, int32_t day, bool flag);
  void ClearWeekDayIntervals(CLPCalendarMS* cal, int32_t day);
  bool AddWeekDayInterval(CLPCalendarMS* cal, int32_t day, double from, double to);
  void SetExceptedDay(CLPCalendarMS* cal, double date, bool on);
  void ClearExceptedDays(CLPCalendarMS* cal);
  void SetExceptedDayWorking(CLPCalendarMS* cal, double date, bool flag);
  void ClearExceptedDayIntervals(CLPCalendarMS* cal, double date);
  bool AddExceptedDayInterval(CLPCalendarMS* cal, double date, double from, double to);

  int OnEventsBegin(const Group& group) override;
  int OnEventsEnd(const Group& group) override;

 private:
  SLPCalendarManagerFields* Fields();
  const SLPCalendarManagerFields* Fields() const;
  void CreateStandardCalendar();
  void ReportUpdate(CLPCalendarMS* cal);
  // Clears the base of every calendar whose base chain loops.
  void BreakBaseLoops();

  std::map<CLPCalendarMS*, int> marks_;  // 1 deleted, 2 updated
};

using CCalendarAlgFull = CLPListAlgT<ILPCalendarMS*, CLPCalendarManagerMS>;

// The manager of the planning-only kernel that moves the scheduling settings of old files
// into the kernel properties.
class CLPOldKernelProp : public CSXKernelManager {
 public:
  explicit CLPOldKernelProp(CSXContext* context) : CSXKernelManager(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLPOldKernelProp(context); }
  ll_ClassID GetClassID() const override { return ll_LPOldKernelProp; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPOldKernelProp; }
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPStateT<SLPNoFields>>();
  }
};
