/*
 * Runs the options window of the web page export, in an outline and a map form, and the window
 * that reports what an export wrote. Each window takes its values through FillFromData; in the
 * options window ApplyToData carries them back, and pressing OK goes through Confirm, which
 * applies first and then tests the target folder. The author and e-mail address come from a second
 * controller, the one for the document properties, and are written back there. The result window
 * only reads its data: the same file list feeds the text box, the preview and the upload request.
 */
#include "dialogs/platform/CLMDlgHtmlExport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "dialogs/docprop/CLMDocPropDlgController.h"
#include "dialogs/platform/CFTPClientDlg.h"
#include "framework/platform/CSXRegistry.h"
#include "document/services/ILMAppShell.h"
#include "view/platform/QtStrings.h"

namespace {
// The factory key under which Properties() asks for the document properties controller.
constexpr int32_t kDocPropKey = 3;
}  // namespace

// The form decides which widgets exist. The map form leaves include_ null, the outline form leaves
// previewBar_ and zoom_ null, so later code must branch on asMap_ or test the pointer before using
// them.
CLMDlgHtmlExport::CLMDlgHtmlExport(bool asMap, QWidget* parent) : QDialog(parent), asMap_(asMap) {
  setWindowTitle(asMap ? QStringLiteral("Save As Web Pages (Map)")
                       : QStringLiteral("Save as Web Pages (Outline)"));
  setObjectName(asMap ? QStringLiteral("webMapExportDialog")
                      : QStringLiteral("webOutlineExportDialog"));
  auto* layout = new QVBoxLayout(this);
  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  auto* optionsLayout = new QGridLayout(options);
  if (asMap) {
    previewBar_ = new QCheckBox(QStringLiteral("Export &Preview Bar"), options);
    zoom_ = new QSpinBox(options);
    zoom_->setRange(kLMWebZoomMin, kLMWebZoomMax);
    zoom_->setAlignment(Qt::AlignRight);
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom, (%):"), options);
    zoomLabel->setBuddy(zoom_);
    optionsLayout->addWidget(previewBar_, 0, 0, 1, 2);
    optionsLayout->addWidget(zoomLabel, 1, 0);
    optionsLayout->addWidget(zoom_, 1, 1);
  } else {
    const char* const names[6] = {"Include &Symbols",         "Include Text &Notes",
                                  "Include &Task Info",       "Include &Hyperlinks",
                                  "Include Text &Formatting", "&Use Numeration"};
    // Two columns, filled row by row: index 3 lands in row 1, column 1. The order of the names
    // must match the value arrays in FillFromData and ApplyToData, which are paired with these
    // boxes by index alone.
    for (int i = 0; i < 6; ++i) {
      include_[i] = new QCheckBox(QString::fromLatin1(names[i]), options);
      optionsLayout->addWidget(include_[i], i / 2, i % 2);
    }
  }
  layout->addWidget(options);

  auto* person = new QGroupBox(QStringLiteral("Author"), this);
  auto* personLayout = new QGridLayout(person);
  exportAuthor_ = new QCheckBox(QStringLiteral("Export &Author"), person);
  author_ = new QLineEdit(person);
  exportEmail_ = new QCheckBox(QStringLiteral("Export &E-mail"), person);
  email_ = new QLineEdit(person);
  personLayout->addWidget(exportAuthor_, 0, 0);
  personLayout->addWidget(author_, 0, 1);
  personLayout->addWidget(exportEmail_, 1, 0);
  personLayout->addWidget(email_, 1, 1);
  layout->addWidget(person);

  auto* fileBox = new QGroupBox(QStringLiteral("Save to"), this);
  auto* fileLayout = new QHBoxLayout(fileBox);
  path_ = new QLineEdit(fileBox);
  path_->setMinimumWidth(360);
  browse_ = new QPushButton(QStringLiteral("..."), fileBox);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then open
  // the file chooser instead of confirming.
  browse_->setAutoDefault(false);
  browse_->setFixedWidth(32);
  fileLayout->addWidget(path_);
  fileLayout->addWidget(browse_);
  layout->addWidget(fileBox);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // OK closes the window only when Confirm agrees; a false result leaves it open with the user's
  // entries intact.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Confirm()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // clicked is emitted for user actions and not for setChecked, so FillFromData has to call
  // EnableEdits itself after setting the boxes.
  connect(exportAuthor_, &QCheckBox::clicked, this, [this] { EnableEdits(); });
  connect(exportEmail_, &QCheckBox::clicked, this, [this] { EnableEdits(); });
  connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

CLMHtmlExportDlgController* CLMDlgHtmlExport::ExportController() const {
  return dynamic_cast<CLMHtmlExportDlgController*>(GetController());
}

// Null when the factory has no such controller. Callers then show empty author and e-mail fields
// and skip writing them back.
CLMDocPropDlgData* CLMDlgHtmlExport::Properties() const {
  auto* props = CSXDialogFactory::Instance().GetControllerAs<CLMDocPropDlgController>(kDocPropKey);
  return props ? props->Data() : nullptr;
}

// After the base class has refreshed, the path goes through the same extension step as in
// ApplyToData, so the user sees the name in the form that will be stored. The return value is the
// base class's alone.
bool CLMDlgHtmlExport::UpdateFromController() {
  const bool ok = CSXDialog::UpdateFromController();
  path_->setText(ToQString(LMWebPathWithExtension(FromQString(path_->text()))));
  path_->setCursorPosition(path_->text().size());
  return ok;
}

void CLMDlgHtmlExport::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMHtmlExportDlgData*>(data);
  CLMHtmlExportDlgController* c = ExportController();
  // Both are needed, since the controller supplies the default name further down. If either is
  // missing, the widgets keep what they show.
  if (!d || !c) return;
  if (asMap_) {
    previewBar_->setChecked(d->map.exportPreviewBar);
    zoom_->setValue(d->map.zoom);
    exportAuthor_->setChecked(d->map.exportAuthor);
    exportEmail_->setChecked(d->map.exportEmail);
  } else {
    const bool values[6] = {d->outline.includeSymbols,    d->outline.includeNotes,
                            d->outline.includeTaskInfo,   d->outline.includeHyperlinks,
                            d->outline.includeFormatting, d->outline.useNumeration};
    for (int i = 0; i < 6; ++i) include_[i]->setChecked(values[i]);
    exportAuthor_->setChecked(d->outline.exportAuthor);
    exportEmail_->setChecked(d->outline.exportEmail);
  }
  CLMDocPropDlgData* props = Properties();
  author_->setText(props ? ToQString(props->author.GetValue()) : QString());
  email_->setText(props ? ToQString(props->email.GetValue()) : QString());
  QString path = ToQString(d->GetFilePath());
  // With no stored path, one is proposed from the documents folder, or the home folder if the
  // platform names none. The folder is created at once because Confirm refuses a path whose folder
  // does not exist. A default name "Plan" in /home/u/Documents gives /home/u/Documents/Plan.
  if (path.isEmpty()) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    QDir().mkpath(folder);
    path = QDir(folder).filePath(ToQString(c->GetDefaultName()));
  }
  path_->setText(path);
  path_->setCursorPosition(path.size());
  EnableEdits();
  // A document of one page has no preview bar: the box shows cleared and cannot be ticked.
  if (previewBar_) previewBar_->setEnabled(previewBar_->isChecked());
}

