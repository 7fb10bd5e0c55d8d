// What the user does on the map canvas, as the page's draw manager reports it: resizing topics,
// clicks on free space, drags out of topics, relation edits, selection changes, drag feedback,
// the context menu, folding, symbol cycling and the topic buttons; and the page background.

#include "document/CLMDocument.h"
#include "document/services/ILMAppFunctions.h"
#include "document/symbols/CLMQSymbolLibrary.h"
#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/states/CSXDStateManager.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/canvas/CLMDStateStrategies.h"
#include "mapedit/controller/CLMCanvasListener.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "view/graphics/ITKGraphics.h"

namespace {

using Message = CSXDrawKernelNotificationMessage;

// Held without ownership: replacing it deletes nothing.
ILMPopupMenus* g_menus = nullptr;

// Gives null when the document, its kernel or the manager is absent, so callers test the result
// once instead of each step.
CLMBranchManager* BranchesOf(CLMDocument* document) {
  CSXKernel* kernel = document ? document->GetKernel() : nullptr;
  return kernel ? GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager)
                : nullptr;
}

CLMRelationManager* RelationsOf(CLMDocument* document) {
  CSXKernel* kernel = document ? document->GetKernel() : nullptr;
  return kernel
             ? GetManagerAs<CLMRelationManager>(*kernel->GetObjectManager(), ll_LMRelationManager)
             : nullptr;
}

// Asked for every topic an import lays out (it reports its size): the casts keep their answers.
CSXDDrawing* AsDrawing(ISXDDrawing* drawing) {
  return SXCachedCast<CSXDDrawing>(drawing);
}

CLMTopicDrawing* AsTopic(ISXDDrawing* drawing) {
  return SXCachedCast<CLMTopicDrawing>(drawing);
}

// A kernel change around f, when the document has a kernel.
template <class F>
void InChange(CLMDocument* document, F f) {
  // Without a kernel f still runs, just outside a change. A return inside f leaves only f, so
  // EndChange follows on that path too.
  CSXKernel* kernel = document ? document->GetKernel() : nullptr;
  if (kernel) kernel->BeginChange();
  f();
  if (kernel) kernel->EndChange();
}

}  // namespace

// The former menus are handed back so that a caller can put them in place again later.
ILMPopupMenus* LMSetPopupMenus(ILMPopupMenus* menus) {
  ILMPopupMenus* before = g_menus;
  g_menus = menus;
  return before;
}

ILMPopupMenus* LMGetPopupMenus() {
  return g_menus;
}

// ---- the listener on the draw manager

CLMCanvasListener::CLMCanvasListener(CLMIdeoraViewController& controller,
                                     CLMIdeoraDrawManager& drawManager)
    : controller_(controller), drawManager_(drawManager) {
  // The three registrations feed three paths: events reach OnEvent, notifications and questions
  // reach HandleNotification, and painting reaches DrawBackground. The destructor undoes them in
  // reverse order. The draw manager is held by reference and must outlive this listener.
  drawManager_.GetEventManager().AttachListener(this);
  drawManager_.AddListener(this);
  drawManager_.SetBackgroundListener(this);
}

CLMCanvasListener::~CLMCanvasListener() {
  // Done while the draw manager is still in use here: it takes the highlight off the target topic
  // and clears the hot drawing, which would otherwise stay marked after the listener is gone.
  SetDropTarget(nullptr);
  drawManager_.SetBackgroundListener(nullptr);
  drawManager_.RemoveListener(this);
  drawManager_.GetEventManager().DetachListener(this);
}

int CLMCanvasListener::OnEvent(Event& event) {
  return controller_.OnDrawKernelEvent(event);
}

// Every notification is first offered to the first-showing logic, and only then checked for being
// a question. An answer of 0 is reported like no answer: nothing is stored in the message and
// false is returned.
bool CLMCanvasListener::HandleNotification(CSXBroadcaster*, CSXNotification* notification) {
  controller_.OnCanvasNotification(notification);
  auto* message = SXCastTo<Message>(notification);
  if (!message) return false;
  intptr_t answer = 0;
  if (!controller_.OnDrawKernelQuestion(message->GetCode(), message->GetPayload(), &answer))
    return false;
  if (answer != 0) message->SetAnswer(answer);
  return answer != 0;
}

