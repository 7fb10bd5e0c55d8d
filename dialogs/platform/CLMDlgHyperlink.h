#pragma once
// The Link pane: the hyperlink of the first selected topic, one kind at a time, written to the
// topic as soon as an edit is confirmed (Enter, leaving a field, choosing a kind or a target).

#include <QWidget>
#include <array>

#include "dialogs/hyperlink/CLMHyperLinkDlgController.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CLMDlgHyperlink : public QWidget, public CSXDialog {
 public:
  explicit CLMDlgHyperlink(QWidget* parent = nullptr);

  CLMHyperLinkDlgController* LinkController() const;
  QRadioButton* KindButton(int32_t kind) const { return kinds_[static_cast<size_t>(kind)]; }
  QLineEdit* WebAddress() const { return web_; }
  QLineEdit* TopicPath() const { return topic_; }
  QLineEdit* FilePath() const { return file_; }
  QLineEdit* FolderPath() const { return folder_; }
  QRadioButton* Relative() const { return relative_; }
  QRadioButton* Absolute() const { return absolute_; }
  QComboBox* Email() const { return email_; }
  QPushButton* GoTo() const { return goTo_; }

  // A kind chosen: applied at once, so a kind whose field is empty removes the link.
  void ChooseKind(int32_t kind);
  // Enter in the e-mail box: the address goes to the top of the recent list (an entry it begins
  // replaced), at most five kept.
  void ConfirmEmail();
  // A target chosen with a chooser.
  void SetChosenFile(const QString& path, bool folder);
  void SetChosenTopic(int32_t topicId);

  // Selects [start, end) of the field of the shown kind (a Find match); the web address field
  // takes the focus.
  bool SetTextSelection(int32_t start, int32_t end);

  // CSXDialog.
  bool ApplyToData() override;
  bool UpdateFromController() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData*) override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int32_t Kind() const;
  // The fields of the chosen kind on, the others off; all off when `on` is false.
  void EnableByKind(bool on = true);

  std::array<QRadioButton*, 6> kinds_{};
  QButtonGroup* kindGroup_;
  QLineEdit* web_;
  QLineEdit* topic_;
  QLineEdit* file_;
  QLineEdit* folder_;
  QRadioButton* relative_;
  QRadioButton* absolute_;
  QComboBox* email_;
  QPushButton* browser_;
  QPushButton* chooseTopic_;
  QPushButton* chooseFile_;
  QPushButton* chooseFolder_;
  QPushButton* goTo_;
  bool filled_ = false;
};

// Choose Topic: the topics of the document's first page as a tree, every node open, the given
// topic selected; answers the chosen topic's id, -1 when cancelled or nothing was chosen.
int32_t LMChooseTopic(CSXKernel* kernel, int32_t preselectTopicId, QWidget* parent);
