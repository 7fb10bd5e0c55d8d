#include "shell/document/LMCanvasHooks.h"

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "shell/panes/CLMPopupMenus.h"

namespace {

class ShellPopupMenus : public ILMPopupMenus {
 public:
  void ShowContextMenu(int32_t kind, CLMIdeoraDrawManager*, const SXPointD&) override {
    if (CWLPPopupMenuController* menus = GetPopupMenuController()) menus->ShowPopupMenu(kind);
  }
};

bool Selection(int32_t region) {
  return region == ILMViewController::kSelection;
}

}  // namespace

CLMPageControllerAdapter::CanvasHooks LMMakeCanvasHooks() {
  static ShellPopupMenus menus;
  LMSetPopupMenus(&menus);
  CLMPageControllerAdapter::CanvasHooks hooks;
  hooks.setZoom = [](CLMIdeoraViewController& c, double factor) { c.SetZoom(factor); };
  hooks.scrollRegionIntoView = [](CLMIdeoraViewController& c, int32_t region) {
    c.ScrollRegionIntoView(Selection(region));
  };
  hooks.computeFitZoom = [](CLMIdeoraViewController& c, int32_t region) {
    return c.ComputeFitZoom(Selection(region));
  };
  hooks.setToolMode = [](CLMIdeoraViewController& c, int32_t tool, bool freehand, bool floating) {
    CLMIdeoraDrawManager* dm = c.GetDrawManager();
    if (!dm) return;
    dm->FinishDrawingTool();
    dm->SetToolMode(tool);
    dm->SetFreehandTopicMode(freehand);
    dm->SetFloatingTopicMode(floating);
    dm->InvalidateSelectedShapes();
  };
  hooks.setHandScroll = [](CLMIdeoraViewController& c, bool on) {
    if (CLMIdeoraDrawManager* dm = c.GetDrawManager()) dm->SetHandScrollMode(on);
  };
  hooks.isFloatingTopicPending = [](CLMIdeoraViewController& c) {
    CLMIdeoraDrawManager* dm = c.GetDrawManager();
    return dm && dm->IsFloatingTopicMode();
  };
  return hooks;
}
