/*
 * Turns a kind number into a context menu and handles what is picked from it. Whole menus sit in a
 * static table; EntriesOfKind copies one and strikes the entries that do not fit the topic's
 * state, and the controller builds a QMenu from the rest and keeps it for the next request.
 * ShowPopupMenu refreshes the enabled states, lets the user or an installed chooser pick, then
 * triggers the matching frame command for a note or task entry. Without a binder it just reports
 * the chosen id. The chooser and the registered controller are shared by the whole process.
 */
#include "shell/panes/CLMPopupMenus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidget>

#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/platform/CLMActionBinder.h"

namespace {

using namespace lmcmd;
using namespace lmpopup;

// The text stays empty here: Fill takes the label from the binder's action or from TextOf.
LMMenuItem Cmd(int32_t id) {
  return LMMenuItem{id, {}, {}, false};
}
LMMenuItem Sep() {
  return LMMenuItem{LMMenuItem::kSeparator, {}, {}, false};
}
LMMenuItem Popup(const char* text, std::vector<LMMenuItem> children) {
  return LMMenuItem{LMMenuItem::kPopup, text, std::move(children), false};
}

// Sub-menus all share the id kPopup, so these labels also identify them when EntriesOfKind
// filters; the table and the filter must use the same constants.
constexpr const char* kNotePopup = "Text Note";
constexpr const char* kTaskPopup = "Task Info";

// The note and task-information entries every topic-like menu holds side by side.
std::vector<LMMenuItem> NoteAndTaskEntries() {
  return {Cmd(kAddTextNote), Popup(kNotePopup, {Cmd(kEditTextNote), Cmd(kTextNoteDelete)}),
          Cmd(kAddTaskInfo), Popup(kTaskPopup, {Cmd(kEditTaskInfo), Cmd(kRemoveTaskInfo)})};
}

std::vector<LMMenuItem> TopicLike(std::vector<LMMenuItem> head) {
  std::vector<LMMenuItem> items = std::move(head);
  // The filter keeps two of the four entries between these separators, so the separators never end
  // up next to each other.
  items.push_back(Sep());
  for (LMMenuItem& item : NoteAndTaskEntries()) items.push_back(std::move(item));
  items.push_back(Sep());
  items.push_back(Cmd(kFormatTopics));
  return items;
}

// The first sub-menu of each menu resource, whole.
const std::map<int32_t, std::vector<LMMenuItem>>& Resources() {
  // Built on the first call and never changed afterwards. Each number that ResourceOfKind returns,
  // other than -1, needs a key here, because EntriesOfKind looks it up with at(), which throws on
  // a missing key.
  static const std::map<int32_t, std::vector<LMMenuItem>> menus = {
      {252,
       {Cmd(kEditUndo), Sep(), Cmd(kEditCut), Cmd(kEditCopy), Cmd(kEditPaste), Sep(),
        Cmd(kEditSelectAll)}},
      {253, {Cmd(kEditPaste), Cmd(kToolFloatingTopic), Sep(), Cmd(kEditSelectAll)}},
      {256, {Cmd(kEditCut), Cmd(kEditCopy), Cmd(kEditDelete)}},
      {257, {Cmd(kEditDelete), Sep(), Cmd(kFormatTopics)}},
      {258, {Cmd(kEditCut), Cmd(kEditCopy), Cmd(kEditPaste), Cmd(kEditDelete)}},
      {260, TopicLike({Cmd(kTopicAdd), Cmd(kTopicAddSub), Sep(), Cmd(kEditCut), Cmd(kEditCopy),
                       Cmd(kEditPaste), Cmd(kEditDelete)})},
      {261, TopicLike({Cmd(kTopicAdd), Cmd(kTopicAddSub), Cmd(kTopicIndent), Cmd(kTopicOutdent),
                       Sep(), Cmd(kEditDelete)})},
      {264, TopicLike({Cmd(kTopicAddSub), Sep(), Cmd(kEditCopy), Cmd(kEditPaste)})},
      {265, TopicLike({Cmd(kEditCut), Cmd(kEditCopy), Cmd(kEditPaste), Cmd(kEditDelete)})},
      {490, {Cmd(kClipartAddToTopic), Cmd(kClipartInsertPicture), Cmd(kClipartCopy)}},
      // The page list's own menu.
      {491, {Cmd(kPageNew)}},
  };
  return menus;
}

// The first kind of each topic-like menu.
int32_t FirstKindOf(int32_t kind) {
  // Each topic-like menu covers four consecutive kinds, and the offset from the first one encodes
  // the topic's state: kind 14 gives 12, so its offset is 2, a note only.
  if (kind >= 0 && kind <= 3) return 0;
  if (kind >= 5 && kind <= 8) return 5;
  if (kind >= 12 && kind <= 15) return 12;
  if (kind >= 16 && kind <= 19) return 16;
  return -1;
}

bool IsNamed(const LMMenuItem& item, int32_t id, const char* popup) {
  return popup != nullptr ? item.id == LMMenuItem::kPopup && item.text == popup : item.id == id;
}

}  // namespace

