/*
 * Keeps a document's path, modified flag and page size, and forwards undo work to a manager that
 * its controller creates. InitDocument has to run before undo does anything; until then the
 * forwarding methods do nothing or answer false or 0. Loading and saving are left to derived
 * classes through DoLoad and DoSave, which answer false here.
 */
#include "framework/app/CSXDocument.h"

#include "framework/undo/CSXUndoManager.h"

SX_IMPLEMENT_RTTI(CSXDocument, CSXResponder)

CSXDocument::CSXDocument(ISXDocumentController* controller) : controller_(controller) {}

// Defined here because the header only declares ISXUndoManager, and unique_ptr needs the full type
// to delete it.
CSXDocument::~CSXDocument() = default;

bool CSXDocument::Undo() {
  return undo_ != nullptr && undo_->Undo();
}

bool CSXDocument::Redo() {
  return undo_ != nullptr && undo_->Redo();
}

bool CSXDocument::InitDocument() {
  ResetModified();
  if (controller_ != nullptr) {
    // The old manager is destroyed before the controller is asked for a new one. Without a
    // controller the current manager stays, with its history cleared.
    undo_.reset();
    undo_.reset(controller_->CreateUndoManager());
  }
  return true;
}

void CSXDocument::ResetModified() {
  modified_ = false;
  if (undo_ != nullptr) undo_->ClearHistory();
}

bool CSXDocument::DoLoad(const SXString& /*path*/, void* /*data*/) {
  return false;
}

bool CSXDocument::StoreAs(const SXString& path, void* data) {
  // A first path therefore has to come from SetPath, with non-null data.
  if (!path_ || pathData_ == nullptr) return false;
  std::optional<SXString> oldPath = std::move(path_);
  void* oldData = pathData_;
  path_ = path;
  pathData_ = data;
  // DoSave takes no arguments, so the new path and data must be in place before it runs; an
  // override reads them through GetPathName and GetPathData.
  if (DoSave()) return true;
  path_ = std::move(oldPath);
  pathData_ = oldData;
  return false;
}

void CSXDocument::SetPath(const SXString& path, void* data) {
  path_ = path;
  pathData_ = data;
}

void CSXDocument::EnableUndo() {
  if (undo_ != nullptr) undo_->Enable();
}

void CSXDocument::DisableUndo() {
  if (undo_ != nullptr) undo_->Disable();
}

bool CSXDocument::IsUndoEnabled() const {
  return undo_ != nullptr && undo_->IsEnabled();
}

bool CSXDocument::SetUndoLimit(int32_t limit) {
  return undo_ != nullptr && undo_->SetLimit(limit);
}

int32_t CSXDocument::GetUndoLimit() const {
  return undo_ != nullptr ? undo_->GetLimit() : 0;
}

int32_t CSXDocument::GetRedoCount() const {
  return undo_ != nullptr ? undo_->GetRedoCount() : 0;
}

void CSXDocument::BeginCommand() {
  if (undo_ != nullptr) undo_->BeginCommand(0);
}

void CSXDocument::EndCommand() {
  if (undo_ != nullptr) undo_->EndCommand();
}

bool CSXDocument::CancelCommand() {
  return undo_ != nullptr && undo_->CancelCommand();
}

bool CSXDocument::IsInCommand() const {
  return undo_ != nullptr && undo_->IsInCommand();
}

bool CSXDocument::CanUndo() const {
  return undo_ != nullptr && undo_->CanUndo();
}

bool CSXDocument::CanRedo() const {
  return undo_ != nullptr && undo_->CanRedo();
}

bool CSXDocument::UndoLast() {
  return undo_ != nullptr && undo_->UndoLast();
}

bool CSXDocument::RedoLast() {
  return undo_ != nullptr && undo_->RedoLast();
}

void CSXDocument::ClearUndo() {
  if (undo_ != nullptr) undo_->ClearUndo();
}

void CSXDocument::GetPageSize(double& width, double& height) const {
  width = pageWidth_;
  height = pageHeight_;
}

void CSXDocument::SetPageSize(double width, double height) {
  pageWidth_ = width;
  pageHeight_ = height;
}

ISXUndoManager* CSXDocument::CreateUndoManager() {
  // The new manager goes to the caller and does not replace undo_. This lets one document act as
  // the controller of another.
  return controller_ != nullptr ? controller_->CreateUndoManager() : nullptr;
}

void CSXDocument::OnDocumentEvent(int32_t event) {
  if (controller_ != nullptr) controller_->OnDocumentEvent(event);
}