void CLMCanvasListener::DrawBackground(ITKGraphics* graphics, const SXRectD& area, const SXRectD&) {
  controller_.DrawBackground(graphics, area);
}

// Passing null ends the highlighting. Targets that are not topics, such as relation drawings,
// become the hot drawing without a highlight.
void CLMCanvasListener::SetDropTarget(CSXDDrawing* target) {
  CSXDDrawing* old = dropTarget_.Get();
  // A drag reports the same target many times, and this keeps the highlight from being switched
  // off and on at each report.
  if (old == target) return;
  if (auto* topic = dynamic_cast<CLMTopicDrawing*>(old)) topic->SetHighlighted(false);
  dropTarget_ = target;
  if (auto* topic = dynamic_cast<CLMTopicDrawing*>(target)) topic->SetHighlighted(true);
  // The draw manager's marked drawing is where a drag ends: the move and copy handlers read it.
  drawManager_.SetHotDrawing(target);
}

// ---- binding

void CLMIdeoraViewController::BindCanvas() {
  // Installed on each call, even when the listener below is kept.
  ISXDStateStrategyFactory::SetInstance(&CLMDStateStrategyFactory::Instance());
  CLMIdeoraDrawManager* dm = GetDrawManager();
  // Binding again to the same draw manager keeps the existing listener and its drop target.
  if (canvas_ && &canvas_->GetDrawManager() == dm) return;
  // The old listener is destroyed before the new one is built, so it has detached from its draw
  // manager before another is attached. With no draw manager the canvas simply stays unbound.
  canvas_.reset();
  if (dm) canvas_ = std::make_unique<CLMCanvasListener>(*this, *dm);
}

CSXDDrawing* CLMIdeoraViewController::GetDropTarget() const {
  return canvas_ ? canvas_->GetDropTarget() : nullptr;
}

// Null stands for anything that is not a topic drawing or has no placement on this page's
// controller. The handlers rely on this to ignore such drawings.
ILMBranchPos* CLMIdeoraViewController::TopicOfEvent(ISXDDrawing* drawing) {
  CLMTopicDrawing* topic = AsTopic(drawing);
  return topic ? FindBranchByDrawing(topic) : nullptr;
}

// Returns -1 for events it has no case for, and 0 for those it accepts without effect. The static
// casts below depend on the event id matching the event's class.
int CLMIdeoraViewController::OnDrawKernelEvent(CSXDDrawKernelEvent& event) {
  // While the controller is not listening, events are accepted and dropped, so changes made on the
  // drawings do not come back into the model.
  if (!IsListening()) return 0;
  // Code 19 has no meaning for the map and is accepted without effect.
  if (static_cast<int32_t>(event.GetID()) == 19) return 0;
  switch (event.GetID()) {
    case kSXDEventResizeDrawing:
      return OnTopicResized(event);
    case kSXDEventMoveDrawing:
      return OnMoveDrawings(static_cast<CSXDDrawKernelEventMoveDrawing&>(event));
    case kSXDEventBeforeEndMoving:
      return OnBeforeEndMoving(static_cast<CSXDDrawKernelEventBeforeEndMoving&>(event));
    case kSXDEventMovingDrawing:
      return OnMovingDrawings(event);
    case kSXDEventClickOnFreeSpace:
      return OnClickOnFreeSpace(event);
    case kSXDEventTopicIconClick:
      return OnTopicIconClick(event);
    case kSXDEventTopicTaskInfoButtonClick:
    case kSXDEventTopicTaskNoteButtonClick:
    case kSXDEventTopicHyperlinkButtonClick:
      return OnTopicButtonEvent(event);
    case kSXDEventTopicShowHideButtonClick:
      return OnShowHideButtonClick(event);
    case kSXDEventTopicUpdateImage:
      return OnTopicImageUpdated(event);
    case kSXDEventChangeSelection:
      return OnSelectionChanged(event);
    case kSXDEventEndUserDrag:
      return OnEndUserDrag(event);
    case kSXDEventMouseRightUp:
      return OnMouseRightUp(event);
    case kSXDEventAddRelation:
      return OnRelationAdded(event);
    case kSXDEventDelRelation:
      return OnRelationDeleted(event);
    case kSXDEventUpdateRelationSource:
    case kSXDEventUpdateRelationDestination:
      return OnRelationEndMoved(event);
    default:
      return -1;
  }
}