int32_t CLMPopupMenus::ResourceOfKind(int32_t kind) {
  if (kind >= 0 && kind <= 3) return 260;
  if (kind == 4) return 257;
  if (kind >= 5 && kind <= 8) return 265;
  if (kind == 9) return 258;
  if (kind == 10) return 256;
  if (kind == 11) return 491;
  if (kind >= 12 && kind <= 15) return 261;
  if (kind >= 16 && kind <= 19) return 264;
  if (kind == 20) return 253;
  if (kind == 21) return 252;
  if (kind == 22 || kind == 23) return 490;
  return -1;
}

std::optional<std::vector<LMMenuItem>> CLMPopupMenus::EntriesOfKind(int32_t kind) {
  const int32_t resource = ResourceOfKind(kind);
  if (resource < 0) return std::nullopt;
  // A copy, so that the erasing below leaves the shared table whole for the other kinds.
  std::vector<LMMenuItem> items = Resources().at(resource);
  // Kinds 22 and 23 share menu 490; kind 22 loses its first entry, kClipartAddToTopic, and keeps
  // the other two.
  if (kind == 22) {
    items.erase(items.begin());
    return items;
  }
  const int32_t first = FirstKindOf(kind);
  if (first < 0) return items;
  // By the topic's state, two of the four note and task entries go.
  struct Drop {
    int32_t id;
    const char* popup;
  };
  const Drop kAddNote{kAddTextNote, nullptr};
  const Drop kAddTask{kAddTaskInfo, nullptr};
  const Drop kNoteMenu{0, kNotePopup};
  const Drop kTaskMenu{0, kTaskPopup};
  std::vector<Drop> drops;
  // An Add entry goes when the topic already has the item, and the sub-menu goes when it has none.
  // Kind 14 (offset 2) thus drops kAddTextNote and the task sub-menu, leaving the note sub-menu
  // and kAddTaskInfo.
  switch (kind - first) {
    case 0:  // note and task information
      drops = {kAddNote, kAddTask};
      break;
    case 1:  // neither
      drops = {kNoteMenu, kTaskMenu};
      break;
    case 2:  // a note only
      drops = {kAddNote, kTaskMenu};
      break;
    default:  // task information only
      drops = {kNoteMenu, kAddTask};
      break;
  }
  // Looks at top-level entries alone; a dropped sub-menu takes its children with it.
  std::erase_if(items, [&](const LMMenuItem& item) {
    for (const Drop& d : drops) {
      if (IsNamed(item, d.id, d.popup)) return true;
    }
    return false;
  });
  return items;
}

const char* CLMPopupMenus::TextOf(int32_t id) {
  switch (id) {
    case kAddTextNote:
      return "Add Text Note";
    case kEditTextNote:
      return "Edit Text Note";
    case kAddTaskInfo:
      return "Add Task Info";
    case kEditTaskInfo:
      return "Edit Task Info";
    case kRemoveTaskInfo:
      return "Remove Task Info";
    case kClipartAddToTopic:
      return "Add to Topic";
    case kClipartInsertPicture:
      return "Insert as picture";
    case kClipartCopy:
      return "Copy";
    case kDeletePage:
      return "Delete Page";
    case kPageNew:
      return "New Page";
    default:
      return "";
  }
}

namespace {
CWLPPopupMenuController* g_popupController = nullptr;
CWLPPopupMenuController::Chooser& TestChooser() {
  static CWLPPopupMenuController::Chooser chooser;
  return chooser;
}
}  // namespace

CWLPPopupMenuController* GetPopupMenuController() {
  return g_popupController;
}

// Stores the pointer without taking ownership; the controller's destructor clears it if it is
// still the registered one.
void SetPopupMenuController(CWLPPopupMenuController* controller) {
  g_popupController = controller;
}

void CWLPPopupMenuController::SetChooser(Chooser chooser) {
  TestChooser() = std::move(chooser);
}

