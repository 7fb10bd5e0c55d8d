#pragma once
// Working-time arithmetic over day descriptions: adding and subtracting working time, measuring
// it between two moments, and finding the nearest working moment. Dates are OLE day numbers
// (whole part the day, fraction the time of day); durations are fractions of 24-hour days.

#include <map>

#include "planning/calendar/SLPCalendarDay.h"

// Worked segments, start -> end; a start already present keeps its end.
using LPIntervalCollector = std::map<double, double>;

// What the arithmetic needs of a calendar.
class ILPCalendarMSGetData {
 public:
  virtual ~ILPCalendarMSGetData() = default;
  // Some effective week day is working and has at least one interval.
  virtual bool HasWorkingTime() const = 0;
  // The effective excepted day of the date, else its effective week day; null for none.
  virtual const SLPCalendarDay* GetDayDescription(double date) const = 0;
};

// Working-time arithmetic compares durations within this many days.
inline constexpr double kLPWorkEpsilon = 0.00001;
// The dates a walk may visit: 1 January 100 to 31 December 9999. Walks that would leave this
// range, and non-finite dates or durations, are refused instead of walked.
inline constexpr double kLPFirstDay = -657434.0;
inline constexpr double kLPLastDay = 2958465.0;

// Week day of a date: 0 Sunday ... 6 Saturday (day 0 is a Saturday); -1 for a non-finite date.
int LPWeekDay(double date);
// The day number of a date: truncated toward zero.
double LPDayOf(double date);
bool LPIsWalkableDate(double date);
// Finite and no longer than the whole range of walkable dates.
bool LPIsWalkableDuration(double duration);

bool LPAddWorkingTime(const ILPCalendarMSGetData& cal, double start, double duration, double& end,
                      LPIntervalCollector* collector = nullptr);
bool LPSubtractWorkingTime(const ILPCalendarMSGetData& cal, double end, double duration,
                           double& start, LPIntervalCollector* collector = nullptr);
bool LPWorkingTimeBetween(const ILPCalendarMSGetData& cal, double start, double end,
                          double& duration, LPIntervalCollector* collector = nullptr);
double LPWorkingTimeInDay(const ILPCalendarMSGetData& cal, double date, double lower, double upper,
                          bool useLower, bool useUpper, LPIntervalCollector* collector = nullptr);
double LPNextWorkingMoment(const ILPCalendarMSGetData& cal, double date);
double LPPreviousWorkingMoment(const ILPCalendarMSGetData& cal, double date);
double LPGetDayWorkStart(const ILPCalendarMSGetData& cal, double date, bool& found);
double LPGetDayWorkEnd(const ILPCalendarMSGetData& cal, double date, bool& found);
