/*
 * Registers a creator for each of four kernel managers and a strategy maker for each of three task
 * kinds, and withdraws the same seven entries again. The two functions mirror each other by key,
 * so an entry added to one belongs in the other as well, or it stays registered after the
 * withdrawal.
 */
#include "planning/schedule/LPSchedulingManagers.h"

#include <memory>

#include "framework/kernel/CSXKernelSetup.h"
#include "planning/links/CLPDependencyManager.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/schedule/CLPTaskRecalcStrategyTM.h"
#include "planning/task/CLPTask.h"

namespace {

// Each instantiation has the same signature and returns the base class pointer, so the factory can
// hold the makers of different strategy classes side by side.
template <class T>
std::unique_ptr<CLPTaskRecalcStrategy> Make(CSXContext* context) {
  return std::make_unique<T>(context);
}

}  // namespace

void LPRegisterSchedulingManagers() {
  RegisterKernelManagerCreator(ll_LPLinkManager, &CLPLinkManager::Create);
  RegisterKernelManagerCreator(ll_LPDependencyManager, &CLPDependencyManager::Create);
  RegisterKernelManagerCreator(ll_LPResourceManager, &CLPResourceManager::Create);
  RegisterKernelManagerCreator(ll_LPAssignmentManager, &CLPAssignmentManager::Create);
  CLPTaskRecalcStrategyFactory::RegisterMaker(LPKindTask, &Make<CLPTaskRecalcStrategyTask>);
  CLPTaskRecalcStrategyFactory::RegisterMaker(LPKindPhase, &Make<CLPTaskRecalcStrategyPhase>);
  CLPTaskRecalcStrategyFactory::RegisterMaker(LPKindMilestone,
                                              &Make<CLPTaskRecalcStrategyMilstone>);
}

void LPUnregisterSchedulingManagers() {
  for (ll_ClassID id :
       {ll_LPLinkManager, ll_LPDependencyManager, ll_LPResourceManager, ll_LPAssignmentManager}) {
    UnregisterKernelManagerCreator(id);
  }
  for (int32_t kind : {LPKindTask, LPKindPhase, LPKindMilestone}) {
    CLPTaskRecalcStrategyFactory::UnregisterMaker(kind);
  }
}
