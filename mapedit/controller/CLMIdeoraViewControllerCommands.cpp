// The topic commands of a page's map and the queries that enable them: adding, deleting and
// detaching topics, symbols and pictures, stepping the selection, and the context-menu kinds.

#include <algorithm>

#include "document/CLMDocument.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/zones/CSXDClickZones.h"
#include "drawing/vector/CSXDVectorDrawing.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

bool IsTopicDrawing(CSXDDrawing* d) {
  return d && d->IsKindOf(&CLMTopicDrawing::classID);
}

// Null counts as deleted, so one test filters out both empty entries and drawings already gone.
bool IsDrawingDeleted(CSXDDrawing* d) {
  return !d || d->IsDeleted();
}

// Yields -1 for a null topic or one without a tree item, so callers that test for a level above 0
// reject those cases without a check of their own.
int32_t LevelOf(ILMBranchPos* topic) {
  ILPTreeItem* item = topic ? topic->GetTreeItem() : nullptr;
  return item ? item->GetLevel() : -1;
}

}  // namespace

// ---- flags kept on a topic's branch for the map view

bool CLMIdeoraViewController::IsCallout(ILMBranchPos* topic) {
  ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
  return branch && branch->IsFlagged(kCalloutFlagId);
}

// Goes through the branch, so a null topic gives 0 just as a null branch does.
int32_t CLMIdeoraViewController::GetTaskInfoMask(ILMBranchPos* topic) {
  return GetTaskInfoMask(topic ? topic->GetBranch() : nullptr);
}

// Keeps only the low five flag bits and drops the rest. Flags of 0x64, for example, give 0x04,
// while 0x60 gives 0 and counts as no task info.
int32_t CLMIdeoraViewController::GetTaskInfoMask(ILMBranch* branch) {
  return branch ? branch->GetFlags() & 0x1F : 0;
}

// ---- managers and selection

CLMBranchManager* CLMIdeoraViewController::GetBranchManager() const {
  // Without a document or a kernel the result is null, and the commands below test for that before
  // they touch the model.
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  return kernel ? GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager)
                : nullptr;
}

CLPProjectManager* CLMIdeoraViewController::GetProjectManager() const {
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  return kernel ? GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager)
                : nullptr;
}

// Needs both the branch manager and a current page; with either absent there is no central topic
// to return.
ILMBranchPos* CLMIdeoraViewController::GetCentralTopic() const {
  CLMBranchManager* branches = GetBranchManager();
  return branches && page_ ? branches->GetRootBranchPos(page_) : nullptr;
}

// Returns a vector of its own, stripped of null and deleted entries. Callers can therefore change
// the selection or the map while they walk it, though a drawing may still be deleted during their
// loop and must then be tested again.
std::vector<CSXDDrawing*> CLMIdeoraViewController::SelectedDrawings() const {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ISXDDrawingSelection* selection = dm ? dm->GetSelection() : nullptr;
  if (!selection) return {};
  std::vector<CSXDDrawing*> out = selection->GetSelected();
  std::erase_if(out, [](CSXDDrawing* d) { return IsDrawingDeleted(d); });
  return out;
}

// Null for whatever is not a topic drawing, such as a shape or a relation line, which makes this
// the usual test for "is this a topic" in the loops below.
ILMBranchPos* CLMIdeoraViewController::TopicOf(CSXDDrawing* drawing) {
  auto* td = dynamic_cast<CLMTopicDrawing*>(drawing);
  return td ? FindBranchByDrawing(td) : nullptr;
}

// Looks at the front entry only. If that is a shape, the result is null even when topics follow it
// in the selection.
ILMBranchPos* CLMIdeoraViewController::FirstSelectedTopic() {
  const std::vector<CSXDDrawing*> selected = SelectedDrawings();
  return selected.empty() ? nullptr : TopicOf(selected.front());
}

