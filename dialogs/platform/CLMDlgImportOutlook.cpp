/*
 * Asks for an iCalendar task file and for filters on dates, progress, duration and priority, then
 * reads tasks from the file or writes the document's tasks to it. One dialog serves both
 * directions: mode 1 exports, mode 0 imports. The constructor fills the widgets from choices kept
 * in Last(), done() writes them back however the dialog ends, and accept() holds it open until the
 * path is usable. LMRunTaskImport and LMRunTaskExport run the dialog, take the query from
 * GetTaskQuery and pass it on with the path.
 */
#include "dialogs/platform/CLMDlgImportOutlook.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "interchange/tasks/CLMOutlookExchange.h"

namespace {
// The last choices, shared by both directions for the whole run of the program.
struct Remembered {
  SLMTaskFilterChoices choices;
  QString path;
  // A default QDate is invalid and QDateEdit ignores an invalid date, so the ranges start at
  // today. That is the day of the first use; it does not move on while the program runs.
  Remembered() {
    const QDate today = QDate::currentDate();
    choices.startFrom = choices.startTo = choices.dueFrom = choices.dueTo = today;
  }
};
// The static is built at the first call and handed out by reference, so done() changes the one
// copy that the next dialog reads.
Remembered& Last() {
  static Remembered last;
  return last;
}

// The position in this list is what startPeriod and duePeriod store, so the order must stay in
// step with the code that reads those numbers.
const QStringList kPeriods{QStringLiteral("Current week"), QStringLiteral("Current month"),
                           QStringLiteral("Current year")};
const QString kFilter = QStringLiteral("iCalendar task lists (*.ics)");

QComboBox* List(QWidget* parent, const QStringList& items) {
  auto* box = new QComboBox(parent);
  box->addItems(items);
  return box;
}

QDateEdit* DateEdit(QWidget* parent) {
  auto* edit = new QDateEdit(parent);
  edit->setCalendarPopup(true);
  // A fixed format, so dates look the same whatever the locale of the system.
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  return edit;
}
}  // namespace