void CLMDlgHtmlExport::EnableEdits() {
  author_->setEnabled(exportAuthor_->isChecked());
  email_->setEnabled(exportEmail_->isChecked());
}

// Returns false, with nothing written, when there is no controller or no data. Otherwise the
// options, the path and the ticked properties are all stored, without testing whether the folder
// exists.
bool CLMDlgHtmlExport::ApplyToData() {
  CLMHtmlExportDlgController* c = ExportController();
  CLMHtmlExportDlgData* d = c ? c->Data() : nullptr;
  if (!d) return false;
  if (asMap_) {
    d->map.exportPreviewBar = previewBar_->isChecked();
    d->map.zoom = zoom_->value();
    d->map.exportAuthor = exportAuthor_->isChecked();
    d->map.exportEmail = exportEmail_->isChecked();
  } else {
    // Pointers to the fields, in the order of include_, so that one loop can store all six.
    bool* values[6] = {&d->outline.includeSymbols,    &d->outline.includeNotes,
                       &d->outline.includeTaskInfo,   &d->outline.includeHyperlinks,
                       &d->outline.includeFormatting, &d->outline.useNumeration};
    for (int i = 0; i < 6; ++i) *values[i] = include_[i]->isChecked();
    d->outline.exportAuthor = exportAuthor_->isChecked();
    d->outline.exportEmail = exportEmail_->isChecked();
  }
  // The field is updated before the path is stored, so data and display agree and Confirm can read
  // the final path from the field.
  path_->setText(ToQString(LMWebPathWithExtension(FromQString(path_->text()))));
  d->SetFilePath(FromQString(path_->text()));
  // The edits change the document's own properties.
  if (CLMDocPropDlgData* props = Properties()) {
    // An unticked box leaves the property as it was, whatever text its disabled field still holds.
    if (exportAuthor_->isChecked()) props->author.SetValue(FromQString(author_->text()));
    if (exportEmail_->isChecked()) props->email.SetValue(FromQString(email_->text()));
  }
  return true;
}

