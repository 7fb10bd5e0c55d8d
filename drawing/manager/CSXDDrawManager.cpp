#include "drawing/manager/CSXDDrawManager.h"

#include <cmath>

#include <algorithm>
#include <utility>
#include <vector>

#include "drawing/drawings/CSXDConnector.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/drawings/CSXDTextDrawing.h"
#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/manager/CSXDWYSIWYGManager.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/states/CSXDStateManager.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "drawing/vector/CSXDVectorDrawing.h"
#include "drawing/zones/CSXDClickZones.h"
#include "framework/core/TSXPointerTable.h"
#include "framework/io/CSXArch.h"
#include "framework/kernel/SXLoadChecks.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "framework/undo/SXRestChanges.h"
#include "view/graphics/ITKGraphics.h"

const ClassID CSXDDrawManager::classID(0, 0, "CSXDDrawManager", &CSXView::classID,
                                       &CSXDLayerManager::classID, &CSXDDrawingStorage::classID);
void* CSXDDrawManager::CastTo(const ClassID* record) {
  return SXCastToImpl<CSXDDrawManager, CSXView, CSXDLayerManager, CSXDDrawingStorage>(this, record);
}

namespace {
constexpr int32_t kZoomOutFlag = 4;  // Alt held: the zoom box zooms out
constexpr double kScrollMargin = 10.0;

bool IsFiniteRect(const SXRectD& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
         std::isfinite(r.bottom);
}

// Refuses a load in which drawings are each other's parent (or any ring of parents): every walk
// up the tree (to the layer, the page, in painting or deleting) would go round for ever. Each
// drawing's way up is walked once, every drawing on it marked with the drawing the walk started
// from: one met again with the same mark closes a ring, one with another mark was on a way
// walked before and leads out. In a flat table: a large map's load has a drawing per topic.
bool ParentsLeadOut(RTTIObject& object) {
  auto* dm = dynamic_cast<CSXDDrawManager*>(&object);
  CSXObjectManager_RTTIObject* om = dm ? dm->GetObjects() : nullptr;
  if (!om) return true;
  TSXPointerTable<const CSXDDrawing*, const CSXDDrawing*> walkedFrom;
  walkedFrom.reserve(om->GetObjectCount());
  bool sound = true;
  om->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    const CSXDDrawing* d = sound && o->IsAlive() ? SXDCast<CSXDDrawing>(o) : nullptr;
    const CSXDDrawing* const start = d;
    // A drawing whose parent is no drawing lies on no ring and ends every way up through it: it
    // is left out of the table, and so is every drawing at the top of a page (each topic's).
    const CSXDDrawing* up = d ? SXDCast<CSXDDrawing>(d->GetParent()) : nullptr;
    while (up) {
      if (const CSXDDrawing* from = walkedFrom.Find(d)) {
        if (from == start) sound = false;
        break;
      }
      walkedFrom.Set(d, start);
      d = up;
      up = SXDCast<CSXDDrawing>(d->GetParent());
    }
  });
  return sound;
}

[[maybe_unused]] const bool kParentsChecked =
    (SXRegisterLoadCheck(&CSXDDrawManager::classID, &ParentsLeadOut), true);
}  // namespace

bool CSXDDrawManagerProp::EqualValues(const CSXDObjectProp& other) const {
  return CSXDLayerManagerProp::EqualValues(other) &&
         storage.Equals(static_cast<const CSXDDrawManagerProp&>(other).storage);
}

void CSXDDrawManagerProp::CopyValues(const CSXDObjectProp& other) {
  CSXDLayerManagerProp::CopyValues(other);
  storage = static_cast<const CSXDDrawManagerProp&>(other).storage;
}

CSXDDrawManager::CSXDDrawManager(CSXDContextBase* context) : CSXDLayerManager(context) {
  if (CSXDContext* c = GetDContext()) {
    c->SetUpdateBatch(this);
    if (CSXStateUndoManager* undo = c->GetUndoManager()) undo->AddListener(AsListener());
  }
}

CSXDDrawManager::~CSXDDrawManager() {
  suspended_ = true;
  // The states reach back into this view while they leave.
  states_.reset();
  if (CSXDContext* c = GetDContext(); c && c->GetUpdateBatch() == this) c->SetUpdateBatch(nullptr);
  editors_.clear();
  pending_.clear();
}

SXDStorageFields* CSXDDrawManager::GetStorageState() const {
  CSXDDrawManagerProp* f = const_cast<CSXDDrawManager*>(this)->ManagerFields();
  return f ? &f->storage : nullptr;
}

CSXDStyleManager* CSXDDrawManager::GetStyleManager() const {
  CSXDContext* c = GetDContext();
  return c ? c->GetStyleManager() : nullptr;
}

// ---- manager part

