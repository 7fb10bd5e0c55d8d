/*
 * Runs the shell's hook first and makes the document only on success, so a refused step changes
 * nothing here.
 */
#include "framework/app/platform/CWSXDocument.h"

#include "framework/undo/CSXUndoManager.h"

CWSXDocument::~CWSXDocument() = default;

bool CWSXDocument::OnNewDocument() {
  if (!PlatformNewDocument()) return false;
  if (document_ == nullptr) document_.reset(CreateSXDocument());
  return true;
}

bool CWSXDocument::OnOpenDocument(const SXString& path) {
  if (!PlatformOpenDocument(path)) return false;
  if (document_ == nullptr) document_.reset(CreateSXDocument());
  // Comes after the making, so that a new document's flag is cleared too.
  SetModifiedFlag(0);
  return true;
}

bool CWSXDocument::IsModified() const {
  return modified_ != 0 || (document_ != nullptr && document_->IsModified());
}

void CWSXDocument::SetModifiedFlag(int flag) {
  modified_ = flag;
  // With flag 2, IsModified answers true through modified_ alone.
  if (document_ != nullptr) document_->SetModified(flag == 1);
}

ISXUndoManager* CWSXDocumentController::CreateUndoManager() {
  return new CSXCommandUndoManager();
}
