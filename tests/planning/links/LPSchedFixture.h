#pragma once
// A planning fixture with the link, dependency, resource and assignment managers and the real
// task strategies registered.

#include "planning/links/CLPDependencyManager.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/schedule/LPSchedulingManagers.h"
#include "tests/planning/support/PlanningFixture.h"

namespace lptest {

struct SchedRegistration {
  SchedRegistration() { LPRegisterSchedulingManagers(); }
  ~SchedRegistration() { LPUnregisterSchedulingManagers(); }
  SchedRegistration(const SchedRegistration&) = delete;
  SchedRegistration& operator=(const SchedRegistration&) = delete;
};

class SchedFixture : private SchedRegistration, public ideora::test::PlanningFixture {
 public:
  // A planning-only kernel has the dependency manager; a map kernel has none.
  explicit SchedFixture(bool mapKernel = false) : PlanningFixture(mapKernel) {}

  CLPLinkManager& Links() { return *GetManagerAs<CLPLinkManager>(Objects(), ll_LPLinkManager); }
  CLPDependencyManager* Deps() {
    return GetManagerAs<CLPDependencyManager>(Objects(), ll_LPDependencyManager);
  }
  CLPResourceManager& Resources() {
    return *GetManagerAs<CLPResourceManager>(Objects(), ll_LPResourceManager);
  }
  CLPAssignmentManager& Assignments() {
    return *GetManagerAs<CLPAssignmentManager>(Objects(), ll_LPAssignmentManager);
  }
};

}  // namespace lptest
