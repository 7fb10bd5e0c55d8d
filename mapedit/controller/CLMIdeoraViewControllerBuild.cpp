// A page built from the kernel settles its topics; the page's theme id follows undo and redo;
// a page shown for the first time opens on its central topic.
#include <optional>

#include "document/CLMDocument.h"
#include "document/file/CLMTopicDataManager.h"
#include "drawing/drawings/SXDUnheardMoves.h"
#include "drawing/states/CSXDState.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "mapdrawing/topic/CLMTextMeasurer.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/branch/ILMBranch.h"
#include "view/views/SXViewNotifications.h"

namespace {

// Spacing of sub-topics (horizontal, vertical) a built page starts from.
constexpr double kCentralGapX = 50.0;
constexpr double kCentralGapY = 25.0;
constexpr double kTopicGapX = 20.0;
constexpr double kTopicGapY = 10.0;

}  // namespace

// The page's draw batch stays open and its branch lines marked: laid and measured where the
// topics stood when shown, they would all be laid and measured again once the page is laid out.
struct SLMBuiltPageHold {
  CSXDContext* drawings = nullptr;
  CSXDDrawManager* manager = nullptr;
  CLMTopicTail::CLayOnce lines;
};

void SLMBuiltPageHoldEnd::operator()(SLMBuiltPageHold* hold) const {
  // The lines are laid inside the batch, whose end measures the page with them.
  hold->lines.Close();
  // Every drawing of the page was made and moved in the batch: its extent is counted once from
  // them all, not from the notes of each move.
  if (hold->manager) hold->manager->NotePlacedMove(nullptr);
  CSXDContext* drawings = hold->drawings;
  delete hold;
  if (drawings) drawings->EndChange();
}

void CLMIdeoraViewController::SettleBuiltTopics(const std::vector<ILMBranchPos*>& topics) {
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  if (!kernel || !undo_ || IsDeleted()) return;
  // One pass, parents before their sub-topics: styling a sub-tree once per ancestor gives the
  // same looks at the cost of the tree's depth.
  // The kernel hears the styled topics' new texts and sizes in one batch, not topic by topic.
  undo_->BeginCommand(0);
  kernel->BeginChange();
  ApplyLevelStylesToPage();
  kernel->EndChange();
  undo_->EndCommand();
  // The sizes are taken once the topics have their level's look, so that the kernel lays the
  // page out with the sizes it shows.
  kernel->BeginChange();
  for (ILMBranchPos* p : topics) {
    ILMBranch* branch = p ? p->GetBranch() : nullptr;
    ILMTopicDrawing* drawing = branch && IsOnPage(p) ? FindTopicDrawing(p) : nullptr;
    if (!drawing) continue;
    const SXPointD size = drawing->AsDrawing()->GetSize();
    branch->SetSize(size.x, size.y);
    branch->SetSide(0);
    branch->SetTopicOrdering(0);
    const bool central = p->IsCentralTopic();
    branch->SetDistanceFromParent(central ? kCentralGapX : kTopicGapX);
    branch->SetDistanceBetweenSiblings(central ? kCentralGapY : kTopicGapY);
  }
  kernel->EndChange();
}

std::optional<TSXPoint<double>> CLMIdeoraViewController::MeasureUndrawnTopic(
    ILMBranchPos* placement) {
  CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr;
  if (!data || !placement || !drawKernel_) return {};
  CSXDStyle* style = nullptr;
  if (ILMTopicDrawing* drawing = FindTopicDrawing(placement)) {
    style = drawing->AsDrawing()->GetStyle(false);
  } else if (auto level = newTopicsFollowLevels_ ? levelStyles_.find(FollowedLevelKey(placement))
                                                 : levelStyles_.end();
             level != levelStyles_.end() && level->second && level->second->IsAlive()) {
    // As CreateTopicDrawing gives it its look.
    style = level->second;
  } else {
    CSXDStyleManager* styles = drawKernel_->GetStyles();
    style = styles ? styles->GetDefaultStyle() : nullptr;
  }
  return data->CalculateUndrawnSize(placement, style);
}

bool CLMIdeoraViewController::MeasureBuiltPageUndrawn(const std::vector<ILMBranchPos*>& topics) {
  CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr;
  if (!data || !CLMTextMeasurer::CanMeasure() || !IsOnPage(topics.front())) return false;
  // Pictures and symbols are sized from the drawings: such a page is drawn first.
  for (ILMBranchPos* p : topics) {
    ILMBranch* branch = p ? p->GetBranch() : nullptr;
    if (!branch || branch->GetPictureId() != -1 || branch->GetQuickSymbolCount() > 0) return false;
  }
  undrawnBuild_ = topics;
  data->SetBuiltPageSizer([this](ILMBranchPos* p) { return MeasureUndrawnTopic(p); });
  return true;
}