// Drops each selected topic that lies below another selected one, since the outer topic already
// covers it. With A, its sub-topic B and an unrelated C selected, the result is A and C, in
// selection order.
std::vector<ILMBranchPos*> CLMIdeoraViewController::SelectedTopLevelTopics() {
  std::vector<ILMBranchPos*> topics;
  for (CSXDDrawing* d : SelectedDrawings())
    if (ILMBranchPos* t = TopicOf(d)) topics.push_back(t);
  // With no topic or a single one there can be no nesting, so the pairwise comparison is skipped.
  if (topics.size() < 2) return topics;
  std::vector<ILMBranchPos*> kept;
  for (ILMBranchPos* t : topics) {
    const bool inside = std::any_of(topics.begin(), topics.end(), [t](ILMBranchPos* other) {
      return other != t && t->IsDescendantOf(other);
    });
    if (!inside) kept.push_back(t);
  }
  return kept;
}

// Returns false only when nothing is selected. True does not promise topics: a lone selected shape
// gives true with an empty list. The optional second list receives the topics of the whole page,
// and stays empty if the page is not a project, has no root item or there is no branch manager.
bool CLMIdeoraViewController::CollectSelectedTopics(std::vector<ILMBranchPos*>& selected,
                                                    std::vector<ILMBranchPos*>* all) {
  selected.clear();
  if (all) all->clear();
  if (SelectedDrawings().empty()) return false;
  selected = SelectedTopLevelTopics();
  auto* project = dynamic_cast<CLPProject*>(page_);
  CLMBranchManager* branches = GetBranchManager();
  CLPTreeItem* root = project ? project->GetTreeItemOf() : nullptr;
  if (!all || !root || !branches) return true;
  // Each item before its sub-items; the page's own root item carries no topic of the map.
  std::vector<ILPTreeItem*> stack;
  // Children are pushed last to first because the stack hands them back in reverse. For items 1
  // and 2, where 1 holds 1.1, the stack yields 1, then 1.1, then 2, which is the order of the tree
  // read from top to bottom.
  for (int32_t i = root->GetChildCount() - 1; i >= 0; --i) stack.push_back(root->GetChild(i));
  while (!stack.empty()) {
    ILPTreeItem* item = stack.back();
    stack.pop_back();
    all->push_back(branches->FindBranchPosByTreeItem(item));
    for (int32_t i = item->GetChildCount() - 1; i >= 0; --i) stack.push_back(item->GetChild(i));
  }
  return true;
}

// ---- selection queries

bool CLMIdeoraViewController::HasSelection() {
  return !SelectedDrawings().empty();
}

bool CLMIdeoraViewController::SelectionHasBranch() {
  for (CSXDDrawing* d : SelectedDrawings())
    if (TopicOf(d)) return true;
  return false;
}

// Exactly one drawing must be selected, and it must be the central topic. With pictureMatters set
// the answer is true only if that topic has no picture, a picture id of -1 meaning none.
bool CLMIdeoraViewController::IsCentralTopicSelected(bool pictureMatters) {
  const std::vector<CSXDDrawing*> selected = SelectedDrawings();
  if (selected.size() != 1) return false;
  ILMBranchPos* topic = TopicOf(selected.front());
  if (!topic || !topic->IsCentralTopic()) return false;
  if (!pictureMatters) return true;
  // The cast cannot fail here, because TopicOf found a topic for this drawing through the same
  // cast.
  auto* td = dynamic_cast<CLMTopicDrawing*>(selected.front());
  return td->GetPictureId() == -1;
}

bool CLMIdeoraViewController::SelectionHasTaskInfo() {
  return GetTaskInfoMask(FirstSelectedTopic()) != 0;
}

bool CLMIdeoraViewController::SelectionHasSymbols() {
  ILMBranchPos* topic = FirstSelectedTopic();
  return topic && topic->GetBranch() && topic->GetBranch()->GetQuickSymbolCount() > 0;
}

// Asks the drawing for its picture id, so it needs no branch; only the front entry of the
// selection counts.
bool CLMIdeoraViewController::SelectionHasPicture() {
  const std::vector<CSXDDrawing*> selected = SelectedDrawings();
  auto* td = selected.empty() ? nullptr : dynamic_cast<CLMTopicDrawing*>(selected.front());
  return td && td->GetPictureId() != -1;
}

bool CLMIdeoraViewController::SelectionHasTextNote() {
  ILMBranchPos* topic = FirstSelectedTopic();
  ILPTask* task = topic && topic->GetBranch() ? topic->GetBranch()->GetTask() : nullptr;
  return task && !task->GetNote().empty();
}

