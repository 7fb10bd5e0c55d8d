/*
 * Brings a found topic into view and puts the selection on the match. ShowMatch makes the topic
 * visible, selects and scrolls to it, then either opens the text editor or passes the range to
 * showInPane. It answers false when any of this fails, and the search then passes over the match.
 */
#include "dialogs/find/CLMFindMatchView.h"

#include "drawing/drawings/CSXDDrawing.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMControllerLooks.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapmodel/branch/ILMBranch.h"

bool CLMFindMatchView::ShowMatch(CLMIdeoraViewController* controller, ILMBranchPos* topic,
                                 int32_t place, int32_t start, int32_t end) {
  CLMIdeoraDrawManager* dm = controller ? controller->GetDrawManager() : nullptr;
  auto* drawing =
      dm ? dynamic_cast<CLMTopicDrawing*>(controller->FindTopicDrawing(topic)) : nullptr;
  if (!drawing) return false;
  // A topic inside a collapsed branch is shown by opening the branches above it.
  if (!drawing->IsVisible()) {
    const CLMCommandFrame step(controller->GetDocument());
    const CLMKernelChange change(controller->GetDocument());
    // Starts at the parent, so the topic's own subtopics stay collapsed if they were.
    for (ILMBranchPos* up = topic->GetParentBranchPos(); up; up = up->GetParentBranchPos())
      if (!up->AreSubBranchesVisible()) up->SetSubBranchesVisible(true);
  }
  // Opening the branches may not be enough; a topic still hidden is given up before the selection
  // is touched.
  if (!drawing->IsVisible()) {
    return false;
  }
  dm->DeselectAll();
  dm->Select(drawing);
  drawing->InvalidateAll();
  dm->ScrollDrawingIntoView(drawing, true);
  controller->SyncOutlineSelection();
  controller->UpdateFloatingDialogs();
  // The topic is selected by now, as the pane shows the selected topic. An unset showInPane counts
  // as a match that cannot be shown.
  if (place != kFindPlaceText) return showInPane && showInPane(place, start, end);
  // The first text zone decides: if no topic text editor opens on it, later zones are not tried.
  for (const auto& zone : drawing->Zones()) {
    if (!drawing->IsTextZone(zone.Get())) continue;
    auto* editor = dynamic_cast<CLMTopicTextEditor*>(dm->BeginTextEdit(zone.Get(), -1));
    if (!editor) return false;
    editor->GetService().SetSelection(start, end);
    return true;
  }
  return false;
}

void CLMFindMatchView::HideMatch(CLMIdeoraViewController* controller, int32_t place) {
  if (place == kFindPlaceText && controller) controller->EndTopicTextEdit(false);
}
