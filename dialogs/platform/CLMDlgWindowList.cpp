/*
 * Turns a list of window titles into a modal choice and hands back the frame pointer at the chosen
 * row. Titles and frames are parallel: row 2 of the list stands for frames[2], so both must keep
 * one order.
 */
#include "dialogs/platform/CLMDlgWindowList.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CLMDlgWindowList::CLMDlgWindowList(SLMWindowList list, QWidget* parent)
    : QDialog(parent), windows_(std::move(list)) {
  setWindowTitle(QStringLiteral("Windows"));
  setObjectName(QStringLiteral("windowListDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Choose window to go:"), this));
  list_ = new QListWidget(this);
  for (const std::u16string& title : windows_.titles)
    list_->addItem(QString::fromStdU16String(title));
  // Selecting a row beforehand lets OK work at once; an empty list is left without a current row,
  // which Chosen() answers with null.
  if (list_->count() > 0) list_->setCurrentRow(static_cast<int>(windows_.selected));
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

const void* CLMDlgWindowList::Chosen() const {
  if (result() != QDialog::Accepted) return nullptr;
  const int row = list_->currentRow();
  // The row comes from the titles, so it is checked against the frames as well before indexing.
  if (row < 0 || static_cast<size_t>(row) >= windows_.frames.size()) return nullptr;
  return windows_.frames[static_cast<size_t>(row)];
}