void CSXDDrawManager::RegisterCreators(SXCreatorMapT<SXDClassID>& creators) {
  creators[&CSXDActiveZone::classID] = &SXDCreate<CSXDActiveZone>;
  creators[&CSXDHLActiveZone::classID] = &SXDCreate<CSXDHLActiveZone>;
  creators[&CSXDHRActiveZone::classID] = &SXDCreate<CSXDHRActiveZone>;
  creators[&CSXDVTActiveZone::classID] = &SXDCreate<CSXDVTActiveZone>;
  creators[&CSXDVBActiveZone::classID] = &SXDCreate<CSXDVBActiveZone>;
  creators[&CSXDRTActiveZone::classID] = &SXDCreate<CSXDRTActiveZone>;
  creators[&CSXDRBActiveZone::classID] = &SXDCreate<CSXDRBActiveZone>;
  creators[&CSXDLBActiveZone::classID] = &SXDCreate<CSXDLBActiveZone>;
  creators[&CSXDLTActiveZone::classID] = &SXDCreate<CSXDLTActiveZone>;
  creators[&CSXDTriggerActiveZone::classID] = &SXDCreate<CSXDTriggerActiveZone>;
  creators[&CSXDClicableActiveZone::classID] = &SXDCreate<CSXDClicableActiveZone>;
  creators[&CSXDEditTextActiveZone::classID] = &SXDCreate<CSXDEditTextActiveZone>;
  creators[&CSXDConnector::classID] = &SXDCreate<CSXDConnector>;
  creators[&CSXDTextDrawing::classID] = &SXDCreate<CSXDTextDrawing>;
  creators[&CSXDLayer::classID] = &SXDCreate<CSXDLayer>;
  SXDRegisterShapeCreators(creators);
  creators[&CSXDVectorDrawing::classID] = &SXDCreate<CSXDVectorDrawing>;
}

void CSXDDrawManager::Reset() {
  dragPreviewActive_ = false;
  suspended_ = false;
  states_.reset();
  selection_ = nullptr;
  wysiwyg_ = nullptr;
  preview_ = nullptr;
  hotDrawing_.Reset();
  editedZone_.Reset();
  toolMode_ = 0;
  currentLayer_.Set(AddLayer());
}

void CSXDDrawManager::OnEndLoad() {
  // The load bound what its drawings at rest are placed against only now.
  SXNoteRestChange();
  NoteAllContentChanged();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!om) return;
  // References that did not resolve leave the lists, so no walk meets a null entry.
  om->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    if (!o->IsAlive()) return;
    if (auto* d = SXDCast<CSXDDrawing>(o)) {
      d->ResolveLoadedBaseStyle();
      d->DropUnresolved();
    } else if (auto* layer = SXDCast<CSXDLayer>(o)) {
      layer->DropUnresolved();
    }
  });
  if (CSXDDrawManagerProp* f = ManagerFields()) {
    // Only drawings that name the page as their parent stand at its top, as drawings do.
    f->storage.children.EraseIf(
        [&](const SXDRef<CSXDDrawing>& r) { return !r.Get() || r->GetParent() != this; });
    f->storage.DropIndex();
    SXDDropNull(f->layers);
  }
  // A page stored without layers gets one, as a new page has, holding the drawings of its top
  // (which no listed layer painted).
  if (GetLayerCount() == 0) {
    if (CSXDLayer* layer = AddLayer()) {
      for (const auto& ref : SXDRefList<CSXDDrawing>(Children())) {
        CSXDDrawing* d = ref.Get();
        if (!d || (d->GetLayer() && IndexOfLayer(d->GetLayer()) >= 0)) continue;
        layer->Add(d);
        d->SetLayerReference(layer);
      }
    }
  }
  if (currentLayerLoaded_) {
    currentLayer_ = loadedCurrentLayer_;
    loadedCurrentLayer_.Reset();
    currentLayerLoaded_ = false;
  }
  if (!GetCurrentLayer()) currentLayer_.Set(GetLayerAt(0));
  // Listeners that were no kernel object when the page was stored were the mouse-tool machine.
  CSXDStateManager& states = GetStateMachine();
  for (const auto& ref : SXDRefList<CSXDDrawing>(Children())) {
    if (!ref.Get()) continue;
    AttachDrawing(ref.Get());
    ref->ReconnectListeners(&states);
  }
}

// ---- update batch

void CSXDDrawManager::BeginUpdate() {
  if (inProgress_) return;
  if (nesting_++ == 0) OnUpdateBegin();
}

bool CSXDDrawManager::EndUpdate() {
  if (inProgress_ || nesting_ == 0) return true;
  if (--nesting_ == 0) {
    inProgress_ = true;
    const bool cancelled = cancelled_;
    if (cancelled) {
      OnUpdateCancel();
    } else {
      OnUpdateCommit();
    }
    inProgress_ = false;
    cancelled_ = false;
    return !cancelled;
  }
  return true;
}

