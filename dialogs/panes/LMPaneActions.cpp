/*
 * Reads and changes topics and pages on behalf of the panes. Topics are reached from the selected
 * drawings through the page controller, pages through the project manager of the document's
 * kernel. The edits check their arguments before they open an undo command, so a refused call
 * leaves no command behind. Apart from InsertPicture, they bracket their changes with a Step,
 * whose lifetime spans both the undo command and the kernel change.
 */
#include "dialogs/panes/LMPaneActions.h"

#include <algorithm>

#include "document/CLMDocument.h"
#include "document/symbols/CLMQSymbolLibrary.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "view/graphics/TKBMContext.h"

namespace {

// One undo step with one kernel change inside.
class Step {
 public:
  // A null document gives a Step that does nothing. The undo command opens first so that the whole
  // kernel change falls inside it.
  explicit Step(CLMDocument* document)
      : undo_(document ? document->GetStateUndoManager() : nullptr),
        kernel_(document ? document->GetKernel() : nullptr) {
    if (undo_) undo_->BeginCommand(0);
    if (kernel_) kernel_->BeginChange();
  }
  // Closes in reverse order: the kernel change must end while the undo command is still open. As a
  // destructor it also runs on an early return.
  ~Step() {
    if (kernel_) kernel_->EndChange();
    if (undo_) undo_->EndCommand();
  }
  // A copy would end the same change and command a second time.
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

 private:
  CSXStateUndoManager* undo_;
  CSXKernel* kernel_;
};

ILPTask* TaskOf(ILMBranchPos* topic) {
  ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
  return branch ? branch->GetTask() : nullptr;
}

// The branch must not be null; ToggleSymbol filters out null branches before asking.
bool Carries(const ILMBranch* branch, int32_t symbol) {
  for (int32_t i = 0; i < branch->GetQuickSymbolCount(); ++i) {
    if (branch->GetQuickSymbol(i) == symbol) return true;
  }
  return false;
}

// Null without a document or kernel; the callers then report no pages or change nothing.
CLPProjectManager* ProjectsOf(CLMDocument* document) {
  CSXKernel* kernel = document ? document->GetKernel() : nullptr;
  return kernel ? GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager)
                : nullptr;
}

}  // namespace

