/*
 * Sets up and runs the tool dialogs in two ways. The spelling, user dictionary and start-up
 * windows are created once by LMRegisterToolDialogs, owned by a static struct and reached through
 * factory controllers. Preferences, about and the window list are built on the stack for one use.
 * The two spelling dialogs work on one shared word list, and every change reported by either is
 * saved through the same function.
 */
#include "dialogs/platform/LMToolDialogs.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <memory>

#include "dialogs/platform/CLMDlgPreferences.h"
#include "dialogs/platform/CLMDlgSpellCheck.h"
#include "dialogs/platform/CLMDlgStartup.h"
#include "dialogs/platform/CLMDlgWindowList.h"
#include "dialogs/spelling/CLMSpellCheckDlgController.h"
#include "dialogs/spelling/LMSpellSettings.h"
#include "dialogs/startup/CLMStartupDlgController.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "view/spelling/CSpellLanguage.h"
#include "view/spelling/SXSpellSettings.h"

namespace {

struct ToolWindows {
  std::unique_ptr<CLMDlgSpellCheck> spelling;
  std::unique_ptr<CLMDlgUserDic> userDic;
  std::unique_ptr<CLMDlgStartup> startup;
};

ToolWindows& Windows() {
  static ToolWindows windows;
  return windows;
}

template <class T>
T* Controller(int32_t key) {
  return CSXDialogFactory::Instance().GetControllerAs<T>(key);
}

void SaveUserWords() {
  // The warning hook may be empty, and calling an empty std::function throws, so it is tested
  // first. Without a hook a failed save passes silently.
  if (!LMWriteUserWords(LMUserWordsPath(), LMUserWords()) && LMSpellingWarning())
    LMSpellingWarning()(QStringLiteral("The user dictionary could not be saved."));
}

void PlaceOverActiveWindow(QWidget* dialog) {
  QWidget* owner = QApplication::activeWindow();
  if (!owner || owner == dialog) return;
  dialog->adjustSize();
  dialog->move(owner->frameGeometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

}  // namespace

std::function<void(const QString&)>& LMSpellingWarning() {
  static std::function<void(const QString&)> warning;
  return warning;
}

void LMRegisterToolDialogs() {
  ToolWindows& w = Windows();
  w.spelling = std::make_unique<CLMDlgSpellCheck>();
  auto spell = std::make_unique<CLMSpellCheckDlgController>();
  spell->SetDialog(w.spelling.get());
  // Both this controller and the dictionary window below get the address of the same word list, so
  // a word added in one is seen by the other.
  spell->SetUserWords(&LMUserWords());
  spell->onWordAdded = SaveUserWords;
  SXRegisterController(kLMSpellCheckKey, std::move(spell));

  w.userDic = std::make_unique<CLMDlgUserDic>();
  w.userDic->SetWords(&LMUserWords());
  w.userDic->onChanged = SaveUserWords;
  auto userDic = std::make_unique<CLMUserDicDlgController>();
  userDic->SetDialog(w.userDic.get());
  SXRegisterController(kLMUserDicKey, std::move(userDic));

  w.startup = std::make_unique<CLMDlgStartup>();
  auto startup = std::make_unique<CLMStartupDlgController>();
  startup->SetDialog(w.startup.get());
  SXRegisterController(kLMStartupKey, std::move(startup));
}

void LMReleaseToolDialogs() {
  // Assigning an empty struct destroys the three windows now, not at static destruction.
  Windows() = ToolWindows{};
}

bool LMShowPreferences(QWidget* parent, SLMPreferencesContext& context) {
  if (!context.values) return false;
  CLMDlgPreferences sheet(parent);
  CLMPreferencesDlgController controller;
  // The order matters: the controller gets its sheet and data first, then the sheet its lists and
  // callbacks, and LoadFromApplication comes last, when there is something to show the values in.
  controller.SetDialog(&sheet);
  controller.InitData();
  sheet.SetWorkspaceThemes(context.workspaceThemes, context.workspaceTheme,
                           context.applyWorkspaceTheme);
  sheet.SetTemplateFolder(context.templateFolder);
  // A copy is captured by value, so the callback does not depend on the context's string.
  const std::string locale = context.systemLocale;
  sheet.SetSpelling(LMInstalledSpellLanguages(CSpellLanguage::DefaultDictionaryFolders()),
                    LMLoadSpellChoice(), [locale](const SLMSpellChoice& choice) {
                      QApplication::setOverrideCursor(Qt::WaitCursor);
                      // The choice is saved before the engine is restarted with it; the wait
                      // cursor covers both, and its set and restore must stay paired.
                      LMSaveSpellChoice(choice);
                      LMRestartSpelling(choice, locale);
                      QApplication::restoreOverrideCursor();
                    });
  sheet.onApplied = context.applied;
  controller.LoadFromApplication(context.values, context.mapThemes);
  const bool ok = controller.RunModal() != 0;
  // Parts the two before both leave the stack at the return.
  controller.SetDialog(nullptr);
  return ok;
}

bool LMShowSpelling(CLMIdeoraViewController& controller, bool noteOnly) {
  auto* spell = Controller<CLMSpellCheckDlgController>(kLMSpellCheckKey);
  if (!spell || !spell->GetDialog()) return false;
  if (!GetSpellCheckerEngine()) {
    QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Spelling"),
                             QStringLiteral("No spelling dictionary is installed."));
    // True although nothing was checked: the command has been answered with a message, while false
    // is kept for a missing dialog.
    return true;
  }
  std::vector<ILMBranchPos*> topics;
  std::vector<ILMBranchPos*> all;
  std::vector<ILMBranchPos*> selected;
  controller.CollectSelectedTopics(selected, &all);
  // Ending the edit also tells whether one was open, which decides the range. With 3 of 10 topics
  // selected, an open edit or `noteOnly` checks just the first selected one; otherwise all 10 are
  // taken. With nothing selected, the first two cases leave the list empty.
  if (controller.EndTopicTextEdit(true)) {
    // The topic whose text was being edited, alone.
    if (!selected.empty()) topics.push_back(selected.front());
  } else if (noteOnly) {
    if (!selected.empty()) topics.push_back(selected.front());
  } else {
    topics = std::move(all);
  }
  spell->SetTexts(controller.GetDocument(), std::move(topics), noteOnly);
  PlaceOverActiveWindow(Windows().spelling.get());
  spell->ShowDialog();
  return true;
}

bool LMShowUserDictionary() {
  auto* userDic = Controller<CLMUserDicDlgController>(kLMUserDicKey);
  if (!userDic || !userDic->GetDialog()) return false;
  PlaceOverActiveWindow(Windows().userDic.get());
  userDic->ShowDialog();
  // The checkers know the changed words from now on.
  if (GetSpellCheckerEngine())
    LMRestartSpelling(LMLoadSpellChoice(), QLocale::system().name().toStdString());
  return true;
}

int32_t LMRunStartupScreen(int32_t* startupAction, const std::function<void()>& onTutorial) {
  auto* startup = Controller<CLMStartupDlgController>(kLMStartupKey);
  if (!startup) return kStartupNothing;
  // Replaced at each run, so the window does not keep a callback from an earlier caller.
  if (Windows().startup) Windows().startup->onTutorial = onTutorial;
  // The caller's variable is handed over by pointer before the run, so it must stay alive until
  // RunModal() returns.
  startup->SetStartupAction(startupAction);
  startup->RunModal();
  return startup->Data() ? startup->Data()->choice : kStartupNothing;
}

void LMShowAbout(QWidget* parent, const QString& version) {
  CLMDlgAbout about(version, parent);
  about.exec();
}

const void* LMShowWindowList(QWidget* parent, const SLMWindowList& list) {
  CLMDlgWindowList dialog(list, parent);
  dialog.exec();
  // The answer is one of the caller's own frame pointers, so it outlasts the dialog; it is null
  // after Cancel.
  return dialog.Chosen();
}
