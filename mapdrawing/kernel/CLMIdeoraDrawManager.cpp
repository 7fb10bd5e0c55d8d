#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/layers/CSXDLayer.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "drawing/states/CSXDState.h"
#include "drawing/states/CSXDStateManager.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/text/CSXRichTextNotificationMessage.h"
#include "view/text/CSXRichTextService.h"
#include "view/views/CSXSubstrateInplaceEdit.h"

SX_IMPLEMENT_RTTI(CLMIdeoraDrawManager, CSXDDrawManager)

namespace {

constexpr int32_t kFirstDocumentPicture = 10000;
constexpr int32_t kCtrl = 2;
constexpr int32_t kShift = 1;
enum : int32_t {
  kVkPageUp = 33,
  kVkPageDown = 34,
  kVkEnd = 35,
  kVkHome = 36,
  kVkLeft = 37,
  kVkUp = 38,
  kVkRight = 39,
  kVkDown = 40,
  kVkOpenBracket = 219,
  kVkCloseBracket = 221,
  kCtrlOpenBracket = 27,
  kCtrlCloseBracket = 29,
};

ILMApplicationPictures*& InstalledPictures() {
  static ILMApplicationPictures* pictures = nullptr;
  return pictures;
}

// The record is looked up by name once it is registered: the arrow keys ask for every drawing
// near the selection.
bool IsOfClass(const CSXDDrawing* drawing, const ClassID*& kept, const char* name) {
  if (!kept) kept = FindClassID(name);
  return drawing && kept && drawing->IsKindOf(kept);
}

bool IsTopic(const CSXDDrawing* drawing) {
  static const ClassID* topic = nullptr;
  return IsOfClass(drawing, topic, "CLMTopicDrawing");
}

// Shapes and pictures put on the map; topics, branch lines and relations keep their order.
bool IsFreeDrawing(const CSXDDrawing* drawing) {
  static const ClassID* shape = nullptr;
  static const ClassID* vector = nullptr;
  return IsOfClass(drawing, shape, "CSXDShapeDrawing") ||
         IsOfClass(drawing, vector, "CSXDVectorDrawing");
}

SXPointD Centre(const CSXDDrawing* drawing) {
  const SXPointD origin = drawing->GetOrigin();
  const SXPointD size = drawing->GetSize();
  return SXPointD{origin.x + size.x / 2, origin.y + size.y / 2};
}

// Whether every top-level drawing lies in a visible layer, so that a look-up by place sees it.
bool AllDrawingsInVisibleLayers(const CLMIdeoraDrawManager& manager) {
  size_t inLayers = 0;
  for (const auto& layerRef : manager.Layers()) {
    const CSXDLayer* layer = layerRef.Get();
    if (!layer) continue;
    if (!layer->IsVisible()) return false;
    inLayers += layer->Children().size();
  }
  return inLayers == static_cast<size_t>(manager.GetCount());
}

}  // namespace

ILMApplicationPictures* LMSetApplicationPictures(ILMApplicationPictures* pictures) {
  ILMApplicationPictures* previous = InstalledPictures();
  InstalledPictures() = pictures;
  return previous;
}

const TKBMContext* CIXIconDelegate::GetIcon(int32_t key) {
  return manager_->MarkerImages()[key];
}

bool CLMIdeoraDrawManagerProp::EqualValues(const CSXDObjectProp& other) const {
  const auto& o = static_cast<const CLMIdeoraDrawManagerProp&>(other);
  return CSXDDrawManagerProp::EqualValues(other) && shapes == o.shapes &&
         customPictures == o.customPictures && documentPictures == o.documentPictures;
}

void CLMIdeoraDrawManagerProp::CopyValues(const CSXDObjectProp& other) {
  CSXDDrawManagerProp::CopyValues(other);
  const auto& o = static_cast<const CLMIdeoraDrawManagerProp&>(other);
  shapes = o.shapes;
  customPictures = o.customPictures;
  documentPictures = o.documentPictures;
}

CLMIdeoraDrawManager::CLMIdeoraDrawManager(CSXDContextBase* context)
    : CSXDDrawManager(context), richText_(CreateRichTextService()) {}

