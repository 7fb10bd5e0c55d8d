#pragma once
// The application services' side of the main window: a followed topic link shows its topic in
// its map's window, the link-target choosers are the program's dialogs, and the note and task
// panes are the main window's. Installed while the window lives; the one before comes back after.

#include "document/services/ILMAppShell.h"

class CMainFrame;

class CLMFrameAppShell : public CLMDesktopAppShell {
 public:
  explicit CLMFrameAppShell(CMainFrame& frame);
  ~CLMFrameAppShell() override;
  CLMFrameAppShell(const CLMFrameAppShell&) = delete;
  CLMFrameAppShell& operator=(const CLMFrameAppShell&) = delete;

  void ShowTopic(ILMMapDocument& document, ILPProject* page, ILMBranchPos* topic) override;
  std::optional<SXString> ChooseFile() override;
  std::optional<SXString> ChooseFolder() override;
  std::optional<int32_t> ChooseTopic(ILMMapDocument& document, int32_t currentId) override;
  void RefreshHyperlinkDialog() override;
  void ShowTextNotePane() override;
  void ShowTaskInfoPane() override;

 private:
  void ShowPane(int32_t paneId);

  CMainFrame& frame_;
  ILMAppShell* previous_;
};
