// Tools > Preferences and Window > Windows of the main window.
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "dialogs/platform/LMToolDialogs.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CMainFrame.h"
#include "shell/panes/CLMIconView.h"
#include "shell/panes/CLMTextNoteView.h"
#include "view/platform/QtStrings.h"

// Runs the preferences dialog and the window list, two dialogs that work on plain copies of the
// program's state. Preferences are gathered from the shell and the application into one value set,
// which the dialog edits through a pointer. Its applied callback copies the set back to both, then
// refreshes the note and symbol panes. Saving comes last, and only if the set differs from the
// copy taken at the start. The window list is built from the document manager and the MDI area,
// and the entry chosen is matched back to a subwindow and activated.
void CMainFrame::OnPreferences() {
  CLMApplication* application = GetLMApplication();
  if (application == nullptr) return;
  LMShellPreferences& shell = app_->Preferences();
  // The shell's copies of the start-up action and the default view are the ones in use.
  SLMPreferences values;
  values.startupAction = shell.startupAction;
  values.templatePath = FromQString(shell.templatePath);
  values.useNickName = application->useNickName;
  values.nickName = application->nickName;
  values.defaultView = shell.defaultView;
  values.qSymbolSetStyle = application->qSymbolSetStyle;
  values.noteFontName = application->topicFontName;
  values.noteFontSize = application->topicFontSize;
  values.noteFontColor = application->topicFontColor;
  values.noteFontBold = application->topicFontBold;
  values.noteFontItalic = application->topicFontItalic;
  values.measurementUnits = application->measurementUnits;
  values.mapStyle = application->currentTheme;
  // Taken before the dialog can touch values; the comparison after the dialog decides whether
  // anything is saved.
  const SLMPreferences before = values;

  SLMPreferencesContext context;
  // The context points at this local and the applied callback captures it by reference, so neither
  // may be used after this method returns.
  context.values = &values;
  for (const ThemeEntry& theme : application->GetThemes())
    context.mapThemes.push_back(theme.name.empty() ? theme.path : theme.name);
  // The position in this list is the theme number given to ApplyTheme, so the order must stay 0 to
  // 3.
  context.workspaceThemes = {QStringLiteral("Office 2000 Theme"), QStringLiteral("Office XP Theme"),
                             QStringLiteral("Office 2003 Theme"), QStringLiteral("Native Theme")};
  // GetTheme is -1 until a theme has been applied; the list then starts at entry 0.
  context.workspaceTheme = std::max(GetTheme(), 0);
  context.applyWorkspaceTheme = [this](int theme) { ApplyTheme(theme); };
  context.templateFolder = ToQString(application->GetTemplateFolderPath());
  context.systemLocale = QLocale::system().name().toStdString();
  // Every apply the pages took reaches the program at once; Cancel afterwards keeps it.
  context.applied = [this, application, &values, &shell] {
    // Start-up action, template path and default view exist in both the shell and the application.
    // Both copies are set together, because the next opening of the dialog reads the shell's.
    shell.startupAction = values.startupAction;
    shell.templatePath = ToQString(values.templatePath);
    shell.defaultView = values.defaultView;
    application->startupAction = values.startupAction;
    application->templatePath = values.templatePath;
    application->useNickName = values.useNickName;
    application->nickName = values.nickName;
    application->defaultView = values.defaultView;
    application->topicFontName = values.noteFontName;
    application->topicFontSize = values.noteFontSize;
    application->topicFontColor = values.noteFontColor;
    application->topicFontBold = values.noteFontBold;
    application->topicFontItalic = values.noteFontItalic;
    application->measurementUnits = values.measurementUnits;
    application->currentTheme = values.mapStyle;
    // The open note takes the new note font.
    if (notePane_ != nullptr) notePane_->ApplyDefaultFormat();
    // Compared before the assignment, so the maps are repainted only when the style really
    // changed.
    if (values.qSymbolSetStyle != application->qSymbolSetStyle) {
      application->qSymbolSetStyle = values.qSymbolSetStyle;
      if (symbolPane_ != nullptr && symbolPane_->onSetChanged)
        symbolPane_->onSetChanged(values.qSymbolSetStyle);
    }
  };
  LMShowPreferences(this, context);
  // Values applied before a Cancel still differ from the copy and are saved. The workspace theme
  // is not part of this set; ApplyTheme stores it itself.
  if (values == before) return;
  // Written at once, so that a crash later in the run does not lose them.
  shell.Save();
  application->WritePreferences();
}

void CMainFrame::OnWindowList() {
  // Documents in the manager's order, each with its windows in the order they were made.
  std::vector<SLMDocumentView> views;
  const auto subs = mdi_->subWindowList(QMdiArea::CreationOrder);
  for (const auto& document : manager_->Documents()) {
    // Walking the windows once per document groups them: windows made in the order A1, B1, A2 are
    // listed as A1, A2, B1 when document A comes first.
    for (QMdiSubWindow* sub : subs) {
      auto* child = dynamic_cast<CChildFrame*>(sub->widget());
      if (child == nullptr || child->GetDocument() != document.get()) continue;
      QString title = sub->windowTitle();
      // "[*]" is Qt's placeholder for the modified mark, and windowTitle returns it unresolved.
      title.remove(QStringLiteral("[*]"));
      views.push_back({document.get(), sub, title.toStdU16String()});
    }
  }
  // currentSubWindow still names a window when the application is not active, where
  // activeSubWindow may be null.
  const void* chosen = LMShowWindowList(this, LMBuildWindowList(views, mdi_->currentSubWindow()));
  for (QMdiSubWindow* sub : subs) {
    // The result is only compared by address, so null or an unknown pointer leaves the active
    // window as it is.
    if (sub == chosen) {
      mdi_->setActiveSubWindow(sub);
      if (auto* child = dynamic_cast<CChildFrame*>(sub->widget())) child->setFocus();
    }
  }
}
