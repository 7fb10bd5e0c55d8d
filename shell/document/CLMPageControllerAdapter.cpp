/*
 * Carries commands, zoom, tool and selection requests from the document window to the map
 * controller of one page. A table shared by all adapters pairs a command id with one function that
 * runs it and one that sets its enabled and checked state; ExecuteMapCommand and UpdateMapCommand
 * find the entry and hand it the page's current controller. Canvas requests go through a second
 * shared set of hooks, each tested before it is called. The controller is looked up anew for a
 * request, and without one the request does nothing or answers false, -1 or disabled.
 */
#include "shell/document/CLMPageControllerAdapter.h"

#include "document/CLMDocument.h"
#include "drawing/drawings/CSXDConnector.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/vector/CSXDVectorDrawing.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/notify/CSXNotification.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/transfer/CLMControllerDragDrop.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/task/CLPTask.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/document/LMCanvasHooks.h"
#include "shell/document/LMNotBuiltCommands.h"
#include "view/graphics/TKBMContext.h"

namespace {

using Controller = CLMIdeoraViewController;

// Enabled as long as the page has a controller, because UpdateMapCommand disables the command
// itself when there is none.
void Always(Controller&, int32_t, CSXCmdUI* ui) {
  ui->Enable(true);
}

// The test is a template argument, so each controller method gives a plain function that fits
// Update without capturing anything.
template <bool (Controller::*Test)()>
void EnabledBy(Controller& c, int32_t, CSXCmdUI* ui) {
  ui->Enable((c.*Test)());
}

// Hands the command id to the test, so one instance can serve a whole range of ids. The command is
// enabled either way; only the check mark depends on the answer.
template <bool (Controller::*Test)(int32_t)>
void CheckedBy(Controller& c, int32_t id, CSXCmdUI* ui) {
  ui->Enable(true);
  ui->SetCheck((c.*Test)(id) ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked);
}

// Null when the controller has no document, so callers test the result before using it.
CSXStateUndoManager* UndoOf(Controller& c) {
  return c.GetDocument() ? c.GetDocument()->GetStateUndoManager() : nullptr;
}

// Runs once, on the first call of Commands(). The lambdas capture no controller; they get the
// current one as an argument, which lets one table serve every page.
CLMPageControllerAdapter::Table BuiltIn() {
  using Entry = CLMPageControllerAdapter::Entry;
  CLMPageControllerAdapter::Table t;
  t[lmcmd::kEditUndo] = Entry{[](Controller& c, int32_t) {
                                // ExecuteMapCommand does not ask the update part first, so the
                                // condition that enables the command is tested again here.
                                if (CSXStateUndoManager* u = UndoOf(c); u && u->CanUndo())
                                  u->Undo();
                              },
                              [](Controller& c, int32_t, CSXCmdUI* ui) {
                                CSXStateUndoManager* u = UndoOf(c);
                                ui->Enable(u && u->CanUndo());
                              }};
  t[lmcmd::kEditRedo] = Entry{[](Controller& c, int32_t) {
                                if (CSXStateUndoManager* u = UndoOf(c); u && u->CanRedo())
                                  u->Redo();
                              },
                              [](Controller& c, int32_t, CSXCmdUI* ui) {
                                CSXStateUndoManager* u = UndoOf(c);
                                ui->Enable(u && u->CanRedo());
                              }};
  t[lmcmd::kEditDelete] = Entry{[](Controller& c, int32_t) {
                                  if (c.CanDelete()) c.DeleteSelection();
                                },
                                EnabledBy<&Controller::CanDelete>};
  t[lmcmd::kEditSelectAll] = Entry{[](Controller& c, int32_t) {
                                     // Selects everything first, then drops the connectors that
                                     // have no topic; a connector for which TopicOf finds one
                                     // stays selected.
                                     CLMIdeoraDrawManager* dm = c.GetDrawManager();
                                     if (!dm) return;
                                     dm->SelectAll();
                                     // Lines and relations are not taken by Select All.
                                     for (CSXDDrawing* d : c.SelectedDrawings())
                                       if (!c.TopicOf(d) && d->IsKindOf(&CSXDConnector::classID))
                                         dm->Deselect(d);
                                   },
                                   Always};
  // The clipboard: copy takes any selection, cut what Delete may remove, paste whatever the map
  // can take (a paste from the map's context menu goes to the clicked point).
  t[lmcmd::kEditCopy] = Entry{[](Controller& c, int32_t) { c.CopySelection(); },
                              EnabledBy<&Controller::HasSelection>};
  t[lmcmd::kEditCut] = Entry{
      [](Controller& c, int32_t) {
        if (c.HasSelection() && c.CanDelete()) c.CutSelection();
      },
      [](Controller& c, int32_t, CSXCmdUI* ui) { ui->Enable(c.HasSelection() && c.CanDelete()); }};
  t[lmcmd::kEditPaste] = Entry{[](Controller& c, int32_t) { c.PasteClipboard(); },
                               [](Controller& c, int32_t, CSXCmdUI* ui) {
                                 ui->Enable(c.GetDragDrop()->CanPaste(c.GetDrawManager()));
                               }};
  // Each selected topic but the central one onto a page of its own, in one undo step.
  t[lmcmd::kTopicsToPages] =
      Entry{[](Controller& c, int32_t) {
              CLMDocument* doc = c.GetDocument();
              // Without a document the view manager stays null as well, and the command does
              // nothing.
              if (CLMViewManager* views = doc ? CLMViewManager::Of(*doc) : nullptr)
                c.MoveSelectionToNewPages(*views);
            },
            [](Controller& c, int32_t, CSXCmdUI* ui) {
              ui->Enable(c.SelectionHasBranch() && !c.IsOnlyCentralTopicSelected(false));
            }};
  // Format > Map theme > Reset level to default.
  t[lmcmd::kResetLevelStyle] =
      Entry{[](Controller& c, int32_t) { c.ResetLevelToThemeDefault(); }, Always};
  // Shapes and pictures go to the back or the front of the page; topics and relations keep
  // their order.
  for (const int32_t id : {lmcmd::kSendToBack, lmcmd::kBringToFront}) {
    // Both ids get the same lambda, which tells them apart by the id passed in when the command
    // runs.
    t[id] =
        Entry{[](Controller& c, int32_t which) {
                const std::vector<CSXDDrawing*> selected = c.SelectedDrawings();
                // Acts on the first selected drawing alone. When it is neither a shape nor a
                // vector drawing, the return comes before BeginCommand, so no undo step is opened.
                CSXDDrawing* d = selected.empty() ? nullptr : selected.front();
                CSXStateUndoManager* undo = UndoOf(c);
                if (!d || !undo || !(SXDCast<CSXDShapeDrawing>(d) || SXDCast<CSXDVectorDrawing>(d)))
                  return;
                undo->BeginCommand(0);
                which == lmcmd::kSendToBack ? d->SendToBack() : d->BringToFront();
                undo->EndCommand();
                c.GetDrawManager()->InvalidateDrawingArea(nullptr, false);
              },
              Always};
  }
  // Format > Hyperlink > Remove: the selected topics lose their hyperlinks, in one step.
  t[lmcmd::kHyperlinkRemove] =
      Entry{[](Controller& c, int32_t) {
              CSXStateUndoManager* undo = UndoOf(c);
              // Both are tested before BeginCommand, so an early return cannot leave the undo
              // command or the kernel change open.
              if (!undo || !c.GetDocument()) return;
              undo->BeginCommand(0);
              // The kernel change lies inside the undo command and is closed first, so the edits
              // of all the topics fall into a single step.
              c.GetDocument()->GetKernel()->BeginChange();
              for (CSXDDrawing* d : c.SelectedDrawings()) {
                // A selected drawing without a topic, or a topic without a branch or task, ends
                // this chain in null and is passed over while the loop goes on.
                ILMBranchPos* topic = c.TopicOf(d);
                ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
                if (ILPTask* task = branch ? branch->GetTask() : nullptr)
                  task->SetHyperlink(SXString(), -1);
              }
              c.GetDocument()->GetKernel()->EndChange();
              undo->EndCommand();
            },
            [](Controller& c, int32_t, CSXCmdUI* ui) { ui->Enable(c.CheckSelectionKinds(true)); }};
  // F2 on the map (the outline's own editor is reached through the outline).
  t[lmcmd::kEditText] =
      Entry{[](Controller& c, int32_t) { c.EditTopicText(); },
            [](Controller& c, int32_t, CSXCmdUI* ui) { ui->Enable(c.CheckSelectionKinds(false)); }};
  // One controller method serves this command and the next; the flag is true for the subtopic
  // command.
  t[lmcmd::kTopicAdd] = Entry{[](Controller& c, int32_t) { c.AddTopic(false); }, Always};
  t[lmcmd::kTopicAddSub] = Entry{[](Controller& c, int32_t) { c.AddTopic(true); }, Always};
  t[lmcmd::kTopicIndent] = Entry{[](Controller& c, int32_t) { c.IndentTopics(); },
                                 EnabledBy<&Controller::CanIndentTopics>};
  t[lmcmd::kTopicOutdent] = Entry{[](Controller& c, int32_t) { c.OutdentTopics(); },
                                  EnabledBy<&Controller::CanOutdentSelection>};
  t[lmcmd::kTopicMoveNext] = Entry{[](Controller& c, int32_t) { c.MoveTopicsToNext(); },
                                   EnabledBy<&Controller::CanMoveTopicsToNext>};
  t[lmcmd::kTopicMovePrevious] = Entry{[](Controller& c, int32_t) { c.MoveTopicsToPrevious(); },
                                       EnabledBy<&Controller::CanMoveTopicsToPrevious>};
  t[lmcmd::kTopicExpandCollapse] = Entry{[](Controller& c, int32_t) {
                                           // Expanding comes first: a selection that could do both
                                           // is expanded, and it is collapsed only by a later call
                                           // for which CanExpand answers false. When neither is
                                           // possible nothing happens, though the command is shown
                                           // enabled.
                                           if (c.CanExpand()) {
                                             c.ExpandTopics();
                                           } else if (c.CanCollapse()) {
                                             c.CollapseTopics();
                                           }
                                         },
                                         Always};
  t[lmcmd::kSelectionForward] =
      Entry{[](Controller& c, int32_t) { c.StepSelectionForward(); }, Always};
  t[lmcmd::kSelectionBack] = Entry{[](Controller& c, int32_t) { c.StepSelectionBack(); }, Always};
  t[lmcmd::kAutoNumeration] =
      Entry{[](Controller& c, int32_t) { c.ToggleAutoNumeration(); },
            [](Controller& c, int32_t, CSXCmdUI* ui) {
              // CheckedBy does not fit here, as IsAutoNumeration takes no command id.
              ui->Enable(true);
              ui->SetCheck(c.IsAutoNumeration() ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked);
            }};
  t[lmcmd::kInsertCallout] = Entry{[](Controller& c, int32_t) { c.AddCalloutTopic(); },
                                   EnabledBy<&Controller::SelectionHasBranch>};
  t[lmcmd::kInsertFloatingTopic] =
      Entry{[](Controller& c, int32_t) { c.AddFloatingTopic(nullptr); }, Always};
  t[lmcmd::kDetachConnectedObject] =
      Entry{[](Controller& c, int32_t) { c.DetachConnectedObject(); },
            EnabledBy<&Controller::CanDetachConnectedObject>};
  t[lmcmd::kTopicDetach] = Entry{[](Controller& c, int32_t) { c.DetachTopic(); },
                                 EnabledBy<&Controller::CanDetachTopic>};
  t[lmcmd::kTopicRemoveSymbols] = Entry{[](Controller& c, int32_t) { c.RemoveSymbols(); },
                                        EnabledBy<&Controller::SelectionHasSymbols>};
  t[lmcmd::kTopicRemovePicture] = Entry{[](Controller& c, int32_t) { c.RemovePicture(); },
                                        EnabledBy<&Controller::SelectionHasPicture>};
  // The context menu's "Remove Topic": the same rule as Delete decides.
  t[lmcmd::kRemoveTopic] = Entry{[](Controller& c, int32_t) {
                                   if (c.CanDelete()) c.DeleteSelection();
                                 },
                                 EnabledBy<&Controller::CanDelete>};
  t[lmcmd::kTextNoteDelete] = Entry{[](Controller& c, int32_t) { c.DeleteTextNote(); },
                                    EnabledBy<&Controller::SelectionHasTextNote>};
  // Two groups of options share one range and one execute function, but their check marks come
  // from different tests. Within the range, ids below 33115 ask IsTopicOptionAChecked, and 33115
  // and above ask IsTopicOptionBChecked.
  for (int32_t id = lmcmd::kTopicOptionFirst; id <= lmcmd::kTopicOptionLast; ++id)
    t[id] = Entry{[](Controller& c, int32_t i) { c.SetTopicOptionByCommand(i); },
                  id < 33115 ? CheckedBy<&Controller::IsTopicOptionAChecked>
                             : CheckedBy<&Controller::IsTopicOptionBChecked>};
  // The controller gets the id itself as the ordering to set, so the id values must stay in step
  // with what SetTopicOrdering and IsTopicOrderingChecked understand.
  for (int32_t id = lmcmd::kOrderingFirst; id <= lmcmd::kOrderingLast; ++id)
    t[id] = Entry{[](Controller& c, int32_t i) { c.SetTopicOrdering(i); },
                  CheckedBy<&Controller::IsTopicOrderingChecked>};
  t[lmcmd::kLevelCollapse] = Entry{[](Controller& c, int32_t) { c.CollapseTopics(); },
                                   EnabledBy<&Controller::CanCollapse>};
  t[lmcmd::kLevelExpand] =
      Entry{[](Controller& c, int32_t) { c.ExpandTopics(); }, EnabledBy<&Controller::CanExpand>};
  // Levels 1 to 3 take consecutive ids starting at kLevel1, so level 3 lands on kLevel1 + 2. The
  // level is captured by value because the entries run long after the loop variable is gone.
  for (int32_t level = 1; level <= 3; ++level)
    t[lmcmd::kLevel1 + level - 1] =
        Entry{[level](Controller& c, int32_t) { c.ShowLevel(level); },
              [level](Controller& c, int32_t, CSXCmdUI* ui) { ui->Enable(c.HasDepth(level)); }};
  t[lmcmd::kLevelShowAll] = Entry{[](Controller& c, int32_t) { c.ShowAllTopics(); },
                                  EnabledBy<&Controller::HasHiddenSubtopics>};
  for (int32_t id = lmcmd::kArrangeFirst; id <= lmcmd::kArrangeLast; ++id)
    t[id] = Entry{[](Controller& c, int32_t i) { c.ArrangeMap(i); },
                  CheckedBy<&Controller::IsArrangeChecked>};
  // Gets the table by reference after the entries above are in place, and completes it before
  // Commands() hands it out.
  LMAddNotBuiltCommands(t);
  return t;
}

}  // namespace

