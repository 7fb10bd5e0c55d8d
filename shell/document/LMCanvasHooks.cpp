/*
 * Builds the functions through which page commands act on a map canvas, and registers extra
 * commands on the way. LMMakeCanvasHooks installs the popup menus, fills the hook table it
 * returns, then adds the relationship, note and task-information commands to the page controller's
 * table. The hooks hold no state: each gets the controller to act on as an argument and, where it
 * needs the canvas, asks that controller for its draw manager, which may be null.
 */
#include "shell/document/LMCanvasHooks.h"

#include "document/services/ILMAppFunctions.h"
#include "framework/notify/CSXNotification.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/panes/CLMPopupMenus.h"

namespace {

class ShellPopupMenus : public ILMPopupMenus {
 public:
  void ShowContextMenu(int32_t kind, CLMIdeoraDrawManager*, const SXPointD&) override {
    // The kind alone picks the menu; the canvas and the point are not passed on. Without a menu
    // controller nothing is shown.
    if (CWLPPopupMenuController* menus = GetPopupMenuController()) menus->ShowPopupMenu(kind);
  }
};

bool Selection(int32_t region) {
  return region == ILMViewController::kSelection;
}

}  // namespace

CLMPageControllerAdapter::CanvasHooks LMMakeCanvasHooks() {
  // Static because its address is handed out and has to stay valid after this function returns.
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
    // The tool in progress is finished before the mode changes, so it ends under the mode it was
    // started in. The two topic flags are set on each call, so a flag left on by the previous tool
    // is cleared.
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
  // Insert > Relationship: the map's relation tool, checked while it waits for the two topics.
  CLMPageControllerAdapter::Register(
      lmcmd::kInsertRelationship, lmcmd::kInsertRelationship,
      [](CLMIdeoraViewController& c, int32_t) { c.BeginInsertRelationship(); },
      [](CLMIdeoraViewController& c, int32_t, CSXCmdUI* ui) {
        ui->Enable(true);
        ui->SetCheck(c.IsRelationshipToolActive() ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked);
      });
  // The note and task-information entries of the Format menu and of the topic menus: the
  // frame shows the panes, the map says when they apply.
  struct PaneRule {
    int32_t id;
    bool note;    // the text note, else the task information
    bool having;  // enabled when the first selected topic has it, else when it has not
  };
  static constexpr PaneRule kPaneRules[] = {
      {lmcmd::kNoteAdd, true, false},
      {lmcmd::kNoteEdit, true, true},
      {lmcmd::kTaskInfoAdd, false, false},
      {lmcmd::kTaskInfoEdit, false, true},
      {lmcmd::kTaskInfoEditContext, false, true},
  };
  // One pair of handlers serves all five commands. For a topic that has a note, has is true:
  // kNoteEdit (having true) is enabled and kNoteAdd (having false) is disabled. Without a note it
  // is the other way round. The handlers run long after this loop, so they capture their rule by
  // value.
  for (const PaneRule& rule : kPaneRules) {
    CLMPageControllerAdapter::Register(
        rule.id, rule.id,
        [rule](CLMIdeoraViewController&, int32_t) {
          if (ILMAppFunctions* app = LMAppFunctions::Instance())
            rule.note ? app->ShowTextNotePane() : app->ShowTaskInfoPane();
        },
        [rule](CLMIdeoraViewController& c, int32_t, CSXCmdUI* ui) {
          const bool has = rule.note ? c.SelectionHasTextNote() : c.SelectionHasTaskInfo();
          ui->Enable(has == rule.having);
        });
  }
  return hooks;
}