// Returns true when the question was answered, with the result in answer. On false the caller must
// not use answer. Codes without a case here go on to AnswerDrawKernelQuestion.
bool CLMIdeoraViewController::OnDrawKernelQuestion(int32_t code, void* payload, intptr_t* answer) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm || !IsListening()) return false;
  switch (code) {
    case Message::kFloatingTopic: {
      // Small values are requests for the mode itself; anything else is a released point.
      if (const auto request = reinterpret_cast<uintptr_t>(payload); request <= 3) {
        *answer = AnswerFloatingTopicMode(static_cast<int32_t>(request));
        return true;
      }
      // With the mode off, the press or release is left unanswered and no topic is made.
      if (!dm->IsFloatingTopicMode()) return false;
      // The press only asks whether the mode is on; the release brings the point.
      auto* owned = static_cast<SXDOwnedPoint*>(payload);
      // A null payload is not expected here, as it counts as request 0 above, so this test only
      // guards the cast pointer.
      if (owned) {
        // Claim hands the point over to this scope, which frees it once the topic has been added.
        std::unique_ptr<SXPointD> point = owned->Claim();
        // Switched off before the topic is made, so one release gives one floating topic and the
        // next click is an ordinary one.
        dm->SetFloatingTopicMode(false);
        if (undo_) undo_->BeginCommand(0);
        if (point) AddTopicAt(point->x, point->y, true);
        if (undo_) undo_->EndCommand();
        UpdateFloatingDialogs();
      }
      *answer = 1;
      return true;
    }
    case Message::kIsTopic:
      *answer = TopicOfEvent(static_cast<CSXDDrawing*>(payload)) != nullptr ? 1 : 0;
      // A drawing that is no topic still counts as answered here; the listener then turns the 0
      // into false.
      return true;
    default:
      return AnswerDrawKernelQuestion(code, payload, answer);
  }
}

// ---- new topics

ILMBranchPos* CLMIdeoraViewController::AddTopicAt(double x, double y, bool floating) {
  CLMBranchManager* branches = BranchesOf(document_);
  ILMBranchPos* parent = nullptr;
  if (branches) parent = floating ? RootPlacement() : branches->GetRootBranchPos(page_);
  // A page without a central topic takes its main topics under the page's root.
  if (branches && !parent) parent = RootPlacement();
  // Also covers a missing branch manager, since the parent is then never set. The lambda below can
  // therefore use branches without a test.
  if (!parent) return nullptr;
  ILMBranchPos* made = nullptr;
  InChange(document_, [&] { made = branches->AddBranchPos(parent, x, y, false, nullptr); });
  // Finishing waits until the kernel change has closed, so that it works on a placement the kernel
  // has already announced.
  if (made) FinishNewTopic(made);
  return made;
}

// The point is passed to the manager as it is, together with an explicit parent. No page fallback
// applies: a null parent makes nothing.
ILMBranchPos* CLMIdeoraViewController::AddSubTopicAt(ILMBranchPos* parent, double x, double y) {
  CLMBranchManager* branches = BranchesOf(document_);
  if (!branches || !parent) return nullptr;
  ILMBranchPos* made = nullptr;
  InChange(document_, [&] { made = branches->AddBranchPos(parent, x, y, false, nullptr); });
  if (made) FinishNewTopic(made);
  return made;
}

// ---- canvas events

