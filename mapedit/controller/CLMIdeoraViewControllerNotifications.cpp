// What the page's draw manager, the rich-text editors, the map's keys, the topics' own styles
// and the undo manager tell the controller besides the kernel's batches and the outline's
// messages: questions of the mouse tools, tips of topic buttons, format requests, Ctrl+Space,
// and the panes that must let go of topics an undo took away.

#include "document/CLMDocument.h"
#include "document/file/CLMTopicDataManager.h"
#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/states/CSXDStateManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "view/platform/CWSXToolTipController.h"
#include "view/platform/SXVirtualKeys.h"
#include "view/text/CSXRichTextNotificationMessage.h"
#include "view/views/SXViewNotifications.h"

namespace {

using Question = CSXDrawKernelNotificationMessage;

// Codes of the draw manager's own notifications when the zone under the pointer changes.
constexpr int32_t kHotZoneSet = 21;
constexpr int32_t kHotZoneCleared = 22;

}  // namespace

bool CLMIdeoraViewController::HandleControllerNotification(CSXBroadcaster* sender,
                                                           CSXNotification* notification) {
  if (!notification || !listening_) return false;
  if (auto* style = SXCastTo<CSXDStyleNotification>(notification))
    return OnTopicStyleChanged(style->GetStyle());
  if (auto* step = SXCastTo<CSXStateUndoNotification>(notification)) {
    // The rest of the undo handling follows in HandleNotification; this part only settles what
    // the panes show.
    if (sender == undo_) OnUndoStep(*step);
    return false;
  }
  if (auto* format = SXCastTo<CSXRichTextNotificationMessage>(notification))
    return OnRichTextFormat(*format);
  if (SXCastTo<CSXDrawKernelNotificationMessage>(notification))
    return HandleTransferNotification(sender, notification);
  if (auto* key = SXCastTo<CSXNotificationKey>(notification)) {
    if (key->m_nKind != CSXNotificationKey::kKeyDown || key->m_nKeyCode != kVkSpace ||
        (key->m_nModifiers & kSXModCtrl) == 0)
      return false;
    AddTopic(false);
    UpdateFloatingDialogs();
    return true;
  }
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm || sender != dm || SXCastTo<CSXNotificationMessage>(notification)) return false;
  if (notification->GetId() == kHotZoneSet) {
    ShowTipOfHotZone();
  } else if (notification->GetId() == kHotZoneCleared) {
    HideMapTip();
  }
  return false;
}

// ---- a topic's own style

bool CLMIdeoraViewController::OnTopicStyleChanged(CSXDStyle* style) {
  ILMBranch* owner = style ? FindStyleOwner(style) : nullptr;
  CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr;
  if (!owner || !data || !data->HasTopicData(owner) || !page_) return false;
  ILMBranchPos* placement = owner->GetBranchPos(page_);
  if (!placement || !IsOnPage(placement)) return true;
  SLMBranchSizeQuery query;
  query.object = placement;
  CSXKernel* kernel = document_->GetKernel();
  CLMBranchManager* branches = GetBranchManager();
  if (kernel && branches && kernel->GetMessageBroadcaster()->DispatchToFirstHandler(query)) {
    kernel->BeginChange();
    const SLMSize before = owner->GetSize();
    owner->SetSize(query.width, query.height);
    const SLMSize after = owner->GetSize();
    if (!(before == after)) branches->AdjustForResize(placement, &before, &after);
    kernel->EndChange();
  }
  if (ILMTopicDrawing* drawing = FindTopicDrawing(placement)) drawing->RefreshLayout();
  return true;
}

// ---- format requests of the editors and the format bar

bool CLMIdeoraViewController::OnRichTextFormat(CSXRichTextNotificationMessage& message) {
  using M = CSXRichTextNotificationMessage;
  bool done = false;
  switch (message.GetId()) {
    case M::kFontName:
      done = SetSelectionFontName(message.GetText());
      break;
    case M::kFontSize:
      done = SetSelectionFontSize(message.GetArgument());
      break;
    case M::kTextEffects:
      done = SetSelectionTextEffects(message.GetArgument());
      break;
    case M::kTextColor:
      done = SetSelectionTextColor(message.GetArgument());
      break;
    case M::kTextBackground:
      done = SetSelectionTextBackground(message.GetArgument());
      break;
    case M::kGrowFont:
    case M::kShrinkFont:
      done = StepSelectionFontSize(message.GetId() == M::kGrowFont);
      break;
    default:
      // Enter and Escape belong to the editor that is open.
      return false;
  }
  message.SetAnswer(done ? 1 : 0);
  return true;
}

