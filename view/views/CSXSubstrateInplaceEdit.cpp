#include "view/views/CSXSubstrateInplaceEdit.h"

CSXCustomInplaceEdit* CSXSubstrateInplaceEdit::AttachEditor(CSXCustomInplaceEdit* editor) {
  if (editor) editor->m_pSubstrate = this;
  return editor;
}

void* CSXSubstrateInplaceEdit::SetCurrentEditor(CSXCustomInplaceEdit* editor) {
  CSXCustomInplaceEdit* previous = m_pCurrent;
  m_pCurrent = editor;
  if (previous != nullptr && previous != editor) return previous->Close();
  return this;
}

void CSXSubstrateInplaceEdit::PrepareEdit(CSXCustomInplaceEdit* editor,
                                          CSXInplaceEditBaseData* data) {
  // Never drop an open edit: commit it before another begins.
  if (m_pCurrent != nullptr) EndEdit();
  SetCurrentEditor(editor);
  editor->m_pEditData = data;
  editor->Start();
}

void* CSXSubstrateInplaceEdit::BeginEditAt(CSXCustomInplaceEdit* editor,
                                           CSXInplaceEditBaseData* data, const SXRectD& rect,
                                           double x, double y) {
  if (editor == nullptr) return nullptr;
  PrepareEdit(editor, data);
  return editor->OpenAt(rect, x, y);
}

void* CSXSubstrateInplaceEdit::BeginEdit(CSXCustomInplaceEdit* editor, CSXInplaceEditBaseData* data,
                                         const SXRectD& rect, int32_t caret) {
  if (editor == nullptr) return nullptr;
  PrepareEdit(editor, data);
  return editor->Open(rect, caret);
}

bool CSXSubstrateInplaceEdit::EndEdit() {
  CSXCustomInplaceEdit* editor = m_pCurrent;
  if (editor == nullptr) return false;
  if (m_bBusy) return true;
  m_bBusy = true;
  OnBeforeEndEdit();
  OnCommitBegin(editor);
  editor->Commit();
  OnCommitEnd(editor);
  editor->m_pEditData = nullptr;
  SetCurrentEditor(nullptr);
  OnAfterEndEdit();
  m_bBusy = false;
  return true;
}

bool CSXSubstrateInplaceEdit::CancelEdit() {
  CSXCustomInplaceEdit* editor = m_pCurrent;
  if (editor == nullptr) return false;
  if (m_bBusy) return true;
  m_bBusy = true;
  editor->m_pEditData = nullptr;
  SetCurrentEditor(nullptr);
  m_bBusy = false;
  return true;
}

bool CSXCustomInplaceEdit::OnEditKey(void*, int32_t keyCode) {
  if (m_pSubstrate == nullptr) return false;
  if (keyCode == kEnter) {
    CommitEdit();
    return true;
  }
  if (keyCode == kEscape) {
    CancelEditing();
    return true;
  }
  return false;
}

void CSXCustomInplaceEdit::CommitEdit() {
  if (m_pSubstrate == nullptr) return;
  m_pSubstrate->EndEdit();
  m_pSubstrate->FocusView();
}

void CSXCustomInplaceEdit::CancelEditing() {
  if (m_pSubstrate == nullptr) return;
  m_pSubstrate->CancelEdit();
  m_pSubstrate->FocusView();
}
