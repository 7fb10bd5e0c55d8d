#pragma once
// The docked pane in which the user reads and edits the note of the selected topics: a rich-text
// editor with spelling over the note's RTF, opening with the user's nick name as a starting text
// when a topic has no note (if the preferences ask for it), and a hint while no topic is
// selected. Every change of the text goes to the selected topics at once; a note of any length
// is kept whole.

#include <QWidget>
#include <vector>

#include "framework/core/SXString.h"
#include "dialogs/panes/LMPaneActions.h"

class CLMApplication;
class CSXRichEditWithSpellCheck;
class QLabel;

class CLMTextNoteView : public QWidget {
 public:
  CLMTextNoteView(CLMApplication* application, LMControllerSource source,
                  QWidget* parent = nullptr);

  // Follows the selection and the notes of the current page (cheap when nothing changed).
  void UpdateFromController();
  // Puts the editor's text into the selected topics; false without a page or topics.
  bool ApplyToData();
  void EnableControls(bool enable);
  // The note font of the preferences: the text without a font of its own shows in it, and
  // typing goes on in it.
  void ApplyDefaultFormat();

  bool NoteHasFocus() const { return noteHasFocus_; }
  bool HasSelection() const;
  bool SetTextSelection(int32_t start, int32_t end);
  void ReplaceSelection(const SXString& text);
  CSXRichEditWithSpellCheck* Editor() const { return editor_; }
  QLabel* Hint() const { return hint_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillFromData();

  CLMApplication* application_;
  LMControllerSource source_;
  CSXRichEditWithSpellCheck* editor_ = nullptr;
  QLabel* hint_ = nullptr;
  std::vector<ILMBranchPos*> shownTopics_;
  CLMIdeoraViewController* shownController_ = nullptr;
  SXString shownNote_;
  bool filling_ = false;
  bool noteHasFocus_ = false;
};
