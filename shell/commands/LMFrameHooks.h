#pragma once
// What the document window's commands ask of the main window and of the user: show a docking
// pane, hide the panes while brainstorming, and the colour, font, file and question dialogs.
// The defaults are the Qt dialogs; the main window fills in its part, tests script the rest.

#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "framework/core/SXString.h"

class ISXPicture;

struct LMFrameHooks {
  // Shows and activates a docking pane (4000 line and fill, 4006 hyperlink, ...).
  std::function<void(int32_t paneId)> showPane;
  // Brainstorming on: the docking panes are hidden and their layout kept; off: restored.
  std::function<void(bool on)> brainstormLayout;
  // Colours are 0x00BBGGRR; none when cancelled.
  std::function<std::optional<uint32_t>(uint32_t initial)> askColor;
  std::function<std::optional<QFont>(const QFont& initial)> askFont;
  // An empty path when cancelled.
  std::function<QString(const QString& title, const QString& filter)> askOpenFile;
  std::function<QString(const QString& title, const QString& filter, const QString& suffix)>
      askSaveFile;
  std::function<bool(const QString& question)> askYesNo;
  // The page set-up dialog starting in that orientation; the orientation chosen, none when
  // cancelled.
  std::function<std::optional<bool>(bool landscape)> askPageSetup;
  std::function<void(const QString& text)> showMessage;
  // Opens a hyperlink text the safe way; false when it was refused or failed.
  std::function<bool(const SXString& link)> openLink;

  // ---- The clipart pane's menu and the page list, as the main window offers them.
  // The global index of the picture the clipart menu was opened on; -1 for none.
  std::function<int32_t()> clipartPicture;
  // The clipart manager's picture of a global index; null for none.
  std::function<ISXPicture*(int32_t index)> clipartImage;
  // The page list: the index of the page shown (-1 none), the number of pages, and showing the
  // page at an index.
  std::function<int32_t()> pageListCurrent;
  std::function<int32_t()> pageListCount;
  std::function<void(int32_t index)> pageListSelect;
};
LMFrameHooks& GetFrameHooks();
// Puts back the Qt dialogs (tests call it between cases).
void LMResetFrameHooks();