// ---- the draw manager's questions

intptr_t CLMIdeoraViewController::AnswerFloatingTopicMode(int32_t request) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm) return 0;
  switch (request) {
    case 1:
      dm->SetFloatingTopicMode(false);
      break;
    case 2:
      dm->SetFloatingTopicMode(true);
      break;
    case 3:
      dm->SetFloatingTopicMode(!dm->IsFloatingTopicMode());
      break;
    default:
      break;
  }
  return dm->IsFloatingTopicMode() ? 1 : 0;
}

bool CLMIdeoraViewController::AnswerDrawKernelQuestion(int32_t code, void* payload,
                                                       intptr_t* answer) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm || !answer) return false;
  auto* drawing = static_cast<CSXDDrawing*>(payload);
  switch (code) {
    case Question::kContentBounds: {
      // A margin of one window around the map, and the page's origin always inside, so that
      // every topic can be scrolled to the middle of the window.
      auto* bounds = static_cast<SXRectD*>(payload);
      if (!bounds) return false;
      const SXRectD client = dm->GetClientRect();
      bounds->left = std::min(bounds->left - client.Width(), 0.0);
      bounds->top = std::min(bounds->top - client.Height(), 0.0);
      bounds->right += client.Width();
      bounds->bottom += client.Height();
      *answer = 1;
      return true;
    }
    case Question::kIsRelation:
      *answer = dynamic_cast<CLMRelationDrawing*>(drawing) != nullptr ? 1 : 0;
      return true;
    case Question::kCanDragTopic:
      if (!dynamic_cast<CLMTopicDrawing*>(drawing)) return false;
      *answer = dm->IsFreehandTopicMode() ? 1 : 0;
      return true;
    case Question::kRefreshPreviews:
      UpdatePagePreview();
      *answer = 1;
      return true;
    case Question::kIsTopicPicture: {
      auto* picture = dynamic_cast<CLMTopicImageDrawing*>(drawing);
      auto* topic = picture ? dynamic_cast<CLMTopicDrawing*>(picture->GetOwnerTopic()) : nullptr;
      *answer = topic && topic->GetPictureId() >= 0 ? 1 : 0;
      return true;
    }
    case Question::kRelatedDrawing: {
      ILMBranchPos* owner = drawing ? FindDrawingOwner(drawing) : nullptr;
      ILMTopicDrawing* topic = owner ? FindTopicDrawing(owner) : nullptr;
      *answer = topic ? reinterpret_cast<intptr_t>(topic->AsDrawing()) : 0;
      return true;
    }
    default:
      return false;
  }
}

// ---- tips of the topics' buttons

void CLMIdeoraViewController::ShowTipOfHotZone() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CSXDStateManager* states = dm ? dm->GetStateManager() : nullptr;
  CSXDActiveZone* zone = states ? states->GetHotZone() : nullptr;
  auto* topic = zone ? dynamic_cast<CLMTopicDrawing*>(zone->GetDrawing()) : nullptr;
  ILMBranchPos* placement = topic ? FindBranchByDrawing(topic) : nullptr;
  if (!placement) return;
  ILMBranch* branch = placement->GetBranch();
  SXString tip;
  if (topic->IsHyperlinkButton(zone)) {
    tip = BuildHyperlinkTip(branch);
  } else if (topic->IsTaskInfoButton(zone)) {
    tip = BuildTaskInfoTip(branch);
  } else if (topic->IsTaskNoteButton(zone)) {
    tip = BuildNoteTip(branch);
  } else if (topic->IsShownSymbolZone(zone)) {
    ShowSymbolTip(zone, dm);
    return;
  }
  ISXToolTipController* tips = GetToolTipController();
  if (!tips) return;
  if (tip.empty()) {
    tips->RemoveToolTip(dm);
  } else {
    tips->SetToolTip(tip, dm);
  }
}