void CLMIdeoraViewController::DrawBuiltTopics(const std::vector<ILMBranchPos*>& topics,
                                              bool added) {
  if (!added && !undrawnBuild_.empty()) {
    // Laid out (or left where it stands): drawn now, as it would have been drawn when shown.
    const std::vector<ILMBranchPos*> made = std::exchange(undrawnBuild_, {});
    // Their new lines and pictures are heard by their topics and the draw manager alone: the
    // topics take no note of their parts' moves, and the hold's end counts the page's extent
    // from all its drawings. Nothing else hears them before the hold ends.
    const CSXDUnheardMoves unheard{&CLMTopicTail::classID, &CLMTopicImageDrawing::classID};
    drawingUndrawnBuild_ = true;
    DrawBuiltTopics(made, true);
    drawingUndrawnBuild_ = false;
    builtPageHold_.reset();
    return;
  }
  if (!listening_ || topics.empty()) {
    builtPageHold_.reset();
    return;
  }
  if (added && !drawingUndrawnBuild_ && !builtPageHold_ && MeasureBuiltPageUndrawn(topics)) return;
  pendingAttached_.clear();
  pendingTopics_.clear();
  allMarked_ = false;
  pendingRelations_.clear();
  // A built page's topics all stand on the page of its central topic, the first: the page is
  // asked once, not for every topic (and again as the batch is applied).
  const bool onPage = IsOnPage(topics.front());
  if (onPage) MarkTopic(topics.front(), kChanged | kOnPage);
  for (size_t i = 1; onPage && i < topics.size(); ++i) {
    ILMBranchPos* p = topics[i];
    if (!added) {
      // Drawn and measured when they were shown; since then the page was only laid out.
      MarkTopic(p, kMoved | kOnPage);
      continue;
    }
    // As an add marks it: its parent changes with it, unless the parent is the page's root.
    MarkTopic(p, kAdded | kChanged | kOnPage);
    ILMBranchPos* parent = p ? p->GetParentBranchPos() : nullptr;
    if (parent && parent->GetParentBranchPos()) MarkTopic(parent, kChanged | kOnPage);
  }
  if (added && AutoNumbering()) MarkAllChanged();
  if (added && !builtPageHold_ && drawKernel_ && drawKernel_->GetContext()) {
    CSXDContext* drawings = drawKernel_->GetContext();
    drawings->BeginChange();
    builtPageHold_.reset(new SLMBuiltPageHold{drawings, GetDrawManager(), {}});
  }
  // The new topics are sized with the few looks the page gave them, which their drawing does
  // not change: each look is read once, not once for every topic.
  std::optional<CLMTopicDataManager::CSizeBatch> sizeOnce;
  if (CLMTopicDataManager* data = added && document_ ? document_->GetTopicDataManager() : nullptr)
    sizeOnce.emplace(data);
  // Drawn at the sizes the page was laid out with, each topic would report its size in an event
  // that the page build does not take (OnTopicResized): an event per topic for the cursor alone.
  CLMBranchManager* branches = drawingUndrawnBuild_ ? GetBranchManager() : nullptr;
  std::optional<CLMTopicDrawing::CMadeSizeKnown> sizesKnown;
  if (branches && builtPageHold_ && branches->IsPageBuild()) sizesKnown.emplace();
  ApplyPendingChanges();
  if (sizesKnown) {
    sizesKnown.reset();
    if (CLMIdeoraDrawManager* dm = GetDrawManager())
      if (CSXDState* state = dm->GetMouseState()) dm->SetCursor(state->GetCursor());
  }
  sizeOnce.reset();
  if (!added) builtPageHold_.reset();
  if (!previewSuspended_) InvalidatePagePreview();
  if (document_) document_->SetModified(true);
}

// ---- the theme id in the undo state

void CLMIdeoraViewController::SetPresetId(int32_t id) {
  presetId_ = id;
  if (CLMIdeoraViewControllerProp* links = Links()) links->presetId = id;
}

void CLMIdeoraViewController::RestorePresetId() {
  // Read without touching the snapshot: this runs while the undo manager restores it.
  const auto* links = static_cast<const CLMIdeoraViewControllerProp*>(PeekCurrentState());
  if (links && links->presetId >= 0) presetId_ = links->presetId;
}

// ---- the first showing

void CLMIdeoraViewController::OnCanvasNotification(CSXNotification* notification) {
  if (canvasShown_ || !notification) return;
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm) return;
  // A page painted into a window of some size has been seen as it is: it is not moved later.
  if (SXCastTo<CSXNotificationDraw>(notification)) {
    const SXRectD client = dm->GetClientRect();
    if (client.Width() > 0 && client.Height() > 0) canvasShown_ = true;
    return;
  }
  auto* size = SXCastTo<CSXNotificationViewDelegate>(notification);
  if (!size || size->m_nKind != CSXNotificationViewDelegate::kViewSize || !(size->m_dFirst > 0) ||
      !(size->m_dSecond > 0))
    return;
  // A page bound before its window had a size could not be centred then; the first real size
  // does it.
  canvasShown_ = CentreCentralTopic();
}

bool CLMIdeoraViewController::CentreCentralTopic() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ILMTopicDrawing* central = dm ? FindTopicDrawing(GetCentralTopic()) : nullptr;
  if (!central) return false;
  const SXRectD client = dm->GetClientRect();
  if (!(client.Width() > 0) || !(client.Height() > 0)) return false;
  const SXPointD at = central->AsDrawing()->GetOrigin();
  const SXPointD size = central->AsDrawing()->GetSize();
  dm->UpdateContentExtent();
  dm->ScrollRectIntoView(SXRectD(at.x, at.y, at.x + size.x, at.y + size.y), true);
  return true;
}