void CSXDDrawManager::CancelUpdate() {
  cancelled_ = true;
  if (inProgress_ || nesting_ == 0) return;
  if (--nesting_ == 0) {
    inProgress_ = true;
    OnUpdateCancel();
    inProgress_ = false;
    cancelled_ = false;
  }
}

void CSXDDrawManager::OnUpdateBegin() {
  contentChanged_ = false;
  if (CSXStateUndoManager* undo = GetDContext()->GetUndoManager()) undo->BeginCommand(0);
}

void CSXDDrawManager::OnUpdateCommit() {
  std::vector<SXRectD> rects;
  rects.swap(pending_);
  if (std::exchange(wholeViewPending_, false)) rects.assign(1, GetVisibleArea());
  if (!suspended_) {
    for (SXRectD r : rects) {
      DocToViewRect(r);
      InvalidateViewRect(r);
    }
  }
  // A batch that moves much of a large map collects many rectangles: the next batch reuses
  // the storage instead of growing fresh memory again.
  rects.clear();
  if (pending_.empty()) pending_.swap(rects);
  if (contentChanged_) UpdateContentExtent();
  if (CSXStateUndoManager* undo = GetDContext()->GetUndoManager()) undo->EndCommand();
}

void CSXDDrawManager::OnUpdateCancel() {
  pending_.clear();
  wholeViewPending_ = false;
  NoteAllContentChanged();
  if (CSXStateUndoManager* undo = GetDContext()->GetUndoManager()) undo->CancelCommand();
}

// ---- invalidation

bool CSXDDrawManager::IsPrinting() {
  ITKGraphics* g = GetGraphics();
  return g && g->IsPrinting();
}

SXRectD CSXDDrawManager::GetVisibleArea() {
  SXRectD r = GetClientRect();
  ViewToDocRect(r);
  return r;
}

void CSXDDrawManager::InvalidatePlacedMove() {
  if (suspended_ || IsPrinting()) return;
  if (nesting_ > 0 || inProgress_) {
    pending_.clear();
    wholeViewPending_ = true;
    return;
  }
  InvalidateDrawingArea(nullptr, false);
}

void CSXDDrawManager::NotePlacedMove(CSXDDrawing* drawing) {
  contentChanged_ = true;
  if (drawing) {
    NoteContentChange(drawing);
  } else {
    NoteAllContentChanged();
  }
}

void CSXDDrawManager::InvalidateDrawingArea(const SXRectD* rect, bool direct) {
  if (suspended_ || IsPrinting()) return;
  // The preview's batch stays open for the whole drag; its copies must still be repainted as
  // they move, or the preview stands still and leaves trails until the drop.
  if ((nesting_ > 0 || inProgress_) && !dragPreviewActive_) {
    if (wholeViewPending_) return;
    const SXRectD r = rect ? *rect : GetVisibleArea();
    // A drawing invalidated twice in a row (before and after a change that left its bounds)
    // needs one rectangle.
    if (!pending_.empty() && pending_.back() == r) return;
    if (pending_.size() >= kMaxPendingRects) {
      pending_.clear();
      wholeViewPending_ = true;
      return;
    }
    pending_.push_back(r);
    return;
  }
  SXRectD r = rect ? *rect : GetVisibleArea();
  DocToViewRect(r);
  if (direct) {
    RedrawViewRect(r);
  } else {
    InvalidateViewRect(r);
  }
}

namespace {

void UnitePrinted(CSXDDrawing* d, const SXRectD& r, SXRectD& out, bool& any) {
  if (!(r.Width() > 0.0 && r.Height() > 0.0 && IsFiniteRect(r))) return;
  const double m = std::max(0.0, d->GetInvalidationMargin());
  const SXRectD grown(r.left - m, r.top - m, r.right + m, r.bottom + m);
  out = any ? SXRectD(std::min(out.left, grown.left), std::min(out.top, grown.top),
                      std::max(out.right, grown.right), std::max(out.bottom, grown.bottom))
            : grown;
  any = true;
}

void PrintedBoundsOf(CSXDDrawing* d, SXRectD& out, bool& any, int depth) {
  if (!d->IsVisible()) return;
  UnitePrinted(d, d->GetBounds(), out, any);
  // Child drawings (texts, pictures) are nested a few levels at most; the bound stops a cycle.
  if (depth >= 16) return;
  for (const auto& ref : d->Children())
    if (CSXDDrawing* child = ref.Get()) PrintedBoundsOf(child, out, any, depth + 1);
}

}  // namespace