int CLMIdeoraViewController::OnTopicResized(CSXDDrawKernelEvent& event) {
  auto* e = SXCachedCast<CSXDDrawKernelEventResizeDrawing>(&event);
  CSXDDrawing* drawing = e ? AsDrawing(e->drawing) : nullptr;
  if (!drawing) return 0;
  // The cursor is set for any resized drawing, before the checks that may end the handler, so it
  // is refreshed even when the model takes no size.
  drawing->SetTag(lmcursor::kMain);
  if (CLMIdeoraDrawManager* dm = GetDrawManager())
    if (CSXDState* state = dm->GetMouseState()) dm->SetCursor(state->GetCursor());
  CLMBranchManager* branches = BranchesOf(document_);
  // A page built at once takes every topic's size from its drawing once it is drawn.
  if (!branches || (builtPageHold_ && branches->IsPageBuild())) return 0;
  ILMBranchPos* placement = TopicOfEvent(e->drawing);
  if (!placement) return 0;
  // The old size must be read before SetSize replaces it, and the new one is read back from the
  // branch instead of taken from the event. Equal sizes need no rearranging of neighbours. While
  // new topics are being drawn, the size is stored but no adjustment follows.
  InChange(document_, [&] {
    ILMBranch* branch = placement->GetBranch();
    const SLMSize before = branch->GetSize();
    branch->SetSize(e->width, e->height);
    const SLMSize after = branch->GetSize();
    if (!drawingNewTopics_ && !(before == after))
      branches->AdjustForResize(placement, &before, &after);
  });
  return 0;
}

int CLMIdeoraViewController::OnClickOnFreeSpace(CSXDDrawKernelEvent& event) {
  auto* e = dynamic_cast<CSXDDrawKernelEventClickOnFreeSpace*>(&event);
  if (!e) return 0;
  // The command spans creating the topic and finishing it, on either path below.
  if (undo_) undo_->BeginCommand(0);
  CLMBranchManager* branches = GetBranchManager();
  if (branches && branches->GetViewFlag()) {
    // While brainstorming the double click adds the idea being typed (none: nothing).
    AddBrainstormTopic();
  } else {
    // Bit 2 of the modifiers asks for a floating topic: modifiers 3 give one, while 1 gives a main
    // topic.
    AddTopicAt(e->x, e->y, (e->modifiers & 2) != 0);
  }
  if (undo_) undo_->EndCommand();
  UpdateFloatingDialogs();
  return 0;
}

int CLMIdeoraViewController::OnEndUserDrag(CSXDDrawKernelEvent& event) {
  auto* e = dynamic_cast<CSXDDrawKernelEventEndUserDrag*>(&event);
  ILMBranchPos* placement = e ? TopicOfEvent(e->first) : nullptr;
  // Only a drag that started on a topic makes a sub-topic; it is placed at the event's point under
  // that topic.
  if (!placement) return 0;
  AddSubTopicAt(placement, e->x, e->y);
  return 0;
}

int CLMIdeoraViewController::OnRelationAdded(CSXDDrawKernelEvent& event) {
  auto* e = dynamic_cast<CSXDDrawKernelEventAddRelation*>(&event);
  ILMBranchPos* source = e ? TopicOfEvent(e->source) : nullptr;
  ILMBranchPos* target = e ? TopicOfEvent(e->destination) : nullptr;
  CLMRelationManager* relations = RelationsOf(document_);
  // Both ends must be topics on this page, so a line drawn to anything else adds no relation.
  if (!source || !target || !relations) return 0;
  relations->AddRelation(source->GetBranch(), target->GetBranch());
  return 0;
}

// Only the tool's state is set here. The relation itself is added later, when the finished line
// arrives as an event in OnRelationAdded.
void CLMIdeoraViewController::BeginInsertRelationship() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (CSXDStateManager* states = dm ? dm->GetStateManager() : nullptr)
    states->SetState(kSXDStatePrepareRelation);
}

