/*
 * Declares the calendar in layers: one interface for working-time arithmetic, a second that adds
 * the settings, and a kernel object implementing both. The arithmetic methods hand the calendar
 * itself to free functions, while day questions are answered from the fields of the calendar and
 * its bases. Those fields sit together in one state structure, wrapped by CLPStateT, so that the
 * kernel can snapshot and compare them as a unit.
 */
#pragma once
// A working calendar: week days with working intervals, excepted days for single dates, and
// an optional base calendar whose values apply where this calendar keeps its defaults. The
// working-time arithmetic runs on it; its setters are carried out by the calendar manager.

#include <cstdint>
#include <map>

#include "framework/core/SXString.h"
#include "framework/kernel/CSXObjectManager.h"
#include "planning/calendar/LPWorkingTime.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/IteratorT.h"

class CLPCalendarMS;
class CLPCalendarManagerMS;

// Dates are doubles that count days, with the fraction as the time of day: 0.5 is noon. Results
// come back through the reference parameters, with a bool beside them where there may be none.
class ILPCalendarMSGeneral {
 public:
  virtual ~ILPCalendarMSGeneral() = default;
  virtual bool AddWorkingTime(double start, double duration, double& end,
                              LPIntervalCollector* collector) = 0;
  virtual bool WorkingTimeBetween(double start, double end, double& duration,
                                  LPIntervalCollector* collector) = 0;
  virtual bool SubtractWorkingTime(double end, double duration, double& start,
                                   LPIntervalCollector* collector) = 0;
  virtual double NextWorkingMoment(double date) = 0;
  virtual double PreviousWorkingMoment(double date) = 0;
  virtual double GetDayWorkStart(double date, bool& found) = 0;
  virtual double GetDayWorkEnd(double date, bool& found) = 0;
  virtual double WorkingTimeInDay(double date, double lower, double upper, bool useLower,
                                  bool useUpper, LPIntervalCollector* collector) = 0;
};

// Week days run from 0 to 6; for another number the setters do nothing and the getters give false,
// zero or an empty result. Interval bounds are fractions of a day, so 9:00 to 12:00 is 0.375 to
// 0.5. Calls for an excepted day ignore the time part of the date.
class ILPCalendarMS : public ILPCalendarMSGeneral {
 public:
  virtual void SetName(const SXString& name) = 0;
  virtual SXString GetName() const = 0;
  virtual void SetBaseCalendar(ILPCalendarMS* base) = 0;
  virtual ILPCalendarMS* GetBaseCalendar() const = 0;
  virtual void SetWeekDayDefault(int32_t day, bool flag) = 0;
  virtual bool IsWeekDayDefault(int32_t day) const = 0;
  virtual void SetWeekDayWorking(int32_t day, bool flag) = 0;
  virtual bool IsWeekDayWorking(int32_t day) const = 0;
  virtual void ClearWeekDayIntervals(int32_t day) = 0;
  virtual bool AddWeekDayInterval(int32_t day, double from, double to) = 0;
  virtual int32_t GetWeekDayIntervalCount(int32_t day) const = 0;
  virtual SLPInterval GetWeekDayInterval(int32_t day, int32_t index) const = 0;
  virtual bool HasExceptedDay(double date) const = 0;
  virtual void SetExceptedDay(double date, bool on) = 0;
  virtual void ClearExceptedDays() = 0;
  // Works only on a day already made excepted by SetExceptedDay, as do the two interval calls for
  // excepted days; otherwise nothing changes.
  virtual void SetExceptedDayWorking(double date, bool flag) = 0;
  virtual bool IsExceptedDayWorking(double date) const = 0;
  virtual IteratorT<double> GetExceptedDays() const = 0;
  virtual void ClearExceptedDayIntervals(double date) = 0;
  virtual bool AddExceptedDayInterval(double date, double from, double to) = 0;
  virtual int32_t GetExceptedDayIntervalCount(double date) const = 0;
  virtual SLPInterval GetExceptedDayInterval(double date, int32_t index) const = 0;
  virtual bool IsWorkingDay(double date) const = 0;
  virtual int32_t GetDayIntervalCount(double date) const = 0;
  virtual SLPInterval GetDayInterval(double date, int32_t index) const = 0;
  // Null when the date is not excepted. The pointer leads into the calendar's stored data and
  // should not be kept across a change.
  virtual const SLPCalendarDay* GetExceptedDay(double date, bool ownOnly) const = 0;
  virtual const SLPCalendarDay* GetWeekDay(int32_t day, bool ownOnly) const = 0;
};

// The whole state of a calendar that undo restores. A new field must be added to Equals as well,
// or a change to it alone goes unnoticed, and to Serialize if it is to be stored.
struct SLPCalendarFields {
  SXString name;
  // A day marked isDefault still holds its own values; they apply when there is no live base to
  // take the day from.
  SLPCalendarDay week[7];
  // Keyed by the day number from ExceptedKey. The iterator and the comparison both rely on the
  // ascending order.
  std::map<int32_t, SLPCalendarDay> excepted;
  // May be empty or name a deleted calendar; day lookups filter out the latter, and the manager
  // clears it after the delete event.
  CSXObjectPtrT<CLPCalendarMS> base;
  bool Equals(const SLPCalendarFields& o) const;
};
using CLPCalendarMSProp = CLPStateT<SLPCalendarFields>;