// An empty selection fails. Shapes and vector drawings fail in either mode, while topic tails and
// relation lines fail only when allowLines is false. One unsuitable drawing is enough to refuse
// the whole selection.
bool CLMIdeoraViewController::CheckSelectionKinds(bool allowLines) {
  const std::vector<CSXDDrawing*> selected = SelectedDrawings();
  if (selected.empty()) return false;
  for (CSXDDrawing* d : selected) {
    if (d->IsKindOf(&CSXDShapeDrawing::classID) || d->IsKindOf(&CSXDVectorDrawing::classID))
      return false;
    if (!allowLines &&
        (d->IsKindOf(&CLMTopicTail::classID) || d->IsKindOf(&CLMRelationDrawing::classID)))
      return false;
  }
  return true;
}

void CLMIdeoraViewController::DeleteTextNote() {
  ILMBranchPos* topic = FirstSelectedTopic();
  ILPTask* task = topic && topic->GetBranch() ? topic->GetBranch()->GetTask() : nullptr;
  // Leaves before the scopes open, so no command is started when there is no note to clear.
  if (!task || task->GetNote().empty()) return;
  CLMCommandFrame frame(document_);
  CLMKernelChange change(document_);
  task->SetNote(SXString());
}

// ---- adding topics

void CLMIdeoraViewController::AddTopic(bool subTopic) {
  CLMBranchManager* branches = GetBranchManager();
  if (!branches) return;
  ILMBranchPos* selected = FirstSelectedTopic();
  CLMCommandFrame frame(document_);
  ILMBranchPos* added = nullptr;
  {
    CLMKernelChange change(document_);
    if (!selected) {
      if (ILMBranchPos* central = GetCentralTopic())
        added = branches->AddBranchPos(central, 0.0, 0.0, true, nullptr);
    } else if (selected->IsCentralTopic() || subTopic) {
      added = branches->AddBranchPos(selected, 0.0, 0.0, true, nullptr);
    } else if (ILMBranchPos* parent = selected->GetParentBranchPos()) {
      added = branches->AddBranchPos(parent, 0.0, 0.0, true, selected);
    }
  }
  // Runs after the inner block has closed the kernel change, because drawings follow the model
  // only at its end, but while the command frame is still open.
  if (added) FinishNewTopic(added);
}

// Unlike FirstSelectedTopic, this searches on past shapes and lines, so the callout attaches to
// the first topic found anywhere in the selection.
void CLMIdeoraViewController::AddCalloutTopic() {
  CLMBranchManager* branches = GetBranchManager();
  ILMBranchPos* target = nullptr;
  for (CSXDDrawing* d : SelectedDrawings()) {
    if ((target = TopicOf(d))) break;
  }
  if (!branches || !target) return;
  CLMCommandFrame frame(document_);
  ILMBranchPos* added = nullptr;
  {
    CLMKernelChange change(document_);
    added = branches->AddCalloutBranchPos(target, 0.0, 0.0, true, nullptr);
    // The flag is set inside the same change that creates the topic, so the branch is already
    // marked as a callout when that change ends.
    if (added && added->GetBranch()) added->GetBranch()->SetFlagged(kCalloutFlagId, true);
  }
  if (added) FinishNewTopic(added);
}

// Uses the given point, or the stored context point when at is null. The other add commands pass
// zeros and true; this one passes real coordinates and false under the root placement.
void CLMIdeoraViewController::AddFloatingTopic(const SXPointD* at) {
  CLMBranchManager* branches = GetBranchManager();
  ILMBranchPos* root = RootPlacement();
  if (!branches || !root) return;
  const SXPointD point = at ? *at : contextPoint_;
  CLMCommandFrame frame(document_);
  ILMBranchPos* added = nullptr;
  {
    CLMKernelChange change(document_);
    added = branches->AddBranchPos(root, point.x, point.y, false, nullptr);
  }
  if (added) FinishNewTopic(added);
}

void CLMIdeoraViewController::EditTopicText() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  const std::vector<CSXDDrawing*> selected = SelectedDrawings();
  if (!dm || selected.empty()) return;
  // Only a drawing with an edit-text zone can be edited; for others the command ends without
  // effect.
  CSXDActiveZone* zone = selected.front()->FindZoneByClass(&CSXDEditTextActiveZone::classID);
  if (!zone) return;
  selected.front()->InvalidateAll();
  dm->BeginTextEdit(zone, -1);
}

