/*
 * Asks for a sort key, a depth and an order through three radio groups, plus a level that can be
 * edited only with the third depth choice. RunModal refreshes the controls from the controller and
 * runs the dialog; FillFromData turns stored numbers into checked buttons, and ApplyToData turns
 * them back on OK. A button's place in its group is the stored number, so both directions depend
 * on the order of the captions.
 */
#include "dialogs/platform/CLMDlgSort.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// N is deduced from both the captions and the button array, so sizes that differ do not compile.
// The box belongs to the parent and the button group to the box, so Qt deletes them together.
template <size_t N>
QGroupBox* RadioGroup(QWidget* parent, const QString& title, const char* const (&texts)[N],
                      std::array<QRadioButton*, N>& buttons, QButtonGroup*& group) {
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  group = new QButtonGroup(box);
  for (size_t i = 0; i < N; ++i) {
    buttons[i] = new QRadioButton(QString::fromLatin1(texts[i]), box);
    group->addButton(buttons[i], static_cast<int>(i));
    layout->addWidget(buttons[i]);
  }
  return box;
}
}  // namespace

CLMDlgSort::CLMDlgSort(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Sort Topics"));
  setObjectName(QStringLiteral("sortTopicsDialog"));
  auto* layout = new QVBoxLayout(this);
  const char* const keys[4] = {"A&lphanumeric", "Alphabetic &only", "&Task percentage complete",
                               "&Number"};
  layout->addWidget(RadioGroup(this, QStringLiteral("Sort by"), keys, keys_, keyGroup_));
  const char* const depths[3] = {"&Subtopics only", "&Whole subtree", "&Until level"};
  QGroupBox* depthBox =
      RadioGroup(this, QStringLiteral("Sorting depth"), depths, depths_, depthGroup_);
  level_ = new QLineEdit(depthBox);
  // At most nine digits pass, so typed text fits an int32_t (999999999 at most); an empty field is
  // allowed too.
  level_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), level_));
  level_->setMaximumWidth(80);
  level_->installEventFilter(this);
  auto* levelRow = new QHBoxLayout;
  levelRow->addSpacing(24);
  levelRow->addWidget(level_);
  levelRow->addStretch();
  static_cast<QVBoxLayout*>(depthBox->layout())->addLayout(levelRow);
  layout->addWidget(depthBox);
  const char* const orders[2] = {"&Forwards", "&Backwards"};
  layout->addWidget(
      RadioGroup(this, QStringLiteral("Sorting order"), orders, orders_, orderGroup_));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // The level is settled first because ApplyToData stores it without limiting it.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    SettleLevel();
    ApplyToData();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // idClicked comes from user clicks and not from setChecked, which is why FillFromData calls
  // EnableLevel itself.
  connect(depthGroup_, &QButtonGroup::idClicked, this, [this](int) { EnableLevel(); });
  connect(level_, &QLineEdit::editingFinished, this, [this] { SettleLevel(); });
}

void CLMDlgSort::EnableLevel() {
  level_->setEnabled(depthGroup_->checkedId() == 2);
}

void CLMDlgSort::SettleLevel() {
  bool ok = false;
  const qlonglong typed = level_->text().toLongLong(&ok);
  // Clamped before the narrowing cast; empty text fails to parse and becomes 0.
  const auto level =
      static_cast<int32_t>(std::clamp<qlonglong>(ok ? typed : 0, 0, kLMSortLevelMax));
  level_->setText(QString::number(level));
}

void CLMDlgSort::StepLevel(int32_t by) {
  // Empty text reads as 0, so a step of 10 gives 10; a step of -10 from 3 stops at 0.
  const int32_t level = std::clamp(level_->text().toInt() + by, 0, kLMSortLevelMax);
  level_->setText(QString::number(level));
}

bool CLMDlgSort::eventFilter(QObject* watched, QEvent* event) {
  if (watched == level_ && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_PageUp:
        StepLevel(10);
        return true;
      case Qt::Key_PageDown:
        StepLevel(-10);
        return true;
      case Qt::Key_Up:
        StepLevel(1);
        return true;
      case Qt::Key_Down:
        StepLevel(-1);
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool CLMDlgSort::ApplyToData() {
  auto* c = dynamic_cast<CLMSortDlgController*>(GetController());
  CLMSortDlgData* d = c ? c->Data() : nullptr;
  if (!d) return false;
  // checkedId is -1 while no button is checked; that is stored as the first choice, 0.
  d->key.SetValue(std::max(0, keyGroup_->checkedId()));
  d->depth.SetValue(std::max(0, depthGroup_->checkedId()));
  bool ok = false;
  const int32_t level = level_->text().toInt(&ok);
  d->level.SetValue(ok ? level : 0);
  d->order.SetValue(std::max(0, orderGroup_->checkedId()));
  return true;
}

void CLMDlgSort::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMSortDlgData*>(data);
  if (!d) return;
  // The clamp keeps a stored number from indexing past the array: a key of 7 checks button 3.
  keys_[static_cast<size_t>(std::clamp(d->key.GetValue(), 0, 3))]->setChecked(true);
  depths_[static_cast<size_t>(std::clamp(d->depth.GetValue(), 0, 2))]->setChecked(true);
  orders_[static_cast<size_t>(std::clamp(d->order.GetValue(), 0, 1))]->setChecked(true);
  level_->setText(QString::number(d->level.GetValue()));
  EnableLevel();
}

void CLMDlgSort::EnableControls(bool on) {
  for (QWidget* w : findChildren<QRadioButton*>()) w->setEnabled(on);
  level_->setEnabled(on);
  // The line above enables the level whatever the depth, so the depth rule is applied again.
  if (on) EnableLevel();
}

bool CLMDlgSort::RunModal() {
  UpdateFromController();
  return exec() == QDialog::Accepted;
}
