#pragma once
// The task-list exchange dialog, shown before every import or export of tasks: the task file (an
// iCalendar file of to-dos) and the filters on start date, due date, percent complete, duration
// and priority. The choices stay for the next run in either direction.

#include <QDateTime>
#include <QDialog>
#include <string>
#include <vector>

#include "interchange/tasks/COutlookTaskManager.h"

class CLMDocument;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CLMDlgImportOutlook : public QDialog {
 public:
  // mode 1: export, 0: import.
  CLMDlgImportOutlook(QWidget* parent, int mode);

  int Mode() const { return mode_; }
  QString FilePath() const;
  // The choices as the controls show them, and the query they stand for at `now`.
  SLMTaskFilterChoices Choices() const;
  COutlookTaskQuery GetTaskQuery(const QDateTime& now = QDateTime::currentDateTime()) const;
  // "Clear all filters": every priority, no other filter; operators, values and dates stay.
  void ClearFilters();
  void EnableControls();
  // What OK refused, for the tests.
  QString LastProblem() const { return problem_; }
  bool quietMessages = false;

  QLineEdit* File() const { return file_; }
  QCheckBox* StartOn() const { return startOn_; }
  QCheckBox* DueOn() const { return dueOn_; }
  QCheckBox* PercentOn() const { return percentOn_; }
  QCheckBox* DurationOn() const { return durationOn_; }
  QCheckBox* Priority(int i) const { return priority_[i]; }  // 0 low, 1 normal, 2 high
  QComboBox* PercentOperator() const { return percentOp_; }
  QSpinBox* PercentValue() const { return percentValue_; }
  QComboBox* DurationOperator() const { return durationOp_; }
  QSpinBox* DurationValue() const { return durationValue_; }
  QComboBox* DurationUnit() const { return durationUnit_; }
  QRadioButton* StartRange() const { return startRange_; }
  QRadioButton* DueRange() const { return dueRange_; }
  QComboBox* StartPeriod() const { return startPeriod_; }
  QComboBox* DuePeriod() const { return duePeriod_; }
  QDateEdit* StartFrom() const { return startFrom_; }
  QDateEdit* StartTo() const { return startTo_; }
  QDateEdit* DueFrom() const { return dueFrom_; }
  QDateEdit* DueTo() const { return dueTo_; }
  QPushButton* ClearButton() const { return clear_; }

  void accept() override;
  void done(int result) override;

 private:
  void Fill(const SLMTaskFilterChoices& c);
  void Problem(const QString& text);

  int mode_;
  QString problem_;
  QLineEdit* file_;
  QCheckBox* startOn_;
  QCheckBox* dueOn_;
  QCheckBox* percentOn_;
  QCheckBox* durationOn_;
  QCheckBox* priority_[3];
  QComboBox* percentOp_;
  QSpinBox* percentValue_;
  QComboBox* durationOp_;
  QSpinBox* durationValue_;
  QComboBox* durationUnit_;
  QRadioButton* startPeriodOn_;
  QRadioButton* startRange_;
  QRadioButton* duePeriodOn_;
  QRadioButton* dueRange_;
  QComboBox* startPeriod_;
  QComboBox* duePeriod_;
  QDateEdit* startFrom_;
  QDateEdit* startTo_;
  QDateEdit* dueFrom_;
  QDateEdit* dueTo_;
  QPushButton* clear_;
};

// File > Import > Task List...: the dialog, then the file's tasks that pass its filters. False
// (after saying why) when cancelled, the file is refused, or no task passes; `source` is the
// file's name.
bool LMRunTaskImport(QWidget* parent, std::vector<COutlookTaskRecord>* tasks, std::string* source);
// File > Export > Task List...: the dialog, then the document's tasks added to the file, with the
// outcome shown.
bool LMRunTaskExport(QWidget* parent, CLMDocument& document);
