#pragma once
// In-place editing: a view's substrate keeps at most one editor open and commits in a fixed
// order; editors turn Enter and Escape into commit and cancel. Either side may be destroyed at
// any time, even by the other's call-outs (a commit that closes the view): each knows the other
// through the liveness guard, so a substrate whose editor went away has no edit open, and an
// editor whose substrate went away has none to commit to.

#include <cstdint>

#include "framework/core/CSXAlive.h"
#include "framework/core/TSXRect.h"

class CSXCustomInplaceEdit;

// Base of the objects whose text an in-place editor edits.
class CSXInplaceEditBaseData {
 public:
  virtual ~CSXInplaceEditBaseData() = default;
};

class CSXSubstrateInplaceEdit {
 public:
  CSXSubstrateInplaceEdit() = default;
  CSXSubstrateInplaceEdit(const CSXSubstrateInplaceEdit&) = delete;
  CSXSubstrateInplaceEdit& operator=(const CSXSubstrateInplaceEdit&) = delete;

  virtual CSXCustomInplaceEdit* AttachEditor(CSXCustomInplaceEdit* editor);
  // Answers what the previous editor's Close answers, or this substrate when none was open.
  virtual void* SetCurrentEditor(CSXCustomInplaceEdit* editor);
  virtual CSXCustomInplaceEdit* GetCurrentEditor() { return Current(); }
  // An edit still open is closed without commit: there is nothing left to commit into.
  virtual ~CSXSubstrateInplaceEdit();
  virtual void OnBeforeEndEdit() {}
  virtual void OnAfterEndEdit() {}
  // Gives the keyboard focus back to the owning view.
  virtual void FocusView() = 0;
  virtual void OnCommitBegin(CSXCustomInplaceEdit*) {}
  virtual void OnCommitEnd(CSXCustomInplaceEdit*) {}
  // An open edit is committed first; then the editor loads the data and opens.
  virtual void* BeginEditAt(CSXCustomInplaceEdit* editor, CSXInplaceEditBaseData* data,
                            const SXRectD& rect, double x, double y);
  virtual void* BeginEdit(CSXCustomInplaceEdit* editor, CSXInplaceEditBaseData* data,
                          const SXRectD& rect, int32_t caret);
  virtual bool EndEdit();
  virtual bool CancelEdit();

  bool IsBusy() const { return m_bBusy; }

 private:
  friend class CSXCustomInplaceEdit;
  CSXCustomInplaceEdit* Current() const { return m_currentAlive.IsAlive() ? m_pCurrent : nullptr; }
  // False when this substrate or the editor went away on the way.
  bool PrepareEdit(CSXCustomInplaceEdit* editor, CSXInplaceEditBaseData* data);

  CSXAliveToken m_alive;
  CSXCustomInplaceEdit* m_pCurrent = nullptr;
  CSXAliveWatch m_currentAlive;
  bool m_bBusy = false;
};

class CSXCustomInplaceEdit {
 public:
  enum Key : int32_t { kEnter = 13, kEscape = 27 };

  CSXCustomInplaceEdit() = default;
  CSXCustomInplaceEdit(const CSXCustomInplaceEdit&) = delete;
  CSXCustomInplaceEdit& operator=(const CSXCustomInplaceEdit&) = delete;
  virtual ~CSXCustomInplaceEdit() = default;

  virtual void EditorHook2(void*) {}
  virtual void EditorHook3(void*, void*) {}
  virtual void* OpenAt(const SXRectD& rect, double x, double y) = 0;
  // A caret position of -1 selects the whole text.
  virtual void* Open(const SXRectD& rect, int32_t caret) = 0;
  virtual void* Close() = 0;
  virtual void Start() = 0;
  virtual void Commit() = 0;
  // Enter commits, Escape cancels; both answer true.
  virtual bool OnEditKey(void* unused, int32_t keyCode);
  virtual void CommitEdit();
  virtual void CancelEditing();
  virtual bool EditorQuery12(void*, void*) { return false; }
  virtual void EditorHook13(void*) {}

  // Null once the substrate is destroyed.
  CSXSubstrateInplaceEdit* GetSubstrate() const {
    return m_substrateAlive.IsAlive() ? m_pSubstrate : nullptr;
  }
  CSXInplaceEditBaseData* GetEditData() const { return m_pEditData; }

 private:
  friend class CSXSubstrateInplaceEdit;
  CSXAliveToken m_alive;
  CSXSubstrateInplaceEdit* m_pSubstrate = nullptr;
  CSXAliveWatch m_substrateAlive;
  CSXInplaceEditBaseData* m_pEditData = nullptr;
};