void CLMIdeoraViewController::HideMapTip() {
  ISXToolTipController* tips = GetToolTipController();
  if (CLMIdeoraDrawManager* dm = GetDrawManager(); tips && dm) tips->RemoveToolTip(dm);
}

// ---- undo and redo: the panes

void CLMIdeoraViewController::OnUndoStep(const CSXStateUndoNotification& step) {
  // The controller's own links came back in this step only when its snapshot was restored;
  // only then can topic drawings have gone from this page.
  const bool restored = stateRestored_;
  stateRestored_ = false;
  if (step.GetId() == CSXStateUndoNotification::kStepBegins) return;
  const SXStateUndoChanges* changes = step.GetChanges();
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!changes || !dm) return;
  bool pageChanged = restored;
  bool topicsGone = false;
  for (const SXStateUndoChange& change : *changes) {
    auto* drawing = SXCachedCast<CSXDDrawing>(change.object);
    if (!drawing || drawing->GetDrawManager() != dm) continue;
    pageChanged = true;
    if (change.kind == 3 && SXCachedCast<CLMTopicDrawing>(drawing)) topicsGone = true;
  }
  // An undo or redo brings drawings back without the kernel's batches that mark the page's
  // thumbnail stale on an edit.
  if (pageChanged && !previewSuspended_) InvalidatePagePreview();
  if (!restored || !topicsGone) return;
  // A pane that kept a removed topic would show it, or write into it; every pane that follows
  // the topics is told that it has none.
  const SelectionSplit none;
  CSXDialogFactory& factory = CSXDialogFactory::Instance();
  for (int32_t key : {lmdlg::kIconView, lmdlg::kClipartView, lmdlg::kHyperlink, lmdlg::kTextNote,
                      lmdlg::kTaskInfo, lmdlg::kLineFormat, lmdlg::kTopicFormat}) {
    if (auto* pane = factory.GetControllerAs<ILMSelectionDialogController>(key))
      pane->SetMapSelection(none, this, document_);
  }
}

// ---- a topic that only moved

bool CLMIdeoraViewController::PlaceTopicDrawing(CLMTopicDrawing* td, ILMBranchPos* placement,
                                                CSXDDrawing* parentDrawing) {
  // A sub-topic stands against its parent topic's drawing: a parent moved with its whole
  // subtree carries the subtree along, and only what moved against its parent is written.
  // Placing leaves the topic where it stands, so its origin is read before: in an open no chain
  // of anchors leads to it yet. One a measured page build made at its topic's place stands there
  // until it is laid out: nothing moves a topic while the build draws them.
  if (drawingUndrawnBuild_ && td->IsMadeSized()) {
    td->Place(parentDrawing);
    return false;
  }
  const SXPointD origin = td->GetOrigin();
  td->Place(parentDrawing);
  const SLMPoint at = placement->GetPosition();
  if (origin.x == at.x && origin.y == at.y) return false;
  td->SetTopicOrigin({at.x, at.y});
  return true;
}

void CLMIdeoraViewController::MoveTopicDrawing(ILMTopicDrawing* drawing, ILMBranchPos* placement) {
  // Run for every topic a batch moved: the casts keep their answers.
  auto* td = SXCachedCast<CLMTopicDrawing>(drawing);
  if (!td || !placement) return;
  CSXDDrawing* parentDrawing = td->GetParentTopicDrawing();
  // Placed as PlaceTopicDrawing places it; nothing but its place changed.
  const SXPointD origin = td->GetOrigin();
  td->Place(parentDrawing);
  const SLMPoint at = placement->GetPosition();
  if (origin.x == at.x && origin.y == at.y) return;
  td->MoveTopicTo({at.x, at.y});
  // The branch line is laid against its parent as both stand now, as a full update lays it,
  // or translated when the two moved together. A topic that went along with its parent moved
  // nothing its line hangs on.
  if (auto* line = SXCachedCast<CLMTopicTail>(td->GetOwnTail()); line && parentDrawing)
    line->RequestFollow();
}
