/*
 * Two modal dialogs gather a name, a folder and options, run an export of the document and close
 * once it succeeds. Each overrides accept(), so OK runs the export first and a failure leaves the
 * dialog open with its entries intact. The text dialog hands its work to CWLMIPodExporter, the
 * picture dialog to LMExportMapPictures. Both hold the document by reference, so it has to outlive
 * them. The picture dialog also passes its last choices on to later ones through a static record.
 */
#include "dialogs/platform/CLMDlgExport2iPod.h"

#include <QApplication>
#include <algorithm>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QGroupBox>
#include <QDir>
#include <QVBoxLayout>

#include "interchange/ipod/CWLMIPodExporter.h"

CLMDlgExport2iPod::CLMDlgExport2iPod(QWidget* parent, CLMDocument& document, int mode,
                                     const QString& title)
    : QDialog(parent), document_(document), mode_(mode) {
  // Mode 1 means the outline and any other value means text notes; DoExport makes the same split,
  // so title and output agree.
  setWindowTitle(mode == 1 ? QStringLiteral("Export Outline to iPod")
                           : QStringLiteral("Export Text Notes to iPod"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  name_ = new QLineEdit(title, this);
  folder_ = new QLineEdit(this);
  const auto players = LMFindPlayerNotesFolders();
  // The first player found supplies the folder; with none the field starts empty and the hint
  // below asks for one.
  if (!players.empty()) folder_->setText(QString::fromStdString(players.front().notesFolder));
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_);
  folderRow->addWidget(browse);
  form->addRow(QStringLiteral("Set file name: "), name_);
  form->addRow(QStringLiteral("Notes folder:"), folderRow);
  layout->addLayout(form);
  auto* hint = new QLabel(
      players.empty()
          ? QStringLiteral("No player was found. Connect it, mount it as a disk, or choose a "
                           "folder.")
          : QStringLiteral("Connect your iPod to the computer before export, and make sure that "
                           "\"Enable disk use\" is selected."),
      this);
  hint->setWordWrap(true);
  layout->addWidget(hint);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CLMDlgExport2iPod::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, [this] {
    // The picker opens at the folder now in the field. It returns an empty string on Cancel, and
    // then the typed folder stays.
    const QString chosen = QFileDialog::getExistingDirectory(this, QString(), folder_->text());
    if (!chosen.isEmpty()) folder_->setText(chosen);
  });
  setMinimumWidth(420);
}

bool CLMDlgExport2iPod::DoExport() {
  // Outer blanks are dropped before the check, so " Talk " is exported as "Talk". A refused name
  // ends the method before the exporter is created.
  const std::string name = name_->text().trimmed().toStdString();
  if (!CLMIPodTextWriter::IsValidName(name)) {
    QMessageBox::information(this, QStringLiteral("iPod"),
                             QStringLiteral("The file name cannot hold \"/\" or \"\\\"."));
    return false;
  }
  CWLMIPodExporter exporter(document_);
  const std::string folder = folder_->text().toStdString();
  const bool ok =
      mode_ == 1 ? exporter.ExportOutline(folder, name) : exporter.ExportNotes(folder, name);
  const QString result = mode_ == 1 ? (ok ? QStringLiteral("Outline export to iPod success")
                                          : QStringLiteral("Outline export to iPod unsuccess"))
                                    : (ok ? QStringLiteral("Export notes to iPod success")
                                          : QStringLiteral("Export notes to iPod unsuccess"));
  QMessageBox::information(this, QStringLiteral("iPod"), result);
  // Both outcomes have been reported by now; the flag decides in accept() whether the dialog
  // closes.
  return ok;
}

void CLMDlgExport2iPod::accept() {
  if (DoExport()) QDialog::accept();
}

void LMShowExport2iPod(CLMDocument* document, int mode, const QString& title) {
  if (document == nullptr) return;
  CLMDlgExport2iPod dialog(QApplication::activeWindow(), *document, mode, title);
  dialog.exec();
}

namespace {
// The choices stay for the next export of the run.
struct MapChoices {
  QString path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  SLMPlayerPictures pictures;
};
// The record is built at the first call, so the Pictures location is looked up when a map dialog
// first opens rather than at program start. The constructor and ExportMapPictures share this one
// object.
MapChoices& LastMapChoices() {
  static MapChoices last;
  return last;
}
}  // namespace

