/*
 * Turns a work rate into dated man-hour periods and reads them back as sums, costs and load.
 * LPSpreadManHours produces the map, and the other functions only read it, taking each period's
 * rate as its man-hours divided by its length. Dates and lengths are in days, so a rate of 1.0
 * over half a day gives 0.5.
 */
#include "planning/resources/LPManHourPeriods.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

bool LPIsUsablePeriod(double start, double finish, double manHours) {
  return std::isfinite(start) && std::isfinite(finish) && std::isfinite(manHours) && finish > start;
}

// Starts must match exactly because they are the map keys; the 1e-6 tolerance applies to finishes
// and man-hours only.
bool LPSamePeriods(const LPManHourPeriods& a, const LPManHourPeriods& b) {
  if (a.size() != b.size()) return false;
  return std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
    return x.first == y.first && std::fabs(x.second.finish - y.second.finish) <= 1e-6 &&
           std::fabs(x.second.manHours - y.second.manHours) <= 1e-6;
  });
}

double LPSpreadManHours(const ILPCalendarMSGetData& cal, double rate, double start, double finish,
                        LPManHourPeriods& periods) {
  double total = 0.0;
  if (!LPIsWalkableDate(start) || !LPIsWalkableDate(finish) || !std::isfinite(rate)) return total;
  // Starts at the day that contains start, since interval bounds are offsets within a day and
  // become dates by adding day.
  for (double day = LPDayOf(start); day < finish; day += 1.0) {
    const SLPCalendarDay* rec = cal.GetDayDescription(day);
    if (rec == nullptr || rec->working == 0) continue;
    for (const SLPInterval& iv : rec->intervals) {
      double from = iv.from + day;
      double to = iv.to + day;
      if (to <= start) continue;
      // Leaving the loop instead of skipping relies on a day's intervals being in ascending order.
      if (from > finish) break;
      if (from < start) from = start;
      if (to > finish) to = finish;
      // An interval that begins exactly at the finish clips to nothing.
      if (to <= from) continue;
      const double m = rate * (to - from);
      periods.emplace(from, SLPPeriodValue{to, m});
      total += m;
    }
  }
  return total;
}

double LPManHoursInRange(const LPManHourPeriods& periods, double from, double to) {
  if (periods.empty()) return 0.0;
  auto it = periods.lower_bound(from);
  // lower_bound finds the first period starting at or after from, so one step back picks up a
  // period already running. With one period from 10.0 to 10.5 holding 0.5 and a window from 10.25
  // to 11.0, the covered 0.25 day yields 0.25. A single step is enough only while periods do not
  // overlap.
  if (it != periods.begin()) --it;
  double sum = 0.0;
  for (; it != periods.end() && it->first < to; ++it) {
    const double lo = std::max(from, it->first);
    const double hi = std::min(it->second.finish, to);
    const double length = it->second.finish - it->first;
    if (lo < hi && length > 0.0) sum += (hi - lo) * it->second.manHours / length;
  }
  return sum;
}

double LPWorkCost(double stdCost, int32_t stdCostUnit, double w, const SLPWorkSettings& settings) {
  return stdCost * LPDaysToUnit(w, stdCostUnit, settings);
}

// A quantity of 100 with 2 of 8 man-hours inside the window costs 100 * 2 / 8 = 25.
double LPMaterialCost(double use, double w, double totalManHours) {
  if (totalManHours == 0.0 || !std::isfinite(totalManHours)) return 0.0;
  return use * w / totalManHours;
}

bool LPSweepLoad(const std::vector<SLPLoadSource>& sources, double from, double to,
                 std::map<double, SLPLoadPoint>* points) {
  struct Event {
    double date;
    double rate;
    CLPTask* task;
  };
  std::vector<Event> events;
  for (const SLPLoadSource& source : sources) {
    if (source.periods == nullptr) continue;
    for (const auto& [start, value] : *source.periods) {
      const double lo = std::max(from, start);
      const double hi = std::min(value.finish, to);
      const double length = value.finish - start;
      // Written as negated comparisons so that a NaN length is skipped too, before it can reach
      // the division.
      if (!(lo < hi) || !(length > 0.0)) continue;
      const double rate = value.manHours / length;
      // Each period adds its rate where it begins and takes it back where it ends, so the running
      // sum is the load. Full-rate periods from 1.0 to 1.5 and from 1.25 to 1.75 give loads of 1,
      // 2, 1 and 0, with the overload found at 1.25.
      events.push_back({lo, rate, source.task});
      events.push_back({hi, -rate, source.task});
    }
  }
  // Ordered by date; events of one date keep the order in which they were added.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.date < b.date; });
  bool overload = false;
  double load = 0.0;
  std::map<CLPTask*, double> active;
  size_t i = 0;
  while (i < events.size()) {
    const double groupDate = events[i].date;
    std::map<CLPTask*, double> started;
    std::set<CLPTask*> ended;
    // Events within 1e-6 of the group's first date are summed before the load is tested. Otherwise
    // a full-rate period starting just as another ends would briefly count as 2.0 and report a
    // false overload.
    for (; i < events.size() && std::fabs(events[i].date - groupDate) <= 1e-6; ++i) {
      load += events[i].rate;
      if (points == nullptr) continue;
      if (events[i].rate >= 0) {
        started.emplace(events[i].task, events[i].rate);
      } else {
        ended.insert(events[i].task);
      }
    }
    if (!overload && load - 1.0 > 1e-6) overload = true;
    if (points == nullptr) {
      if (overload) break;
      continue;
    }
    for (const auto& entry : started) active.insert(entry);
    for (CLPTask* task : ended) active.erase(task);
    (*points)[groupDate] = SLPLoadPoint{load, active};
  }
  return overload;
}
