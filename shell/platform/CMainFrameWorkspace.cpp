// The main window's workspace themes (a Qt style and palette for the whole program) and the
// brainstorming session of the active document window.
#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>

#include "shell/app/CLMShellSettings.h"
#include "shell/brainstorm/CLMBrainStorm.h"
#include "shell/commands/CLMFrameCommands.h"
#include "shell/commands/LMFrameHooks.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CLMCommandBarControls.h"
#include "shell/platform/CMainFrame.h"

namespace {
struct ThemeLook {
  const char* window;     // frame, bars and panes
  const char* button;     // buttons and toolbar controls
  const char* highlight;  // selected entries
  const char* highlightedText;
};
// The three office looks over Qt's Fusion style; theme 3 keeps the platform's own look. Text
// and field colours stay those of the style, so what the user types reads the same in each.
constexpr ThemeLook kLooks[] = {
    {"#d4d0c8", "#d4d0c8", "#0a246a", "#ffffff"},  // Office 2000: flat grey, navy selection
    {"#efede6", "#f7f6f2", "#316ac5", "#ffffff"},  // Office XP: light, blue selection
    {"#c3daf9", "#dde9f9", "#ffc76e", "#000000"},  // Office 2003: blue, amber selection
};
constexpr int32_t kThemeCount = 4;
}  // namespace

void CMainFrame::ApplyTheme(int32_t theme) {
  if (theme < 0 || theme >= kThemeCount) return;
  if (nativePalette_ == nullptr) {
    nativeStyle_ = QApplication::style()->name();
    nativePalette_ = std::make_unique<QPalette>(QApplication::palette());
  }
  theme_ = theme;
  // Written when it changes: every write of the settings waits for the disk.
  if (CLMShellSettings::ReadInt(QStringLiteral("Settings"), QStringLiteral("Theme")) != theme)
    CLMShellSettings::WriteInt(QStringLiteral("Settings"), QStringLiteral("Theme"), theme);
  if (theme == 3) {
    QApplication::setStyle(nativeStyle_);
    QApplication::setPalette(*nativePalette_);
  } else {
    // Setting the style also repolishes every window, so the bars and panes repaint.
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(fusion);
    QPalette palette = fusion->standardPalette();
    const ThemeLook& look = kLooks[theme];
    palette.setColor(QPalette::Window, QColor(QString::fromLatin1(look.window)));
    palette.setColor(QPalette::Button, QColor(QString::fromLatin1(look.button)));
    palette.setColor(QPalette::Highlight, QColor(QString::fromLatin1(look.highlight)));
    palette.setColor(QPalette::HighlightedText, QColor(QString::fromLatin1(look.highlightedText)));
    QApplication::setPalette(palette);
  }
  // The theme already in use repaints everything too.
  for (QToolBar* bar : findChildren<QToolBar*>()) bar->update();
  update();
}

void CMainFrame::RestoreNativeLook() {
  if (nativePalette_ == nullptr) return;
  QApplication::setStyle(nativeStyle_);
  QApplication::setPalette(*nativePalette_);
  nativePalette_.reset();
}

void CMainFrame::OnTheme(int32_t id) {
  ApplyTheme(id - lmcmd::kThemeFirst);
}

void CMainFrame::OnUpdateTheme(CSXCmdUI* ui) {
  ui->Enable(true);
  ui->SetCheck(ui->GetId() - lmcmd::kThemeFirst == theme_ ? CSXCmdUI::kChecked
                                                          : CSXCmdUI::kUnchecked);
}

void CMainFrame::FollowBrainstorming() {
  CChildFrame* child = ActiveChild();
  CLMBrainStorm* form = child != nullptr ? child->GetBrainStorm() : nullptr;
  const bool on = form != nullptr && form->IsPanelShown();
  if (controls_ != nullptr && on != controls_->PanesHiddenForBrainstorming() &&
      GetFrameHooks().brainstormLayout) {
    GetFrameHooks().brainstormLayout(on);
  }
  if (on) form->FocusIdea();
}

bool CMainFrame::EndBrainstormingOnClose() {
  CChildFrame* child = ActiveChild();
  CLMBrainStorm* form = child != nullptr ? child->GetBrainStorm() : nullptr;
  if (form == nullptr || !form->IsPanelShown()) return false;
  child->Commands()->DispatchBrainstorming();
  return true;
}