CLMDlgImportOutlook::CLMDlgImportOutlook(QWidget* parent, int mode) : QDialog(parent), mode_(mode) {
  setObjectName(QStringLiteral("taskExchangeDialog"));
  setWindowTitle(mode == 1 ? QStringLiteral("Export Task List")
                           : QStringLiteral("Import Task List"));
  auto* layout = new QVBoxLayout(this);
  auto* hint = new QLabel(mode == 1 ? QStringLiteral("Define filters which will be used to choose "
                                                     "tasks for export")
                                    : QStringLiteral("Define filters which will be used to choose "
                                                     "tasks for import"),
                          this);
  layout->addWidget(hint);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(QStringLiteral("Task file:"), this));
  file_ = new QLineEdit(this);
  file_->setPlaceholderText(QStringLiteral("An iCalendar file (.ics)"));
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse);
  layout->addLayout(fileRow);

  auto* grid = new QGridLayout;
  // Counts the grid rows as they are filled. Each call of dateRow takes two, so the start date
  // gets rows 0 and 1, the due date 2 and 3, and the percent filter begins at row 4.
  int row = 0;
  // Start and due dates: a period up to today, or a range of days.
  const auto dateRow = [&](const QString& name, QCheckBox*& on, QRadioButton*& period,
                           QRadioButton*& range, QComboBox*& list, QDateEdit*& from,
                           QDateEdit*& to) {
    on = new QCheckBox(name, this);
    period = new QRadioButton(QStringLiteral("Period:"), this);
    range = new QRadioButton(QStringLiteral("Range:"), this);
    // Radio buttons with the same parent exclude each other by default. The four here share the
    // dialog, so without a group for each date, choosing a period for the start date would clear
    // the choice for the due date.
    auto* group = new QButtonGroup(this);
    group->addButton(period);
    group->addButton(range);
    list = List(this, kPeriods);
    from = DateEdit(this);
    to = DateEdit(this);
    grid->addWidget(on, row, 0);
    grid->addWidget(period, row, 1);
    grid->addWidget(list, row, 2, 1, 3);
    ++row;
    grid->addWidget(range, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("from"), this), row, 2);
    grid->addWidget(from, row, 3);
    auto* toRow = new QHBoxLayout;
    toRow->addWidget(new QLabel(QStringLiteral("to"), this));
    toRow->addWidget(to, 1);
    grid->addLayout(toRow, row, 4);
    ++row;
  };
  dateRow(QStringLiteral("Start Date"), startOn_, startPeriodOn_, startRange_, startPeriod_,
          startFrom_, startTo_);
  dateRow(QStringLiteral("Due Date"), dueOn_, duePeriodOn_, dueRange_, duePeriod_, dueFrom_,
          dueTo_);

  percentOn_ = new QCheckBox(QStringLiteral("Percent Complete"), this);
  // Index 0 needs no number, and EnableControls relies on that position. The duration list has no
  // such entry, so the same wording differs by one: "Not less than" is 1 here and 0 there.
  percentOp_ = List(this, {QStringLiteral("Complete"), QStringLiteral("Not less than"),
                           QStringLiteral("Not more than"), QStringLiteral("Exactly")});
  // A spin box keeps its last good value when the typed one is out of range (150 goes back).
  percentValue_ = new QSpinBox(this);
  percentValue_->setRange(0, 100);
  percentValue_->setSuffix(QStringLiteral(" %"));
  grid->addWidget(percentOn_, row, 0);
  grid->addWidget(percentOp_, row, 1, 1, 2);
  grid->addWidget(percentValue_, row, 3);
  ++row;

  durationOn_ = new QCheckBox(QStringLiteral("Duration"), this);
  durationOp_ = List(this, {QStringLiteral("Not less than"), QStringLiteral("Not more than"),
                            QStringLiteral("Exactly")});
  durationValue_ = new QSpinBox(this);
  durationValue_->setRange(0, 999);
  // Fill and Choices treat index 1 as days and anything else as hours.
  durationUnit_ = List(this, {QStringLiteral("hour(s)"), QStringLiteral("day(s)")});
  grid->addWidget(durationOn_, row, 0);
  grid->addWidget(durationOp_, row, 1, 1, 2);
  grid->addWidget(durationValue_, row, 3);
  grid->addWidget(durationUnit_, row, 4);
  ++row;

  auto* priorityRow = new QHBoxLayout;
  priorityRow->addWidget(new QLabel(QStringLiteral("Priority:"), this));
  // Fill and Choices address these boxes by position: 0 is low, 1 normal, 2 high.
  const char* names[3] = {"Low", "Normal", "High"};
  for (int i = 0; i < 3; ++i) {
    priority_[i] = new QCheckBox(QString::fromLatin1(names[i]), this);
    priorityRow->addWidget(priority_[i]);
  }
  priorityRow->addStretch();
  grid->addLayout(priorityRow, row, 0, 1, 5);
  layout->addLayout(grid);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // A button with the reset role sends neither accepted nor rejected, so clearing the filters
  // leaves the dialog open.
  clear_ = buttons->addButton(QStringLiteral("Clear all filters"), QDialogButtonBox::ResetRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CLMDlgImportOutlook::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(clear_, &QPushButton::clicked, this, [this] { ClearFilters(); });
  // The save chooser does not ask about overwriting an existing file, in line with the closing
  // message of LMRunTaskExport, which speaks of tasks added to it.
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen =
        mode_ == 1 ? QFileDialog::getSaveFileName(this, windowTitle(), file_->text(), kFilter,
                                                  nullptr, QFileDialog::DontConfirmOverwrite)
                   : QFileDialog::getOpenFileName(this, windowTitle(), file_->text(), kFilter);
    if (!chosen.isEmpty()) file_->setText(chosen);
  });
  // toggled also fires when code changes a button, so Fill triggers EnableControls several times.
  // This cannot loop, because EnableControls changes enabled states and no ticks.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           startOn_, dueOn_, percentOn_, durationOn_, startPeriodOn_, startRange_, duePeriodOn_,
           dueRange_})
    connect(b, &QAbstractButton::toggled, this, [this] { EnableControls(); });
  connect(percentOp_, &QComboBox::currentIndexChanged, this, [this] { EnableControls(); });

  // Comes last because Fill and the slots it sets off use widgets from the whole dialog.
  file_->setText(Last().path);
  Fill(Last().choices);
}