// The options are already in the data when the folder is tested, so a refused path does not undo
// them. problem_ is cleared first, so that it describes the latest attempt.
bool CLMDlgHtmlExport::Confirm() {
  problem_.clear();
  if (!ApplyToData()) return false;
  const QString path = path_->text();
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return false;
  // "/home/u/page.html" has its last slash at 7 and gives "/home/u". For "/page.html" the slash is
  // at 0 and left(0) would be empty, so the root is named explicitly.
  const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
  if (QFileInfo(folder).isDir()) return true;
  problem_ = QStringLiteral("Invalid path!");
  // With quietMessages set no box blocks the caller, who can still read the text through
  // LastProblem().
  if (!quietMessages) QMessageBox::warning(this, windowTitle(), problem_);
  return false;
}

void CLMDlgHtmlExport::OnBrowse() {
  const QString proposed = ToQString(LMWebPathWithoutExtension(FromQString(path_->text())));
  const QString chosen = QFileDialog::getSaveFileName(
      this, windowTitle(), proposed, QStringLiteral("Web Page Files (*.html *.htm)"));
  // The chooser returns an empty string when it is cancelled; the path then stays unchanged.
  if (chosen.isEmpty()) return;
  path_->setText(ToQString(LMWebPathWithoutExtension(FromQString(chosen)) + u".html"));
  path_->setCursorPosition(path_->text().size());
}

// Fills the widgets before showing the window, then blocks until it closes. True means that
// Confirm succeeded; Cancel gives false.
bool CLMDlgHtmlExport::RunModal() {
  UpdateFromController();
  // Where the page goes is what is most often changed.
  path_->setFocus();
  return exec() == QDialog::Accepted;
}

CLMDlgHtmlResult::CLMDlgHtmlResult(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Save as Web Page Result"));
  setObjectName(QStringLiteral("webExportResultDialog"));
  auto* layout = new QVBoxLayout(this);
  outcome_ = new QLabel(this);
  outcome_->setWordWrap(true);
  layout->addWidget(outcome_);
  layout->addWidget(new QLabel(QStringLiteral("Files generated:"), this));
  files_ = new QPlainTextEdit(this);
  files_->setReadOnly(true);
  files_->setLineWrapMode(QPlainTextEdit::NoWrap);
  files_->setMinimumSize(480, 200);
  layout->addWidget(files_);
  auto* buttons = new QDialogButtonBox(this);
  // Buttons with the action role do not emit accepted or rejected, so Preview and Upload leave the
  // window open.
  preview_ = buttons->addButton(QStringLiteral("&Preview"), QDialogButtonBox::ActionRole);
  upload_ = buttons->addButton(QStringLiteral("&Upload..."), QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Ok)->setDefault(true);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(preview_, &QPushButton::clicked, this, [this] { Preview(); });
  connect(upload_, &QPushButton::clicked, this, [this] { Upload(); });
}

// Built afresh on each call from the controller's data, not from the text box. Without result data
// the local list keeps its default, while the mode flags and the sub-folder are still set.
SLMFtpRequest CLMDlgHtmlResult::UploadRequest() const {
  SLMFtpRequest request;
  request.download = false;
  request.folderMode = true;
  auto* d =
      GetController() ? dynamic_cast<CLMHtmlResultDlgData*>(GetController()->GetData()) : nullptr;
  if (d) request.local = ToQString(d->GetFileList());
  request.subFolder = ToQString(uploadFolder_);
  return request;
}

void CLMDlgHtmlResult::Upload() {
  CFTPClientDlg dialog(this, UploadRequest(), &SXGetRegistry().Root(), nullptr);
  dialog.exec();
}

void CLMDlgHtmlResult::FillFromData(CSXDlgData* data) {
  auto* d = dynamic_cast<CLMHtmlResultDlgData*>(data);
  if (!d) return;
  outcome_->setText(d->complete
                        ? QStringLiteral("Export to HTML complete.")
                        : QStringLiteral("The export did not finish: %1").arg(ToQString(d->error)));
  // One path a line.
  QString list = ToQString(d->GetFileList());
  // The stored list may separate paths with CR LF: "a\r\nb" becomes "a\nb" before it is shown.
  list.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  files_->setPlainText(list);
}

bool CLMDlgHtmlResult::Preview() {
  auto* d =
      GetController() ? dynamic_cast<CLMHtmlResultDlgData*>(GetController()->GetData()) : nullptr;
  const SXString page = d ? LMFirstWebPage(d->GetFileList()) : SXString();
  if (page.empty()) return false;
  // The local path is turned into a file URL first, as the shell opens URLs. The result is
  // whatever the shell reports.
  return LMGetAppShell().OpenUrl(FromQString(QUrl::fromLocalFile(ToQString(page)).toString()));
}

bool CLMDlgHtmlResult::RunModal() {
  UpdateFromController();
  return exec() == QDialog::Accepted;
}
