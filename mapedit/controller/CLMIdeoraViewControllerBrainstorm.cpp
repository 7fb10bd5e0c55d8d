/*
 * Lays typed ideas out in a grid below the map while a brainstorming session runs.
 * PrepareBrainstorm fixes the grid's origin and steps and switches the flag on, AddBrainstormTopic
 * turns the current idea into a topic at the next cell, and EndBrainstorm switches the flag off
 * and brings the map back into view. They share brainstorm_, so preparing must come before adding.
 */
#include "mapedit/controller/CLMIdeoraViewController.h"

#include <cmath>

#include "document/CLMDocument.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/task/CLPTask.h"

// The branch manager's view flag is its brainstorming flag: a double click on free space adds
// the typed idea while it is on.

void CLMIdeoraViewController::PrepareBrainstorm() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm) return;
  const SXRectD bounds = dm->GetContentBounds(false);
  const SXRectD client = dm->GetClientRect();
  const double cw = client.Width();
  const double ch = client.Height();
  dm->SetExtent(SXRectD(bounds.left - cw, bounds.top - ch, bounds.right + cw, bounds.bottom + ch));
  // The lower edge of the map sits 100 units into the window; the ideas go below it.
  dm->ScrollTo(bounds.left - cw / 2, bounds.bottom - 100);
  ILMBranchPos* central = GetCentralTopic();
  ILMTopicDrawing* drawing = central ? FindTopicDrawing(central) : nullptr;
  const SXPointD size = drawing ? drawing->AsDrawing()->GetSize() : SXPointD();
  // Cells are one and a half central topics wide and high. Without a central drawing both steps
  // are 0 and all ideas land on the origin.
  brainstorm_.columnStep = size.x * 1.5;
  brainstorm_.rowStep = size.y * 1.5;
  // Read after ScrollTo, so the first column starts 10 units inside the scrolled view.
  brainstorm_.originX = dm->GetScrollPos().x + 10;
  brainstorm_.originY = bounds.bottom + brainstorm_.rowStep;
  brainstorm_.counter = 0;
  if (CLMBranchManager* branches = GetBranchManager()) branches->SetViewFlag(true);
}

ILMBranchPos* CLMIdeoraViewController::AddBrainstormTopic() {
  if (brainstorm_.idea.empty() || !document_) return nullptr;
  CLMBranchManager* branches = GetBranchManager();
  ILMBranchPos* root = RootPlacement();
  if (!branches || !root) return nullptr;
  const int32_t n = brainstorm_.counter;
  // Ten ideas fill a column before the next begins: counter 23 gives column 2, row 3.
  const double x = std::trunc((n / 10) * brainstorm_.columnStep + brainstorm_.originX);
  const double y = std::trunc((n % 10) * brainstorm_.rowStep + brainstorm_.originY);
  CSXStateUndoManager* undo = document_->GetStateUndoManager();
  CSXKernel* kernel = document_->GetKernel();
  undo->BeginCommand(0);
  kernel->BeginChange();
  ILMBranchPos* added = branches->AddBranchPos(root, x, y, false, nullptr);
  kernel->EndChange();
  if (!added) {
    undo->EndCommand();
    return nullptr;
  }
  // Counted only after a successful add, so a failed one leaves no empty cell.
  ++brainstorm_.counter;
  kernel->BeginChange();
  if (ILPTask* task = added->GetBranch()->GetTask()) task->SetName(brainstorm_.idea);
  kernel->EndChange();
  // Styled for its level and selected, as every new topic is.
  FinishNewTopic(added);
  undo->EndCommand();
  return added;
}

void CLMIdeoraViewController::EndBrainstorm() {
  if (CLMBranchManager* branches = GetBranchManager()) branches->SetViewFlag(false);
  if (CLMIdeoraDrawManager* dm = GetDrawManager()) {
    dm->UpdateContentExtent();
    dm->ScrollRectIntoView(dm->GetContentBounds(false), true);
  }
  brainstorm_.rect = SXRectD();
}

ILPTask* CLMIdeoraViewController::QueryRootBranch() {
  ILMBranchPos* central = GetCentralTopic();
  return central && central->GetBranch() ? central->GetBranch()->GetTask() : nullptr;
}