CLMIdeoraDrawManager::~CLMIdeoraDrawManager() {
  richText_.reset();
  iconDelegate_.reset();
  markers_.clear();
}

void CLMIdeoraDrawManager::Attach() {
  CSXDDrawManager::Attach();
  iconDelegate_ = std::make_unique<CIXIconDelegate>(this);
}

void CLMIdeoraDrawManager::RegisterCreators(SXCreatorMapT<SXDClassID>& creators) {
  CSXDDrawManager::RegisterCreators(creators);
  creators[&CLMTopicDrawing::classID] = &SXDCreate<CLMTopicDrawing>;
  creators[&CLMTopicImageDrawing::classID] = &SXDCreate<CLMTopicImageDrawing>;
  creators[&CLMTopicTail::classID] = &SXDCreate<CLMTopicTail>;
  creators[&CLMRelationDrawing::classID] = &SXDCreate<CLMRelationDrawing>;
  creators[&CLMRelationActiveZoneOne::classID] = &SXDCreate<CLMRelationActiveZoneOne>;
  creators[&CLMRelationActiveZoneTwo::classID] = &SXDCreate<CLMRelationActiveZoneTwo>;
  creators[&CLMRelationActiveZoneBegin::classID] = &SXDCreate<CLMRelationActiveZoneBegin>;
  creators[&CLMRelationActiveZoneEnd::classID] = &SXDCreate<CLMRelationActiveZoneEnd>;
}

void CLMIdeoraDrawManager::Draw(ITKGraphics* graphics, const SXRectD& rect) {
  if (!graphics) return;
  richText_->ClearBatch();
  CSXDDrawManager::Draw(graphics, rect);
  richText_->FlushBatch(*graphics);
}

bool CLMIdeoraDrawManager::DrawToBitmap(TKBMContext& bitmap, const SXRectD& margins,
                                        bool selectedOnly, const SXRectD* area,
                                        std::vector<CSXDDrawing*>* out,
                                        const std::vector<CSXDDrawing*>* filter, int32_t drawMode) {
  std::unique_ptr<ITKGraphics> g = bitmap.IsEmpty() ? nullptr : CreateBitmapGraphics(bitmap);
  if (!g) return false;
  const int32_t kept = richText_->GetDrawMode();
  richText_->SetDrawMode(drawMode);
  richText_->ClearBatch();
  const SXRectD target(0.0, 0.0, bitmap.GetWidth(), bitmap.GetHeight());
  const bool drawn = RenderInto(*g, target, margins, selectedOnly, area, out, filter);
  if (drawn) {
    // The texts were collected in page units: they need the fit the drawings were drawn with.
    const SXRectD content = area ? *area : GetContentBounds(selectedOnly);
    g->PushTransform();
    FitToTarget(*g, target, content, margins);
    richText_->FlushBatch(*g);
    g->PopTransform();
  }
  richText_->SetDrawMode(kept);
  return drawn;
}

void CLMIdeoraDrawManager::SetPictureSources(const LMShapeTable* shapes,
                                             CSXImageStore* customPictures,
                                             CSXImageStore* documentPictures) {
  if (CLMIdeoraDrawManagerProp* f = MapFields()) {
    f->shapes = shapes;
    f->customPictures = customPictures;
    f->documentPictures = documentPictures;
  }
}

ISXPicture* CLMIdeoraDrawManager::GetImageById(int32_t id) const {
  if (id < kFirstDocumentPicture) {
    ILMApplicationPictures* app = InstalledPictures();
    return app ? app->GetClipartImage(id) : nullptr;
  }
  const CLMIdeoraDrawManagerProp* f = MapFields();
  return (f && f->documentPictures) ? f->documentPictures->GetPicture(id) : nullptr;
}

bool CLMIdeoraDrawManager::NamesPicture(int32_t id) const {
  if (id < 0) return false;
  if (id < kFirstDocumentPicture) {
    ILMApplicationPictures* app = InstalledPictures();
    return app && app->HasClipart(id);
  }
  return GetImageById(id) != nullptr;
}