SXRectD CSXDDrawManager::GetPrintedBounds() {
  bool any = false;
  SXRectD result;
  for (const auto& ref : Children()) {
    CSXDDrawing* d = ref.Get();
    if (!d || !d->IsVisible()) continue;
    const SXPointD o = d->GetOrigin();
    const SXPointD s = d->GetSize();
    UnitePrinted(d, SXRectD(o.x, o.y, o.x + s.x, o.y + s.y), result, any);
    PrintedBoundsOf(d, result, any, 0);
  }
  return any ? result : SXRectD();
}

SXRectD CSXDDrawManager::GetContentBounds(bool selectedOnly) {
  bool any = false;
  SXRectD result;
  for (const auto& ref : Children()) {
    CSXDDrawing* d = ref.Get();
    if (!d || !d->IsVisible() || (selectedOnly && !d->IsSelected())) continue;
    const SXPointD o = d->GetOrigin();
    const SXPointD s = d->GetSize();
    const SXRectD r(o.x, o.y, o.x + s.x, o.y + s.y);
    if (!any) {
      result = r;
      any = true;
    } else {
      result = {std::min(result.left, r.left), std::min(result.top, r.top),
                std::max(result.right, r.right), std::max(result.bottom, r.bottom)};
    }
  }
  return any ? result : SXRectD();
}

void CSXDDrawManager::NoteContentChange(CSXDDrawing* drawing) {
  if (!drawing || extentAll_) return;
  // A flat count is made again whole: one note says so.
  if (extent_.IsFlat() && !extentNoted_.empty()) return;
  // A moved drawing is noted for each message in a row (placed, moved, sized): while the last
  // note's drawing lives, the address names the same one, and one note of it is enough.
  if (!extentNoted_.empty() && extentNoted_.back().first == drawing &&
      extentNoted_.back().second.IsAlive())
    return;
  extentNoted_.emplace_back(drawing, drawing->RTTIObject::WatchAlive());
}

void CSXDDrawManager::MakeExtentTrees() {
  extent_.Clear(Children().size());
  extent_.NoteAll(Children());
}

void CSXDDrawManager::NoteAllContentChanged() {
  extentAll_ = true;
  extentNoted_.clear();
}

void CSXDDrawManager::NoteUndoneContent(const CSXStateUndoNotification& step) {
  CSXDContext* context = GetDContext();
  const CSXStateUndoManager* undo = context ? context->GetUndoManager() : nullptr;
  const SXStateUndoChanges* changes = step.GetChanges();
  // The counts are good before this undo only when no rewind went by unseen.
  if (extentAll_ || !undo || !changes || undo->GetRewindCount() != extentRewinds_ + 1) {
    NoteAllContentChanged();
    return;
  }
  extentRewinds_ = undo->GetRewindCount();
  for (const SXStateUndoChange& change : *changes) {
    // The list of top-level drawings itself may have come back as well: a drawing counts by its
    // own parent, so each one that joined or left the top level is named in the step itself.
    // What was placed against it came back (or went) with it, unnamed in the step: the extent
    // keeps it in its anchor's tree.
    if (auto* drawing = SXCachedCast<CSXDDrawing>(change.object)) NoteContentChange(drawing);
  }
}

SXRectD CSXDDrawManager::GetKeptContentBounds() {
  CSXDContext* context = GetDContext();
  const CSXStateUndoManager* undo = context ? context->GetUndoManager() : nullptr;
  const uint64_t rewinds = undo ? undo->GetRewindCount() : 0;
  if (rewinds != extentRewinds_) NoteAllContentChanged();
  extentRewinds_ = rewinds;
  if (extentAll_) {
    extentAll_ = false;
    extentNoted_.clear();
    // One union until a batch notes a drawing, which makes the trees then: a large map opened
    // to be looked at never holds them.
    extent_.Clear();
    bool flat = !extentLookedUp_;
    if (flat) {
      for (const auto& ref : Children()) {
        if (CSXDDrawing* d = ref.Get(); d && !extent_.CountFlat(d)) {
          flat = false;
          break;
        }
      }
    }
    if (!flat) MakeExtentTrees();
    return extent_.Update();
  }
  if (extentNoted_.empty()) return extent_.Update();
  if (extent_.IsFlat()) {
    extentNoted_.clear();
    MakeExtentTrees();
    return extent_.Update();
  }
  std::vector<std::pair<CSXDDrawing*, CSXAliveWatch>> noted;
  noted.swap(extentNoted_);
  // A drawing moved in a batch is noted once per message; one that was destroyed since may
  // share its address with a new one, which then decides. The notes are put in address order
  // by their places in the list, so that the watches are not moved about: a batch that turns a
  // subtree over notes each of its thousands of drawings more than once.
  std::vector<std::pair<CSXDDrawing*, size_t>> order(noted.size());
  for (size_t i = 0; i < noted.size(); ++i) order[i] = {noted[i].first, i};
  std::sort(order.begin(), order.end());
  for (size_t i = 0; i < order.size();) {
    CSXDDrawing* d = order[i].first;
    bool alive = false;
    for (; i < order.size() && order[i].first == d; ++i)
      alive = alive || noted[order[i].second].second.IsAlive();
    extent_.Note(d, alive);
  }
  // Kept for the next batch, as the pending rectangles are.
  noted.clear();
  if (extentNoted_.empty()) extentNoted_.swap(noted);
  return extent_.Update();
}

