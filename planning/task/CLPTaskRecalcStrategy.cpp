/*
 * Looks up the recalculation strategy for a task's kind: a process-wide table holds the makers,
 * and each factory builds a strategy from it at the first request and keeps it. A kept strategy is
 * found before the table is asked, so unregistering a maker doesn't withdraw it.
 */
#include "planning/task/CLPTaskRecalcStrategy.h"

#include "planning/task/CLPTask.h"

namespace {

std::map<int32_t, LPStrategyMaker>& Makers() {
  static std::map<int32_t, LPStrategyMaker> makers;
  return makers;
}

}  // namespace

bool CLPTaskRecalcStrategyFactory::RegisterMaker(int32_t kind, LPStrategyMaker maker) {
  if (!maker) return false;
  return Makers().emplace(kind, maker).second;
}

void CLPTaskRecalcStrategyFactory::UnregisterMaker(int32_t kind) {
  Makers().erase(kind);
}

CLPTaskRecalcStrategy* CLPTaskRecalcStrategyFactory::GetStrategy(ILPTask* task) {
  if (!task) return nullptr;
  const int32_t kind = task->GetKind();
  auto it = strategies_.find(kind);
  if (it != strategies_.end()) return it->second.get();
  if (kind < 0 || kind > 2) return nullptr;
  auto maker = Makers().find(kind);
  // A miss isn't remembered, so a maker registered later is found by the next call.
  if (maker == Makers().end()) return nullptr;
  std::unique_ptr<CLPTaskRecalcStrategy> strategy = maker->second(context_);
  if (!strategy) return nullptr;
  return strategies_.emplace(kind, std::move(strategy)).first->second.get();
}