ISXPicture* CLMIdeoraDrawManager::GetCustomPicture(int32_t id) const {
  const CLMIdeoraDrawManagerProp* f = MapFields();
  return (f && f->customPictures) ? f->customPictures->GetPicture(id) : nullptr;
}

const TKOutline* CLMIdeoraDrawManager::GetShapeOutline(int32_t index) const {
  const CLMIdeoraDrawManagerProp* f = MapFields();
  if (!f || !f->shapes) return nullptr;
  auto it = f->shapes->find(index);
  return it == f->shapes->end() ? nullptr : it->second.get();
}

ISXPicture* CLMIdeoraDrawManager::GetQuickSymbolImage(int32_t symbol) const {
  ILMApplicationPictures* app = InstalledPictures();
  return app ? app->GetQuickSymbolImage(symbol) : nullptr;
}

bool CLMIdeoraDrawManager::OnObjectNotification(CSXBroadcaster* sender,
                                                CSXNotification* notification) {
  if (auto* text = SXCastTo<CSXRichTextNotificationMessage>(notification)) {
    CSXCustomInplaceEdit* editor = GetInplaceEdit(0);
    if (text->GetId() == 0 || text->GetId() == 1) {
      if (editor && text->GetId() == 0) editor->CommitEdit();
      if (editor && text->GetId() == 1) editor->CancelEditing();
      return true;
    }
  }
  return CSXDDrawManager::OnObjectNotification(sender, notification);
}

void CLMIdeoraDrawManager::OnMouseNotification(CSXNotificationMouse* n) {
  if (n->m_nKind == CSXNotificationMouse::kWheel) {
    if ((n->m_nModifiers & kCtrl) == 0) {
      CSXDDrawManager::OnMouseNotification(n);  // the window scrolls
      return;
    }
    n->SetActive(false);
    if (SXZoomRecord* zoom = GetZoomRecord(); zoom && n->m_nExtra != 0) {
      const double step = n->m_nExtra < 0 ? -0.1 : 0.1;
      zoom->scaleX = std::clamp(zoom->scaleX + step, zoom->minZoom, zoom->maxZoom);
      zoom->scaleY = std::clamp(zoom->scaleY + step, zoom->minZoom, zoom->maxZoom);
      UpdateContentExtent();
    }
    InvalidateDrawingArea(nullptr, false);
    CSXNotification changed(kZoomChangedNotification, kSXNotificationActive);
    SendNotification(&changed);
    return;
  }
  if (n->m_nKind == CSXNotificationMouse::kLButtonUp) {
    SXPointD point{n->m_dX, n->m_dY};
    if (auto* zone = HitTest(point)) {
      if (CSXDDrawing* drawing = zone->GetDrawing()) drawing->InvalidateAll();
    }
  }
  CSXDDrawManager::OnMouseNotification(n);
}

void CLMIdeoraDrawManager::OnKeyNotification(CSXNotificationKey* n) {
  // The keys act on the notification the program's key handling sends for a pressed key.
  if (n->m_nKind != CSXNotificationKey::kKeyUp) {
    CSXDDrawManager::OnKeyNotification(n);
    return;
  }
  const int32_t key = n->m_nKeyCode;
  const bool ctrl = (n->m_nModifiers & kCtrl) != 0;
  const bool shift = (n->m_nModifiers & kShift) != 0;
  if (key >= kVkLeft && key <= kVkDown) {
    static constexpr Direction kByKey[] = {kLeft, kUp, kRight, kDown};
    MoveSelection(kByKey[key - kVkLeft]);
    return;
  }
  if (ctrl) {
    const SXRectD content = GetKeptContentBounds();
    if (key == kVkHome) {
      ScrollTo(content.left, content.top);
      InvalidateDrawingArea(nullptr, false);
    } else if (key == kVkEnd) {
      ScrollTo((content.left + content.right) / 2, (content.top + content.bottom) / 2);
      InvalidateDrawingArea(nullptr, false);
    } else if (shift || key == kCtrlOpenBracket || key == kCtrlCloseBracket) {
      CSXDDrawing* first = FirstSelected();
      if (IsFreeDrawing(first)) {
        CSXDDrawingStorage* storage = dynamic_cast<CSXDDrawingStorage*>(first->GetParent());
        if (!storage) storage = this;
        const int32_t at = storage->IndexOf(first);
        bool acted = true;
        if (shift && key == kVkOpenBracket) {
          storage->SendToBack(first);
        } else if (shift && key == kVkCloseBracket) {
          storage->BringToFront(first);
        } else if (key == kCtrlOpenBracket && at > 0) {
          storage->MoveTo(first, at - 1);
        } else if (key == kCtrlCloseBracket && at >= 0 && at + 1 < storage->GetCount()) {
          storage->MoveTo(first, at + 1);
        } else {
          acted = false;
        }
        if (acted) InvalidateDrawingArea(nullptr, false);
      }
    }
    return;  // every key with Ctrl is taken here
  }
  if (key == kVkPageUp || key == kVkPageDown) {
    const SXPointD scroll = GetScrollPos();
    const double height = GetClientRect().Height();
    ScrollTo(scroll.x, key == kVkPageUp ? scroll.y - height : scroll.y + height);
    InvalidateDrawingArea(nullptr, false);
    return;
  }
  CSXDDrawManager::OnKeyNotification(n);
}