// Built on first use and kept for the rest of the program. Callers get the table itself, not a
// copy, so a change made through the reference reaches the adapters of all pages.
CLMPageControllerAdapter::Table& CLMPageControllerAdapter::Commands() {
  static Table table = BuiltIn();
  return table;
}

// Both ends belong to the range: equal ends register one id, and a first above last registers
// none. An entry already held for an id, built in or not, is replaced. Each id gets its own copy
// of the two functions, which can tell the ids apart by their id argument.
void CLMPageControllerAdapter::Register(int32_t first, int32_t last, Execute execute,
                                        Update update) {
  for (int32_t id = first; id <= last; ++id) Commands()[id] = Entry{execute, update};
}

// Filled by LMMakeCanvasHooks on the first call; after that the same hooks are returned, and a
// hook assigned through the reference applies to all pages.
CLMPageControllerAdapter::CanvasHooks& CLMPageControllerAdapter::Canvas() {
  static CanvasHooks hooks = LMMakeCanvasHooks();
  return hooks;
}

// Keeps the bare document pointer without owning it, so the document must outlive any use of the
// adapter.
CLMPageControllerAdapter::CLMPageControllerAdapter(CLMDocument* document, int32_t pageId)
    : document_(document), pageId_(pageId) {
  (void)Canvas();  // the canvas's hooks and menus are in place before its first gesture
}

