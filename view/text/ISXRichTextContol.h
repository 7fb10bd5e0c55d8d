#pragma once
// The control interface through which the application's Edit and Format commands reach the text
// being edited, and the process-wide record of the control being edited with its forwarders.
// (The interface keeps the program's own spelling of its name.)

#include <cstdint>

#include "framework/core/SXString.h"

class QTextBlockFormat;
class QTextCharFormat;

class ISXRichTextContol {
 public:
  virtual ~ISXRichTextContol() = default;
  virtual bool CanUndo() = 0;
  virtual bool CanRedo() = 0;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
  virtual bool HasSelection() = 0;
  virtual bool HasSelection2() { return HasSelection(); }
  virtual bool HasSelection3() { return HasSelection(); }
  virtual bool CanPaste() = 0;
  virtual void Clear() = 0;
  virtual void Copy() = 0;
  virtual void Cut() = 0;
  virtual void Paste() = 0;
  // The selection's format (flags 1: the selection); answers whether there is one.
  virtual bool GetCharFormat(QTextCharFormat& format, int32_t flags) = 0;
  virtual bool SetCharFormat(const QTextCharFormat& format, int32_t flags) = 0;
  virtual bool GetParaFormat(QTextBlockFormat& format) = 0;
  virtual bool SetParaFormat(const QTextBlockFormat& format) = 0;
  virtual bool SetFaceName(SXStringView face) = 0;
  virtual bool GetFaceName(SXString& face) = 0;
  virtual bool SetFontSize(int32_t twips) = 0;
  virtual bool GetFontSize(int32_t& twips) = 0;
  virtual bool SetEffects(uint32_t flags) = 0;
  virtual bool GetEffects(uint32_t& flags) = 0;
  virtual bool SetTextColor(uint32_t colorRef) = 0;
  virtual bool GetTextColor(uint32_t& colorRef) = 0;
  virtual bool SetBackColor(uint32_t colorRef) = 0;
  virtual bool GetBackColor(int32_t& colorRef) = 0;
  virtual bool FontDialog() = 0;
  virtual bool SelectAll() = 0;
};

// The record names the control being edited, null when none.
struct SXActiveTextEditor {
  ISXRichTextContol* control = nullptr;
};
SXActiveTextEditor& GetActiveTextEditor();

// Each forwarder acts on the active editor's control; without one it answers false.
bool ActiveEditorCanUndo();
bool ActiveEditorCanRedo();
bool ActiveEditorUndo();
bool ActiveEditorRedo();
bool ActiveEditorCopy();
bool ActiveEditorCut();
bool ActiveEditorPaste();
bool ActiveEditorHasSelection();
bool ActiveEditorCanPaste();
bool ActiveEditorGetCharFormat(QTextCharFormat& format);
bool ActiveEditorGetParaFormat(QTextBlockFormat& format);
bool ActiveEditorSetParaFormat(const QTextBlockFormat& format);
bool ActiveEditorSetFontSize(int32_t twips);
bool ActiveEditorGetFontSize(int32_t& twips);
bool ActiveEditorSetEffects(uint32_t flags);
bool ActiveEditorGetEffects(uint32_t& flags);
bool ActiveEditorSetTextColor(uint32_t colorRef);
bool ActiveEditorGetTextColor(uint32_t& colorRef);
bool ActiveEditorSetBackColor(uint32_t colorRef);
bool ActiveEditorSelectAll();
bool ActiveEditorFontDialog();
bool ActiveEditorSetFaceName(SXString face);
