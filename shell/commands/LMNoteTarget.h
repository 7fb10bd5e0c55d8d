#pragma once
// The text-note editor as a target of the Edit and Format commands: while the note has the
// focus they act on the note. The focus stays the note's while the user works the Format toolbar
// or a colour or font dialog, so a face, size or colour chosen there reaches the note.

#include <QPointer>
#include <QTextEdit>

struct LMNoteTarget {
  QPointer<QTextEdit> editor;
  bool hasFocus = false;
};
LMNoteTarget& GetNoteTarget();
// The note's editor while it is the target, else null.
QTextEdit* FocusedNote();
// Registers the note's editor and follows the application's focus for it.
void LMAttachNoteEditor(QTextEdit* editor);
