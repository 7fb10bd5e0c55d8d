#pragma once
// What the application services ask of the windows around them: opening a web or mail address
// or a local file with the desktop, the link-target pickers, showing a topic in its page's
// window and the two docking panes, and a few screen values. The shell installs its own; the
// default one opens addresses through the desktop and answers every picker with a cancel.

#include <cstdint>
#include <optional>

#include "framework/core/SXString.h"

class ILMMapDocument;
class ILPProject;
class ILMBranchPos;

class ILMAppShell {
 public:
  virtual ~ILMAppShell() = default;
  // A URL that has passed the scheme checks (http, https, ftp, mailto or file); true when the
  // desktop took it.
  virtual bool OpenUrl(const SXString& url) = 0;
  // Activates (or makes) the window of the page and selects the topic there; the page's
  // central topic when `topic` is null.
  virtual void ShowTopic(ILMMapDocument& document, ILPProject* page, ILMBranchPos* topic) = 0;
  virtual std::optional<SXString> ChooseFile() = 0;
  virtual std::optional<SXString> ChooseFolder() = 0;
  // The topic-path dialog: the chosen topic id, or nothing when cancelled.
  virtual std::optional<int32_t> ChooseTopic(ILMMapDocument& document, int32_t currentId) = 0;
  // The hyperlink dialog reloads its data from its selection.
  virtual void RefreshHyperlinkDialog() = 0;
  virtual void ShowTextNotePane() = 0;
  virtual void ShowTaskInfoPane() = 0;
  // 0x00BBGGRR.
  virtual uint32_t GetWindowColor() = 0;
  virtual int32_t GetScreenDpiX() = 0;
  virtual int32_t GetScreenDpiY() = 0;
};

// The desktop-backed default: Qt's desktop services and screen, no pickers, no panes.
class CLMDesktopAppShell : public ILMAppShell {
 public:
  bool OpenUrl(const SXString& url) override;
  void ShowTopic(ILMMapDocument&, ILPProject*, ILMBranchPos*) override {}
  std::optional<SXString> ChooseFile() override { return std::nullopt; }
  std::optional<SXString> ChooseFolder() override { return std::nullopt; }
  std::optional<int32_t> ChooseTopic(ILMMapDocument&, int32_t) override { return std::nullopt; }
  void RefreshHyperlinkDialog() override {}
  void ShowTextNotePane() override {}
  void ShowTaskInfoPane() override {}
  uint32_t GetWindowColor() override;
  int32_t GetScreenDpiX() override;
  int32_t GetScreenDpiY() override;
};

// Installs the shell (not owned; null brings the default back) and answers the previous one.
ILMAppShell* LMSetAppShell(ILMAppShell* shell);
ILMAppShell& LMGetAppShell();
