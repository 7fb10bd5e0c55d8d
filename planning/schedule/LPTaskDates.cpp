/*
 * Derives a task's start, finish or duration from the other two and pushes the result behind what
 * its incoming links allow. LPValueToCompute picks the value to derive, LPComputeConstraints folds
 * the links into one earliest start and one earliest finish, and LPRecalcTaskDates or
 * LPRecalcMilestoneDate applies them. The functions keep no state between calls.
 */
#include "planning/schedule/LPTaskDates.h"

#include <cmath>
#include <utility>

#include "planning/links/LPLinkTypes.h"
#include "planning/schedule/LPScheduleCalc.h"

// Picks the value that neither of the last two edits set: 1 after 2 gives 3. Without a usable
// earlier edit a changed date keeps the duration, so (1, 0) gives 2. An unknown lastChanged gives
// 0, for which LPRecalcTaskDates returns the entered values as they are.
int32_t LPValueToCompute(int32_t lastChanged, int32_t changedBefore) {
  switch (lastChanged) {
    case 1:
      return changedBefore == 2 ? 3 : 2;
    case 2:
      return changedBefore == 1 ? 3 : 1;
    case 3:
      return changedBefore == 2 ? 1 : 2;
    default:
      return 0;
  }
}

int32_t LPAnchoredDate(int32_t lastChanged, int32_t changedBefore) {
  if (lastChanged == 1 || lastChanged == 2) return lastChanged;
  if (changedBefore == 1 || changedBefore == 2) return changedBefore;
  return 1;
}

SLPLinkConstraints LPComputeConstraints(const ILPCalendarMSGetData& cal,
                                        const std::vector<SLPPredecessorLink>& links) {
  SLPLinkConstraints c;
  for (const SLPPredecessorLink& l : links) {
    const bool fromStart = l.type == LPStartToStart || l.type == LPStartToFinish;
    const bool toStart = l.type == LPStartToStart || l.type == LPFinishToStart;
    if (l.type < LPStartToStart || l.type > LPFinishToFinish) continue;
    // The latest candidate wins: starts of 10.0 and 12.0 leave 12.0. The has flags let a first
    // candidate below the initial 0.0 count too.
    const double candidate = LPAddWork(cal, fromStart ? l.designStart : l.designFinish, l.lag);
    if (toStart) {
      if (!c.hasStart || candidate > c.start) c.start = candidate;
      c.hasStart = true;
    } else {
      if (!c.hasFinish || candidate > c.finish) c.finish = candidate;
      c.hasFinish = true;
    }
  }
  return c;
}

SLPTaskDates LPRecalcTaskDates(const ILPCalendarMSGetData& cal, const SLPTaskDates& entered,
                               int32_t valueToCompute, SLPLinkConstraints k) {
  double s = entered.start;
  double f = entered.finish;
  double d = entered.duration;
  switch (valueToCompute) {
    case 1:  // start from finish
      f = LPPreviousWorkingMoment(cal, f);
      if (k.hasFinish && f < k.finish) f = k.finish;
      s = LPSubtractWork(cal, f, d);
      // Checked after the finish constraint, because the start is known only now. Moving it walks
      // the finish forward again, so the duration survives.
      if (k.hasStart && s < k.start) {
        s = LPNextWorkingMoment(cal, k.start);
        f = LPAddWork(cal, s, d);
      }
      break;
    case 2:  // finish from start
      s = LPNextWorkingMoment(cal, s);
      if (k.hasStart && s < k.start) s = LPNextWorkingMoment(cal, k.start);
      f = LPAddWork(cal, s, d);
      if (k.hasFinish && f < k.finish) {
        f = k.finish;
        s = LPSubtractWork(cal, k.finish, d);
      }
      break;
    case 3:  // duration from start and finish
      s = LPNextWorkingMoment(cal, s);
      f = LPPreviousWorkingMoment(cal, f);
      if (f < s) f = s;
      if (k.hasStart || k.hasFinish) {
        // Measured before the links move anything, so a pushed task shifts as a whole. From here
        // on a flag left set means that its constraint moved the task; if neither did, the
        // duration is measured below.
        d = LPWorkBetween(cal, s, f);
        if (k.hasStart && s < k.start) {
          s = LPNextWorkingMoment(cal, k.start);
          f = LPAddWork(cal, s, d);
        } else {
          k.hasStart = false;
        }
        if (k.hasFinish && f < k.finish) {
          f = k.finish;
          s = LPSubtractWork(cal, k.finish, d);
        } else {
          k.hasFinish = false;
        }
      }
      if (!k.hasStart && !k.hasFinish) d = LPWorkBetween(cal, s, f);
      break;
    default:
      break;
  }
  return {s, f, d};
}

double LPRecalcMilestoneDate(const ILPCalendarMSGetData& cal, double start,
                             const SLPLinkConstraints& k) {
  double date = start;
  if (k.hasStart && date < k.start) date = k.start;
  if (k.hasFinish && date < k.finish) date = k.finish;
  const double frac = date - std::trunc(date);
  bool found = false;
  const double dayEnd = LPGetDayWorkEnd(cal, date, found);
  // A date at the day's work end, within 1e-6 of a day, stays put instead of jumping to the next
  // working moment.
  if (frac < 0 || frac > 1 || std::fabs(dayEnd - frac) > 1e-6)
    date = LPNextWorkingMoment(cal, date);
  return date;
}

double LPDurationFromRateMap(const std::vector<std::pair<double, double>>& rateMap) {
  double running = 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < rateMap.size(); ++i) {
    running += rateMap[i].second;
    // The rate after entry i holds until entry i + 1, so entries must be in date order. Changes of
    // +1 at 1.0, -1 at 3.0, +0.5 at 5.0 and -0.5 at 6.0 give 2 + 1 = 3 days.
    if (i + 1 < rateMap.size() && running > 1e-6) sum += rateMap[i + 1].first - rateMap[i].first;
  }
  return sum;
}
