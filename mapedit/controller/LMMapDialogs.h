#pragma once
// What the map's controller asks of the dialogs, panes and menus that sit above it: the floating
// dialogs that follow the map's selection and the context menus of the canvas. The program
// registers the real ones at start-up; tests register fakes.

#include <cstdint>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"
#include "framework/dialogs/CSXDialogFactory.h"
#include "mapedit/controller/CLMIdeoraViewController.h"

class CLMIdeoraDrawManager;
class ILPTask;

// Keys of the dialog factory the map side uses.
namespace lmdlg {
inline constexpr int32_t kTopicFormat = 0;
inline constexpr int32_t kHyperlink = 7;
inline constexpr int32_t kLineFormat = 13;
inline constexpr int32_t kTaskInfo = 14;
inline constexpr int32_t kIconView = 15;
inline constexpr int32_t kTextNote = 19;
inline constexpr int32_t kClipartView = 21;
inline constexpr int32_t kPageView = 22;
}  // namespace lmdlg

// A modeless dialog or pane that shows the selected topics: it keeps what it needs of the split.
class ILMSelectionDialogController : public virtual ISXDialogController {
 public:
  virtual void SetMapSelection(const CLMIdeoraViewController::SelectionSplit& selection,
                               CLMIdeoraViewController* controller, CLMDocument* document) = 0;
};

// Hands the controller's selection to the floating dialogs when they show another view's
// selection or this one changed since they were told (by keys, a command, undo), so that they
// follow every change, not only those the mouse makes. Cheap when nothing changed.
void LMFollowSelection(CLMIdeoraViewController& controller);
// A controller that goes is no longer the one whose selection the dialogs show.
void LMForgetSelectionOf(const CLMIdeoraViewController* controller);

// The page list: repaints its thumbnails after a page's preview was drawn again or went stale
// (a stale preview is drawn when the list asks for it).
class ILMPageListDialogController : public virtual ISXDialogController {
 public:
  virtual void RedrawPages() = 0;
};

// The task-information pane also writes a task's resource list for the tips.
class ILMTaskInfoDialogController : public ILMSelectionDialogController {
 public:
  virtual SXString GetResourceText(ILPTask* task) = 0;
};

// The canvas's context menus, by kind; the call returns when the menu has closed.
class ILMPopupMenus {
 public:
  virtual ~ILMPopupMenus() = default;
  virtual void ShowContextMenu(int32_t kind, CLMIdeoraDrawManager* drawManager,
                               const SXPointD& point) = 0;
};
// Installs the menus (not owned; null removes them); answers the previous ones.
ILMPopupMenus* LMSetPopupMenus(ILMPopupMenus* menus);
ILMPopupMenus* LMGetPopupMenus();
