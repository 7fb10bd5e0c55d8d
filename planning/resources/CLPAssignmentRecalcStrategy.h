#pragma once
// The assignment recalculation: places an assignment in time and spreads its man-hours over
// the working intervals of a calendar. The strategy depends on the resource (work or
// material) and the task kind; decorators say what triggered the run (the task's dates,
// dates given by the caller, the constraints of links) and fill a shared context first.

#include <cstdint>
#include <map>
#include <memory>

class CLPAssignment;
class CLPAssignmentManager;
class ILPCalendarMSGetData;

struct SLPAssignRecalcContext {
  int32_t anchor = 0;
  CLPAssignment* assignment = nullptr;
  bool hasStart = false;
  bool hasFinish = false;
  bool hasManHours = false;
  double start = 0.0;
  double finish = 0.0;
  double manHours = 0.0;
};

class CLPAssignRecalcDecorBase {
 public:
  explicit CLPAssignRecalcDecorBase(CLPAssignmentManager* manager) : manager_(manager) {}
  virtual ~CLPAssignRecalcDecorBase() = default;
  virtual void Reset() { active_ = false; }
  void Activate() { active_ = true; }
  bool IsActive() const { return active_; }
  virtual bool Apply(SLPAssignRecalcContext& context) = 0;

 protected:
  CLPAssignmentManager* manager_;

 private:
  bool active_ = false;
};

// Kind 0: the dates of the task.
class CLPAssignRecalcDecorGeneral : public CLPAssignRecalcDecorBase {
 public:
  using CLPAssignRecalcDecorBase::CLPAssignRecalcDecorBase;
  bool Apply(SLPAssignRecalcContext& context) override;
  bool editMode = true;
};

// Kinds 1 and 2 carry an optional start and finish.
class CLPAssignRecalcDecorDates : public CLPAssignRecalcDecorBase {
 public:
  using CLPAssignRecalcDecorBase::CLPAssignRecalcDecorBase;
  void Reset() override {
    CLPAssignRecalcDecorBase::Reset();
    hasStart = hasFinish = false;
  }
  void Set(bool hs, bool hf, double s, double f) {
    Activate();
    if (hs) {
      hasStart = true;
      start = s;
    }
    if (hf) {
      hasFinish = true;
      finish = f;
    }
  }
  bool hasStart = false;
  bool hasFinish = false;
  double start = 0.0;
  double finish = 0.0;
};

// Kind 1: dates given by the caller.
class CLPAssignRecalcDecorSetSFD : public CLPAssignRecalcDecorDates {
 public:
  using CLPAssignRecalcDecorDates::CLPAssignRecalcDecorDates;
  bool Apply(SLPAssignRecalcContext& context) override;
};

// Kind 2: keeps the assignment behind the task's links.
class CLPAssignRecalcDecorCheckLink : public CLPAssignRecalcDecorDates {
 public:
  using CLPAssignRecalcDecorDates::CLPAssignRecalcDecorDates;
  bool Apply(SLPAssignRecalcContext& context) override;
};

class CLPAssignmentRecalcStrategy {
 public:
  // mode: (0 work, 3 material) + task kind.
  CLPAssignmentRecalcStrategy(CLPAssignmentManager* manager, int32_t mode);
  virtual ~CLPAssignmentRecalcStrategy() = default;
  CLPAssignmentRecalcStrategy(const CLPAssignmentRecalcStrategy&) = delete;
  CLPAssignmentRecalcStrategy& operator=(const CLPAssignmentRecalcStrategy&) = delete;

  void SetAssignment(CLPAssignment* assignment) { assignment_ = assignment; }
  void ResetDecorators();
  void UseGeneral(bool editMode);
  void UseSetSFD(bool hs, bool hf, double s, double f);
  void UseCheckLink(bool hs, bool hf, double s, double f);
  void SetNotify(bool notify) { notify_ = notify; }
  void Recalc();
  int32_t GetMode() const { return mode_; }
  double GetStart() const { return start_; }
  double GetFinish() const { return finish_; }

 private:
  double GetRate() const;
  void PrepareDates();
  const ILPCalendarMSGetData* Calendar() const;

  CLPAssignmentManager* manager_;
  int32_t mode_;
  CLPAssignment* assignment_ = nullptr;
  bool notify_ = false;
  double start_ = 0.0;
  double finish_ = 0.0;
  double rate_ = 0.0;  // material on a task: quantity per working day
  CLPAssignRecalcDecorGeneral general_;
  CLPAssignRecalcDecorSetSFD setSFD_;
  CLPAssignRecalcDecorCheckLink checkLink_;
};

class CLPAssignmentRecalcStrategyFactory {
 public:
  explicit CLPAssignmentRecalcStrategyFactory(CLPAssignmentManager* manager) : manager_(manager) {}
  // The strategy for the assignment's resource and task kind, with the assignment set.
  CLPAssignmentRecalcStrategy* GetStrategy(CLPAssignment* assignment);
  static int32_t ModeOf(const CLPAssignment* assignment);

 private:
  CLPAssignmentManager* manager_;
  std::map<int32_t, std::unique_ptr<CLPAssignmentRecalcStrategy>> strategies_;
};
