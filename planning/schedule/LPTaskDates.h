#pragma once
// The date arithmetic of the task recalculation: which of start, finish and duration follows
// from the other two, how the constraints of the incoming links move a task, a milestone's
// single date, and the earliest dates that the predecessors allow.

#include <cstdint>
#include <vector>

#include "planning/calendar/LPWorkingTime.h"

// Markers of what the user set: 1 start, 2 finish, 3 duration.
int32_t LPValueToCompute(int32_t lastChanged, int32_t changedBefore);
// The side an assignment is anchored to: 1 start, 2 finish.
int32_t LPAnchoredDate(int32_t lastChanged, int32_t changedBefore);
// The anchor code of the assignment recalculation is the same table as LPValueToCompute.

// Earliest start and earliest finish that a task's incoming links allow.
struct SLPLinkConstraints {
  double start = 0.0;
  bool hasStart = false;
  double finish = 0.0;
  bool hasFinish = false;
  bool Any() const { return hasStart || hasFinish; }
};

// One incoming link as the constraint computation sees it.
struct SLPPredecessorLink {
  double designStart = 0.0;  // of the predecessor
  double designFinish = 0.0;
  int32_t type = 0;
  double lag = 0.0;  // days
};

SLPLinkConstraints LPComputeConstraints(const ILPCalendarMSGetData& cal,
                                        const std::vector<SLPPredecessorLink>& links);

struct SLPTaskDates {
  double start = 0.0;
  double finish = 0.0;
  double duration = 0.0;
};

// A plain task: the entered dates, moved behind its links, in working time.
SLPTaskDates LPRecalcTaskDates(const ILPCalendarMSGetData& cal, const SLPTaskDates& entered,
                               int32_t valueToCompute, SLPLinkConstraints constraints);
// A milestone: one date, behind its links, on a working moment (the end of a working day
// stays where it is).
double LPRecalcMilestoneDate(const ILPCalendarMSGetData& cal, double start,
                             const SLPLinkConstraints& constraints);

// The design duration of a task from its work-rate map (date -> rate change): the calendar
// time in which the running rate is above 1e-6.
double LPDurationFromRateMap(const std::vector<std::pair<double, double>>& rateMap);