// The counterpart of Choices: a new filter field has to be added to both, or it is lost between
// two runs. For each date one radio button is checked, and its group clears the other.
void CLMDlgImportOutlook::Fill(const SLMTaskFilterChoices& c) {
  priority_[0]->setChecked(c.low);
  priority_[1]->setChecked(c.normal);
  priority_[2]->setChecked(c.high);
  percentOn_->setChecked(c.percentOn);
  percentOp_->setCurrentIndex(c.percentOperator);
  percentValue_->setValue(c.percentValue);
  durationOn_->setChecked(c.durationOn);
  durationOp_->setCurrentIndex(c.durationOperator);
  durationValue_->setValue(c.durationValue);
  durationUnit_->setCurrentIndex(c.durationInDays ? 1 : 0);
  startOn_->setChecked(c.startOn);
  (c.startRange ? startRange_ : startPeriodOn_)->setChecked(true);
  startPeriod_->setCurrentIndex(c.startPeriod);
  startFrom_->setDate(c.startFrom);
  startTo_->setDate(c.startTo);
  dueOn_->setChecked(c.dueOn);
  (c.dueRange ? dueRange_ : duePeriodOn_)->setChecked(true);
  duePeriod_->setCurrentIndex(c.duePeriod);
  dueFrom_->setDate(c.dueFrom);
  dueTo_->setDate(c.dueTo);
  // Signals fire on a change alone, so this call sets the enabled states even if the loaded values
  // equal those already shown.
  EnableControls();
}

// A path made of spaces counts as empty, which accept() refuses.
QString CLMDlgImportOutlook::FilePath() const {
  return file_->text().trimmed();
}

// Reads disabled widgets too, so the details of a filter that is switched off, such as its dates
// or percentage, are still there when the dialog is opened again.
SLMTaskFilterChoices CLMDlgImportOutlook::Choices() const {
  SLMTaskFilterChoices c;
  c.low = priority_[0]->isChecked();
  c.normal = priority_[1]->isChecked();
  c.high = priority_[2]->isChecked();
  c.percentOn = percentOn_->isChecked();
  c.percentOperator = percentOp_->currentIndex();
  c.percentValue = percentValue_->value();
  c.durationOn = durationOn_->isChecked();
  c.durationOperator = durationOp_->currentIndex();
  c.durationValue = durationValue_->value();
  c.durationInDays = durationUnit_->currentIndex() == 1;
  c.startOn = startOn_->isChecked();
  c.startRange = startRange_->isChecked();
  c.startPeriod = startPeriod_->currentIndex();
  c.startFrom = startFrom_->date();
  c.startTo = startTo_->date();
  c.dueOn = dueOn_->isChecked();
  c.dueRange = dueRange_->isChecked();
  c.duePeriod = duePeriod_->currentIndex();
  c.dueFrom = dueFrom_->date();
  c.dueTo = dueTo_->date();
  return c;
}

// The moment is passed in by the caller, so the same choices can be turned into a query for any
// given time.
COutlookTaskQuery CLMDlgImportOutlook::GetTaskQuery(const QDateTime& now) const {
  return LMBuildTaskQuery(Choices(), now);
}

// For the priorities, cleared means all three ticked; for the other filters it means unticked.
// Their numbers, dates and periods stay, as does the file path.
void CLMDlgImportOutlook::ClearFilters() {
  for (QCheckBox* p : priority_) p->setChecked(true);
  for (QCheckBox* b : {percentOn_, durationOn_, startOn_, dueOn_}) b->setChecked(false);
  EnableControls();
}

void CLMDlgImportOutlook::EnableControls() {
  // The percent filter and the due filter exclude each other.
  const bool due = dueOn_->isChecked();
  // The percent box is disabled but keeps its tick, so its filter comes back when the due date is
  // unticked.
  percentOn_->setEnabled(!due);
  const bool percent = percentOn_->isChecked() && !due;
  percentOp_->setEnabled(percent);
  // With "Complete" at index 0 there is no number to enter. With "Exactly" at index 3 both the
  // list and the number are enabled, provided the filter is on.
  percentValue_->setEnabled(percent && percentOp_->currentIndex() != 0);
  const bool duration = durationOn_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{durationOp_, durationValue_, durationUnit_})
    w->setEnabled(duration);
  // The radio buttons depend on the date filter alone, while each input also needs its own radio
  // button: with the filter on and the range chosen, the period list is off and both dates are on.
  const auto dates = [](bool on, QRadioButton* period, QRadioButton* range, QComboBox* list,
                        QDateEdit* from, QDateEdit* to) {
    period->setEnabled(on);
    range->setEnabled(on);
    list->setEnabled(on && period->isChecked());
    from->setEnabled(on && range->isChecked());
    to->setEnabled(on && range->isChecked());
  };
  dates(startOn_->isChecked(), startPeriodOn_, startRange_, startPeriod_, startFrom_, startTo_);
  dates(due, duePeriodOn_, dueRange_, duePeriod_, dueFrom_, dueTo_);
}