void CSXDDrawManager::UpdateContentExtent() {
  SXRectD bounds = GetKeptContentBounds();
  const SXZoomRecord* zoom = GetZoomRecord();
  bounds.left *= zoom->scaleX;
  bounds.right *= zoom->scaleX;
  bounds.top *= zoom->scaleY;
  bounds.bottom *= zoom->scaleY;
  CSXDrawKernelNotificationMessage message(CSXDrawKernelNotificationMessage::kContentBounds,
                                           &bounds);
  const CSXAliveWatch self = RTTIObject::WatchAlive();
  BroadcastNotification(&message);
  if (self.IsAlive()) SetExtent(bounds);
}

void CSXDDrawManager::ScrollRectIntoView(const SXRectD& rect, bool centre) {
  // No finite place to scroll to: the scroll position stays.
  if (!IsFiniteRect(rect)) return;
  const SXZoomRecord* zoom = GetZoomRecord();
  if (centre) {
    const SXRectD client = GetClientRect();
    const SXPointD c = rect.CenterPoint();
    const SXPointD to(c.x * zoom->scaleX - client.Width() / 2,
                      c.y * zoom->scaleY - client.Height() / 2);
    if (std::isfinite(to.x) && std::isfinite(to.y)) ScrollTo(to.x, to.y);
    return;
  }
  const SXRectD v = GetVisibleArea();
  double dx = std::max(0.0, v.left + kScrollMargin - rect.left);
  if (v.right - kScrollMargin - rect.right < 0) dx = v.right - kScrollMargin - rect.right;
  double dy = std::max(0.0, v.top + kScrollMargin - rect.top);
  if (v.bottom - kScrollMargin - rect.bottom < 0) dy = v.bottom - kScrollMargin - rect.bottom;
  if (dx == 0.0 && dy == 0.0) return;
  const SXPointD scroll = GetScrollPos();
  const SXPointD to(scroll.x - dx * zoom->scaleX, scroll.y - dy * zoom->scaleY);
  if (std::isfinite(to.x) && std::isfinite(to.y)) ScrollTo(to.x, to.y);
}

void CSXDDrawManager::ScrollDrawingIntoView(CSXDDrawing* drawing, bool centre) {
  if (drawing) ScrollRectIntoView(drawing->GetBounds(), centre);
}

void CSXDDrawManager::ZoomToRect(const SXRectD& rect, int32_t flags) {
  const double w = rect.Width();
  const double h = rect.Height();
  // A zoom of no finite rectangle (or one too large to measure) changes nothing.
  if (!IsFiniteRect(rect) || !std::isfinite(w) || !std::isfinite(h)) return;
  SXZoomRecord* zoom = GetZoomRecord();
  const double current = zoom->scaleY;
  double next = 0.0;
  if (w == 0.0 && h == 0.0) {
    next = (flags & kZoomOutFlag) ? current - 0.1 : current + 0.1;
  } else if (w == 0.0 || h == 0.0) {
    return;
  } else {
    const SXRectD client = GetClientRect();
    next = std::min(client.Width() / w, client.Height() / h);
    if ((flags & kZoomOutFlag) && next != 0.0) next = current / next;
  }
  if (std::isnan(next)) return;
  zoom->scaleX = std::clamp(next, zoom->minZoom, zoom->maxZoom);
  zoom->scaleY = std::clamp(next, zoom->minZoom, zoom->maxZoom);
  CSXNotification changed(23);
  SendNotification(&changed);
  UpdateContentExtent();
  ScrollRectIntoView(rect, true);
}

SXRectD CSXDDrawManager::RubberBandArea(const SXRectD& r) {
  const SXZoomRecord* zoom = GetZoomRecord();
  const double ex = zoom->scaleX < 1.0 ? 1.0 / zoom->scaleX + 0.5 : 1.0;
  const double ey = zoom->scaleY < 1.0 ? 1.0 / zoom->scaleY + 0.5 : 1.0;
  return {r.left, r.top, r.right + ex, r.bottom + ey};
}

