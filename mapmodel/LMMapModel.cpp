/*
 * Registers the managers a map kernel is made of, builds such a kernel and adds pages to it.
 */
#include "mapmodel/LMMapModel.h"

#include "framework/kernel/CSXKernelSetup.h"
#include "mapmodel/attached/CLMAttachedObject.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/events/CLMEventManager.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/core/LPPlanningManagers.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/schedule/LPSchedulingManagers.h"

void LMRegisterMapModelManagers() {
  LPRegisterPlanningManagers();
  // Links, resources and assignments are part of every map kernel; without them the placement
  // and link checks would silently pass.
  LPRegisterSchedulingManagers();
  RegisterKernelManagerCreator(ll_LMEventManager, &CLMEventManager::Create);
  RegisterKernelManagerCreator(ll_LMBranchManager, &CLMBranchManager::Create);
  RegisterKernelManagerCreator(ll_LMRelationManager, &CLMRelationManager::Create);
  RegisterKernelManagerCreator(ll_LMAttachedObjectManager, &CLMAttachedObjectManager::Create);
}

std::unique_ptr<CSXKernel> LMCreateMapKernel(ISXUndoManager* undoManager) {
  // Registering here, ahead of the build, spares callers from having to do it first.
  LMRegisterMapModelManagers();
  return CreateMapKernel(undoManager);
}

CLPProject* LMAddMapPage(CSXKernel& kernel, double x, double y) {
  CSXObjectManager* om = kernel.GetObjectManager();
  auto* projects = om ? GetManagerAs<CLPProjectManager>(*om, ll_LPProjectManager) : nullptr;
  auto* branches = om ? GetManagerAs<CLMBranchManager>(*om, ll_LMBranchManager) : nullptr;
  // Checked before BeginChange, so this return leaves no change open.
  if (!projects || !branches) return nullptr;
  kernel.BeginChange();
  CLPProject* project = projects->CreateProject();
  // The new project's tree item leads to the root position, under which the central topic is
  // added.
  CLMBranchPos* root = project ? branches->FindPos(project->GetTreeItemOf()) : nullptr;
  // A missing project also ends here, since root is then null. Cancelling the change keeps a page
  // without its central topic from staying behind.
  if (!root || !branches->AddBranchPos(root, x, y, false, nullptr)) {
    kernel.CancelChange();
    return nullptr;
  }
  kernel.EndChange();
  return project;
}