bool CLMIdeoraViewController::IsRelationshipToolActive() const {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  const CSXDStateManager* states = dm ? dm->GetStateManager() : nullptr;
  const int32_t state = states ? states->GetStateId() : -1;
  // Both phases count, so the tool reads as active from choosing it until the line is finished. A
  // missing state manager yields -1, which is taken as inactive.
  return state == kSXDStatePrepareRelation || state == kSXDStateProcessRelation;
}

int CLMIdeoraViewController::OnRelationDeleted(CSXDDrawKernelEvent& event) {
  auto* e = dynamic_cast<CSXDDrawKernelEventDelRelation*>(&event);
  ILMBranchPos* source = e ? TopicOfEvent(e->source) : nullptr;
  ILMBranchPos* target = e ? TopicOfEvent(e->destination) : nullptr;
  CLMRelationManager* relations = RelationsOf(document_);
  // The relation is looked up by its two branches, so without both of them there is nothing to
  // delete.
  if (!source || !target || !relations) return 0;
  InChange(document_, [&] {
    relations->DeleteRelation(source->GetBranch(), target->GetBranch());
    if (auto* topic = AsTopic(e->source)) {
      if (CLMRelationDrawing* last = topic->GetLastRelation()) (void)last->GetCurrentState();
    }
  });
  return 0;
}

int CLMIdeoraViewController::OnRelationEndMoved(CSXDDrawKernelEvent& event) {
  // Decides which end is replaced. The event's class decides separately how its fields are read,
  // so id and class have to agree.
  const bool source = event.GetID() == kSXDEventUpdateRelationSource;
  ISXDDrawing* oldEnd = nullptr;
  ISXDDrawing* newEnd = nullptr;
  ISXDDrawing* relationDrawing = nullptr;
  if (auto* e = dynamic_cast<CSXDDrawKernelEventUpdateRelationSource*>(&event)) {
    oldEnd = e->first;
    newEnd = e->second;
    relationDrawing = e->relation;
  } else if (auto* d = dynamic_cast<CSXDDrawKernelEventUpdateRelationDestination*>(&event)) {
    // The two events carry their ends in opposite order: a source event has the old end first, a
    // destination event has the new end first. Swapping them would move the relation back to where
    // it was.
    newEnd = d->first;
    oldEnd = d->second;
    relationDrawing = d->relation;
  }
  ILMBranchPos* now = TopicOfEvent(newEnd);
  ILMBranchPos* before = TopicOfEvent(oldEnd);
  ILMRelationPos* placement =
      FindRelationByDrawing(dynamic_cast<CLMRelationDrawing*>(relationDrawing));
  ILMRelation* relation = placement ? placement->GetRelation() : nullptr;
  CLMRelationManager* relations = RelationsOf(document_);
  if (!relation || !now || !before || !relations) return 0;
  // An end dropped on the topic at the other end would join that topic to itself.
  ILMBranch* other = source ? relation->GetBranch2() : relation->GetBranch1();
  // Dropping an end back on its own topic changes nothing. With a relation from A to B, dragging
  // the source end onto B makes both now and other B, so the relation stays as it was.
  if (now == before || now->GetBranch() == other) return 0;
  InChange(document_, [&] {
    if (source) {
      relation->SetBranch1(now->GetBranch());
    } else {
      relation->SetBranch2(now->GetBranch());
    }
    // The relation's own end is already set; this call tells the manager, new branch first and old
    // branch second. Both steps share one change, so listeners do not hear of a half-moved
    // relation.
    relations->ReplaceRelationBranch(relation, now->GetBranch(), before->GetBranch());
  });
  return 0;
}

// ---- gestures

int CLMIdeoraViewController::OnSelectionChanged(CSXDDrawKernelEvent&) {
  SyncOutlineSelection();
  UpdateFloatingDialogs();
  selectionReflex_ = 2;
  return 0;
}

