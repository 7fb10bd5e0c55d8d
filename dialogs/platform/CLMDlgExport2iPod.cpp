#include "dialogs/platform/CLMDlgExport2iPod.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "interchange/ipod/CWLMIPodExporter.h"

CLMDlgExport2iPod::CLMDlgExport2iPod(QWidget* parent, CLMDocument& document, int mode,
                                     const QString& title)
    : QDialog(parent), document_(document), mode_(mode) {
  setWindowTitle(mode == 1 ? QStringLiteral("Export Outline to iPod")
                           : QStringLiteral("Export Text Notes to iPod"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  name_ = new QLineEdit(title, this);
  folder_ = new QLineEdit(this);
  const auto players = LMFindPlayerNotesFolders();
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
    const QString chosen = QFileDialog::getExistingDirectory(this, QString(), folder_->text());
    if (!chosen.isEmpty()) folder_->setText(chosen);
  });
  setMinimumWidth(420);
}

bool CLMDlgExport2iPod::DoExport() {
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
