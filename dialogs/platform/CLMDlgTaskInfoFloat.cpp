/*
 * Shows the task values held in a data object in a pane of widgets and writes back what the user
 * edits. FillFromData loads the controls and remembers what they then show; the controls' signals
 * call ApplyToData, which compares against those remembered values, writes the data and asks the
 * controller to reload. The filled_ flag keeps signals raised during a fill from writing. Dates
 * travel as day numbers whose fraction is the time of day, which the pickers don't show and the
 * conversions preserve.
 */
#include "dialogs/platform/CLMDlgTaskInfoFloat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "dialogs/platform/LMDialogWidgets.h"
#include "view/platform/QtStrings.h"

namespace {

// Day number 0. Day 2 is 1900-01-01, the first date the pickers accept, and 45000 is 2023-03-15.
const QDate kDayZero(1899, 12, 30);
// 23:59:59 as a fraction of a day.
constexpr double kLastSecond = 86399.0 / 86400.0;

QDateEdit* DatePicker(QWidget* parent) {
  auto* picker = new QDateEdit(parent);
  picker->setCalendarPopup(true);
  picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  picker->setAlignment(Qt::AlignRight);
  picker->setDateRange(QDate(1900, 1, 1), QDate(9999, 12, 31));
  // Without this, dateChanged would fire while a date is still being typed, and each partial date
  // would be written to the data.
  picker->setKeyboardTracking(false);
  return picker;
}

QSpinBox* NumberEdit(int maximum, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(0, maximum);
  spin->setAlignment(Qt::AlignRight);
  // A typed number counts when the edit ends; the arrows count at once.
  spin->setKeyboardTracking(false);
  return spin;
}

}  // namespace

