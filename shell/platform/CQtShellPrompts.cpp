/*
 * Puts each question to the user in a modal dialog over parent_ and returns only once it is
 * answered. The two file dialogs give the chosen path, or an empty result when the user backs out,
 * so callers test for that instead of an error. The message boxes share one caption.
 */
#include "shell/platform/CQtShellPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {
const QString kCaption = QStringLiteral("Quorvane IDEORA 5");
}

QString CQtShellPrompts::AskOpenFile(const QString& title, const QStringList& filters,
                                     const QString& folder) {
  QFileDialog dialog(parent_, title, folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  // Both tests are needed: first() on an empty list is not allowed, even after an accepted dialog.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

ILMShellPrompts::SaveChoice CQtShellPrompts::AskSaveFile(const QString& title,
                                                         const QString& initialName,
                                                         const QStringList& filters,
                                                         const QString& defaultSuffix) {
  QFileDialog dialog(parent_, title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(defaultSuffix);
  if (!initialName.isEmpty()) dialog.selectFile(initialName);
  SaveChoice choice;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return choice;
  choice.path = dialog.selectedFiles().first();
  // The position of the chosen filter in the caller's list: the second filter gives 1, and text
  // not found there gives -1.
  choice.entry = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  return choice;
}

ILMShellPrompts::Answer CQtShellPrompts::AskSaveChanges(const QString& title) {
  const auto button = QMessageBox::question(
      parent_, kCaption, QStringLiteral("Save changes to %1?").arg(title),
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (button == QMessageBox::Yes) return Answer::kYes;
  if (button == QMessageBox::No) return Answer::kNo;
  // Escape and closing the box end here too, as Cancel is among the buttons.
  return Answer::kCancel;
}

void CQtShellPrompts::ShowError(const QString& text) {
  QMessageBox::critical(parent_, kCaption, text);
}

void CQtShellPrompts::ShowInfo(const QString& text) {
  QMessageBox::information(parent_, kCaption, text);
}
