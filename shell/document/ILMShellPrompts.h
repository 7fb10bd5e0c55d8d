#pragma once
// The questions and messages of the file commands. The main window answers them with file
// dialogs and message boxes; tests answer them from a script.

#include <QString>
#include <QStringList>

class ILMShellPrompts {
 public:
  enum class Answer { kYes, kNo, kCancel };
  struct SaveChoice {
    QString path;    // empty when cancelled
    int entry = -1;  // index of the chosen filter entry
  };

  virtual ~ILMShellPrompts() = default;
  // The full path of an existing file; empty when cancelled.
  virtual QString AskOpenFile(const QString& title, const QStringList& filters,
                              const QString& folder) = 0;
  virtual SaveChoice AskSaveFile(const QString& title, const QString& initialName,
                                 const QStringList& filters, const QString& defaultSuffix) = 0;
  // "Save changes to <title>?" with Yes, No and Cancel.
  virtual Answer AskSaveChanges(const QString& title) = 0;
  virtual void ShowError(const QString& text) = 0;
  virtual void ShowInfo(const QString& text) = 0;
};
