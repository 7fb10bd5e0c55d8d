#pragma once
// The file commands' questions as Qt file dialogs and message boxes over the main window.
// Qt's own dialogs are used so that they look and behave the same on every desktop.

#include "shell/document/ILMShellPrompts.h"

class QWidget;

class CQtShellPrompts : public ILMShellPrompts {
 public:
  explicit CQtShellPrompts(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  QString AskOpenFile(const QString& title, const QStringList& filters,
                      const QString& folder) override;
  SaveChoice AskSaveFile(const QString& title, const QString& initialName,
                         const QStringList& filters, const QString& defaultSuffix) override;
  Answer AskSaveChanges(const QString& title) override;
  void ShowError(const QString& text) override;
  void ShowInfo(const QString& text) override;

 private:
  QWidget* parent_;
};