CLMDlgTaskInfoFloat::CLMDlgTaskInfoFloat(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("taskInfoPane"));
  // A docked form leaves the menu bar's Alt keys alone: no mnemonics here.
  startCheck_ = new QCheckBox(QStringLiteral("Start Date:"), this);
  startDate_ = DatePicker(this);
  dueCheck_ = new QCheckBox(QStringLiteral("Due Date:"), this);
  dueDate_ = DatePicker(this);
  durationCheck_ = new QCheckBox(QStringLiteral("Duration:"), this);
  duration_ = NumberEdit(CLMTaskInfoFloatDlgController::kMaxDuration, this);
  unit_ = new QComboBox(this);
  // The order matters: the data stores the list index plus one, so hours are 1 and months are 4.
  for (const char* unit : {"hour(s)", "day(s)", "week(s)", "month(s)"})
    unit_->addItem(QString::fromLatin1(unit));
  unit_->setCurrentIndex(1);
  resources_ = new QLineEdit(this);
  completion_ = NumberEdit(100, this);
  startCheck_->setObjectName(QStringLiteral("taskStartCheck"));
  startDate_->setObjectName(QStringLiteral("taskStartDate"));
  dueCheck_->setObjectName(QStringLiteral("taskDueCheck"));
  dueDate_->setObjectName(QStringLiteral("taskDueDate"));
  durationCheck_->setObjectName(QStringLiteral("taskDurationCheck"));
  duration_->setObjectName(QStringLiteral("taskDuration"));
  unit_->setObjectName(QStringLiteral("taskDurationUnit"));
  resources_->setObjectName(QStringLiteral("taskResources"));
  completion_->setObjectName(QStringLiteral("taskCompletion"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(startCheck_, 0, 0);
  grid->addWidget(startDate_, 0, 1, 1, 2);
  grid->addWidget(dueCheck_, 1, 0);
  grid->addWidget(dueDate_, 1, 1, 1, 2);
  grid->addWidget(durationCheck_, 2, 0);
  grid->addWidget(duration_, 2, 1);
  grid->addWidget(unit_, 2, 2);
  grid->addWidget(new QLabel(QStringLiteral("Resources:"), this), 3, 0, 1, 3);
  grid->addWidget(resources_, 4, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Complete, %:"), this), 5, 0);
  grid->addWidget(completion_, 5, 1);
  grid->setRowStretch(6, 1);
  grid->setColumnStretch(2, 1);

  // The clicked signal comes only from the user, so the setChecked calls in FillFromData don't
  // start a write.
  for (QCheckBox* check : {startCheck_, dueCheck_, durationCheck_})
    connect(check, &QCheckBox::clicked, this, [this] { OnCheckClicked(); });
  // dateChanged and valueChanged also fire when the program sets a value, so writes are held back
  // until a fill is complete.
  auto apply = [this] {
    if (filled_) ApplyToData();
  };
  connect(startDate_, &QDateEdit::dateChanged, this, apply);
  connect(dueDate_, &QDateEdit::dateChanged, this, apply);
  connect(duration_, &QSpinBox::valueChanged, this, apply);
  connect(completion_, &QSpinBox::valueChanged, this, apply);
  connect(unit_, &QComboBox::activated, this, apply);
  connect(resources_, &QLineEdit::editingFinished, this, apply);
  EnableControls(false);
}

CLMTaskInfoFloatDlgController* CLMDlgTaskInfoFloat::TaskController() const {
  return dynamic_cast<CLMTaskInfoFloatDlgController*>(GetController());
}

// Rounds down to the whole day, so 45000.75 and 45000 give the same date and -0.5 gives
// 1899-12-29. Values that are not finite or lie beyond three million days give an invalid date,
// which also keeps the cast within range.
QDate CLMDlgTaskInfoFloat::DayNumberToDate(double dayNumber) {
  if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 3.0e6) return {};
  return kDayZero.addDays(static_cast<qint64>(std::floor(dayNumber)));
}

// Joins the picked day with the time of day in timeOf. Picking 2023-03-16 over 45000.75 gives
// 45001.75. Over 45000, a start becomes 45001, but a due date becomes about 45001.99999, the last
// second of that day.
double CLMDlgTaskInfoFloat::DateToDayNumber(const QDate& date, double timeOf, bool due) {
  double time = std::isfinite(timeOf) ? timeOf - std::floor(timeOf) : 0.0;
  if (due && time == 0.0) time = kLastSecond;
  return static_cast<double>(kDayZero.daysTo(date)) + time;
}

// Unticking a box hides the value but does not clear it: ApplyToData writes the shown flag and
// leaves the date or duration in the data.
void CLMDlgTaskInfoFloat::OnCheckClicked() {
  EnableByChecks();
  if (filled_) ApplyToData();
}

void CLMDlgTaskInfoFloat::EnableByChecks() {
  // The state of resources_ stands for the last value given to EnableControls, so that method must
  // set it before calling here.
  const bool on = isEnabled() && resources_->isEnabled();
  startDate_->setEnabled(on && startCheck_->isChecked());
  dueDate_->setEnabled(on && dueCheck_->isChecked());
  duration_->setEnabled(on && durationCheck_->isChecked());
  unit_->setEnabled(on && durationCheck_->isChecked());
}

void CLMDlgTaskInfoFloat::EnableControls(bool on) {
  // Each control is set once to its final state: one switched off and on again repaints.
  resources_->setEnabled(on);
  for (QWidget* w :
       std::initializer_list<QWidget*>{startCheck_, dueCheck_, durationCheck_, completion_})
    w->setEnabled(on && editable_);
  EnableByChecks();
}

void CLMDlgTaskInfoFloat::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMTaskInfoFloatDlgData*>(data);
  if (!d) return;
  // Setting the controls below raises change signals. With the flag down they are ignored;
  // otherwise a half-filled pane would be written over the data.
  filled_ = false;
  editable_ = d->editable.GetValue();
  startCheck_->setChecked(d->startShown.GetValue());
  dueCheck_->setChecked(d->dueShown.GetValue());
  durationCheck_->setChecked(d->durationShown.GetValue());
  filledStart_ = DayNumberToDate(d->start.GetValue());
  filledDue_ = DayNumberToDate(d->due.GetValue());
  LMSetDate(startDate_, filledStart_.isValid() ? filledStart_ : startDate_->minimumDate());
  LMSetDate(dueDate_, filledDue_.isValid() ? filledDue_ : dueDate_->minimumDate());
  // The pickers hold what they could show; that is what an unchanged picker answers.
  filledStart_ = startDate_->date();
  filledDue_ = dueDate_->date();
  const double duration = d->duration.GetValue();
  // The box holds whole numbers from 0 to its maximum: 2.7 shows as 2, -3 and NaN as 0. As long as
  // the user leaves the 2 alone, the data keeps 2.7.
  filledDuration_ = std::isfinite(duration)
                        ? static_cast<int>(std::clamp(std::trunc(duration), 0.0,
                                                      static_cast<double>(duration_->maximum())))
                        : 0;
  LMSetValue(duration_, filledDuration_);
  // Units outside 1 to 4 are pulled to the nearest one, so 0 selects hours and 7 months.
  unit_->setCurrentIndex(std::clamp(d->unit.GetValue(), 1, 4) - 1);
  const double completion = d->completion.GetValue();
  // The data holds a fraction and the box a percentage: 0.375 shows as 38. It stays 0.375 in the
  // data unless the box is changed; 40 is stored as 0.4.
  filledCompletion_ = std::isfinite(completion)
                          ? static_cast<int>(std::clamp(std::round(completion * 100.0), 0.0, 100.0))
                          : 0;
  LMSetValue(completion_, filledCompletion_);
  resources_->setText(ToQString(SXStringView(d->resources.GetValue())));
  // Runs after the boxes and editable_ are set, because the enabling reads both. Data that is not
  // valid is still shown, but the controls keep the enabled state they had.
  if (d->IsValid()) EnableControls(true);
  filled_ = true;
}