// Runs repeatedly during a drag. It sets the cursor tags of the moved drawings and picks the drop
// target, but leaves the model alone.
int CLMIdeoraViewController::OnMovingDrawings(CSXDDrawKernelEvent& event) {
  auto* e = dynamic_cast<CSXDDrawKernelEventMovingDrawing*>(&event);
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!e || !dm || !canvas_) return 0;
  const bool copying = (dm->GetLastMouseFlags() & 2) != 0;
  std::vector<CSXDDrawing*> moved;
  for (const SXDDrawingPosition& entry : e->GetEntries()) {
    CSXDDrawing* d = AsDrawing(entry.drawing);
    if (!d) continue;
    moved.push_back(d);
    // While copying, every moved drawing gets the copy tag. Otherwise only drawings that are not
    // topics are tagged for moving, and topics keep the tag they have.
    if (copying) {
      d->SetTag(SXDFourCC('c', 'o', 'p', 'y'));
    } else if (!dynamic_cast<CLMTopicDrawing*>(d)) {
      d->SetTag(lmcursor::kMove);
    }
  }
  if (moved.empty()) return 0;
  CSXDDrawing* target = nullptr;
  CSXDDrawing* under = dm->FindDrawingAt(e->x, e->y, true, nullptr);
  // Only topics and relation drawings can receive a drop, so other drawings count as free space.
  if (under && !dynamic_cast<CLMTopicDrawing*>(under) && !dynamic_cast<CLMRelationDrawing*>(under))
    under = nullptr;
  ILMBranchPos* targetTopic = under ? TopicOfEvent(under) : nullptr;
  const SelectionSplit selection = CollectSelection();
  // One moved drawing that can use the target is enough; the rest of the drag does not have to
  // fit.
  bool found = false;
  for (CSXDDrawing* d : moved) {
    ILMBranchPos* topic = TopicOfEvent(d);
    if (topic && targetTopic) {
      // A topic must not land on its present parent, which would change nothing, nor below itself
      // or a selected topic, which would close a loop in the tree. Take A and C under the root and
      // B under A: B over A is refused as its parent, A over B is refused as its descendant, and B
      // over C is accepted if C is visible. The central topic never gets a target.
      const bool directChild = topic->GetParentBranchPos() == targetTopic;
      bool belowSelection = false;
      for (ILMBranchPos* s : selection.topics)
        belowSelection = belowSelection || targetTopic->IsDescendantOf(s);
      if (!directChild && !belowSelection && !targetTopic->IsDescendantOf(topic) &&
          under->IsVisible() && !topic->IsCentralTopic()) {
        found = true;
      }
    } else if (!FindDrawingOwner(d)) {
      // A moved drawing without an owner takes whatever lies under the pointer, which may be a
      // relation or nothing at all.
      found = true;
    }
    if (found) break;
  }
  if (found) target = under;
  // A drag led by a relation drawing leaves the drop target as it is, although its tags were
  // already set above.
  if (dynamic_cast<CLMRelationDrawing*>(moved.front())) return 0;
  // A null target is passed on too, which removes the highlight of the topic the pointer has just
  // left.
  canvas_->SetDropTarget(target);
  return 0;
}

int CLMIdeoraViewController::OnMouseRightUp(CSXDDrawKernelEvent& event) {
  auto* e = dynamic_cast<CSXDDrawKernelEventMouseRightUp*>(&event);
  if (!e) return 0;
  // Kept after the handler ends, unlike the two pointers set below.
  lastRightClick_ = {e->x, e->y};
  const int32_t kind = ContextMenuKind(AsDrawing(e->hot));
  SXPointD point = lastRightClick_;
  // What the menu's commands create goes where the menu was opened.
  SetContextMenuPoint(point);
  // This member and the paste point refer to the local variable, so they are valid only while the
  // menu call runs. Both must be cleared before returning, and an early return added in between
  // would leave them dangling.
  contextMenuPoint_ = &point;
  SetPastePoint(&point);
  if (ILMPopupMenus* menus = LMGetPopupMenus())
    menus->ShowContextMenu(kind, GetDrawManager(), point);
  SetPastePoint(nullptr);
  contextMenuPoint_ = nullptr;
  return 0;
}