// ---- deleting

void CLMIdeoraViewController::RemoveTopicPicture(ILMTopicDrawing* drawing) {
  ILMBranchPos* topic = FindBranchByDrawing(drawing);
  ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
  CLMBranchManager* branches = GetBranchManager();
  if (!branch || !branches || branch->GetPictureId() == -1) return;
  CLMKernelChange change(document_);
  // The drawing follows the branch at the end of the change.
  branches->SetPictureId(branch, -1);
}

// Works down from the topic through its sub-topics. It must run before the branch is deleted,
// while the drawings and child positions it walks are still there.
void CLMIdeoraViewController::DeleteRelationsOfSubtree(ILMBranchPos* topic) {
  auto* td = dynamic_cast<CLMTopicDrawing*>(FindTopicDrawing(topic));
  if (!td || td->IsDeleted()) return;
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  auto* relations =
      kernel ? GetManagerAs<CLMRelationManager>(*kernel->GetObjectManager(), ll_LMRelationManager)
             : nullptr;
  if (!relations) return;
  // The relations are gathered first and deleted afterwards, so the index loop over the drawing's
  // relation list is not disturbed by deletions.
  std::vector<ILMRelation*> gone;
  for (int32_t i = 0; i < td->GetRelationCount(); ++i) {
    auto* drawing = dynamic_cast<CLMRelationDrawing*>(td->GetRelationAt(i));
    ILMRelationPos* placement =
        drawing && !drawing->IsDeleted() ? FindRelationByDrawing(drawing) : nullptr;
    if (placement && placement->GetRelation()) gone.push_back(placement->GetRelation());
  }
  // The relation drawings go with their placements at the end of the change.
  for (ILMRelation* relation : gone) relations->DeleteRelation(relation);
  for (int32_t i = 0; i < topic->GetChildCount(); ++i)
    if (ILMBranchPos* child = topic->GetChildBranchPos(i)) DeleteRelationsOfSubtree(child);
}

// Sorts the selection into topics, the central topic and everything else, then handles each group
// in one command. A topic that has a picture loses only the picture and remains; it takes a second
// call to delete the topic itself. The central topic can lose its picture but is not deleted.
void CLMIdeoraViewController::DeleteSelection() {
  CLMBranchManager* branches = GetBranchManager();
  const std::vector<CSXDDrawing*> selected = SelectedDrawings();
  if (!branches || selected.empty()) return;
  std::vector<ILMBranchPos*> topics;
  std::vector<CSXDDrawing*> others;
  ILMTopicDrawing* centralWithPicture = nullptr;
  for (CSXDDrawing* d : selected) {
    ILMBranchPos* topic = TopicOf(d);
    if (!topic) {
      others.push_back(d);
    } else if (topic->IsCentralTopic()) {
      auto* td = dynamic_cast<CLMTopicDrawing*>(d);
      // A central topic without a picture enters no group, so the command passes over it.
      if (td->GetPictureId() != -1) centralWithPicture = td;
    } else {
      topics.push_back(topic);
    }
  }
  // Only the outermost topics are kept, as deleting a branch also concerns what lies below it. The
  // test is the one in SelectedTopLevelTopics, applied here after the central topic has been set
  // aside; otherwise each topic beneath a selected central one would be dropped.
  std::vector<ILMBranchPos*> outer;
  for (ILMBranchPos* t : topics) {
    const bool inside = std::any_of(topics.begin(), topics.end(), [t](ILMBranchPos* other) {
      return other != t && t->IsDescendantOf(other);
    });
    if (!inside) outer.push_back(t);
  }
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  auto* relations =
      kernel ? GetManagerAs<CLMRelationManager>(*kernel->GetObjectManager(), ll_LMRelationManager)
             : nullptr;
  CLMCommandFrame frame(document_);
  CLMKernelChange change(document_);
  if (centralWithPicture) RemoveTopicPicture(centralWithPicture);
  for (ILMBranchPos* topic : outer) {
    auto* td = dynamic_cast<CLMTopicDrawing*>(FindTopicDrawing(topic));
    // Checked again for each topic, because earlier steps of this loop may have changed the map
    // since the selection was read.
    if (!td || td->IsDeleted() || !IsOnPage(topic)) continue;
    if (td->GetPictureId() != -1) {
      RemoveTopicPicture(td);
      // Skips the deletion below, so the topic and its relations survive when only its picture was
      // removed.
      continue;
    }
    DeleteRelationsOfSubtree(topic);
    branches->DeleteBranch(topic);
  }
  for (CSXDDrawing* d : others) {
    // A deletion made earlier in this command may already have taken this drawing.
    if (d->IsDeleted()) continue;
    if (auto* relation = dynamic_cast<CLMRelationDrawing*>(d)) {
      ILMRelationPos* placement = FindRelationByDrawing(relation);
      if (placement && placement->GetRelation() && relations)
        relations->DeleteRelation(placement->GetRelation());
      continue;
    }
    if (d->IsKindOf(&CSXDShapeDrawing::classID) || d->IsKindOf(&CSXDVectorDrawing::classID)) {
      CLMIdeoraViewControllerProp* links = Links();
      if (ILMBranchPos* const* owner = links ? links->drawingOwners.Get(d) : nullptr) {
        // The owner is copied out because the pointer refers into the map, and the erase below
        // would invalidate it.
        ILMBranchPos* topic = *owner;
        if (links->attachments.contains(topic))
          std::erase(links->attachments.Mutable(topic).drawings, d);
        // The link goes before the drawing does, so the map keeps no key for a deleted drawing.
        links->drawingOwners.erase(d);
      }
      if (dm && drawKernel_) {
        // Shapes and vector drawings exist only on the drawing side, so they are deleted in a
        // change of the draw kernel's context and not through a model manager.
        drawKernel_->GetContext()->BeginChange();
        dm->DeleteDrawing(d);
        drawKernel_->GetContext()->EndChange();
      }
    }
  }
}

