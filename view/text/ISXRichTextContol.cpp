/*
 * Passes edit and format commands to whichever rich-text control is currently recorded as being
 * edited. Each forwarder wraps one control method in a lambda and hands it to Forward or
 * ForwardVoid, which look the control up in the shared record at every call, so a change of editor
 * takes effect with the next command. The record is only read here; whoever starts or ends an edit
 * sets it through GetActiveTextEditor.
 */
#include "view/text/ISXRichTextContol.h"

#include <utility>

// Built on the first call and shared by the whole process. The record holds a plain pointer and
// owns nothing, so it has to be nulled before the control is destroyed: the forwarders call
// through any pointer that is not null.
SXActiveTextEditor& GetActiveTextEditor() {
  static SXActiveTextEditor record;
  return record;
}

namespace {

// For calls that answer a bool. False has two meanings here: no control is recorded, or the
// control itself answered false.
template <class F>
bool Forward(F&& call) {
  ISXRichTextContol* control = GetActiveTextEditor().control;
  return control != nullptr && std::forward<F>(call)(*control);
}

// For calls without an answer. True says only that a control received the call, not that it
// changed anything.
template <class F>
bool ForwardVoid(F&& call) {
  ISXRichTextContol* control = GetActiveTextEditor().control;
  if (control == nullptr) return false;
  std::forward<F>(call)(*control);
  return true;
}

}  // namespace

bool ActiveEditorCanUndo() {
  return Forward([](ISXRichTextContol& c) { return c.CanUndo(); });
}
bool ActiveEditorCanRedo() {
  return Forward([](ISXRichTextContol& c) { return c.CanRedo(); });
}
bool ActiveEditorUndo() {
  return Forward([](ISXRichTextContol& c) { return c.Undo(); });
}
bool ActiveEditorRedo() {
  return Forward([](ISXRichTextContol& c) { return c.Redo(); });
}
bool ActiveEditorCopy() {
  return ForwardVoid([](ISXRichTextContol& c) { c.Copy(); });
}
bool ActiveEditorCut() {
  return ForwardVoid([](ISXRichTextContol& c) { c.Cut(); });
}
bool ActiveEditorPaste() {
  return ForwardVoid([](ISXRichTextContol& c) { c.Paste(); });
}
bool ActiveEditorHasSelection() {
  return Forward([](ISXRichTextContol& c) { return c.HasSelection(); });
}
bool ActiveEditorCanPaste() {
  return Forward([](ISXRichTextContol& c) { return c.CanPaste(); });
}
bool ActiveEditorGetCharFormat(QTextCharFormat& format) {
  return Forward([&](ISXRichTextContol& c) { return c.GetCharFormat(format, 1); });
}
bool ActiveEditorGetParaFormat(QTextBlockFormat& format) {
  return Forward([&](ISXRichTextContol& c) { return c.GetParaFormat(format); });
}
bool ActiveEditorSetParaFormat(const QTextBlockFormat& format) {
  return Forward([&](ISXRichTextContol& c) { return c.SetParaFormat(format); });
}
bool ActiveEditorSetFontSize(int32_t twips) {
  return Forward([&](ISXRichTextContol& c) { return c.SetFontSize(twips); });
}
// With no control recorded the lambda never runs, so twips keeps the caller's value; the same
// holds for the other getters with an output parameter.
bool ActiveEditorGetFontSize(int32_t& twips) {
  return Forward([&](ISXRichTextContol& c) { return c.GetFontSize(twips); });
}
bool ActiveEditorSetEffects(uint32_t flags) {
  return Forward([&](ISXRichTextContol& c) { return c.SetEffects(flags); });
}
bool ActiveEditorGetEffects(uint32_t& flags) {
  return Forward([&](ISXRichTextContol& c) { return c.GetEffects(flags); });
}
bool ActiveEditorSetTextColor(uint32_t colorRef) {
  return Forward([&](ISXRichTextContol& c) { return c.SetTextColor(colorRef); });
}
bool ActiveEditorGetTextColor(uint32_t& colorRef) {
  return Forward([&](ISXRichTextContol& c) { return c.GetTextColor(colorRef); });
}
bool ActiveEditorSetBackColor(uint32_t colorRef) {
  return Forward([&](ISXRichTextContol& c) { return c.SetBackColor(colorRef); });
}
bool ActiveEditorSelectAll() {
  return Forward([](ISXRichTextContol& c) { return c.SelectAll(); });
}
bool ActiveEditorFontDialog() {
  return Forward([](ISXRichTextContol& c) { return c.FontDialog(); });
}
bool ActiveEditorSetFaceName(SXString face) {
  return Forward([&](ISXRichTextContol& c) { return c.SetFaceName(face); });
}
