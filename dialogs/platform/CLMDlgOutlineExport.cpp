/*
 * Shows the outline export options and copies them between the widgets and the controller's data.
 * RunModal refreshes from the controller and then runs the dialog; FillFromData loads the widgets,
 * and ApplyToData stores them when OK is pressed or the indent box is toggled. EnableByData
 * decides from the stored values, not from the widgets, which controls can be used. The
 * indentation widgets are null in the RTF form, so code shared by both forms tests useIndents_
 * before using any of the three.
 */
#include "dialogs/platform/CLMDlgOutlineExport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

CLMDlgOutlineExport::CLMDlgOutlineExport(bool rtf, QWidget* parent) : QDialog(parent) {
  setWindowTitle(rtf ? QStringLiteral("Export to RTF Outline")
                     : QStringLiteral("Export to Outline"));
  setObjectName(rtf ? QStringLiteral("OutlineRTFExportDialog")
                    : QStringLiteral("OutlineExportDialog"));
  auto* layout = new QVBoxLayout(this);
  if (!rtf) {
    useIndents_ = new QCheckBox(QStringLiteral("Use &indents"), this);
    tab_ = new QRadioButton(QStringLiteral("&Tabulation"), this);
    space_ = new QRadioButton(QStringLiteral("&Space"), this);
    auto* group = new QButtonGroup(this);
    // The ids match the stored indentChar: 0 for tabulation, 1 for space.
    group->addButton(tab_, 0);
    group->addButton(space_, 1);
    layout->addWidget(useIndents_);
    auto* indent = new QVBoxLayout;
    indent->setContentsMargins(20, 0, 0, 0);
    indent->addWidget(tab_);
    indent->addWidget(space_);
    layout->addLayout(indent);
    // The indentation character follows the box at once.
    connect(useIndents_, &QCheckBox::toggled, this, [this] {
      // The new box state is stored first because EnableByData reads useIndents from the data to
      // switch the two radio buttons.
      ApplyToData();
      UpdateFromController();
    });
  }
  links_ = new QCheckBox(QStringLiteral("Include &HyperLinks"), this);
  notes_ = new QCheckBox(QStringLiteral("Include Text &Notes"), this);
  numbers_ = new QCheckBox(QStringLiteral("Use Nu&meration"), this);
  formatting_ = new QCheckBox(QStringLiteral("Include Text &Formatting"), this);
  for (QCheckBox* box : {links_, notes_, numbers_, formatting_}) layout->addWidget(box);
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    ApplyToData();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

CLMOutlineExportDlgData* CLMDlgOutlineExport::Data() const {
  CSXDialogController* c = GetController();
  // The cast is unchecked: the controller attached to this dialog must hold
  // CLMOutlineExportDlgData. Null without a controller.
  return c ? static_cast<CLMOutlineExportDlgData*>(c->GetData()) : nullptr;
}

bool CLMDlgOutlineExport::ApplyToData() {
  CLMOutlineExportDlgData* d = Data();
  if (!d) return false;
  // The RTF window has no indentation controls: those values stay as they are.
  if (useIndents_) {
    d->useIndents.SetValue(useIndents_->isChecked() ? 1 : 0);
    d->indentChar.SetValue(space_->isChecked() ? 1 : 0);
  }
  d->includeHyperlinks.SetValue(links_->isChecked() ? 1 : 0);
  d->includeNotes.SetValue(notes_->isChecked() ? 1 : 0);
  d->useNumeration.SetValue(numbers_->isChecked() ? 1 : 0);
  d->includeFormatting.SetValue(formatting_->isChecked() ? 1 : 0);
  return true;
}

bool CLMDlgOutlineExport::RunModal() {
  UpdateFromController();
  return exec() == QDialog::Accepted;
}

void CLMDlgOutlineExport::EnableControls(bool on) {
  // Everything is switched alike first, then EnableByData narrows the result, so enabling the
  // dialog does not open options that the target rules out.
  for (QWidget* w : findChildren<QCheckBox*>()) w->setEnabled(on);
  for (QWidget* w : findChildren<QRadioButton*>()) w->setEnabled(on);
  if (on) EnableByData();
}

void CLMDlgOutlineExport::EnableByData() {
  CLMOutlineExportDlgData* d = Data();
  if (!d) return;
  // With formattingAllowed 0 and useIndents 1, the indent box and both radio buttons are usable
  // and the formatting box is not. With formattingAllowed 1, the formatting box opens and the
  // indent box is locked.
  const bool rtfTarget = d->formattingAllowed.GetValue() != 0;
  if (useIndents_) {
    useIndents_->setEnabled(!rtfTarget);
    tab_->setEnabled(d->useIndents.GetValue() != 0);
    space_->setEnabled(d->useIndents.GetValue() != 0);
  }
  formatting_->setEnabled(rtfTarget);
}

void CLMDlgOutlineExport::FillFromData(CSXDlgData* data) {
  auto* d = static_cast<CLMOutlineExportDlgData*>(data);
  if (!d) return;
  // Without the block, setChecked would fire the toggled handler, and its ApplyToData would store
  // the other widgets' old states over values not yet loaded. QSignalBlocker accepts the null
  // pointer of the RTF form.
  const QSignalBlocker block(useIndents_);
  if (useIndents_) {
    useIndents_->setChecked(d->useIndents.GetValue() != 0);
    (d->indentChar.GetValue() == 1 ? space_ : tab_)->setChecked(true);
  }
  links_->setChecked(d->includeHyperlinks.GetValue() != 0);
  notes_->setChecked(d->includeNotes.GetValue() != 0);
  numbers_->setChecked(d->useNumeration.GetValue() != 0);
  formatting_->setChecked(d->includeFormatting.GetValue() != 0);
  // Comes last because the signal block also silenced the refresh that normally follows a change
  // of the indent box.
  EnableByData();
}
