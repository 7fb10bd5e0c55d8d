/*
 * Carries out the application's file commands and its start-up action by turning each into a call
 * on the document manager. A command that needs a file asks the prompts for a path, takes an empty
 * one as cancelled and passes the rest on to be opened. How ".txt" and ".xml" files are read
 * travels beside the path, in fields of the manager that must be set before the open. The start-up
 * screen's choices run the same handlers as the menu. Changes to preferences_ stay in memory here;
 * no handler calls Save.
 */
#include "shell/app/CQVIdeoraApp.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include "dialogs/platform/CLMDlgStartup.h"
#include "dialogs/platform/LMToolDialogs.h"
#include "dialogs/startup/CLMStartupDlgController.h"
#include "framework/dialogs/CSXDialogFactory.h"
#include "shell/app/CLMApplication.h"

#include "shell/app/CLMShellSettings.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/document/CWLMDocumentManager.h"
#include "shell/document/ILMShellPrompts.h"
#include "shell/document/LMFileTypes.h"

namespace {
const QString kPreferences = QStringLiteral("Preferences");

// A value outside the range is replaced, not clamped: 7 with the range 0 to 3 and fallback 0 gives
// 0, not 3. Both ends belong to the range, and a missing value gives the fallback too.
int InRange(std::optional<int> value, int low, int high, int fallback) {
  return value && *value >= low && *value <= high ? *value : fallback;
}
}  // namespace

LMShellPreferences LMShellPreferences::Load() {
  LMShellPreferences p;
  p.startupAction =
      InRange(CLMShellSettings::ReadInt(kPreferences, QStringLiteral("StartupAction")), 0, 3, 0);
  p.defaultView =
      InRange(CLMShellSettings::ReadInt(kPreferences, QStringLiteral("DefaultView")), 0, 2, 0);
  p.templateFolder =
      CLMShellSettings::ReadString(kPreferences, QStringLiteral("TemplateFolderPath"))
          .value_or(QString());
  p.templatePath = CLMShellSettings::ReadString(kPreferences, QStringLiteral("TemplatePath"))
                       .value_or(QString());
  return p;
}

// Each value opens and closes the group by itself, so a failed write does not stop the ones after
// it. The results are not passed on to the caller.
void LMShellPreferences::Save() const {
  CLMShellSettings::WriteInt(kPreferences, QStringLiteral("StartupAction"), startupAction);
  CLMShellSettings::WriteInt(kPreferences, QStringLiteral("DefaultView"), defaultView);
  CLMShellSettings::WriteString(kPreferences, QStringLiteral("TemplateFolderPath"), templateFolder);
  CLMShellSettings::WriteString(kPreferences, QStringLiteral("TemplatePath"), templatePath);
}

// A range sends several ids to one handler, which tells them apart by the id it receives. OnImport
// also gets ids that have no row in its table, and answers those with a message.
SX_BEGIN_COMMAND_TABLE(CQVIdeoraApp, CSXResponder)
SX_ON_COMMAND(lmcmd::kFileNew, OnFileNew)
SX_ON_COMMAND(lmcmd::kFileOpen, OnFileOpen)
SX_ON_COMMAND_RANGE(lmcmd::kFileMruFirst, lmcmd::kFileMruLast, OnRecentFile)
SX_ON_COMMAND(lmcmd::kFileBrowseTemplates, OnBrowseTemplates)
SX_ON_COMMAND(lmcmd::kImportMindManager, OnImport)
SX_ON_COMMAND_RANGE(lmcmd::kImportProjectDocument, lmcmd::kImportProjectXml, OnImport)
SX_ON_COMMAND_RANGE(lmcmd::kImportRtfOutline, lmcmd::kImportNumberedOutline, OnImport)
SX_ON_COMMAND(lmcmd::kImportOpml, OnImport)
SX_ON_COMMAND(lmcmd::kImportOutlook, OnImportTaskList)
SX_ON_COMMAND(lmcmd::kFileOpenFromFtp, OnOpenFromFtp)
SX_ON_COMMAND(lmcmd::kFileNewBrainstorming, OnNewBrainstorming)
SX_ON_COMMAND(lmcmd::kAppExit, OnAppExit)
SX_ON_COMMAND(lmcmd::kStartupDialog, OnStartupDialog)
SX_END_COMMAND_TABLE()

CQVIdeoraApp::CQVIdeoraApp(CWLMDocumentManager* manager, ILMShellPrompts* prompts,
                           LMShellPreferences preferences)
    : manager_(manager), prompts_(prompts), preferences_(std::move(preferences)) {}

