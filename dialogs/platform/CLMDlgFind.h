#pragma once
// "Find and Replace": a modeless window over the main window that stays open while the map is
// edited. F3 finds the next match, Shift+F3 the previous one, Esc closes it.

#include <QDialog>
#include <functional>

#include "dialogs/find/CLMFindDlgController.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class CLMDlgFind : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgFind(QWidget* parent = nullptr);

  CLMFindDlgController* FindController() const;
  QComboBox* FindWhat() const { return findWhat_; }
  QComboBox* ReplaceWith() const { return replaceWith_; }
  QCheckBox* TopicText() const { return topicText_; }
  QCheckBox* Notes() const { return notes_; }
  QCheckBox* Hyperlinks() const { return hyperlinks_; }
  QCheckBox* Resources() const { return resources_; }
  QCheckBox* VisibleOnly() const { return visibleOnly_; }
  QCheckBox* MatchCase() const { return matchCase_; }
  QCheckBox* WholeWords() const { return wholeWords_; }
  QPushButton* FindNextButton() const { return findNext_; }
  QPushButton* FindPreviousButton() const { return findPrevious_; }
  QPushButton* ReplaceButton() const { return replace_; }
  QPushButton* ReplaceAllButton() const { return replaceAll_; }
  // Tells the user how a search ended; a message box unless replaced (tests).
  std::function<void(const QString&)> onMessage;

  // The buttons' work.
  void FindNext(bool backwards);
  void ReplaceOne();
  void ReplaceEverything();

  // CSXDialog.
  bool ApplyToData() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData* data) override;
  void Show() override;

 private:
  void UpdateButtons();
  void Finished(bool going);
  void Tell(const QString& text);

  QComboBox* findWhat_;
  QComboBox* replaceWith_;
  QCheckBox* topicText_;
  QCheckBox* notes_;
  QCheckBox* hyperlinks_;
  QCheckBox* resources_;
  QCheckBox* visibleOnly_;
  QCheckBox* matchCase_;
  QCheckBox* wholeWords_;
  QPushButton* findNext_;
  QPushButton* findPrevious_;
  QPushButton* replace_;
  QPushButton* replaceAll_;
};

// A combo box's list of recent texts: the text goes to the top when it is not in the list yet,
// and the list keeps at most ten.
void LMRememberText(QComboBox* combo, const QString& text);
