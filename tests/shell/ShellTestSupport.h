#pragma once
// Scripted answers for the file commands' questions, and a fixture with a document manager.

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

#include "shell/document/CWLMDocumentManager.h"
#include "shell/document/ILMShellPrompts.h"

namespace ideora::test {

class ScriptedPrompts : public ILMShellPrompts {
 public:
  std::deque<QString> openAnswers;
  std::deque<SaveChoice> saveAnswers;
  std::deque<Answer> saveChangesAnswers;
  QStringList errors;
  QStringList infos;
  QStringList saveTitles;
  QStringList saveInitialNames;
  int saveChangesAsked = 0;

  QString AskOpenFile(const QString&, const QStringList&, const QString&) override {
    if (openAnswers.empty()) return {};
    QString a = openAnswers.front();
    openAnswers.pop_front();
    return a;
  }
  SaveChoice AskSaveFile(const QString& title, const QString& initialName, const QStringList&,
                         const QString&) override {
    saveTitles.append(title);
    saveInitialNames.append(initialName);
    if (saveAnswers.empty()) return {};
    SaveChoice a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
  }
  Answer AskSaveChanges(const QString&) override {
    ++saveChangesAsked;
    if (saveChangesAnswers.empty()) return Answer::kCancel;
    Answer a = saveChangesAnswers.front();
    saveChangesAnswers.pop_front();
    return a;
  }
  void ShowError(const QString& text) override { errors.append(text); }
  void ShowInfo(const QString& text) override { infos.append(text); }
};

}  // namespace ideora::test