void CSXDDrawManager::SetRubberBand(const SXRectD& rect) {
  if (rubberBand_.Width() != 0.0 && rubberBand_.Height() != 0.0) {
    SXRectD old = RubberBandArea(rubberBand_);
    DocToViewRect(old);
    InvalidateViewRect(old);
  }
  rubberBand_ = rect;
  if (rect.Width() != 0.0 && rect.Height() != 0.0) {
    SXRectD now = RubberBandArea(rect);
    DocToViewRect(now);
    InvalidateViewRect(now);
  }
}

void CSXDDrawManager::NotifyHotZoneSet() {
  CSXNotification n(21);
  BroadcastNotification(&n);
}

void CSXDDrawManager::NotifyHotZoneCleared() {
  CSXNotification n(22);
  BroadcastNotification(&n);
}

void CSXDDrawManager::ToPageRect(const SXRectD&, const SXRectD& in, SXRectD& out) const {
  out = in;
}

void CSXDDrawManager::ToPagePoint(const SXRectD&, const SXPointD& in, SXPointD& out) const {
  out = in;
}

void CSXDDrawManager::FromPagePoint(const SXRectD&, const SXPointD& in, SXPointD& out) const {
  out = in;
}

void CSXDDrawManager::ToWindowRect(const SXRectD&, const SXRectD& in, SXRectD& out) {
  out = in;
  if (IsPrinting() || renderingToBitmap_) return;
  const SXPointD scroll = GetScrollPos();
  out.left -= scroll.x;
  out.right -= scroll.x;
  out.top -= scroll.y;
  out.bottom -= scroll.y;
}

// ---- top level

void CSXDDrawManager::AttachDrawing(CSXDDrawing* drawing) {
  if (drawing) drawing->AddListener(AsListener());
}

void CSXDDrawManager::DetachDrawing(CSXDDrawing* drawing) {
  if (drawing) drawing->RemoveListener(AsListener());
}

void CSXDDrawManager::AddDrawing(CSXDDrawing* drawing) {
  if (!drawing || drawing->GetParent() == this || drawing->IsDeleted()) return;
  BeginUpdate();
  if (CSXDDrawingStorage* old = drawing->GetParentStorage()) old->Remove(drawing);
  // Only the drawings whose parent is the manager are in its list: a large page's list is not
  // searched for it, nor its look-up table made for the search.
  if (SXDStorageFields* s = GetStorageState()) {
    // The look-up table another snapshot of the list holds (an undo restored an older one) is
    // brought over first, so that the append keeps it rather than leaving it to the history.
    s->IsIndexed();
    s->children.emplace_back(drawing);
    s->NoteAppended(drawing);
  }
  // Read before it hangs here: a drawing that names no layer is in no layer's list.
  const bool unlayered = drawing->GetLayer() == nullptr;
  AttachDrawing(drawing);
  drawing->SetParent(this);
  drawing->UpdatePosition();
  if (CSXDLayer* layer = GetCurrentLayer()) {
    SXDStorageFields* listed = unlayered ? layer->GetStorageState() : nullptr;
    if (listed) {
      // Appended unsearched: a page built in one go adds every new topic and line, and a
      // search of a long layer makes its look-up table, which each append then keeps up.
      listed->IsIndexed();
      listed->children.emplace_back(drawing);
      listed->NoteAppended(drawing);
    } else {
      layer->Add(drawing);
    }
    drawing->SetLayerReference(layer);
  }
  contentChanged_ = true;
  NoteContentChange(drawing);
  EndUpdate();
}

bool CSXDDrawManager::RemoveDrawing(CSXDDrawing* drawing) {
  if (!drawing || drawing->GetParent() != this) return false;
  BeginUpdate();
  ListErase(drawing);
  if (CSXDLayer* layer = drawing->GetLayer()) {
    layer->Remove(drawing);
    drawing->SetLayerReference(nullptr);
  }
  DetachDrawing(drawing);
  drawing->SetParent(nullptr);
  drawing->SetFollowParent(0);
  contentChanged_ = true;
  NoteContentChange(drawing);
  EndUpdate();
  return true;
}

bool CSXDDrawManager::DeleteDrawing(CSXDDrawing* drawing) {
  if (!drawing || drawing->GetParent() != this) return false;
  BeginUpdate();
  drawing->Delete();
  contentChanged_ = true;
  NoteContentChange(drawing);
  EndUpdate();
  return true;
}

void CSXDDrawManager::DeleteAllDrawings() {
  BeginUpdate();
  NoteAllContentChanged();
  while (CSXDDrawing* first = GetAt(0)) {
    if (!DeleteDrawing(first)) ListErase(first);
  }
  if (SXDStorageFields* s = GetStorageState()) {
    s->children.clear();
    s->DropIndex();
  }
  EndUpdate();
}

void CSXDDrawManager::Clear() {
  NoteAllContentChanged();
  while (CSXDDrawing* first = GetAt(0)) {
    if (!DeleteDrawing(first)) ListErase(first);
  }
  while (CSXDLayer* layer = GetLayerAt(0)) RemoveAndDelete(layer);
}

