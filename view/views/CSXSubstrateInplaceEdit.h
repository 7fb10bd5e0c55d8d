#pragma once
// In-place editing: a view's substrate keeps at most one editor open and commits in a fixed
// order; editors turn Enter and Escape into commit and cancel.

#include <cstdint>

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
  virtual CSXCustomInplaceEdit* GetCurrentEditor() { return m_pCurrent; }
  virtual ~CSXSubstrateInplaceEdit() = default;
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
  void PrepareEdit(CSXCustomInplaceEdit* editor, CSXInplaceEditBaseData* data);

  CSXCustomInplaceEdit* m_pCurrent = nullptr;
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

  CSXSubstrateInplaceEdit* GetSubstrate() const { return m_pSubstrate; }
  CSXInplaceEditBaseData* GetEditData() const { return m_pEditData; }

 private:
  friend class CSXSubstrateInplaceEdit;
  CSXSubstrateInplaceEdit* m_pSubstrate = nullptr;
  CSXInplaceEditBaseData* m_pEditData = nullptr;
};