CSXDDrawing* CLMIdeoraDrawManager::FirstSelected() const {
  ISXDDrawingSelection* selection = GetSelection();
  if (!selection) return nullptr;
  std::vector<CSXDDrawing*> selected = selection->GetSelected();
  return selected.empty() ? nullptr : selected.front();
}

CSXDDrawing* CLMIdeoraDrawManager::FindNeighbour(Direction direction) {
  CSXDDrawing* current = FirstSelected();
  const auto candidate = [current](CSXDDrawing* d) {
    return d && d != current && d->IsVisible() && (IsTopic(d) || IsFreeDrawing(d));
  };
  const int32_t count = GetCount();
  if (!current) {
    for (int32_t i = 0; i < count; ++i) {
      if (CSXDDrawing* d = GetAt(i); candidate(d)) return d;
    }
    return nullptr;
  }
  if (ISXDDrawingSelection* selection = GetSelection()) selection->ClearSelection();
  const SXPointD c = Centre(current);
  const bool across = direction == kRight || direction == kLeft;
  // Where a walk in storage order takes its first answer: on the key's side, and for the up
  // and down keys more above or below than beside.
  const auto opens = [&](const SXPointD& k) {
    if (across) return direction == kRight ? k.x > c.x : k.x < c.x;
    const bool side = direction == kUp ? k.y < c.y : k.y > c.y;
    return side && std::fabs(c.x - k.x) < std::fabs(c.y - k.y);
  };
  // The answer is a walk over the candidates in storage order: the first that opens is taken,
  // and later ones replace it by rules that ask each to lie nearer than the answer so far.
  // The walk below gives the same answer over any list in storage order that holds the first
  // one and every candidate nearer than it.
  const auto walk = [&](const std::vector<CSXDDrawing*>& candidates) -> CSXDDrawing* {
    CSXDDrawing* best = nullptr;
    double bestDist = 0;
    for (CSXDDrawing* d : candidates) {
      const SXPointD k = Centre(d);
      const double dx = std::fabs(c.x - k.x);
      const double dy = std::fabs(c.y - k.y);
      const double dist = std::hypot(k.x - c.x, k.y - c.y);
      if (across) {
        if (direction == kRight ? !(k.x > c.x) : !(k.x < c.x)) continue;
        if (!best) {
          best = d;
          bestDist = dist;
          auto* links = dynamic_cast<ILMTopicDrawingParent*>(d);
          if (IsTopic(current) && IsTopic(d) && links && !links->GetParentTopicDrawing()) {
            auto* own = dynamic_cast<ILMTopicDrawingParent*>(current);
            return own ? own->GetParentTopicDrawing() : nullptr;
          }
        } else if (dist < bestDist && dx >= dy) {
          best = d;
          bestDist = dist;
        }
      } else {
        const bool side = direction == kUp ? k.y < c.y : k.y > c.y;
        if (!side || !(dx < dy)) continue;
        if (!best) {
          best = d;
          bestDist = dist;
        } else if (std::fabs(Centre(best).x - c.x) >= dx && dist < bestDist) {
          best = d;
          bestDist = dist;
        }
      }
    }
    return best;
  };
  // The first candidate that opens, in storage order.
  int32_t first = 0;
  for (; first < count; ++first) {
    CSXDDrawing* d = GetAt(first);
    if (candidate(d) && opens(Centre(d))) break;
  }
  if (first == count) return nullptr;
  CSXDDrawing* const firstOpen = GetAt(first);
  const SXPointD f = Centre(firstOpen);
  const double firstDist = std::hypot(f.x - c.x, f.y - c.y);
  // Every candidate the walk could take instead of the first lies nearer than it; the drawings
  // there are looked up by place (a little more is taken against rounding).
  const auto grown = [](double d) { return d * (1 + 1e-9) + 1.0; };
  const bool canLook = std::isfinite(firstDist) && AllDrawingsInVisibleLayers(*this);
  std::vector<CSXDDrawing*> near;
  // The earliest in storage order of a few drawings that follow the first.
  const auto earliest = [&](std::vector<CSXDDrawing*> few) -> CSXDDrawing* {
    std::sort(few.begin(), few.end());
    const auto& children = Children();
    for (size_t i = static_cast<size_t>(first); i < children.size(); ++i) {
      if (CSXDDrawing* d = children[i].Get(); d && std::binary_search(few.begin(), few.end(), d))
        return d;
    }
    return nullptr;
  };
  if (across && canLook) {
    if (auto* links = dynamic_cast<ILMTopicDrawingParent*>(firstOpen);
        IsTopic(current) && IsTopic(firstOpen) && links && !links->GetParentTopicDrawing()) {
      auto* own = dynamic_cast<ILMTopicDrawingParent*>(current);
      return own ? own->GetParentTopicDrawing() : nullptr;
    }
    // The walk keeps the first unless a later candidate lies nearer and more beside than above
    // or below: it answers the nearest of those (the earliest of equals), else the first. The
    // nearest is looked for in squares about the selection that grow until one holds a
    // candidate no farther than its half side, so a key costs what lies near the selection.
    const SXPointD size = current->GetSize();
    double half = std::max({200.0, 2 * std::fabs(size.x), 2 * std::fabs(size.y)});
    for (bool looked = true; looked; half *= 4) {
      const double sure = std::min(half, firstDist);
      const double reach = grown(sure);
      SXRectD area(c.x - reach, c.y - reach, c.x + reach, c.y + reach);
      if (direction == kRight) area.left = c.x;
      if (direction == kLeft) area.right = c.x;
      looked = FindNear(area, near);
      if (!looked) break;
      double best = std::numeric_limits<double>::infinity();
      std::vector<CSXDDrawing*> nearest;
      for (CSXDDrawing* d : near) {
        if (d == firstOpen || !candidate(d)) continue;
        const SXPointD k = Centre(d);
        if (!opens(k) || !(std::fabs(c.x - k.x) >= std::fabs(c.y - k.y))) continue;
        const double dist = std::hypot(k.x - c.x, k.y - c.y);
        if (!(dist <= sure) || dist > best) continue;
        if (dist < best) nearest.clear();
        best = dist;
        nearest.push_back(d);
      }
      if (nearest.empty() && sure < firstDist) continue;
      if (nearest.empty() || !(best < firstDist)) return firstOpen;
      return nearest.size() == 1 ? nearest.front() : earliest(nearest);
    }
  }
  std::vector<CSXDDrawing*> list;
  if (!across && canLook) {
    // A later candidate is taken only when it lies nearer than the one taken so far and no
    // farther beside: never farther beside than the first, nor farther off.
    const double beside = std::fabs(f.x - c.x);
    const double reach = grown(firstDist);
    SXRectD area(c.x - grown(beside), c.y - reach, c.x + grown(beside), c.y + reach);
    if (direction == kDown) area.top = c.y;
    if (direction == kUp) area.bottom = c.y;
    if (FindNear(area, near)) {
      // Each candidate the walk could take, measured once (`near` is in address order, and so
      // is this list).
      struct SWanted {
        CSXDDrawing* drawing;
        double beside;
        double dist;
      };
      std::vector<SWanted> wanted;
      for (CSXDDrawing* d : near) {
        if (d == firstOpen || !candidate(d)) continue;
        const SXPointD k = Centre(d);
        const double dx = std::fabs(c.x - k.x);
        const double dist = std::hypot(k.x - c.x, k.y - c.y);
        if (opens(k) && dx <= beside && dist < firstDist) wanted.push_back({d, dx, dist});
      }
      if (wanted.empty()) return firstOpen;
      if (wanted.size() == 1) return wanted.front().drawing;
      // The walk in storage order from the first, by one pass over the list (a place asked of
      // the storage would make its look-up table again after each edit, which costs far more).
      // Only what lies nearer than the answer so far and no farther beside can replace it, and
      // none of that lies before it in storage order (it would have replaced an earlier
      // answer): the candidates are narrowed at each answer and the pass ends when none is left.
      CSXDDrawing* best = firstOpen;
      const auto& children = Children();
      const auto byAddress = [](const SWanted& w, const CSXDDrawing* d) { return w.drawing < d; };
      for (size_t i = static_cast<size_t>(first) + 1; i < children.size() && !wanted.empty(); ++i) {
        CSXDDrawing* d = children[i].Get();
        const auto it = std::lower_bound(wanted.begin(), wanted.end(), d, byAddress);
        if (it == wanted.end() || it->drawing != d) continue;
        best = d;
        const double bestBeside = it->beside;
        const double bestDist = it->dist;
        std::erase_if(wanted, [&](const SWanted& w) {
          return !(w.beside <= bestBeside && w.dist < bestDist);
        });
      }
      return best;
    }
  }
  // Without the look-up every later drawing is walked.
  for (int32_t i = first; i < count; ++i) {
    if (CSXDDrawing* d = GetAt(i); candidate(d)) list.push_back(d);
  }
  return walk(list);
}

