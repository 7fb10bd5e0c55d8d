/*
 * Decides whether the Edit and Format commands act on the text note, through one shared target
 * record that a listener on the application's focus keeps up to date.
 */
#include "shell/commands/LMNoteTarget.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QToolBar>

namespace {
// Widgets the note keeps its focus across: toolbars and the colour and font dialogs.
bool KeepsNoteFocus(const QWidget* w) {
  // Climbs the parents, so a font box inside a toolbar counts as the toolbar.
  for (; w != nullptr; w = w->parentWidget()) {
    if (qobject_cast<const QToolBar*>(w) || qobject_cast<const QColorDialog*>(w) ||
        qobject_cast<const QFontDialog*>(w)) {
      return true;
    }
  }
  return false;
}
}  // namespace

LMNoteTarget& GetNoteTarget() {
  static LMNoteTarget target;
  return target;
}

QTextEdit* FocusedNote() {
  LMNoteTarget& t = GetNoteTarget();
  return t.hasFocus ? t.editor.data() : nullptr;
}

void LMAttachNoteEditor(QTextEdit* editor) {
  GetNoteTarget().editor = editor;
  GetNoteTarget().hasFocus = editor != nullptr && editor->hasFocus();
  if (editor == nullptr || qApp == nullptr) return;
  QObject::connect(qApp, &QApplication::focusChanged, editor, [editor](QWidget*, QWidget* now) {
    LMNoteTarget& t = GetNoteTarget();
    // An earlier editor's listener stays connected while that editor lives, so it must not alter
    // the state of the one attached since.
    if (t.editor != editor) return;
    if (now == nullptr) return;  // the window lost the focus: keep the state
    if (now == editor || editor->isAncestorOf(now)) {
      t.hasFocus = true;
    } else if (!KeepsNoteFocus(now)) {
      t.hasFocus = false;
    }
  });
}
