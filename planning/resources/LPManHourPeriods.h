#pragma once
// Man-hour periods of an assignment and the arithmetic over them: spreading a rate over the
// working intervals of a calendar, the man-hours and cost inside a window, and the load sweep
// that finds overallocated resources.

#include <cstdint>
#include <map>
#include <vector>

#include "planning/calendar/LPDurationUnits.h"
#include "planning/calendar/LPWorkingTime.h"

class CLPTask;

struct SLPPeriodValue {
  double finish = 0.0;
  double manHours = 0.0;  // days of 24 hours, spread evenly over [start, finish]
  bool operator==(const SLPPeriodValue&) const = default;
};
// start -> {finish, man-hours}; ascending start is the period order everywhere.
using LPManHourPeriods = std::map<double, SLPPeriodValue>;

// A period the model can hold: finite values and a finish after the start.
bool LPIsUsablePeriod(double start, double finish, double manHours);
// Same count and, in order, equal starts and finishes and man-hours within 1e-6.
bool LPSamePeriods(const LPManHourPeriods& a, const LPManHourPeriods& b);

// Writes one period per working interval (clipped to [start, finish]) with rate x its length
// and returns the sum. Intervals that clip to nothing give no period. A non-finite or
// unwalkable range gives no periods.
double LPSpreadManHours(const ILPCalendarMSGetData& cal, double rate, double start, double finish,
                        LPManHourPeriods& periods);

// The man-hours of the periods that fall into [from, to], in proportion to the covered part.
double LPManHoursInRange(const LPManHourPeriods& periods, double from, double to);

// Cost of the man-hours w of a window. Work resource: standard cost x w in the cost unit.
// Material resource: the share of the quantity (use) that w is of the total man-hours, 0 when
// the total is 0.
double LPWorkCost(double stdCost, int32_t stdCostUnit, double w, const SLPWorkSettings& settings);
double LPMaterialCost(double use, double w, double totalManHours);

// One resource's load at a breakpoint: the summed rate (1.0 = fully busy) and the tasks that
// are active from there on, with the rate with which each entered.
struct SLPLoadPoint {
  double load = 0.0;
  std::map<CLPTask*, double> active;
};
struct SLPLoadSource {
  CLPTask* task = nullptr;
  const LPManHourPeriods* periods = nullptr;
};
// The sweep over the periods of the sources inside [from, to]; true when the load exceeds 1.0
// by more than 1e-6 somewhere. With `points` null it stops at the first overload, else it
// collects every breakpoint.
bool LPSweepLoad(const std::vector<SLPLoadSource>& sources, double from, double to,
                 std::map<double, SLPLoadPoint>* points);