// ---- detaching

bool CLMIdeoraViewController::CanDetachTopic() {
  return LevelOf(FirstSelectedTopic()) > 0;
}

// Moves each selected topic above level 0 directly under the page's root item. The topics are
// collected before the first move, so the level test sees the tree as it was when the command
// began.
void CLMIdeoraViewController::DetachTopic() {
  auto* project = dynamic_cast<CLPProject*>(page_);
  CLPTreeItem* rootItem = project ? project->GetTreeItemOf() : nullptr;
  if (!rootItem) return;
  std::vector<ILMBranchPos*> topics;
  for (CSXDDrawing* d : SelectedDrawings())
    if (ILMBranchPos* t = TopicOf(d); t && LevelOf(t) > 0) topics.push_back(t);
  CLMCommandFrame frame(document_);
  for (ILMBranchPos* topic : topics) {
    {
      // The change closes before the style call after this block, so the new place in the tree is
      // settled when the styles are applied. Each topic gets its own change for that reason.
      CLMKernelChange change(document_);
      if (auto* item = dynamic_cast<CLPTreeItem*>(topic->GetTreeItem()))
        item->ChangeParent(rootItem, -1);
    }
    // A floating topic and its sub-tree take the looks of their new levels.
    ApplyLevelStyle(topic, kWholeSubtree);
  }
}

// True as soon as one selected drawing has an owner recorded in the links, wherever it stands in
// the selection.
bool CLMIdeoraViewController::CanDetachConnectedObject() {
  CLMIdeoraViewControllerProp* links = Links();
  if (!links) return false;
  for (CSXDDrawing* d : SelectedDrawings())
    if (links->drawingOwners.count(d)) return true;
  return false;
}

// Cuts the link between drawings and their topics but keeps the drawings. Both sides must be
// updated together: the topic's list in attachments and the drawing's entry in drawingOwners.
// Selected drawings without an owner are skipped.
void CLMIdeoraViewController::DetachConnectedObject() {
  CLMIdeoraViewControllerProp* links = Links();
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!links || !dm) return;
  CLMCommandFrame frame(document_);
  drawKernel_->GetContext()->BeginChange();
  for (CSXDDrawing* d : SelectedDrawings()) {
    ILMBranchPos* const* owner = links->drawingOwners.Get(d);
    if (!owner) continue;
    // Taken by value, since the entry it comes from is erased a few steps later.
    ILMBranchPos* topic = *owner;
    if (links->attachments.contains(topic)) {
      SLMAttachment& entry = links->attachments.Mutable(topic);
      std::erase(entry.drawings, d);
      // A topic whose last drawing has gone loses its whole entry. The reference to that entry is
      // dead from here on.
      if (entry.drawings.empty()) links->attachments.erase(topic);
    }
    links->drawingOwners.erase(d);
    if (auto* storage = dynamic_cast<CSXDDrawingStorage*>(d->GetParent())) storage->BringToFront(d);
    d->InvalidateAll();
  }
  drawKernel_->GetContext()->EndChange();
}

