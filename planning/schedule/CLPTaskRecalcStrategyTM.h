#pragma once
// The recalculation strategies of the three task kinds: a plain task follows its entered
// values, its links and the calendar (or its work assignments); a milestone has one date; a
// phase spans its subtasks and rolls their costs and completion up.

#include <optional>
#include <vector>

#include "planning/task/CLPPhaseSums.h"
#include "planning/task/CLPTaskRecalcStrategy.h"

class CLPAssignment;
class CLPAssignmentManager;
class CLPCalendarMS;
class CLPTask;
class CLPTaskManager;
struct SLPLinkConstraints;

class CLPTaskRecalcStrategyTM : public CLPTaskRecalcStrategy {
 public:
  using CLPTaskRecalcStrategy::CLPTaskRecalcStrategy;
  void Recalc() override;

 protected:
  virtual void RecalcCost(const std::vector<CLPAssignment*>& list);
  virtual void RecalcDates() = 0;
  virtual void RecalcDatesFromAssignments(const std::vector<CLPAssignment*>& list) = 0;

  CLPTask* Task() const;
  CLPTaskManager* Tasks() const;
  CLPAssignmentManager* Assignments() const;
  CLPCalendarMS* StandardCalendar() const;
  SLPLinkConstraints Constraints() const;
  void StoreDesign(double start, double finish, double duration);
};

class CLPTaskRecalcStrategyTask : public CLPTaskRecalcStrategyTM {
 public:
  using CLPTaskRecalcStrategyTM::CLPTaskRecalcStrategyTM;
  bool AcceptsTask() const override;

 protected:
  void RecalcDates() override;
  void RecalcDatesFromAssignments(const std::vector<CLPAssignment*>& list) override;
};

class CLPTaskRecalcStrategyMilstone : public CLPTaskRecalcStrategyTM {
 public:
  using CLPTaskRecalcStrategyTM::CLPTaskRecalcStrategyTM;
  bool AcceptsTask() const override;

 protected:
  void RecalcDates() override;
  void RecalcDatesFromAssignments(const std::vector<CLPAssignment*>& list) override;
};

class CLPTaskRecalcStrategyPhase : public CLPTaskRecalcStrategyTM {
 public:
  using CLPTaskRecalcStrategyTM::CLPTaskRecalcStrategyTM;
  void Recalc() override;
  bool AcceptsTask() const override;

 protected:
  void RecalcCost(const std::vector<CLPAssignment*>& list) override;
  void RecalcDates() override;
  void RecalcDatesFromAssignments(const std::vector<CLPAssignment*>& list) override;

 private:
  // The subtasks summed once per recalculation: its dates and its cost read the same sums, and
  // writing the phase's own dates changes no subtask.
  SLPPhaseSums Sums();
  std::optional<SLPPhaseSums> sums_;
};
