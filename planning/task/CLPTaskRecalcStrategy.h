#pragma once
// The recalculation strategies: one per task kind, each deriving a task's design dates and
// costs from what the user entered. The task manager runs them through the factory; the
// strategies themselves are supplied by the scheduling code, which registers a maker per kind.

#include <cstdint>
#include <map>
#include <memory>

#include "framework/kernel/CSXObjectManager.h"

class ILPTask;

class CLPTaskRecalcStrategy {
 public:
  explicit CLPTaskRecalcStrategy(CSXContext* context) : context_(context) {}
  virtual ~CLPTaskRecalcStrategy() = default;
  CLPTaskRecalcStrategy(const CLPTaskRecalcStrategy&) = delete;
  CLPTaskRecalcStrategy& operator=(const CLPTaskRecalcStrategy&) = delete;

  // Runs one recalculation of the task set with SetTask, in the mode set with SetMode
  // (0: re-plan the task's work assignments, 1: leave them).
  virtual void Recalc() = 0;
  virtual bool AcceptsTask() const = 0;

  void SetTask(ILPTask* task) { task_ = task; }
  ILPTask* GetTask() const { return task_; }
  void SetMode(int32_t mode) { mode_ = mode; }
  int32_t GetMode() const { return mode_; }
  CSXContext* GetContext() const { return context_; }

 private:
  ILPTask* task_ = nullptr;
  CSXContext* context_;
  int32_t mode_ = 0;
};

using LPStrategyMaker = std::unique_ptr<CLPTaskRecalcStrategy> (*)(CSXContext* context);

class CLPTaskRecalcStrategyFactory {
 public:
  explicit CLPTaskRecalcStrategyFactory(CSXContext* context) : context_(context) {}

  // The strategy for the task's kind, made on first use; null for a kind without maker.
  CLPTaskRecalcStrategy* GetStrategy(ILPTask* task);

  // Process-wide makers by task kind (0 task, 1 phase, 2 milestone); false when the kind has
  // one already.
  static bool RegisterMaker(int32_t kind, LPStrategyMaker maker);
  static void UnregisterMaker(int32_t kind);

 private:
  CSXContext* context_;
  std::map<int32_t, std::unique_ptr<CLPTaskRecalcStrategy>> strategies_;
};