CLMDlgExportMap2iPod::CLMDlgExportMap2iPod(QWidget* parent, CLMDocument& document,
                                           const QString& folderName)
    : QDialog(parent), document_(document) {
  setWindowTitle(QStringLiteral("Export map to iPod"));
  auto* layout = new QVBoxLayout(this);
  auto* formats = new QGroupBox(QStringLiteral("Image format"), this);
  auto* formatRow = new QHBoxLayout(formats);
  const char* formatNames[2] = {"JPEG", "PNG"};
  for (int i = 0; i < 2; ++i) {
    // Qt makes radio buttons with the same parent exclusive, so the two group boxes keep format
    // and size independent. The array index is also the stored value: format 1 is PNG, and size 3
    // is 1024x768.
    format_[i] = new QRadioButton(QString::fromLatin1(formatNames[i]), formats);
    formatRow->addWidget(format_[i]);
  }
  auto* sizes = new QGroupBox(QStringLiteral("Image size"), this);
  auto* sizeRow = new QHBoxLayout(sizes);
  const char* sizeNames[4] = {"320x240", "640x480", "800x600", "1024x768"};
  for (int i = 0; i < 4; ++i) {
    size_[i] = new QRadioButton(QString::fromLatin1(sizeNames[i]), sizes);
    sizeRow->addWidget(size_[i]);
  }
  layout->addWidget(formats);
  layout->addWidget(sizes);
  auto* form = new QFormLayout;
  name_ = new QLineEdit(folderName, this);
  path_ = new QLineEdit(LastMapChoices().path, this);
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(path_);
  pathRow->addWidget(browse);
  form->addRow(QStringLiteral("Images folder name:"), name_);
  layout->addLayout(form);
  auto* pathLabel = new QLabel(
      QStringLiteral("Path for synchronization (the folder your music library takes pictures "
                     "from):"),
      this);
  pathLabel->setWordWrap(true);
  layout->addWidget(pathLabel);
  layout->addLayout(pathRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CLMDlgExportMap2iPod::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(this, QString(), path_->text());
    if (!chosen.isEmpty()) path_->setText(chosen);
  });
  // Clamping keeps the index inside the arrays, so one button in each group starts checked: a size
  // of 7 would select 3, and -1 would select 0.
  format_[std::clamp(LastMapChoices().pictures.format, 0, 1)]->setChecked(true);
  size_[std::clamp(LastMapChoices().pictures.size, 0, 3)]->setChecked(true);
  setMinimumWidth(460);
}

bool CLMDlgExportMap2iPod::ExportMapPictures() {
  SLMPlayerPictures choice;
  choice.format = format_[1]->isChecked() ? 1 : 0;
  for (int i = 0; i < 4; ++i)
    if (size_[i]->isChecked()) choice.size = i;
  // The choices are kept before the question and the export, so they survive a No or a failed
  // export.
  LastMapChoices().pictures = choice;
  LastMapChoices().path = path_->text();
  const QString name = name_->text().trimmed();
  const QDir base(path_->text());
  // An empty path is tested first because QDir takes it as the current directory. With path /pics
  // and name Map, the question comes when /pics/Map exists. A missing path or an invalid name
  // skips the question and goes on to the export call, whose result decides.
  if (!path_->text().isEmpty() && base.exists() && base.exists(name) &&
      CLMIPodTextWriter::IsValidName(name.toStdString())) {
    // Quiet mode answers Yes without a box. Otherwise No is the default button, so pressing Enter
    // keeps the existing pictures.
    const auto asked =
        quietMessages ? QMessageBox::Yes
                      : QMessageBox::question(this, QStringLiteral("iPod"),
                                              QStringLiteral("This folder exists. Its pictures "
                                                             "will be replaced. Continue?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (asked != QMessageBox::Yes) return false;
  }
  std::vector<std::string> written;
  std::string error;
  const bool ok = LMExportMapPictures(document_, path_->text().toStdString(), name.toStdString(),
                                      choice, &written, &error);
  // The text is stored in quiet mode too, where LastMessage() is the way to read it. On failure it
  // is the error filled in by the export call.
  message_ = ok ? QStringLiteral("Map success exported to pictures in folder %1")
                      .arg(base.filePath(name) + QLatin1Char('/'))
                : QString::fromStdString(error);
  if (!quietMessages) QMessageBox::information(this, QStringLiteral("iPod"), message_);
  return ok;
}

void CLMDlgExportMap2iPod::accept() {
  if (ExportMapPictures()) QDialog::accept();
}

void LMShowExportMap2iPod(CLMDocument* document, const QString& folderName) {
  if (document == nullptr) return;
  CLMDlgExportMap2iPod dialog(QApplication::activeWindow(), *document, folderName);
  dialog.exec();
}
