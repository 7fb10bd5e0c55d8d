#pragma once
// The context menus by kind of object (0 to 23): which menu a kind shows and which of the note
// and task-information entries it keeps, as data; and the controller that shows them.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "shell/commands/CLMCommandCatalogue.h"

class QMenu;
class QWidget;
class CLMActionBinder;

namespace lmpopup {
// Commands that only the context menus offer.
inline constexpr int32_t kAddTextNote = 33240 + 60;
inline constexpr int32_t kEditTextNote = 33240 + 61;
inline constexpr int32_t kAddTaskInfo = 33240 + 63;
inline constexpr int32_t kEditTaskInfo = 33240 + 64;
inline constexpr int32_t kRemoveTaskInfo = 33240 + 65;
// The clipart menu's entries are commands of the document window, acting on the picture the
// menu was opened on.
inline constexpr int32_t kClipartAddToTopic = 33244;
inline constexpr int32_t kClipartInsertPicture = 33259;
inline constexpr int32_t kClipartCopy = 33246;
inline constexpr int32_t kDeletePage = 33240 + 69;
}  // namespace lmpopup

class CLMPopupMenus {
 public:
  static constexpr int32_t kLastKind = 23;
  // The menu resource of a kind; -1 for a kind that shows nothing.
  static int32_t ResourceOfKind(int32_t kind);
  // The entries a kind shows (its menu after the filtering); nothing for a kind without menu.
  static std::optional<std::vector<LMMenuItem>> EntriesOfKind(int32_t kind);
  // Menu text of the context-menu commands; empty for others.
  static const char* TextOf(int32_t id);
  // The frame command a note or task entry of the topic menus runs; 0 for other ids.
  static int32_t FrameCommandOf(int32_t id);
};

// Shows the context menus at the mouse; each kind's menu is built once and kept.
class CWLPPopupMenuController {
 public:
  CWLPPopupMenuController(CLMActionBinder* binder, QWidget* owner);
  ~CWLPPopupMenuController();
  CWLPPopupMenuController(const CWLPPopupMenuController&) = delete;
  CWLPPopupMenuController& operator=(const CWLPPopupMenuController&) = delete;

  // The chosen command id, or 0 when nothing was chosen or the kind has no menu. Commands of
  // the main menus and the topic menus' note and task entries run through the command routing;
  // the clipart entries are left to the caller.
  int32_t ShowPopupMenu(int32_t kind, int32_t unused1 = 0, int32_t unused2 = 0);
  // The kind last asked for, shown or not; -1 before the first request.
  int32_t GetLastAskedKind() const { return lastKind_; }
  // The kind's menu, built on first use; null for a kind without menu.
  QMenu* GetMenu(int32_t kind);

  // Tests answer the menu instead of a person.
  using Chooser = std::function<int32_t(QMenu& menu)>;
  static void SetChooser(Chooser chooser);

 private:
  void Fill(QMenu* menu, const std::vector<LMMenuItem>& items);
  // The note and task entries take the enabled state of the frame commands they run.
  void RefreshContextEntries(QMenu* menu);

  CLMActionBinder* binder_;
  QWidget* owner_;
  std::map<int32_t, QMenu*> menus_;
  int32_t lastKind_ = -1;
};

// The process's controller (set by the main frame); null without one.
CWLPPopupMenuController* GetPopupMenuController();
void SetPopupMenuController(CWLPPopupMenuController* controller);