// Goes from the document to its view manager and on to the page's controller, with null when there
// is no document or view manager. Callers fetch it again for each request instead of storing it.
CLMIdeoraViewController* CLMPageControllerAdapter::Controller() const {
  CLMViewManager* views = document_ ? CLMViewManager::Of(*document_) : nullptr;
  return views ? views->GetController(pageId_) : nullptr;
}

// A missing controller, an unknown id or an entry without an execute function makes this return
// silently. The enabled state is not consulted, so a command that must not run while disabled has
// to test that in its own execute function.
void CLMPageControllerAdapter::ExecuteMapCommand(int32_t id) {
  CLMIdeoraViewController* c = Controller();
  auto it = Commands().find(id);
  if (!c || it == Commands().end() || !it->second.execute) return;
  it->second.execute(*c, id);
  // Whatever the command selected on the map, the outline shows.
  c->SyncOutlineSelection();
}

void CLMPageControllerAdapter::UpdateMapCommand(int32_t id, CSXCmdUI* ui) {
  if (!ui) return;
  CLMIdeoraViewController* c = Controller();
  auto it = Commands().find(id);
  // Cleared up front because Always and EnabledBy set only the enabled state; without this, a mark
  // already on the ui object would remain.
  ui->SetCheck(CSXCmdUI::kUnchecked);
  // An entry needs both functions to be offered: one that has an update but no execute is disabled
  // without its update being asked.
  if (!c || it == Commands().end() || !it->second.execute || !it->second.update) {
    ui->Enable(false);
    return;
  }
  it->second.update(*c, id, ui);
}

