#pragma once
// The application's responder: the File commands that need no open map (new, open, recent
// files, imports, templates, exit), the start-up action and the preferences the shell reads.

#include <QString>
#include <cstdint>
#include <functional>

#include "framework/notify/CSXResponder.h"

class CWLMDocument;
class CWLMDocumentManager;
class ILMShellPrompts;

// The values of the "Preferences" group the shell uses, read once at start-up.
struct LMShellPreferences {
  int32_t startupAction = 0;  // 0 start-up screen, 1 new map, 2 the template, 3 most recent file
  int32_t defaultView = 0;    // 0 map only, 1 outline only, 2 map and outline
  QString templateFolder;
  QString templatePath;  // the template action 2 opens as a new map

  static LMShellPreferences Load();
  void Save() const;
};

class CQVIdeoraApp : public CSXResponder {
  SX_DECLARE_COMMAND_TABLE()

 public:
  static constexpr const char* kNotBuilt = "This feature is not built yet.";

  CQVIdeoraApp(CWLMDocumentManager* manager, ILMShellPrompts* prompts,
               LMShellPreferences preferences);

  static const CSXCommandTable& Table() { return StaticCommandTable(); }

  const LMShellPreferences& Preferences() const { return preferences_; }
  LMShellPreferences& Preferences() { return preferences_; }

  // What start-up does without a file on the command line, by the start-up action. Action 0
  // shows the start-up screen once the event loop runs; without its dialog registered, or with
  // IDEORA_NO_STARTUP_SCREEN=1 in the environment (window tests), it makes a new map at once.
  void RunStartupAction();
  // The first recent file when it exists and can be read; empty otherwise.
  QString GetMostRecentFile() const;
  CWLMDocument* NewDocument();
  CWLMDocument* OpenFile(const QString& path);

  std::function<void()> onExit;
  // Starts brainstorming in the active map's window.
  std::function<void()> onStartBrainstorming;
  // File > Open from FTP Server: the window runs the FTP dialog.
  std::function<void()> onOpenFromFtp;
  // File > Import > Task List: the window runs the exchange dialog and fills a new map.
  std::function<void()> onImportTaskList;

 private:
  void OnFileNew();
  void OnFileOpen();
  void OnRecentFile(int32_t id);
  void OnBrowseTemplates();
  void OnImport(int32_t id);
  void OnNewBrainstorming();
  void OnNotBuilt();
  void OnOpenFromFtp();
  void OnImportTaskList();
  void OnAppExit();
  void OnStartupDialog();
  void RunStartupScreen();

  CWLMDocumentManager* manager_;
  ILMShellPrompts* prompts_;
  LMShellPreferences preferences_;
};
