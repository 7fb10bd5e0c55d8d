#pragma once
// "Spelling" and "User Dictionary": the modal windows of Tools > Spelling and Tools > Edit User
// Dictionary, over Qt widgets. The spelling window shows the text being checked with the unknown
// word in red and drives its controller's walk; the dictionary window edits the program's list of
// user words.

#include <QDialog>
#include <functional>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/SXString.h"

class CLMSpellCheckDlgController;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

class CLMDlgSpellCheck : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgSpellCheck(QWidget* parent = nullptr);

  QTextEdit* TextBox() const { return text_; }
  QLineEdit* ChangeTo() const { return changeTo_; }
  QListWidget* Suggestions() const { return suggestions_; }
  QPushButton* IgnoreButton() const { return ignore_; }
  QPushButton* IgnoreAllButton() const { return ignoreAll_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* ChangeButton() const { return change_; }

  // Told when the walk is over, after the window closed; shows "Spell check complete".
  std::function<void()> onComplete;

  // CSXDialog.
  bool ApplyToData() override { return true; }
  bool RunModal() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData*) override {}

 private:
  CLMSpellCheckDlgController* Walk() const;
  // Shows the walk's word, or ends the dialog when the walk is over.
  void ShowWord(bool shown);

  QTextEdit* text_;
  QLineEdit* changeTo_;
  QListWidget* suggestions_;
  QPushButton* ignore_;
  QPushButton* ignoreAll_;
  QPushButton* add_;
  QPushButton* change_;
  bool complete_ = false;
};

class CLMDlgUserDic : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgUserDic(QWidget* parent = nullptr);

  // The list edited (the program's); `onChanged` is told after each change.
  void SetWords(std::vector<SXString>* words) { words_ = words; }
  std::function<void()> onChanged;

  QListWidget* List() const { return list_; }
  QLineEdit* Edit() const { return edit_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* ChangeButton() const { return change_; }
  QPushButton* DeleteButton() const { return delete_; }

  void AddWord();
  void ChangeWord();
  void DeleteWord();

  // CSXDialog.
  bool ApplyToData() override { return true; }
  bool RunModal() override;
  void EnableControls(bool) override {}
  void FillFromData(CSXDlgData*) override {}
  // Fills the list from the words.
  void Reload();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectionChanged();
  void EditChanged();
  bool Contains(const SXString& word) const;

  std::vector<SXString>* words_ = nullptr;
  QListWidget* list_;
  QLineEdit* edit_;
  QPushButton* add_;
  QPushButton* change_;
  QPushButton* delete_;
};

// The controller of the user dictionary: its window runs modally on ShowDialog.
class CLMUserDicDlgController : public CSXDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override { return std::make_unique<CSXDlgData>(); }
  int32_t RunModal() override { return 1; }
  int32_t ShowDialog() override {
    CSXDialog* dialog = GetDialog();
    return dialog && dialog->RunModal() ? 1 : 0;
  }
};