CSXDActiveZone* CSXDDrawManager::HitTest(const SXPointD& point) {
  // During a drag preview only the working copies are under the pointer.
  if (dragPreviewActive_ && wysiwyg_) return wysiwyg_->HitTest(point);
  const SXRectD area(point.x - kHitReach, point.y - kHitReach, point.x + kHitReach,
                     point.y + kHitReach);
  std::vector<CSXDDrawing*> found;
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !FindNear(area, found))
    return HitTestEveryDrawing(point);
  // The walk over every drawing answers with the first drawing that is hit, from the last layer
  // and from the end of its list: the drawings found are asked, and of those hit the one the
  // walk meets first is taken by its place in its layer.
  const SXDRefList<CSXDLayer> layers = Layers();
  struct SHit {
    CSXDDrawing* drawing;
    CSXDActiveZone* zone;
    size_t layer;
    int32_t at;
  };
  std::vector<SHit> hits;
  for (CSXDDrawing* d : found) {
    // Its layer is the one whose list holds it, as the walk meets it: asking the drawing would
    // wake one that rests as the load read it.
    size_t in = layers.size();
    int32_t at = -1;
    for (size_t i = 0; i < layers.size() && at < 0; ++i) {
      if (const CSXDLayer* layer = layers[i].Get()) {
        at = layer->IndexOf(d);
        if (at >= 0) in = i;
      }
    }
    if (at < 0) return HitTestEveryDrawing(point);
    const CSXDLayer* layer = layers[in].Get();
    if (!layer->IsVisible() || !layer->IsSelectable()) continue;
    if (CSXDActiveZone* zone = d->HitTest(point)) hits.push_back({d, zone, in, at});
  }
  if (hits.empty()) return nullptr;
  const auto top = std::max_element(hits.begin(), hits.end(), [](const SHit& a, const SHit& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.at < b.at;
  });
  return top->zone;
}

CSXDActiveZone* CSXDDrawManager::HitTestEveryDrawing(const SXPointD& point) {
  if (dragPreviewActive_ && wysiwyg_) return wysiwyg_->HitTest(point);
  const SXDRefList<CSXDLayer> layers = Layers();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    CSXDLayer* layer = it->Get();
    if (!layer || !layer->IsVisible() || !layer->IsSelectable()) continue;
    if (CSXDActiveZone* hit = layer->HitTest(point)) return hit;
  }
  return nullptr;
}

void CSXDDrawManager::CollectInRect(SXDZoneList& out, const SXRectD& rect) {
  const SXDRefList<CSXDLayer> layers = Layers();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    CSXDLayer* layer = it->Get();
    if (!layer || !layer->IsVisible() || !layer->IsSelectable()) continue;
    layer->CollectInRect(out, rect);
  }
}

CSXDDrawing* CSXDDrawManager::CreateDrawing(const ClassID* record) {
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!om) return nullptr;
  BeginUpdate();
  CSXObjectT<SXDClassID>* object = om->CreateObject(record);
  auto* drawing = SXDCast<CSXDDrawing>(object);
  if (drawing) {
    AddDrawing(drawing);
  } else if (auto* other = dynamic_cast<CSXDObject*>(object)) {
    // Left alive it would be stored with the page although nothing holds it.
    other->Delete();
  }
  EndUpdate();
  return drawing;
}

CSXDDrawing* CSXDDrawManager::CreateDrawingForTag(const ClassID*, int32_t) {
  return nullptr;
}

// ---- layers

CSXDLayer* CSXDDrawManager::AddLayer() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!om) return nullptr;
  BeginUpdate();
  auto* layer = SXDCast<CSXDLayer>(om->CreateObject(&CSXDLayer::classID));
  AppendLayer(layer);
  EndUpdate();
  return layer;
}

bool CSXDDrawManager::DeleteLayer(CSXDLayer* layer) {
  if (GetLayerCount() <= 1 || IndexOfLayer(layer) < 0) return false;
  BeginUpdate();
  while (CSXDDrawing* first = layer->GetAt(0)) {
    // The undoable delete takes the drawing out of the top level and out of the layer; undo
    // brings both back together with the layer.
    if (!DeleteDrawing(first)) {
      layer->Remove(first);
      first->Delete();
    }
  }
  // The current layer is left naming it: while it is gone the first layer stands in (see
  // GetCurrentLayer), and the undo that brings it back makes it current again.
  RemoveAndDelete(layer);
  EndUpdate();
  return true;
}

bool CSXDDrawManager::SetCurrentLayer(CSXDLayer* layer) {
  if (IndexOfLayer(layer) < 0) return false;
  currentLayer_.Set(layer);
  return true;
}

