/*
 * Shows a document's properties on two tabs, General and Printing, and writes them back on OK.
 * PrepareRun resets the record of which tabs have been shown and loads the values; after that,
 * each tab's Apply method writes only if its tab was shown, so values the user never saw are not
 * rewritten. Page Setup stands apart from this path and changes the kernel's orientation property
 * directly.
 */
#include "dialogs/platform/CLMDlgDocProp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "view/platform/QtStrings.h"

namespace {
// Rounds for display only: 2.54 becomes "2.5 cm". LMLeadingNumber reads the number back from such
// a text.
QString MarginText(double cm) {
  return QString::asprintf("%0.1f cm", cm);
}
}  // namespace

CLMDlgDocProp::CLMDlgDocProp(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Document properties"));
  setObjectName(QStringLiteral("documentPropertiesSheet"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);

  auto* general = new QWidget(tabs_);
  auto* form = new QFormLayout(general);
  const char* const labels[6] = {
      "&Title:", "&Subject:", "&Author:", "&E-mail:", "&Manager:", "&Company:"};
  // The position of a label is also the index passed to Text(i) when loading and saving, so the
  // labels must stay in the order of the data's fields.
  for (int i = 0; i < 6; ++i) {
    texts_[i] = new QLineEdit(general);
    form->addRow(QString::fromLatin1(labels[i]), texts_[i]);
  }
  comments_ = new QPlainTextEdit(general);
  // Tab moves on to the next control instead of typing a tab into the comments.
  comments_->setTabChangesFocus(true);
  form->addRow(QStringLiteral("C&omments:"), comments_);
  tabs_->addTab(general, QStringLiteral("General"));
  // Typing starts in the title, not on the tab bar.
  texts_[0]->setFocus();

  auto* printing = new QWidget(tabs_);
  auto* printLayout = new QVBoxLayout(printing);
  auto* sizeBox = new QGroupBox(QStringLiteral("Print Size"), printing);
  auto* sizeLayout = new QVBoxLayout(sizeBox);
  sizeModes_ = new QButtonGroup(this);
  const char* const sizes[3] = {"&Actual Size", "&Zoom", "&Fit"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(sizes[i]), sizeBox);
    // The button ids 0 to 2 are the very values stored as the print size, and ShowSizeMode tests
    // for 2, so reordering the labels would change what stored values mean.
    sizeModes_->addButton(radio, i);
    sizeLayout->addWidget(radio);
  }
  auto* fitRow = new QHBoxLayout;
  fitPages_ = new QComboBox(sizeBox);
  // Offers 1, 2, 4, 8 and 16 pages. The data holds the index and not the page count, so 3 stands
  // for 8 pages.
  for (int i = 0; i < 5; ++i) fitPages_->addItem(QString::asprintf("%d", 1 << i));
  fitRow->addSpacing(20);
  fitRow->addWidget(fitPages_);
  fitRow->addWidget(new QLabel(QStringLiteral("Page(s)"), sizeBox));
  fitRow->addStretch();
  sizeLayout->addLayout(fitRow);
  printLayout->addWidget(sizeBox);
  auto* marginRow = new QHBoxLayout;
  margin_ = new QLineEdit(printing);
  margin_->setAlignment(Qt::AlignRight);
  auto* marginLabel = new QLabel(QStringLiteral("&Margins:"), printing);
  marginLabel->setBuddy(margin_);
  marginRow->addWidget(marginLabel);
  marginRow->addWidget(margin_);
  marginRow->addStretch();
  printLayout->addLayout(marginRow);
  cuttingMarks_ = new QCheckBox(QStringLiteral("Print &cutting marks"), printing);
  printLayout->addWidget(cuttingMarks_);
  pageSetup_ = new QPushButton(QStringLiteral("Page &Setup..."), printing);
  pageSetup_->setAutoDefault(false);
  auto* setupRow = new QHBoxLayout;
  setupRow->addWidget(pageSetup_);
  setupRow->addStretch();
  printLayout->addLayout(setupRow);
  printLayout->addStretch();
  tabs_->addTab(printing, QStringLiteral("Printing"));
  layout->addWidget(tabs_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // The result of ApplyToData is not checked, as false is normal when the Printing tab was never
  // opened.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    ApplyToData();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // idClicked reports user clicks only, which is why FillFromData calls ShowSizeMode itself.
  connect(sizeModes_, &QButtonGroup::idClicked, this, [this] { ShowSizeMode(); });
  // Brings the typed text into the standard form, so "3.14" becomes "3.1 cm". setText clears the
  // modified flag, so the flag is saved and put back; otherwise ApplyPrinting would take the
  // margin for untouched.
  connect(margin_, &QLineEdit::editingFinished, this, [this] {
    const bool edited = margin_->isModified();
    margin_->setText(MarginText(LMLeadingNumber(FromQString(margin_->text()))));
    margin_->setModified(edited);
  });
  connect(pageSetup_, &QPushButton::clicked, this, [this] { RunPageSetup(); });
  // Index 0 marks General and any other index Printing. A flag once set stays set until
  // PrepareRun, even if the user leaves the tab.
  connect(tabs_, &QTabWidget::currentChanged, this,
          [this](int index) { (index == 0 ? generalShown_ : printingShown_) = true; });
  resize(420, 380);
}

CLMDocPropDlgController* CLMDlgDocProp::DocController() const {
  return dynamic_cast<CLMDocPropDlgController*>(GetController());
}

// The page count matters only for Fit, the button with id 2.
void CLMDlgDocProp::ShowSizeMode() {
  fitPages_->setEnabled(sizeModes_->checkedId() == 2 && isEnabled());
}

void CLMDlgDocProp::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMDocPropDlgData*>(data);
  if (!d) return;
  for (int i = 0; i < 6; ++i) texts_[i]->setText(ToQString(d->Text(i).GetValue()));
  comments_->setPlainText(ToQString(d->comments.GetValue()));
  // button returns null for a value without a radio button, and the selection then stays as it
  // was.
  if (QAbstractButton* b = sizeModes_->button(d->printSize.GetValue())) b->setChecked(true);
  fitPages_->setCurrentIndex(d->fitPages.GetValue());
  margin_->setText(MarginText(d->margin.GetValue()));
  // A margin filled in by the program must not count as typed by the user.
  margin_->setModified(false);
  cuttingMarks_->setChecked(d->cuttingMarks.GetValue());
  ShowSizeMode();
}