namespace lmpane {

std::vector<ILMBranchPos*> SelectedTopics(CLMIdeoraViewController* controller) {
  std::vector<ILMBranchPos*> topics;
  if (controller == nullptr) return topics;
  for (CSXDDrawing* drawing : controller->SelectedDrawings()) {
    ILMBranchPos* topic = controller->TopicOf(drawing);
    // Several drawings can lead to the same topic, and a drawing may have none. A repeated topic
    // keeps the place of its first drawing.
    if (topic != nullptr && std::find(topics.begin(), topics.end(), topic) == topics.end()) {
      topics.push_back(topic);
    }
  }
  return topics;
}

SXString NoteOf(ILMBranchPos* topic) {
  ILPTask* task = TaskOf(topic);
  return task ? task->GetNote() : SXString();
}

void SetNote(CLMIdeoraViewController* controller, const std::vector<ILMBranchPos*>& topics,
             const SXString& note) {
  if (controller == nullptr) return;
  // The tasks that differ are gathered before the step opens, because a Step cannot be withdrawn
  // once begun. Topics without a task are passed over.
  std::vector<ILPTask*> changed;
  for (ILMBranchPos* topic : topics) {
    ILPTask* task = TaskOf(topic);
    if (task && task->GetNote() != note) changed.push_back(task);
  }
  if (changed.empty()) return;
  Step step(controller->GetDocument());
  for (ILPTask* task : changed) task->SetNote(note);
}

std::vector<int32_t> CommonSymbols(const CLMQSymbolLibrary& library,
                                   const std::vector<ILMBranchPos*>& topics) {
  std::vector<int32_t> symbols;
  // The flag, not an empty list, marks the start: if the first topic carries nothing and the
  // second carries 4, the result must stay empty rather than restart from 4. Topics without a
  // branch do not count as the first.
  bool first = true;
  for (ILMBranchPos* topic : topics) {
    ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
    if (!branch) continue;
    if (first) {
      for (int32_t i = 0; i < branch->GetQuickSymbolCount(); ++i) {
        symbols.push_back(branch->GetQuickSymbol(i));
      }
      first = false;
      continue;
    }
    // The library narrows this list in place to what the branch also carries.
    std::vector<int32_t> kept = symbols;
    library.IntersectSymbols(branch, kept);
    symbols = kept;
  }
  return symbols;
}

void ToggleSymbol(CLMIdeoraViewController* controller, const CLMQSymbolLibrary& library,
                  const std::vector<ILMBranchPos*>& topics, int32_t symbol) {
  if (controller == nullptr || symbol < 0 || symbol >= CLMQSymbolLibrary::kSymbolCount) return;
  std::vector<ILMBranch*> branches;
  for (ILMBranchPos* topic : topics) {
    if (ILMBranch* branch = topic ? topic->GetBranch() : nullptr) branches.push_back(branch);
  }
  if (branches.empty()) return;
  // Decided once before any change, since each toggle alters what Carries reports. If one topic
  // has symbol 4 and another lacks it, this is false and just the second is toggled; the next call
  // finds it on both and removes it from both.
  const bool all = std::all_of(branches.begin(), branches.end(),
                               [&](const ILMBranch* b) { return Carries(b, symbol); });
  Step step(controller->GetDocument());
  for (ILMBranch* branch : branches) {
    // Toggling takes the symbol off a topic that carries it and adds it to one that does not.
    if (all || !Carries(branch, symbol)) library.ToggleSymbol(branch, symbol);
  }
}

void SetPicture(CLMIdeoraViewController* controller, const std::vector<ILMBranchPos*>& topics,
                int32_t index) {
  CLMBranchManager* manager = controller ? controller->GetBranchManager() : nullptr;
  if (manager == nullptr || topics.empty()) return;
  Step step(controller->GetDocument());
  for (ILMBranchPos* topic : topics) {
    ILMBranch* branch = topic->GetBranch();
    // Branches that already have the picture are left alone. The topics themselves must not be
    // null.
    if (branch && branch->GetPictureId() != index) manager->SetPictureId(branch, index);
  }
}

bool InsertPicture(CLMIdeoraViewController* controller, ISXPicture* source) {
  // The cast yields null for a null source as well as for another kind of picture, so the check
  // below covers both.
  auto* picture = dynamic_cast<TKBMContext*>(source);
  if (controller == nullptr || picture == nullptr || picture->IsEmpty()) return false;
  CLMDocument* document = controller->GetDocument();
  CSXStateUndoManager* undo = document ? document->GetStateUndoManager() : nullptr;
  // Only the undo command is opened here, without the kernel change a Step would add.
  if (undo) undo->BeginCommand(0);
  controller->InsertPicture(picture, nullptr, nullptr, false, false);
  if (undo) undo->EndCommand();
  return true;
}

std::vector<ILPProject*> Pages(CLMDocument* document) {
  std::vector<ILPProject*> pages;
  CLPProjectManager* manager = ProjectsOf(document);
  if (manager == nullptr) return pages;
  for (int32_t i = 0; i < manager->GetListCount(); ++i) {
    // Null items are skipped, so positions in the result match MovePage's indexes only while the
    // manager's list holds none.
    if (CLPProject* page = manager->GetListItem(i)) pages.push_back(page);
  }
  return pages;
}

bool MovePage(CLMDocument* document, int32_t from, int32_t to) {
  CLPProjectManager* manager = ProjectsOf(document);
  // Both indexes refer to the manager's list and must lie within it; moving a page onto itself
  // counts as no move.
  if (manager == nullptr || from == to || from < 0 || to < 0 || from >= manager->GetListCount() ||
      to >= manager->GetListCount()) {
    return false;
  }
  Step step(document);
  // The result is computed before the step's destructor closes the command.
  return manager->MoveProject(from, to);
}

void RenamePage(CLMDocument* document, ILPProject* page, const SXString& name) {
  CLPProjectManager* manager = ProjectsOf(document);
  auto* project = dynamic_cast<CLPProject*>(page);
  // The manager needs the concrete project class, so other implementations of the interface are
  // ignored, as is an unchanged name.
  if (manager == nullptr || project == nullptr || project->GetName() == name) return;
  Step step(document);
  manager->SetProjectName(project, name);
}

}  // namespace lmpane