// The current layer is kept outside the snapshots; one that undo took away is not current.
CSXDLayer* CSXDDrawManager::GetCurrentLayer() const {
  CSXDLayer* layer = currentLayer_.Get();
  if (layer && layer->IsAlive() && IndexOfLayer(layer) >= 0) return layer;
  return GetLayerAt(0);
}

// ---- selection

bool CSXDDrawManager::Select(CSXDDrawing* drawing) {
  return selection_ && drawing && selection_->SelectDrawing(drawing);
}

bool CSXDDrawManager::Deselect(CSXDDrawing* drawing) {
  if (!selection_ || !drawing) return false;
  return selection_->DeselectDrawing(drawing);
}

bool CSXDDrawManager::DeselectAll() {
  return selection_ && selection_->ClearSelection();
}

void CSXDDrawManager::SelectAll() {
  if (!selection_) return;
  selection_->ClearSelection();
  for (const auto& ref : SXDRefList<CSXDDrawing>(Children())) {
    if (ref.Get()) Select(ref.Get());
  }
}

void CSXDDrawManager::MakePrimary(CSXDDrawing* drawing) {
  if (selection_ && drawing && drawing->IsSelected()) selection_->MakePrimary(drawing);
}

CSXDDrawing* CSXDDrawManager::GetHotDrawing() const {
  return hotDrawing_.Get();
}

bool CSXDDrawManager::IsHotDrawing(const CSXDDrawing* drawing) const {
  return drawing && drawing == hotDrawing_.Get();
}

void CSXDDrawManager::SetHotDrawing(CSXDDrawing* drawing) {
  if (drawing == hotDrawing_.Get()) return;
  if (CSXDDrawing* old = hotDrawing_.Get()) old->InvalidateAll();
  hotDrawing_.Set(drawing);
  if (drawing) drawing->InvalidateAll();
}

void CSXDDrawManager::RegisterInplaceEdit(int32_t kind, CSXCustomInplaceEdit* editor) {
  if (!editor || editors_.count(kind)) return;
  editors_[kind] = editor;
  AttachEditor(editor);
}

CSXCustomInplaceEdit* CSXDDrawManager::GetInplaceEdit(int32_t kind) const {
  auto it = editors_.find(kind);
  return it != editors_.end() ? it->second : nullptr;
}

const TKBMContext* CSXDDrawManager::GetStockImage(size_t index) const {
  return index < stockImages_.size() ? stockImages_[index] : nullptr;
}

// ---- notifications

bool CSXDDrawManager::OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  if (auto* undo = SXCastTo<CSXStateUndoNotification>(notification)) {
    if (undo->GetId() == CSXStateUndoNotification::kUndo ||
        undo->GetId() == CSXStateUndoNotification::kRedo) {
      if (nesting_ > 0) contentChanged_ = true;
      NoteUndoneContent(*undo);
      // Outside a batch no commit follows to measure the page again: the scroll extent is
      // brought in line now.
      if (nesting_ == 0 && !inProgress_) UpdateContentExtent();
      InvalidateDrawingArea(nullptr, false);
      // The zone under the pointer may be gone or elsewhere now.
      if (states_) states_->SetHotZone(nullptr);
    } else if (undo->GetId() == CSXStateUndoNotification::kStepBegins && !IsBusy()) {
      EndEdit();
    }
    return false;
  }
  // A zone's geometry message names its zone, which spares the cast of the sender.
  CSXDActiveZone* zone = nullptr;
  if (auto* az = notification ? SXCastTo<CSXDInnerMessageAZ>(notification) : nullptr) {
    if (az->GetZone() && static_cast<CSXBroadcaster*>(az->GetZone()) == sender)
      zone = az->GetZone();
  }
  if (!zone) zone = SXCachedCast<CSXDActiveZone>(sender);
  if (zone) {
    contentChanged_ = true;
    if (CSXDDrawing* drawing = zone->AsDrawing()) NoteContentChange(drawing);
  }
  return false;
}

// ---- record

void CSXDDrawManager::Serialize(CSXArch& ar) {
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!om || !ManagerFields()) {
    ar.SetError();
    return;
  }
  SerializeChildren(ar, *om);
  if (ar.HasError()) return;
  CSXDLayerManager::Serialize(ar);
  if (ar.HasError()) return;
  if (ar.IsStoring()) {
    // The layer in use, not the raw reference: a cancelled load may leave that naming a layer
    // the load made and the cancel took away.
    SXDRef<CSXDLayer> current;
    current.Set(GetCurrentLayer());
    om->WriteObjectRef(ar, current);
  } else {
    om->ReadObjectRef(ar, loadedCurrentLayer_);
    currentLayerLoaded_ = !ar.HasError();
    NoteAllContentChanged();
  }
}