// The hooks are shared by all pages, so the controller goes along as an argument to say which
// page's map is meant. The same holds for the other canvas calls below.
void CLMPageControllerAdapter::SetZoom(double factor) {
  if (CLMIdeoraViewController* c = Controller(); c && Canvas().setZoom)
    Canvas().setZoom(*c, factor);
}

void CLMPageControllerAdapter::ScrollRegionIntoView(int32_t region) {
  if (CLMIdeoraViewController* c = Controller(); c && Canvas().scrollRegionIntoView)
    Canvas().scrollRegionIntoView(*c, region);
}

// The answer -1 covers both a page without a controller and a hook that is not set; a caller
// cannot tell the two apart.
int32_t CLMPageControllerAdapter::ComputeFitZoom(int32_t region) {
  CLMIdeoraViewController* c = Controller();
  return c && Canvas().computeFitZoom ? Canvas().computeFitZoom(*c, region) : -1;
}

// Only zero or nonzero matters: 1 and 2 both reach the controller as true, 0 as false.
bool CLMPageControllerAdapter::CheckSelectionKinds(int32_t kinds) {
  CLMIdeoraViewController* c = Controller();
  return c && c->CheckSelectionKinds(kinds != 0);
}

// Calls the controller directly, past the command table, so unlike ExecuteMapCommand it does not
// sync the outline's selection afterwards.
void CLMPageControllerAdapter::ArrangeMap(int32_t commandId) {
  if (CLMIdeoraViewController* c = Controller()) c->ArrangeMap(commandId);
}