CWLPPopupMenuController::CWLPPopupMenuController(CLMActionBinder* binder, QWidget* owner)
    : binder_(binder), owner_(owner) {}

CWLPPopupMenuController::~CWLPPopupMenuController() {
  // The menus are also children of owner_, which would delete them itself, so the controller has
  // to be destroyed while its owner is still alive.
  for (auto& [kind, menu] : menus_) delete menu;
  if (g_popupController == this) g_popupController = nullptr;
}

void CWLPPopupMenuController::Fill(QMenu* menu, const std::vector<LMMenuItem>& items) {
  for (const LMMenuItem& item : items) {
    if (item.id == LMMenuItem::kSeparator) {
      menu->addSeparator();
    } else if (item.id == LMMenuItem::kPopup) {
      Fill(menu->addMenu(QString::fromStdString(item.text)), item.children);
    } else if (binder_ == nullptr || CLMCommandCatalogue::MenuText(item.id).empty()) {
      // The pane-side commands carry their id; the caller acts on the choice.
      QAction* action = menu->addAction(QString::fromLatin1(CLMPopupMenus::TextOf(item.id)));
      action->setData(item.id);
    } else {
      // QMenu does not take ownership of an action added this way, so deleting the menu leaves the
      // binder's action intact.
      menu->addAction(binder_->Action(item.id));
    }
  }
}

QMenu* CWLPPopupMenuController::GetMenu(int32_t kind) {
  auto it = menus_.find(kind);
  if (it != menus_.end()) return it->second;
  const auto items = CLMPopupMenus::EntriesOfKind(kind);
  if (!items) return nullptr;
  auto* menu = new QMenu(owner_);
  Fill(menu, *items);
  // Keyed by kind and not by resource, since kinds with the same resource can show different
  // entries, as 0 and 1 do with 260.
  menus_[kind] = menu;
  return menu;
}

int32_t CLMPopupMenus::FrameCommandOf(int32_t id) {
  switch (id) {
    case kAddTextNote:
      return kNoteAdd;
    case kEditTextNote:
      return kNoteEdit;
    case kAddTaskInfo:
      return kTaskInfoAdd;
    case kEditTaskInfo:
      return kTaskInfoEditContext;
    case kRemoveTaskInfo:
      return kTaskInfoDeleteContext;
    default:
      return 0;
  }
}

// Needs a binder, which ShowPopupMenu checks first. Separators and actions without a numeric id or
// a frame command are passed over.
void CWLPPopupMenuController::RefreshContextEntries(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (QMenu* sub = action->menu()) {
      RefreshContextEntries(sub);
      continue;
    }
    bool ok = false;
    const int32_t command = CLMPopupMenus::FrameCommandOf(action->data().toInt(&ok));
    if (!ok || command == 0) continue;
    QAction* frame = binder_->Action(command);
    // The frame action is refreshed before its state is copied, because the menu entry is a
    // separate action that would otherwise take over an outdated state.
    binder_->RefreshAction(frame);
    action->setEnabled(frame->isEnabled());
  }
}

int32_t CWLPPopupMenuController::ShowPopupMenu(int32_t kind, int32_t, int32_t) {
  lastKind_ = kind;
  QMenu* menu = GetMenu(kind);
  if (menu == nullptr) return 0;
  if (binder_ != nullptr) {
    // The menu is kept between requests, so its entries may still show the states of the last time
    // it was opened.
    binder_->RefreshMenu(menu);
    RefreshContextEntries(menu);
  }
  int32_t id = 0;
  if (TestChooser()) {
    // The chooser's answer replaces the click: no menu action is triggered here, though note and
    // task ids still run their frame command below.
    id = TestChooser()(*menu);
  } else if (QAction* chosen = menu->exec(QCursor::pos())) {
    // Actions of the main menus have run their command through the router already.
    bool ok = false;
    id = chosen->data().toInt(&ok);
    if (!ok) id = 0;
  }
  // The note and task entries of the topic menus are the frame's commands under the menu's own
  // names: they run through the same routing.
  if (const int32_t command = CLMPopupMenus::FrameCommandOf(id); command != 0 && binder_) {
    QAction* frame = binder_->Action(command);
    binder_->RefreshAction(frame);
    // A disabled command is skipped silently, and the id is returned all the same.
    if (frame->isEnabled()) frame->trigger();
  }
  // This is the menu's own id, not the frame's: kAddTextNote comes back even though kNoteAdd was
  // triggered, so a caller must not run note and task entries a second time.
  return id;
}
