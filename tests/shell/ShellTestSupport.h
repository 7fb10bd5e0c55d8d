/*
 * Stands in for the user and for the view while shell code is tested. A test fills the answer
 * queues or the tables first, runs the code, then reads back what was recorded. Scripted questions
 * never block, because an empty queue gives a default answer at once. WaitFor serves results that
 * arrive later through the event loop.
 */
#pragma once
// Scripted answers for the file commands' questions, and a fixture with a document manager.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "framework/notify/CSXNotification.h"
#include "shell/frames/ILMViewController.h"

#include "shell/document/CWLMDocumentManager.h"
#include "shell/document/ILMShellPrompts.h"

namespace ideora::test {

// Each kind of question has its own queue, used up from the front, so answers of one kind must be
// pushed in the order in which the questions will come.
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
    // Without a scripted answer the result is a null string.
    if (openAnswers.empty()) return {};
    QString a = openAnswers.front();
    openAnswers.pop_front();
    return a;
  }
  SaveChoice AskSaveFile(const QString& title, const QString& initialName, const QStringList&,
                         const QString&) override {
    // Recorded before the queue is looked at, so a question without a scripted answer still leaves
    // its title and name.
    saveTitles.append(title);
    saveInitialNames.append(initialName);
    if (saveAnswers.empty()) return {};
    SaveChoice a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
  }
  Answer AskSaveChanges(const QString&) override {
    ++saveChangesAsked;
    // An unscripted question counts as cancelled, while saveChangesAsked still shows that it was
    // put.
    if (saveChangesAnswers.empty()) return Answer::kCancel;
    Answer a = saveChangesAnswers.front();
    saveChangesAnswers.pop_front();
    return a;
  }
  void ShowError(const QString& text) override { errors.append(text); }
  void ShowInfo(const QString& text) override { infos.append(text); }
};

// Records what the window asks and answers the update queries from a table.
class RecordingController : public ILMViewController {
 public:
  std::vector<int32_t> executed;
  std::set<int32_t> disabled;
  std::set<int32_t> checked;
  std::vector<double> zooms;
  std::vector<int32_t> arrangements;
  int32_t fit = 150;
  int32_t drawingTool = -1;
  bool freehand = false;
  bool floating = false;

  void ExecuteMapCommand(int32_t id) override { executed.push_back(id); }
  void UpdateMapCommand(int32_t id, CSXCmdUI* ui) override {
    // An id in neither set comes out enabled and unchecked.
    ui->Enable(!disabled.count(id));
    ui->SetCheck(checked.count(id) ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked);
  }
  void SetZoom(double factor) override { zooms.push_back(factor); }
  void ScrollRegionIntoView(int32_t) override {}
  int32_t ComputeFitZoom(int32_t) override { return fit; }
  bool CheckSelectionKinds(int32_t) override { return true; }
  // Shares the list with ExecuteMapCommand, so the order between the two kinds of command is kept.
  void ArrangeMap(int32_t id) override { executed.push_back(id); }
  bool IsArrangeChecked(int32_t id) override { return checked.count(id) != 0; }
  void SetViewArrangement(int32_t a) override { arrangements.push_back(a); }
  void SetToolMode(int32_t tool, bool freehandTopic, bool floatingTopic) override {
    drawingTool = tool;
    freehand = freehandTopic;
    floating = floatingTopic;
  }
  void SetHandScroll(bool on) override { hand = on; }
  bool IsFloatingTopicPending() override { return floating; }
  bool hand = false;
};

// Runs the event loop until the condition holds or the time is up; the condition's last answer.
template <class Condition>
bool WaitFor(Condition condition, int milliseconds = 2000) {
  QElapsedTimer timer;
  timer.start();
  // The condition is asked before the clock, so one that already holds returns without running any
  // events.
  while (!condition() && timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  // Asked once more, so a change made in the last pass still counts. The condition must therefore
  // bear being called again after it has held.
  return condition();
}

}  // namespace ideora::test