void CQVIdeoraApp::RunStartupAction() {
  switch (preferences_.startupAction) {
    case 0:
      OnStartupDialog();
      break;
    case 1:
      NewDocument();
      break;
    case 2:
      // A template that is gone opens nothing; the document layer has told why.
      if (!preferences_.templatePath.isEmpty())
        manager_->OpenTemplateAsNew(QFileInfo(preferences_.templatePath).absoluteFilePath());
      break;
    case 3: {
      const QString recent = GetMostRecentFile();
      // Without a readable recent file nothing opens, and no new map takes its place.
      if (!recent.isEmpty()) OpenFile(recent);
      break;
    }
    // Load lets only 0 to 3 through, but the preferences can also be set by other code; any other
    // number does nothing.
    default:
      break;
  }
}

QString CQVIdeoraApp::GetMostRecentFile() const {
  // Only the first entry is tried; when it cannot be read, the later ones are not looked at.
  const QString first = manager_->Recent().At(0);
  if (first.isEmpty()) return {};
  QFile file(first);
  // Opening the file proves that it can be read, which a test for existence would not. It closes
  // again when the local object goes.
  return file.open(QIODevice::ReadOnly) ? first : QString();
}

CWLMDocument* CQVIdeoraApp::NewDocument() {
  return manager_->NewDocument();
}

CWLMDocument* CQVIdeoraApp::OpenFile(const QString& path) {
  return manager_->OpenDocumentFile(path);
}

void CQVIdeoraApp::OnFileNew() {
  NewDocument();
}

void CQVIdeoraApp::OnFileOpen() {
  // Both choices are set back because an earlier import can leave its own behind: a numbered
  // outline import leaves textOutlineKind at 1, and a plain open would then read a ".txt" file
  // that way.
  manager_->textOutlineKind = 0;
  manager_->xmlAsMindManager = false;
  const QString path = prompts_->AskOpenFile(QStringLiteral("Open"), LMOpenFilter(), QString());
  if (!path.isEmpty()) OpenFile(path);
}

void CQVIdeoraApp::OnRecentFile(int32_t id) {
  // The id's distance from the first recent-file id is the place in the list, so kFileMruFirst + 2
  // opens the entry at place 2.
  const QString path = manager_->Recent().At(id - lmcmd::kFileMruFirst);
  if (path.isEmpty()) return;
  // A recent file that no longer opens leaves the list.
  if (OpenFile(path) == nullptr) {
    // The list is shortened and saved before onChanged runs, so whoever listens there finds the
    // entry already gone.
    manager_->Recent().Remove(path);
    manager_->Recent().Save();
    if (manager_->onChanged) manager_->onChanged();
  }
}

void CQVIdeoraApp::OnBrowseTemplates() {
  const QString path = prompts_->AskOpenFile(QStringLiteral("Browse Templates"),
                                             {QStringLiteral("Quorvane IDEORA Templates (*.qvit)")},
                                             preferences_.templateFolder);
  if (path.isEmpty()) return;
  // The folder is remembered only after a template has opened; a cancelled or failed choice keeps
  // the old one. The next browse starts from it.
  if (manager_->OpenTemplateAsNew(QFileInfo(path).absoluteFilePath()) != nullptr) {
    preferences_.templateFolder = QFileInfo(path).absolutePath();
  }
}

void CQVIdeoraApp::OnImport(int32_t id) {
  // Each import keeps its choice for ".xml" and ".txt" files, as the later open reads them.
  if (id == lmcmd::kImportMindManager) {
    // A map is its ".mmap" archive or the "Document.xml" taken out of one.
    manager_->xmlAsMindManager = true;
    const QString path =
        prompts_->AskOpenFile(QStringLiteral("Import MindManager Map"),
                              {QStringLiteral("MindManager Map Files (*.mmap *.xml)")}, QString());
    if (!path.isEmpty()) OpenFile(path);
    // Set back after the open, which needs the flag, and also after a cancel, so that later ".xml"
    // files are not taken for MindManager maps.
    manager_->xmlAsMindManager = false;
    return;
  }
  if (id == lmcmd::kImportProjectXml) manager_->xmlAsMindManager = false;
  if (id == lmcmd::kImportIndentedOutline) manager_->textOutlineKind = 0;
  // The kind is 0 for an indented outline and 1 for a numbered one. The two share the same file
  // filter, so only this field tells the open which was meant.
  if (id == lmcmd::kImportNumberedOutline) manager_->textOutlineKind = 1;
  struct Import {
    int32_t id;
    const char* filter;
  };
  static constexpr Import kBuilt[] = {
      {lmcmd::kImportProjectDocument, "Quorvane Project Document (*.qvp *.lpr)"},
      {lmcmd::kImportIndentedOutline, "Text Outline (*.txt)"},
      {lmcmd::kImportNumberedOutline, "Text Outline (*.txt)"},
      {lmcmd::kImportOpml, "Outline Processor Markup Language (*.opml)"},
      {lmcmd::kImportProjectXml, "MS Project XML (*.xml)"},
  };
  for (const Import& row : kBuilt) {
    if (row.id != id) continue;
    const QString path = prompts_->AskOpenFile(QStringLiteral("Import"),
                                               {QString::fromLatin1(row.filter)}, QString());
    if (!path.isEmpty()) OpenFile(path);
    // Returns after a cancel as well, so the message below appears only for ids without a row.
    return;
  }
  prompts_->ShowInfo(QStringLiteral("Importing this format is not built yet."));
}