// Returns false without touching the data if the tab was not shown in this run.
bool CLMDlgDocProp::ApplyGeneral(CLMDocPropDlgData& d) {
  if (!generalShown_) return false;
  const int32_t keep = kSXValueStateCompute;
  for (int i = 0; i < 6; ++i) d.Text(i).SetValue(FromQString(texts_[i]->text()), keep);
  d.comments.SetValue(FromQString(comments_->toPlainText()), keep);
  return true;
}

bool CLMDlgDocProp::ApplyPrinting(CLMDocPropDlgData& d) {
  if (!printingShown_) return false;
  const int32_t keep = kSXValueStateCompute;
  // The margin is shown with one decimal; only a margin the user typed replaces the stored one.
  if (margin_->isModified()) d.margin.SetValue(LMLeadingNumber(FromQString(margin_->text())), keep);
  // checkedId is -1 when no radio button is chosen; the stored size is then kept.
  if (sizeModes_->checkedId() >= 0) d.printSize.SetValue(sizeModes_->checkedId(), keep);
  d.fitPages.SetValue(fitPages_->currentIndex(), keep);
  d.cuttingMarks.SetValue(cuttingMarks_->isChecked(), keep);
  return true;
}

// Both tabs are applied before the results are combined, so a false from the first cannot skip the
// second. False may therefore still mean that one tab was written.
bool CLMDlgDocProp::ApplyToData() {
  CLMDocPropDlgController* c = DocController();
  CLMDocPropDlgData* d = c ? c->Data() : nullptr;
  if (!d) return false;
  const bool general = ApplyGeneral(*d);
  const bool printing = ApplyPrinting(*d);
  return general && printing;
}

// General counts as shown from the start, because selecting a tab that is already current sends no
// currentChanged. Returning from Printing to General does send it, but that sets only the General
// flag.
void CLMDlgDocProp::PrepareRun() {
  generalShown_ = true;
  printingShown_ = false;
  tabs_->setCurrentIndex(0);
  UpdateFromController();
}

bool CLMDlgDocProp::RunModal() {
  PrepareRun();
  return exec() == QDialog::Accepted;
}

// Works on the tabs as a whole, which leaves OK and Cancel usable.
void CLMDlgDocProp::EnableControls(bool on) {
  tabs_->setEnabled(on);
}

void CLMDlgDocProp::RunPageSetup() {
  CLMDocPropDlgController* c = DocController();
  CSXKernel* kernel = c ? c->GetKernel() : nullptr;
  // Properties are looked up only through a kernel, so a non-null props also means a non-null
  // kernel; the code after the dialog relies on this.
  CSXKernelProperty* props = kernel ? GetKernelProperties(*kernel->GetObjectManager()) : nullptr;
  QPrinter printer;
  if (props)
    printer.setPageOrientation(props->GetBool(kPropLandscape, false) ? QPageLayout::Landscape
                                                                     : QPageLayout::Portrait);
  QPageSetupDialog dialog(&printer, this);
  // Without properties the page setup still opens, but its outcome is dropped.
  if (dialog.exec() != QDialog::Accepted || !props) return;
  // Written at once, whether the sheet is confirmed or not.
  kernel->BeginChange();
  // Only the orientation is taken over; other choices made in the page setup end with the local
  // printer object. The write sits between BeginChange and EndChange, and no early return may come
  // between them.
  props->SetBool(kPropLandscape, printer.pageLayout().orientation() == QPageLayout::Landscape);
  kernel->EndChange();
}
