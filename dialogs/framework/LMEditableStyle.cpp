/*
 * Finds or makes the style that a dialog writes a drawing's attributes into. A style the drawing
 * already owns comes back unchanged; otherwise a topic gets a new one created from the style it
 * uses now, and without a topic or style manager MakeOwnStyle decides.
 */
#include "dialogs/framework/LMEditableStyle.h"

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/ILMBranch.h"

CSXDStyle* LMEditableStyleOf(CLMIdeoraViewController* view, CSXDDrawing* drawing,
                             ILMBranchPos* placement) {
  if (!drawing) return nullptr;
  if (CSXDStyle* own = drawing->GetStyle(true)) return own;
  auto* topic = dynamic_cast<CLMTopicDrawing*>(drawing);
  CLMIdeoraDrawKernel* kernel = view ? view->GetDrawKernel() : nullptr;
  CSXDStyleManager* styles = kernel ? kernel->GetStyles() : nullptr;
  if (!topic || !styles) return drawing->MakeOwnStyle();
  CSXDStyle* own = styles->CreateStyle(drawing->GetStyle(false), true);
  if (!own) return nullptr;
  topic->SetOwnStyle(own);
  // view cannot be null here, since styles was reached through it.
  if (placement && placement->GetBranch()) view->RecordStyleOwner(own, placement->GetBranch());
  return own;
}
