#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"

#include <algorithm>
#include <cmath>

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

// What the arrow keys walk to.
bool IsWalkedByKeys(const CSXDDrawing* drawing) {
  if (!drawing) return false;
  // The answer goes by class, and the walk order asks it of every drawing of a page (topics and
  // branch lines by turns): the last classes' answers are kept.
  struct SAnswer {
    const ClassID* of = nullptr;
    bool walked = false;
  };
  static thread_local SAnswer answers[4];
  static thread_local unsigned next = 0;
  const ClassID* of = drawing->GetClassID();
  for (const SAnswer& a : answers)
    if (a.of == of && of) return a.walked;
  const bool walked = IsTopic(drawing) || IsFreeDrawing(drawing);
  answers[next++ % 4] = {of, walked};
  return walked;
}

SXPointD Centre(const CSXDDrawing* drawing) {
  const SXPointD origin = drawing->GetOrigin();
  const SXPointD size = drawing->GetSize();
  return SXPointD{origin.x + size.x / 2, origin.y + size.y / 2};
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

namespace {
int passedBeforeLookUp = CLMIdeoraDrawManager::kPassedBeforeLookUp;
}  // namespace

void CLMIdeoraDrawManager::SetPassedBeforeLookUp(int passed) {
  passedBeforeLookUp = passed;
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
  // The answer is a walk over the candidates in storage order: the first on the key's side
  // (for Up and Down, more above or below than beside) is taken, and later ones replace it
  // when they lie nearer (for Left and Right, more beside than above or below; for Up and
  // Down, no farther beside). Right or Left onto a topic without a parent answers the
  // selection's parent at once.
  CSXDDrawing* best = nullptr;
  double bestDist = 0;
  double bestBeside = 0;
  CSXDDrawing* answer = nullptr;
  bool answered = false;
  const auto step = [&](CSXDDrawing* d) {
    if (!candidate(d)) return true;
    const SXPointD k = Centre(d);
    const double dx = std::fabs(c.x - k.x);
    const double dy = std::fabs(c.y - k.y);
    const double dist = std::hypot(k.x - c.x, k.y - c.y);
    if (across) {
      if (direction == kRight ? !(k.x > c.x) : !(k.x < c.x)) return true;
      if (!best) {
        best = d;
        bestDist = dist;
        auto* links = dynamic_cast<ILMTopicDrawingParent*>(d);
        if (IsTopic(current) && IsTopic(d) && links && !links->GetParentTopicDrawing()) {
          auto* own = dynamic_cast<ILMTopicDrawingParent*>(current);
          answer = own ? own->GetParentTopicDrawing() : nullptr;
          answered = true;
          return false;
        }
      } else if (dist < bestDist && dx >= dy) {
        best = d;
        bestDist = dist;
      }
      return true;
    }
    const bool side = direction == kUp ? k.y < c.y : k.y > c.y;
    if (!side || !(dx < dy)) return true;
    if (!best || (bestBeside >= dx && dist < bestDist)) {
      best = d;
      bestDist = dist;
      bestBeside = std::fabs(k.x - c.x);
    }
    return true;
  };
  // Whether a centre that `step` would take may lie in the rectangle: only what lies on the
  // key's side, and once there is an answer only what lies nearer, can change it. The side is
  // taken strictly: a column of topics as wide as the selection, centred with it, is passed
  // over whole (the walk hands the rectangle of the centres, to the bit, where it can).
  const auto mayHold = [&](const SXRectD& r) {
    // How far the rectangle lies beside and above or below the selection, at the least.
    const double gapX = std::max({0.0, r.left - c.x, c.x - r.right});
    const double gapY = std::max({0.0, r.top - c.y, c.y - r.bottom});
    if (across) {
      const double reach = direction == kRight ? r.right - c.x : c.x - r.left;
      if (!(reach > 0)) return false;
      return !best || !(reach < gapY || std::hypot(gapX, gapY) > bestDist);
    }
    const double reach = direction == kUp ? c.y - r.top : r.bottom - c.y;
    if (!(reach > 0) || gapX >= reach) return false;
    return !best || !(gapX > bestBeside || std::hypot(gapX, gapY) > bestDist);
  };
  const auto found = [&] { return answered ? answer : best; };
  // Left or Right: until the walk meets a candidate on the key's side it passes over what lies
  // on the other, which at a map's edge may be most of the map. Past a few hundred such, the
  // first on the key's side is looked up by place (every drawing before it in storage order lies
  // on the other side), taken, and the walk starts again with it: it then passes over all but
  // what lies nearer.
  int passed = 0;
  bool gaveUp = false;
  const auto bounded = [&](CSXDDrawing* d) {
    if (across && !best && ++passed > passedBeforeLookUp) {
      gaveUp = true;
      return false;
    }
    return step(d);
  };
  if (std::isfinite(c.x) && std::isfinite(c.y) &&
      WalkInStorageOrder(&IsWalkedByKeys, mayHold, bounded, true)) {
    if (!gaveUp) return found();
    CSXDDrawing* first = nullptr;
    if (FirstInStorageOrderBeyond(&IsWalkedByKeys, c.x, direction == kRight, first) && first &&
        candidate(first) && !step(first))
      return found();
    if (WalkInStorageOrder(&IsWalkedByKeys, mayHold, step, true)) return found();
  }
  // Without the index every drawing is walked.
  for (int32_t i = 0; i < count; ++i) {
    if (!step(GetAt(i))) break;
  }
  return found();
}

void CLMIdeoraDrawManager::MakeKeyWalkOrder() {
  // A walk that takes nothing: ordering is all it does. Then a look-up past the page's left
  // edge, which makes the list of centres across that Left and Right look up by place once a
  // walk passed over a few hundred drawings (most of a key at a large map's edge); edits keep
  // it up to date from there.
  WalkInStorageOrder(
      &IsWalkedByKeys, [](const SXRectD&) { return false; }, [](CSXDDrawing*) { return false; });
  CSXDDrawing* first = nullptr;
  FirstInStorageOrderBeyond(&IsWalkedByKeys, -HUGE_VAL, true, first);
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