class CLPCalendarMS : public ILPCalendarMS, public CSXKernelObject, public ILPCalendarMSGetData {
 public:
  explicit CLPCalendarMS(CSXContext* context) : CSXKernelObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLPCalendarMS(context); }

  ll_ClassID GetClassID() const override { return ll_LPCalendarMS; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPCalendarMS; }
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  // The type made here must be the one Fields() asks for, as both name CLPCalendarMSProp.
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPCalendarMSProp>();
  }

  // Arithmetic.
  bool AddWorkingTime(double start, double duration, double& end,
                      LPIntervalCollector* collector) override {
    return LPAddWorkingTime(*this, start, duration, end, collector);
  }
  bool WorkingTimeBetween(double start, double end, double& duration,
                          LPIntervalCollector* collector) override {
    return LPWorkingTimeBetween(*this, start, end, duration, collector);
  }
  bool SubtractWorkingTime(double end, double duration, double& start,
                           LPIntervalCollector* collector) override {
    return LPSubtractWorkingTime(*this, end, duration, start, collector);
  }
  double NextWorkingMoment(double date) override { return LPNextWorkingMoment(*this, date); }
  double PreviousWorkingMoment(double date) override {
    return LPPreviousWorkingMoment(*this, date);
  }
  double GetDayWorkStart(double date, bool& found) override {
    return LPGetDayWorkStart(*this, date, found);
  }
  double GetDayWorkEnd(double date, bool& found) override {
    return LPGetDayWorkEnd(*this, date, found);
  }
  double WorkingTimeInDay(double date, double lower, double upper, bool useLower, bool useUpper,
                          LPIntervalCollector* collector) override {
    return LPWorkingTimeInDay(*this, date, lower, upper, useLower, useUpper, collector);
  }

  // Settings.
  void SetName(const SXString& name) override;
  SXString GetName() const override;
  void SetBaseCalendar(ILPCalendarMS* base) override;
  // Gives null for a base that has been deleted, even while the reference to it is still stored.
  ILPCalendarMS* GetBaseCalendar() const override { return Base(); }
  void SetWeekDayDefault(int32_t day, bool flag) override;
  bool IsWeekDayDefault(int32_t day) const override;
  void SetWeekDayWorking(int32_t day, bool flag) override;
  bool IsWeekDayWorking(int32_t day) const override;
  void ClearWeekDayIntervals(int32_t day) override;
  bool AddWeekDayInterval(int32_t day, double from, double to) override;
  int32_t GetWeekDayIntervalCount(int32_t day) const override;
  SLPInterval GetWeekDayInterval(int32_t day, int32_t index) const override;
  bool HasExceptedDay(double date) const override;
  void SetExceptedDay(double date, bool on) override;
  void ClearExceptedDays() override;
  void SetExceptedDayWorking(double date, bool flag) override;
  bool IsExceptedDayWorking(double date) const override;
  IteratorT<double> GetExceptedDays() const override;
  void ClearExceptedDayIntervals(double date) override;
  bool AddExceptedDayInterval(double date, double from, double to) override;
  int32_t GetExceptedDayIntervalCount(double date) const override;
  SLPInterval GetExceptedDayInterval(double date, int32_t index) const override;
  bool IsWorkingDay(double date) const override;
  int32_t GetDayIntervalCount(double date) const override;
  SLPInterval GetDayInterval(double date, int32_t index) const override;
  const SLPCalendarDay* GetExceptedDay(double date, bool ownOnly) const override;
  const SLPCalendarDay* GetWeekDay(int32_t day, bool ownOnly) const override;

  // ILPCalendarMSGetData.
  bool HasWorkingTime() const override;
  // Null when neither an excepted day nor a week day can be found for the date, so callers must
  // check the result before use.
  const SLPCalendarDay* GetDayDescription(double date) const override;

  CLPCalendarMS* Base() const;
  // Can be null. After a change has been opened the pointer must be fetched again, as the
  // manager's setters do, since the earlier one may belong to another snapshot.
  SLPCalendarFields* Fields();
  const SLPCalendarFields* Fields() const;
  // The day number under which an excepted day of the date is kept; false for a date that
  // has no such number (not finite or outside the 32-bit range).
  static bool ExceptedKey(double date, int32_t& key);

 private:
  // Null when the manager cannot be found, which the setters and Attach check for.
  CLPCalendarManagerMS* Manager() const;
  // Base-chain walks stop after this many steps, so a loop in damaged data cannot hang them.
  size_t ChainLimit() const;
};

// The kernel's standard calendar: the first calendar of the manager, one per kernel.
class CLPWPCalendarMS : public CLPCalendarMS {
 public:
  using CLPCalendarMS::CLPCalendarMS;
  // The kernel holds one standard calendar: a second request yields the existing one.
  static CSXObject* Create(CSXContext* context);
  ll_ClassID GetClassID() const override { return ll_LPWPCalendarMS; }
  // Answers to both class IDs, so code that looks for ordinary calendars also accepts the standard
  // one.
  bool IsKindOf(ll_ClassID id) const override {
    return id == ll_LPWPCalendarMS || id == ll_LPCalendarMS;
  }
};
