/*
 * Passes the brainstorming requests to the page's map controller and reads or renames the main
 * topic through the task of the root branch. Without a controller the requests do nothing.
 */
#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "planning/task/CLPTask.h"
#include "shell/document/CLMPageControllerAdapter.h"
#include "view/text/CSXRtfReader.h"

void CLMPageControllerAdapter::PrepareBrainstorm() {
  if (CLMIdeoraViewController* c = Controller()) c->PrepareBrainstorm();
}

void CLMPageControllerAdapter::EndBrainstorm() {
  if (CLMIdeoraViewController* c = Controller()) c->EndBrainstorm();
}

void CLMPageControllerAdapter::SetPendingIdea(const SXString& text) {
  if (CLMIdeoraViewController* c = Controller()) c->SetBrainstormIdea(text);
}

void CLMPageControllerAdapter::AddBrainstormTopic() {
  if (CLMIdeoraViewController* c = Controller()) c->AddBrainstormTopic();
}

// The name may be stored as RTF, so it is converted to plain text; on false the caller's text is
// untouched.
bool CLMPageControllerAdapter::GetMainTopicText(SXString& text) {
  CLMIdeoraViewController* c = Controller();
  ILPTask* task = c ? c->QueryRootBranch() : nullptr;
  if (!task) return false;
  text = RtfToPlainText(task->GetName());
  return true;
}

void CLMPageControllerAdapter::SetMainTopicText(const SXString& text) {
  CLMIdeoraViewController* c = Controller();
  ILPTask* task = c ? c->QueryRootBranch() : nullptr;
  // Empty or unchanged text returns before BeginCommand, so it adds no undo step. The comparison
  // is made on plain text, the form GetMainTopicText gives out.
  if (!task || !document_ || text.empty() || RtfToPlainText(task->GetName()) == text) return;
  // The theme typed in the brainstorming strip renames the main topic, as one undo step.
  CSXStateUndoManager* undo = document_->GetStateUndoManager();
  undo->BeginCommand(0);
  document_->GetKernel()->BeginChange();
  task->SetName(text);
  document_->GetKernel()->EndChange();
  undo->EndCommand();
}