// The map has to come first, because the callback acts on the active map's window. If no map was
// made, it is not called.
void CQVIdeoraApp::OnNewBrainstorming() {
  // A new map whose window starts brainstorming at once.
  if (NewDocument() != nullptr && onStartBrainstorming) onStartBrainstorming();
}

// The work is done by whoever sets the callback; while it is unset, the user gets the "not built"
// message.
void CQVIdeoraApp::OnOpenFromFtp() {
  if (onOpenFromFtp) {
    onOpenFromFtp();
  } else {
    OnNotBuilt();
  }
}

void CQVIdeoraApp::OnImportTaskList() {
  if (onImportTaskList) {
    onImportTaskList();
  } else {
    OnNotBuilt();
  }
}

void CQVIdeoraApp::OnNotBuilt() {
  prompts_->ShowInfo(QString::fromLatin1(kNotBuilt));
}

void CQVIdeoraApp::OnAppExit() {
  if (onExit) onExit();
}

// The delayed call holds a plain pointer to this object, which therefore has to live until the
// event loop has run it.
void CQVIdeoraApp::OnStartupDialog() {
  // Only the number 1 skips the screen; an unset or non-numeric variable reads as 0.
  const bool skip = qEnvironmentVariableIntValue("IDEORA_NO_STARTUP_SCREEN") == 1;
  if (skip || CSXDialogFactory::Instance().GetController(kLMStartupKey) == nullptr) {
    NewDocument();
    return;
  }
  // The screen comes once the main window is up.
  QTimer::singleShot(0, [this] { RunStartupScreen(); });
}

void CQVIdeoraApp::RunStartupScreen() {
  // The splash is hidden first so that it does not stay up together with the start-up screen.
  CLMDlgSplash::Hide();
  int32_t action = preferences_.startupAction;
  // Two results come back: the returned choice says what to do now, while action, changed through
  // its address, is the setting for later starts. Setting action to 2 and choosing kStartupOpen
  // now can go together.
  const int32_t choice = LMRunStartupScreen(&action, [this] {
    // The first lesson among the local help pages beside the program.
    const QString page =
        QCoreApplication::applicationDirPath() + QStringLiteral("/Help/Lesson1.htm");
    if (QFileInfo::exists(page)) {
      QDesktopServices::openUrl(QUrl::fromLocalFile(page));
    } else {
      prompts_->ShowInfo(QStringLiteral("The tutorial is not installed."));
    }
  });
  // Stored whatever the choice was, and copied to the application object so that both hold the
  // same value.
  preferences_.startupAction = action;
  if (CLMApplication* application = GetLMApplication()) application->startupAction = action;
  switch (choice) {
    case kStartupNewMap:
      NewDocument();
      break;
    case kStartupTemplate:
      OnBrowseTemplates();
      break;
    case kStartupOpen:
      OnFileOpen();
      break;
    case kStartupLastEdited: {
      const QString recent = GetMostRecentFile();
      if (!recent.isEmpty()) OpenFile(recent);
      break;
    }
    case kStartupOutline: {
      // The outline view for this one map only.
      const int32_t view = preferences_.defaultView;
      // The changed view holds only while NewDocument runs, so it must be read within that call. A
      // preference of 2 becomes 1 for this map and is 2 again afterwards.
      preferences_.defaultView = 1;
      NewDocument();
      preferences_.defaultView = view;
      break;
    }
    case kStartupBrainstorming:
      OnNewBrainstorming();
      break;
    // Any other result, such as one that picks nothing, opens no map.
    default:
      break;
  }
}