// ---- symbols, pictures, callout options

void CLMIdeoraViewController::RemoveSymbols() {
  CLMCommandFrame frame(document_);
  for (CSXDDrawing* d : SelectedDrawings()) {
    ILMBranchPos* topic = TopicOf(d);
    ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
    if (!branch) continue;
    CLMKernelChange change(document_);
    // Takes the symbol at index 0 until none are left, so no index has to be adjusted as the list
    // shrinks. The loop ends only because each pass removes something.
    while (branch->GetQuickSymbolCount() > 0) {
      const int32_t symbol = branch->GetQuickSymbol(0);
      // Symbols 81 to 89 are progress symbols and go through their own removal call; 80 or 90
      // would be removed by index.
      if (symbol >= 81 && symbol <= 89) {
        branch->RemoveProgressSymbol();
      } else {
        branch->RemoveQuickSymbolAt(0);
      }
    }
  }
}

void CLMIdeoraViewController::RemovePicture() {
  CLMCommandFrame frame(document_);
  for (CSXDDrawing* d : SelectedDrawings()) {
    auto* td = dynamic_cast<CLMTopicDrawing*>(d);
    // Topics without a picture and drawings that are not topics are passed over, so a mixed
    // selection is fine.
    if (td && td->GetPictureId() != -1) RemoveTopicPicture(td);
  }
}

// True when the selected topics are all callouts or all plain ones. A mixture sets both flags and
// no topic sets neither, and in both cases the flags are equal and the result is false.
bool CLMIdeoraViewController::CanFormatTopics() {
  bool callout = false;
  bool plain = false;
  for (CSXDDrawing* d : SelectedDrawings()) {
    ILMBranchPos* topic = TopicOf(d);
    if (!topic) continue;
    (IsCallout(topic) ? callout : plain) = true;
  }
  return callout != plain;
}

// Two command ranges map to two options. 33111 to 33114 give option A the values 0 to 3, and 33115
// to 33119 give option B the values 1 to 5; 33117, for instance, sets B to 3. Other ids are
// ignored. Only callouts take the value, though each selected topic is redrawn.
void CLMIdeoraViewController::SetTopicOptionByCommand(int32_t commandId) {
  const bool optionA = commandId >= 33111 && commandId <= 33114;
  const bool optionB = commandId >= 33115 && commandId <= 33119;
  if ((!optionA && !optionB) || !drawKernel_) return;
  CLMCommandFrame frame(document_);
  drawKernel_->GetContext()->BeginChange();
  for (CSXDDrawing* d : SelectedDrawings()) {
    auto* td = dynamic_cast<CLMTopicDrawing*>(d);
    if (!td) continue;
    if (IsCallout(TopicOf(d))) {
      if (optionA) td->SetTopicOptionA(commandId - 33111);
      if (optionB) td->SetTopicOptionB(commandId - 33115 + 1);
    }
    td->InvalidateAll();
  }
  drawKernel_->GetContext()->EndChange();
}

// Reverses the numbering of SetTopicOptionByCommand, so the two must change together. Only the
// front of the selection decides the check mark.
bool CLMIdeoraViewController::IsTopicOptionAChecked(int32_t commandId) {
  const std::vector<CSXDDrawing*> selected = SelectedDrawings();
  auto* td = selected.empty() ? nullptr : dynamic_cast<CLMTopicDrawing*>(selected.front());
  return td && td->GetTopicOptionA() == commandId - 33111;
}

// Option B counts from 1, hence the added 1: command 33115 is checked when the stored value is 1.
bool CLMIdeoraViewController::IsTopicOptionBChecked(int32_t commandId) {
  const std::vector<CSXDDrawing*> selected = SelectedDrawings();
  auto* td = selected.empty() ? nullptr : dynamic_cast<CLMTopicDrawing*>(selected.front());
  return td && td->GetTopicOptionB() == commandId - 33115 + 1;
}