// Keeps the text even when no message box is shown, so the reason for a refusal can be read
// afterwards.
void CLMDlgImportOutlook::Problem(const QString& text) {
  problem_ = text;
  if (!quietMessages) QMessageBox::information(this, windowTitle(), text);
}

// Overrides the slot behind OK. Each early return skips QDialog::accept, which leaves the dialog
// open for a correction.
void CLMDlgImportOutlook::accept() {
  const QString path = FilePath();
  if (path.isEmpty()) return Problem(QStringLiteral("Choose the task file."));
  const QFileInfo info(path);
  // An import needs the file itself, an export just its folder, since the file may not exist yet.
  // A bare name such as tasks.ics is looked up in the current directory.
  if (mode_ == 0 && !info.isFile())
    return Problem(QStringLiteral("The task file %1 was not found.").arg(path));
  if (mode_ == 1 && !info.absoluteDir().exists())
    return Problem(QStringLiteral("The folder of %1 was not found.").arg(path));
  problem_.clear();
  QDialog::accept();
}

// QDialog's accept and reject both end here, so this one override covers OK, Cancel and closing
// the window.
void CLMDlgImportOutlook::done(int result) {
  // The choices stay whether the run was confirmed or not.
  Last().choices = Choices();
  Last().path = FilePath();
  QDialog::done(result);
}

// Returns true only with at least one task. Tasks are read into a local list and moved out at the
// end, so on a cancel, an error or an empty result the caller's tasks and source stay untouched.
// The source is the file name without its folder: /data/tasks.ics gives tasks.ics.
bool LMRunTaskImport(QWidget* parent, std::vector<COutlookTaskRecord>* tasks, std::string* source) {
  CLMDlgImportOutlook dialog(parent, 0);
  if (dialog.exec() != QDialog::Accepted) return false;
  // exec() has returned, but the dialog object still exists, so its widgets can be read for the
  // query, the path and the window title.
  const COutlookTaskQuery query = dialog.GetTaskQuery();
  const QString path = dialog.FilePath();
  std::string error;
  std::vector<COutlookTaskRecord> read;
  if (!LMReadTaskFile(path.toStdString(), &query, &read, &error)) {
    QMessageBox::warning(
        parent, dialog.windowTitle(),
        QStringLiteral("The task list was not imported: %1").arg(QString::fromStdString(error)));
    return false;
  }
  // Reading succeeded but nothing is left to import; the user is told, and the caller sees the
  // same false as for a cancel.
  if (read.empty()) {
    QMessageBox::information(
        parent, dialog.windowTitle(),
        QStringLiteral("No task of %1 passes the filters.").arg(QFileInfo(path).fileName()));
    return false;
  }
  *tasks = std::move(read);
  *source = QFileInfo(path).fileName().toStdString();
  return true;
}

// Returns false on a cancel or a failed export, the latter after a warning. A successful export
// that wrote 0 tasks still shows the count and returns true.
bool LMRunTaskExport(QWidget* parent, CLMDocument& document) {
  CLMDlgImportOutlook dialog(parent, 1);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString path = dialog.FilePath();
  int written = 0;
  std::string error;
  if (!CLMOutlookExchange::Export(document, path.toStdString(), dialog.GetTaskQuery(), &written,
                                  &error)) {
    QMessageBox::warning(
        parent, dialog.windowTitle(),
        QStringLiteral("The task list was not exported: %1").arg(QString::fromStdString(error)));
    return false;
  }
  // The count is filled in first and the file name last, so a percent sign followed by a digit in
  // the name is not taken for a place marker.
  QMessageBox::information(
      parent, dialog.windowTitle(),
      QStringLiteral("%1 task(s) were added to %2.").arg(written).arg(QFileInfo(path).fileName()));
  return true;
}
