/*
 * Builds kernels ready for use: it links a new kernel with its context, gives it an object
 * manager, registers managers in a fixed order and, for the map and planning kernels, writes the
 * default properties. Managers are made through a registry of creators, so a creator must be
 * registered before the kernel is built; ids without one are skipped. The undo history is cleared
 * last, so that the set-up cannot be undone.
 */
#include "framework/kernel/CSXKernelSetup.h"

#include <array>
#include <map>

#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXUndoManager.h"
#include "framework/values/CSXDateTime.h"

namespace {

constexpr std::array<ll_ClassID, 12> kMapOrder = {
    ll_LPEventManager,    ll_LPTaskManager,       ll_LPLinkManager,           ll_LPProjectManager,
    ll_LPResourceManager, ll_LPAssignmentManager, ll_LPCalendarManagerMS,     ll_LMEventManager,
    ll_LMBranchManager,   ll_LMRelationManager,   ll_LMAttachedObjectManager, ll_KernelProperty};

constexpr std::array<ll_ClassID, 10> kPlanningOrder = {
    ll_LPEventManager,   ll_LPLinkManager,     ll_LPDependencyManager, ll_LPTaskManager,
    ll_LPProjectManager, ll_LPResourceManager, ll_LPAssignmentManager, ll_LPCalendarManagerMS,
    ll_KernelProperty,   ll_LPOldKernelProp};

// Built on first use, so creators can be registered even during static initialisation; the
// property store is present from the start.
std::map<ll_ClassID, SXObjectCreator>& Creators() {
  static std::map<ll_ClassID, SXObjectCreator> creators = {
      {ll_KernelProperty, &CSXKernelProperty::Create}};
  return creators;
}

// The context points back to the kernel that owns it. The object manager is still absent, and the
// callers must set it before registering managers.
std::unique_ptr<CSXKernel> MakeKernel(ISXUndoManager* undoManager) {
  std::unique_ptr<CSXKernel> kernel = CreateKernel(undoManager);
  auto* context = new CSXKernelContext(kernel.get());
  kernel->SetContext(context);
  return kernel;
}

void RegisterManagers(CSXKernel& kernel, std::span<const ll_ClassID> order) {
  for (ll_ClassID id : order) {
    if (SXObjectCreator creator = FindKernelManagerCreator(id)) {
      kernel.GetObjectManager()->RegisterManager(id, creator);
    }
  }
}

// The map kernel starts at the current date, the planning kernel at the table's 100.0.
void SetKernelDefaults(CSXKernel& kernel, bool planning) {
  CSXKernelProperty* p = GetKernelProperties(*kernel.GetObjectManager());
  if (!p) return;
  const auto* start = FindKernelPropertyInfo(kPropDefaultStart);
  if (planning) {
    p->SetDouble(kPropDefaultStart, start->numberPlanning);
  } else {
    CSXDateTime today;
    today.SetToday();
    p->SetDouble(kPropDefaultStart, today.ToDayNumber());
  }
  // Each id here must have a table row, as the result is used unchecked. The counters 273, 275 and
  // 277 are left out: they stay absent, which counts as 1. For 272 the map kernel gets "Topic" and
  // the planning kernel "Task".
  for (int32_t id : {257, 258, 259, 260, 272, 274, 276}) {
    const SXKernelPropertyInfo* info = FindKernelPropertyInfo(id);
    switch (info->type) {
      case SXKernelPropertyType::kBool:
        p->SetBool(id, (planning ? info->numberPlanning : info->number) != 0);
        break;
      case SXKernelPropertyType::kInt:
        p->SetInt(id, static_cast<int32_t>(planning ? info->numberPlanning : info->number));
        break;
      case SXKernelPropertyType::kDouble:
        p->SetDouble(id, planning ? info->numberPlanning : info->number);
        break;
      case SXKernelPropertyType::kText:
        p->SetString(id, SXFromUtf8(planning ? info->textPlanning : info->text));
        break;
    }
  }
}

}  // namespace

// The first registration wins: a second creator for the same id is not stored and the answer is
// false, as it is for a null creator.
bool RegisterKernelManagerCreator(ll_ClassID classId, SXObjectCreator creator) {
  if (!creator) return false;
  return Creators().emplace(classId, creator).second;
}

SXObjectCreator FindKernelManagerCreator(ll_ClassID classId) {
  auto it = Creators().find(classId);
  return it == Creators().end() ? nullptr : it->second;
}

void UnregisterKernelManagerCreator(ll_ClassID classId) {
  // The property store's creator stays, since both kernel set-ups write their defaults into that
  // store.
  if (classId != ll_KernelProperty) Creators().erase(classId);
}

std::span<const ll_ClassID> GetMapKernelManagerOrder() {
  return kMapOrder;
}

std::span<const ll_ClassID> GetPlanningKernelManagerOrder() {
  return kPlanningOrder;
}

std::unique_ptr<CSXKernel> CreateMapKernel(ISXUndoManager* undoManager) {
  std::unique_ptr<CSXKernel> kernel = MakeKernel(undoManager);
  kernel->SetObjectManager(new CSXObjectManager());
  // One command encloses registration and defaults; it must be closed before the history is
  // cleared.
  if (undoManager) undoManager->BeginCommand(0);
  RegisterManagers(*kernel, kMapOrder);
  SetKernelDefaults(*kernel, false);
  if (undoManager) {
    undoManager->EndCommand();
    undoManager->ClearHistory();
  }
  return kernel;
}

std::unique_ptr<CSXKernel> CreatePlanningKernel(ISXUndoManager* undoManager) {
  std::unique_ptr<CSXKernel> kernel = MakeKernel(undoManager);
  // Here the kernel's own bracket groups the set-up, opened even before the object manager exists.
  kernel->BeginChange();
  kernel->SetObjectManager(new CSXObjectManager());
  RegisterManagers(*kernel, kPlanningOrder);
  SetKernelDefaults(*kernel, true);
  kernel->EndChange();
  if (undoManager) undoManager->ClearHistory();
  return kernel;
}

// Writes no defaults: if the order includes the property store, it starts empty and typed reads
// give their fallbacks.
std::unique_ptr<CSXKernel> CreateKernelWithManagers(ISXUndoManager* undoManager,
                                                    std::span<const ll_ClassID> order) {
  std::unique_ptr<CSXKernel> kernel = MakeKernel(undoManager);
  kernel->SetObjectManager(new CSXObjectManager());
  if (undoManager) undoManager->BeginCommand(0);
  RegisterManagers(*kernel, order);
  if (undoManager) {
    undoManager->EndCommand();
    undoManager->ClearHistory();
  }
  return kernel;
}