// ---- Tab and Shift+Tab

void CLMIdeoraViewController::StepSelection(bool forward) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm) return;
  const SXDRefList<CSXDDrawing>& children = dm->Children();
  const int32_t count = static_cast<int32_t>(children.size());
  // Only visible, undeleted topics, shapes and vector drawings can be reached; relation lines and
  // topic tails are stepped over.
  auto candidate = [&](int32_t i) {
    CSXDDrawing* d = children[static_cast<size_t>(i)].Get();
    return d && !d->IsDeleted() && d->IsVisible() &&
           (IsTopicDrawing(d) || d->IsKindOf(&CSXDShapeDrawing::classID) ||
            d->IsKindOf(&CSXDVectorDrawing::classID));
  };
  const std::vector<CSXDDrawing*> selected = SelectedDrawings();
  int32_t found = -1;
  if (selected.empty()) {
    for (int32_t i = 0; i < count && found < 0; ++i)
      if (candidate(i)) found = i;
    // The scan above has shown whether a candidate exists at all. If so, this one replaces it with
    // the last; if not, the test on found ends it at once.
    if (!forward)
      for (int32_t i = count - 1; i >= 0 && found >= 0; --i)
        if (candidate(i)) {
          found = i;
          break;
        }
  } else {
    // The position is read before the selection is cleared. Only the front entry matters when
    // several drawings are selected.
    const int32_t at = dm->IndexOf(selected.front());
    dm->DeselectAll();
    if (forward) {
      for (int32_t i = at + 1; i < count && found < 0; ++i)
        if (candidate(i)) found = i;
      // The wrapped part runs up to and including the starting drawing, so a sole candidate is
      // selected again. With five children and a start at 3, the order tried is 4, 0, 1, 2, 3.
      for (int32_t i = 0; i <= at && found < 0; ++i)
        if (candidate(i)) found = i;
    } else {
      for (int32_t i = at - 1; i >= 0 && found < 0; --i)
        if (candidate(i)) found = i;
      // The mirror of the forward wrap: from 3 among five children the order is 2, 1, 0, 4, 3. The
      // separate test against 0 prevents a negative index should the starting position itself be
      // negative.
      for (int32_t i = count - 1; i >= at && i >= 0 && found < 0; --i)
        if (candidate(i)) found = i;
    }
  }
  if (found < 0) return;
  CSXDDrawing* next = children[static_cast<size_t>(found)].Get();
  dm->Select(next);
  next->InvalidateAll();
  dm->ScrollDrawingIntoView(next, false);
  // The panes that follow the selection follow it here too.
  UpdateFloatingDialogs();
}

void CLMIdeoraViewController::StepSelectionForward() {
  StepSelection(true);
}

void CLMIdeoraViewController::StepSelectionBack() {
  StepSelection(false);
}

// ---- context menus

int32_t CLMIdeoraViewController::ContextMenuKind(CSXDDrawing* drawing) {
  if (!drawing) return 20;
  CSXDDrawing* topicDrawing = nullptr;
  if (IsTopicDrawing(drawing)) {
    topicDrawing = drawing;
  } else if (auto* picture = dynamic_cast<CLMTopicImageDrawing*>(drawing)) {
    // A click on a topic's picture counts as a click on the topic that owns it.
    topicDrawing = picture->GetOwnerTopic();
  } else if (CLMIdeoraViewControllerProp* links = Links();
             links && links->drawingOwners.count(drawing)) {
    return 10;
  } else {
    return 9;
  }
  ILMBranchPos* topic = TopicOf(topicDrawing);
  if (!topic) return 20;
  ILPTask* task = topic->GetBranch() ? topic->GetBranch()->GetTask() : nullptr;
  const bool info = GetTaskInfoMask(topic) != 0;
  const bool note = task && !task->GetNote().empty();
  // Task info and note together give 0, neither gives 1, a note alone 2 and task info alone 3. A
  // callout with only a note thus ends up as 2 + 5 = 7.
  const int32_t kind = info ? (note ? 0 : 3) : (note ? 2 : 1);
  // Tested before the callout flag, so the central topic keeps its own range even if its branch
  // carries that flag.
  if (topic->IsCentralTopic()) return kind + 16;
  if (IsCallout(topic)) return kind + 5;
  return kind;
}