// Writes the pane to the controller's data. Returns false and writes nothing when there is no
// controller or data, before the first fill, or when the data is not valid.
bool CLMDlgTaskInfoFloat::ApplyToData() {
  CLMTaskInfoFloatDlgController* c = TaskController();
  CLMTaskInfoFloatDlgData* d = c ? c->Data() : nullptr;
  if (!d || !filled_ || !d->IsValid()) return false;
  // A reload after the first write refills the controls; what the user changed is read first.
  const bool startShown = startCheck_->isChecked();
  const bool dueShown = dueCheck_->isChecked();
  const bool durationShown = durationCheck_->isChecked();
  const QDate start = startDate_->date();
  const QDate due = dueDate_->date();
  const int duration = duration_->value();
  const int32_t unit = unit_->currentIndex() + 1;
  const SXString resources = FromQString(resources_->text());
  const int completion = completion_->value();
  // Comparing with the filled values keeps rounding and clamping in the display from reaching the
  // data when another control triggers the write.
  const bool startChanged = start != filledStart_;
  const bool dueChanged = due != filledDue_;
  const bool durationChanged = duration != filledDuration_;
  const bool completionChanged = completion != filledCompletion_;

  d->startShown.SetValue(startShown);
  d->dueShown.SetValue(dueShown);
  d->durationShown.SetValue(durationShown);
  // The old value is passed in so that its time of day survives the new date.
  if (startShown && startChanged)
    d->start.SetValue(DateToDayNumber(start, d->start.GetValue(), false));
  if (dueShown && dueChanged) d->due.SetValue(DateToDayNumber(due, d->due.GetValue(), true));
  if (durationShown) {
    if (durationChanged) d->duration.SetValue(duration);
    d->unit.SetValue(unit);
  }
  d->resources.SetValue(resources);
  if (completionChanged) d->completion.SetValue(completion / 100.0);
  c->ReloadIfWritten();
  return true;
}

// Limits the range to the text instead of failing: with 10 characters, 4 to 99 selects the last 6,
// and 4 to 2 selects nothing. The start is clamped first because it is the lower bound for the
// end.
bool CLMDlgTaskInfoFloat::SetTextSelection(int32_t start, int32_t end) {
  const int length = static_cast<int>(resources_->text().size());
  const int from = std::clamp(static_cast<int>(start), 0, length);
  const int to = std::clamp(static_cast<int>(end), from, length);
  resources_->setFocus();
  resources_->setSelection(from, to - from);
  return true;
}

// QLineEdit's insert replaces the selection, or inserts at the cursor when nothing is selected. It
// does not raise editingFinished, so the data changes only when the edit ends or another control
// applies the pane.
void CLMDlgTaskInfoFloat::ReplaceSelection(const QString& text) {
  resources_->insert(text);
}
