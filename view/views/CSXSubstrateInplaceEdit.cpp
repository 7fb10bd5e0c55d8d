/*
 * Opens, commits, cancels and closes in-place edits for a substrate that has one current editor.
 * BeginEdit and BeginEditAt go through PrepareEdit, which commits an open edit, makes the new
 * editor current and starts it; Enter and Escape come back through OnEditKey to EndEdit or
 * CancelEdit. Any call to a hook or editor may destroy either side, so liveness watches are taken
 * beforehand and checked before members are touched again. An editor has to be attached to find
 * its substrate.
 */
#include "view/views/CSXSubstrateInplaceEdit.h"

CSXSubstrateInplaceEdit::~CSXSubstrateInplaceEdit() {
  // The editor must already see this substrate as gone when its Close runs.
  m_alive.Kill();
  CSXCustomInplaceEdit* editor = Current();
  m_pCurrent = nullptr;
  m_currentAlive.Reset();
  if (editor != nullptr) {
    editor->m_pEditData = nullptr;
    editor->Close();
  }
}

// Beginning an edit does not do this: an editor never attached has no substrate, and its Enter and
// Escape do nothing.
CSXCustomInplaceEdit* CSXSubstrateInplaceEdit::AttachEditor(CSXCustomInplaceEdit* editor) {
  if (editor) {
    editor->m_pSubstrate = this;
    editor->m_substrateAlive = m_alive.Watch();
  }
  return editor;
}

void* CSXSubstrateInplaceEdit::SetCurrentEditor(CSXCustomInplaceEdit* editor) {
  CSXCustomInplaceEdit* previous = Current();
  // The new editor is recorded before the old one closes, so calls made from Close already see the
  // new state. Close comes last because it may destroy this substrate; making the same editor
  // current again does not close it.
  m_pCurrent = editor;
  m_currentAlive = editor != nullptr ? editor->m_alive.Watch() : CSXAliveWatch();
  if (previous != nullptr && previous != editor) return previous->Close();
  return this;
}

bool CSXSubstrateInplaceEdit::PrepareEdit(CSXCustomInplaceEdit* editor,
                                          CSXInplaceEditBaseData* data) {
  const CSXAliveWatch self = m_alive.Watch();
  const CSXAliveWatch editorAlive = editor->m_alive.Watch();
  // Never drop an open edit: commit it before another begins.
  if (Current() != nullptr) EndEdit();
  if (!self.IsAlive() || !editorAlive.IsAlive()) return false;
  SetCurrentEditor(editor);
  if (!self.IsAlive() || !editorAlive.IsAlive()) return false;
  // Set only after EndEdit, which nulls the data of the editor it closes, and that may be this
  // same one. Start can then already read it.
  editor->m_pEditData = data;
  editor->Start();
  return self.IsAlive() && editorAlive.IsAlive();
}

void* CSXSubstrateInplaceEdit::BeginEditAt(CSXCustomInplaceEdit* editor,
                                           CSXInplaceEditBaseData* data, const SXRectD& rect,
                                           double x, double y) {
  if (editor == nullptr || !PrepareEdit(editor, data)) return nullptr;
  return editor->OpenAt(rect, x, y);
}

void* CSXSubstrateInplaceEdit::BeginEdit(CSXCustomInplaceEdit* editor, CSXInplaceEditBaseData* data,
                                         const SXRectD& rect, int32_t caret) {
  if (editor == nullptr || !PrepareEdit(editor, data)) return nullptr;
  return editor->Open(rect, caret);
}

bool CSXSubstrateInplaceEdit::EndEdit() {
  CSXCustomInplaceEdit* editor = Current();
  if (editor == nullptr) return false;
  // A hook or commit that asks to end the edit again gets true, with no second commit.
  if (m_bBusy) return true;
  // Every hook and the commit may destroy this substrate or the editor: after each, nothing that
  // is gone is touched; an editor that went away has nothing more to commit or close.
  const CSXAliveWatch self = m_alive.Watch();
  const CSXAliveWatch editorAlive = editor->m_alive.Watch();
  m_bBusy = true;
  OnBeforeEndEdit();
  if (self.IsAlive() && editorAlive.IsAlive()) OnCommitBegin(editor);
  if (self.IsAlive() && editorAlive.IsAlive()) editor->Commit();
  if (self.IsAlive() && editorAlive.IsAlive()) OnCommitEnd(editor);
  if (!self.IsAlive()) return true;
  // Detached before SetCurrentEditor closes the editor, so Close finds no data.
  if (editorAlive.IsAlive()) editor->m_pEditData = nullptr;
  SetCurrentEditor(nullptr);
  if (!self.IsAlive()) return true;
  // Also reached when the editor was destroyed during the commit but the substrate lives on.
  OnAfterEndEdit();
  if (!self.IsAlive()) return true;
  m_bBusy = false;
  return true;
}

bool CSXSubstrateInplaceEdit::CancelEdit() {
  CSXCustomInplaceEdit* editor = Current();
  if (editor == nullptr) return false;
  // A cancel from within a running commit answers true but does not stop it.
  if (m_bBusy) return true;
  const CSXAliveWatch self = m_alive.Watch();
  m_bBusy = true;
  // Neither Commit nor the commit hooks run here: the editor loses its data and is closed.
  editor->m_pEditData = nullptr;
  SetCurrentEditor(nullptr);
  if (self.IsAlive()) m_bBusy = false;
  return true;
}

bool CSXCustomInplaceEdit::OnEditKey(void*, int32_t keyCode) {
  if (GetSubstrate() == nullptr) return false;
  if (keyCode == kEnter) {
    CommitEdit();
    // A constant answer, as the editor may be gone by now.
    return true;
  }
  if (keyCode == kEscape) {
    CancelEditing();
    return true;
  }
  return false;
}

// Both use only locals after the substrate's call: it may have destroyed this editor.
void CSXCustomInplaceEdit::CommitEdit() {
  CSXSubstrateInplaceEdit* substrate = GetSubstrate();
  if (substrate == nullptr) return;
  // Copied, because the member disappears with the editor if the commit destroys it.
  const CSXAliveWatch substrateAlive = m_substrateAlive;
  substrate->EndEdit();
  if (substrateAlive.IsAlive()) substrate->FocusView();
}

void CSXCustomInplaceEdit::CancelEditing() {
  CSXSubstrateInplaceEdit* substrate = GetSubstrate();
  if (substrate == nullptr) return;
  const CSXAliveWatch substrateAlive = m_substrateAlive;
  substrate->CancelEdit();
  if (substrateAlive.IsAlive()) substrate->FocusView();
}