bool CLMPageControllerAdapter::IsArrangeChecked(int32_t commandId) {
  CLMIdeoraViewController* c = Controller();
  return c && c->IsArrangeChecked(commandId);
}

void CLMPageControllerAdapter::SetViewArrangement(int32_t arrangement) {
  if (CLMIdeoraViewController* c = Controller(); c && Canvas().setViewArrangement)
    Canvas().setViewArrangement(*c, arrangement);
}

// The tool and both topic flags travel in one call, so the hook sees the whole mode at once.
void CLMPageControllerAdapter::SetToolMode(int32_t drawingTool, bool freehandTopic,
                                           bool floatingTopic) {
  if (CLMIdeoraViewController* c = Controller(); c && Canvas().setToolMode)
    Canvas().setToolMode(*c, drawingTool, freehandTopic, floatingTopic);
}

void CLMPageControllerAdapter::SetHandScroll(bool on) {
  if (CLMIdeoraViewController* c = Controller(); c && Canvas().setHandScroll)
    Canvas().setHandScroll(*c, on);
}

bool CLMPageControllerAdapter::IsFloatingTopicPending() {
  CLMIdeoraViewController* c = Controller();
  return c && Canvas().isFloatingTopicPending && Canvas().isFloatingTopicPending(*c);
}