void CLMIdeoraDrawManager::MoveSelection(Direction direction) {
  CSXDDrawing* current = FirstSelected();
  CSXDDrawing* next = FindNeighbour(direction);
  if (!next) next = current;
  if (!next) return;
  Select(next);
  next->InvalidateAll();
  ScrollDrawingIntoView(next, false);
}

bool CLMIdeoraDrawManager::WantsUserDrag(const SXPointD&) {
  const CSXDStateManager* states = GetStateManager();
  return freehand_ != 0 && states && states->GetStateId() == kSXDStateWYSIWYG &&
         IsTopic(FirstSelected());
}

void CLMIdeoraDrawManager::BeginDragFeedback() {
  if (CSXDDrawing* first = FirstSelected()) dragReference_ = Centre(first);
  InvalidateView();
}

void CLMIdeoraDrawManager::TrackDragFeedback(const SXPointD& point) {
  CSXDDrawing* first = FirstSelected();
  SXPointD centre = first ? Centre(first) : dragReference_;
  SXRectD area(std::min({centre.x, dragReference_.x, point.x}) - 1.0,
               std::min({centre.y, dragReference_.y, point.y}) - 1.0,
               std::max({centre.x, dragReference_.x, point.x}) + 1.0,
               std::max({centre.y, dragReference_.y, point.y}) + 1.0);
  InvalidateDrawingArea(&area, false);
  dragReference_ = point;
}

void CLMIdeoraDrawManager::EndDragFeedback() {
  if (CSXDDrawing* first = FirstSelected()) first->SetHover(false);
  if (CSXDDrawing* target = GetHotDrawing()) target->SetHover(false);
  InvalidateView();
}

void CLMIdeoraDrawManager::EndUserDrag(const SXPointD& point) {
  CSXDDrawing* first = FirstSelected();
  CSXStateUndoManager* undo = freehand_ ? GetDContext()->GetUndoManager() : nullptr;
  // Watched before the post: the drop's handler may close the page and its history.
  const CSXAliveWatch undoAlive = undo ? undo->WatchAlive() : CSXAliveWatch();
  if (undo) undo->BeginCommand(0);
  PostEvent(new CSXDDrawKernelEventEndUserDrag(first, point.x, point.y), true);
  if (undo && undoAlive.IsAlive()) undo->EndCommand();
}
