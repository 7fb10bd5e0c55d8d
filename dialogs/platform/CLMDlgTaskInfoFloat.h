#pragma once
// The Task Info pane: which task values the map shows on the selected topics, the dates, the
// duration with its unit, the assigned resources and the completion. A tick or a picked date
// is written at once; a typed number or resources text when the edit ends (Enter or leaving
// the field), so a name is never applied half typed.

#include <QDate>
#include <QWidget>

#include "dialogs/taskinfo/CLMTaskInfoFloatDlgController.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

class CLMDlgTaskInfoFloat : public QWidget, public CSXDialog {
 public:
  explicit CLMDlgTaskInfoFloat(QWidget* parent = nullptr);

  CLMTaskInfoFloatDlgController* TaskController() const;
  QCheckBox* StartCheck() const { return startCheck_; }
  QDateEdit* StartDate() const { return startDate_; }
  QCheckBox* DueCheck() const { return dueCheck_; }
  QDateEdit* DueDate() const { return dueDate_; }
  QCheckBox* DurationCheck() const { return durationCheck_; }
  QSpinBox* Duration() const { return duration_; }
  QComboBox* Unit() const { return unit_; }
  QLineEdit* Resources() const { return resources_; }
  QSpinBox* Completion() const { return completion_; }

  // A day number's calendar date and back; the date keeps the time of day of `timeOf`, and a
  // due date without one means the end of its day.
  static QDate DayNumberToDate(double dayNumber);
  static double DateToDayNumber(const QDate& date, double timeOf, bool due);

  // Find and Replace: a range of the resources text selected, and the selection replaced.
  bool SetTextSelection(int32_t start, int32_t end);
  void ReplaceSelection(const QString& text);

  // CSXDialog.
  bool ApplyToData() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData* data) override;

 private:
  void OnCheckClicked();
  void EnableByChecks();

  QCheckBox* startCheck_;
  QDateEdit* startDate_;
  QCheckBox* dueCheck_;
  QDateEdit* dueDate_;
  QCheckBox* durationCheck_;
  QSpinBox* duration_;
  QComboBox* unit_;
  QLineEdit* resources_;
  QSpinBox* completion_;
  // What the last fill put into the controls: only what the user changed since is applied.
  QDate filledStart_;
  QDate filledDue_;
  int filledDuration_ = 0;
  int filledCompletion_ = 0;
  bool editable_ = false;
  bool filled_ = false;
};