int CLMIdeoraViewController::OnShowHideButtonClick(CSXDDrawKernelEvent& event) {
  auto* e = dynamic_cast<CSXDTopicShowHideButtonClick*>(&event);
  CLMTopicDrawing* drawing = e ? AsTopic(e->topic) : nullptr;
  ILMBranchPos* placement = drawing ? FindBranchByDrawing(drawing) : nullptr;
  if (!placement) return 0;
  // The drawing has already switched its state when the event comes, so its state is copied to the
  // placement instead of being toggled here.
  InChange(document_, [&] { placement->SetSubBranchesVisible(drawing->IsExpanded()); });
  return 0;
}

int CLMIdeoraViewController::OnTopicIconClick(CSXDDrawKernelEvent& event) {
  auto* e = dynamic_cast<CSXDTopicIconClickEvent*>(&event);
  ILMBranchPos* placement = e ? TopicOfEvent(e->topic) : nullptr;
  ILMBranch* branch = placement ? placement->GetBranch() : nullptr;
  // The exclusive groups are fixed tables of the library; no pictures are needed for them.
  static const CLMQSymbolLibrary groups;
  const CLMQSymbolLibrary* library = &groups;
  // The icon index comes from the drawing and is checked against the branch's current symbols
  // before it is used to read one.
  if (!branch || e->icon < 0 || e->icon >= branch->GetQuickSymbolCount()) return 0;
  InChange(document_, [&] {
    const int32_t symbol = branch->GetQuickSymbol(e->icon);
    const int32_t next = library->GetNextInGroup(symbol);
    // A symbol without a successor, or one that is its own successor, stays. This leaves only the
    // lambda, so the change is still closed. It also keeps the two calls below from adding and
    // then removing the same symbol.
    if (next < 0 || next == symbol) return;
    // The successor is added at the clicked index while the old symbol is still there; the old one
    // is then removed by its value, not by an index that the insertion may have shifted.
    branch->AddQuickSymbol(next, e->icon);
    branch->RemoveQuickSymbol(symbol);
  });
  // Refreshed after the change has closed, so that an icon dialog, if there is one, reads the
  // symbols as they now stand.
  if (auto* icons = CSXDialogFactory::Instance().GetControllerAs<ILMSelectionDialogController>(
          lmdlg::kIconView))
    icons->SetMapSelection(CollectSelection(), this, document_);
  return 0;
}

int CLMIdeoraViewController::OnTopicButtonEvent(CSXDDrawKernelEvent& event) {
  auto* e = dynamic_cast<CSXDDrawKernelEventTopicBase*>(&event);
  ILMBranchPos* placement = e ? TopicOfEvent(e->topic) : nullptr;
  ILMAppFunctions* app = LMAppFunctions::Instance();
  // Without application functions the buttons have no effect.
  if (!placement || !app) return 0;
  switch (event.GetID()) {
    case kSXDEventTopicTaskInfoButtonClick:
      app->ShowTaskInfoPane();
      break;
    case kSXDEventTopicTaskNoteButtonClick:
      app->ShowTextNotePane();
      break;
    // Only the hyperlink event reaches this branch, because OnDrawKernelEvent sends just three ids
    // here. A new button id routed to this handler needs its own case, or it would follow a link.
    default:
      app->FollowHyperLink(placement->GetBranch()->GetTask(), document_);
      break;
  }
  return 0;
}

int CLMIdeoraViewController::OnTopicImageUpdated(CSXDDrawKernelEvent& event) {
  auto* e = dynamic_cast<CSXDDrawKernelEventTopicUdpateImage*>(&event);
  ILMBranchPos* placement = e ? TopicOfEvent(e->topic) : nullptr;
  // Pictures on drawings without a placement are not recorded in the model.
  if (!placement) return 0;
  // The branch keeps the picture's size for the map in its second pair.
  InChange(document_, [&] { placement->GetBranch()->SetSecondPair(e->x, e->y); });
  return 0;
}

// ---- background

void CLMIdeoraViewController::DrawBackground(ITKGraphics* graphics, const SXRectD& area) {
  // Painting needs only the area; the listener drops the second rectangle it receives.
  if (graphics) PaintPageBackground(*graphics, area);
}
