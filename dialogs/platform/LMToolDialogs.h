#pragma once
// The dialogs of the Tools, Window and Help menus and of start-up: the spelling and user
// dictionary dialogs and the start-up screen, registered with the dialog factory with their
// windows; the preferences sheet, the window list and the about box, built for each use.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/preferences/CLMPreferencesDlgController.h"
#include "dialogs/windows/LMWindowList.h"

class CLMIdeoraViewController;
class QWidget;

inline constexpr int32_t kLMSpellCheckKey = 23;
inline constexpr int32_t kLMUserDicKey = 24;
inline constexpr int32_t kLMStartupKey = 32;

void LMRegisterToolDialogs();
// At exit, before the other dialogs go.
void LMReleaseToolDialogs();

// What the preferences sheet works on.
struct SLMPreferencesContext {
  SLMPreferences* values = nullptr;  // the program's; every applied change lands here at once
  std::vector<SXString> mapThemes;   // display names, in list order
  QStringList workspaceThemes;
  int workspaceTheme = 0;
  std::function<void(int)> applyWorkspaceTheme;
  QString templateFolder;
  std::string systemLocale;  // for the spelling engine made again after the Spelling page
  // After each apply the pages all took: the program uses the values at once.
  std::function<void()> applied;
};
// Tools > Preferences: true when closed with OK (Apply Now keeps its values either way).
bool LMShowPreferences(QWidget* parent, SLMPreferencesContext& context);

// Tools > Spelling over the page of the controller: the note of the first selected topic only
// when `noteOnly`, else every topic's text and note. An open topic edit is ended first and then
// only its topic is checked. False when the dialog is not registered.
bool LMShowSpelling(CLMIdeoraViewController& controller, bool noteOnly);
// Tools > Edit User Dictionary: the user words are saved and the engine knows them afterwards.
bool LMShowUserDictionary();
// Tells problems found in user.dic (shown once, by the program's start-up).
std::function<void(const QString&)>& LMSpellingWarning();

// The start-up screen through its controller: the choice (0 when nothing), with the start-up
// action read and, when the user ticked the check spot, set to 1.
int32_t LMRunStartupScreen(int32_t* startupAction, const std::function<void()>& onTutorial);

void LMShowAbout(QWidget* parent, const QString& version);
// Window > Windows: the chosen window, null when none.
const void* LMShowWindowList(QWidget* parent, const SLMWindowList& list);
