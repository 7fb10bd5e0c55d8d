#include "mapdrawing/picture/CLMTopicImageDrawing.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "drawing/drawings/SXDUnheardMoves.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "drawing/zones/SXDBeingRead.h"
#include "drawing/zones/SXDFinite.h"
#include "drawing/zones/SXDPlacesAtRest.h"
#include "framework/core/CSXSmallPool.h"
#include "framework/io/CSXArch.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/views/ISXViewService.h"

SX_IMPLEMENT_RTTI(CLMTopicImageDrawing, CSXDDrawing)

namespace {
constexpr int32_t kAllHandles = 255;

// Zero with the sign bit clear: a rested picture writes back the very bytes it read.
bool IsPlainZero(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits == 0;
}
}  // namespace

CLMTopicImageDrawing::~CLMTopicImageDrawing() = default;

void* CLMTopicImageDrawing::SAside::operator new(size_t size) {
  return SXSmallAllocate(size);
}

void CLMTopicImageDrawing::SAside::operator delete(void* block, size_t size) {
  SXSmallFree(block, size);
}

bool CLMTopicImageDrawingProp::EqualValues(const CSXDObjectProp& other) const {
  return CSXDDrawingProp::EqualValues(other) &&
         pictureId == static_cast<const CLMTopicImageDrawingProp&>(other).pictureId;
}

void CLMTopicImageDrawingProp::CopyValues(const CSXDObjectProp& other) {
  CSXDDrawingProp::CopyValues(other);
  pictureId = static_cast<const CLMTopicImageDrawingProp&>(other).pictureId;
}

void CLMTopicImageDrawing::Serialize(CSXArch& ar) {
  const bool resting = ar.IsStoring() && Resting();
  CSXObjectManager_RTTIObject* om = GetObjects();
  const size_t mark = om && !ar.IsStoring() ? om->GetPendingRefCount() : 0;
  CSXDDrawing::Serialize(ar);
  if (ar.IsStoring()) {
    const CLMTopicImageDrawingProp* f = std::as_const(*this).PictureFields();
    if (f && !ar.HasError()) ar.WriteLong(f->pictureId);
  } else if (CLMTopicImageDrawingProp* f = PictureFields(); f && !ar.HasError()) {
    ar.ReadLong(f->pictureId);
    if (om && !ar.HasError()) RestAfterRead(*om, mark);
  }
  // Reading it for the store changed nothing.
  if (resting) Rest();
}

// ---- at rest

void CLMTopicImageDrawing::OnBaselineSettled() {
  Rest();
}

void CLMTopicImageDrawing::Rest() {
  if (aside_ || HasVisibilityOverride() || HasTransientOrigin() || HasTransientSize()) {
    return;
  }
  const auto* box = static_cast<const CSXDPropBox*>(PeekCurrentState());
  const SXDGeometry* g = box ? box->BoxGeometry() : nullptr;
  if (!g) return;
  const auto* f = static_cast<const CLMTopicImageDrawingProp*>(box->Fields());
  const bool defaults = f->pictureId == kNoPicture && f->visible && f->followParent == 0 &&
                        f->baseStyleId == 0 && f->storage.children.empty() &&
                        SXDSameRef(f->ownStyle, SXDRef<CSXDStyle>()) &&
                        SXDSameRef(f->layer, SXDRef<CSXDLayer>());
  if (!defaults || !IsPlainZero(g->size.x) || !IsPlainZero(g->size.y) || !IsPlainZero(g->angle) ||
      !(*box->BoxAnchor() == SXDAnchor{}) || !ZonesAreResting(f->zones)) {
    return;
  }
  SAside rest;
  rest.parent = f->parent;
  rest.origin = g->origin;
  rest.tag = f->tag;
  rest.active = f->active;
  if (EnterRest()) aside_ = std::make_unique<SAside>(std::move(rest));
}

void CLMTopicImageDrawing::RestAsMade() {
  CSXStateUndoManager* undo = GetOwner();
  if (undo && undo->IsInStep() && undo->IsStepBaseline()) Rest();
}

bool CLMTopicImageDrawing::MoveAtRest(const SXPointD& origin) {
  SAside* rest = aside_.get();
  if (!rest || rest->copy || rest->inRead || HasTransientOrigin() || !SXDIsFinite(origin) ||
      !CSXDUnheardMoves::Covers(this)) {
    return false;
  }
  // A picture made for such a page keeps its handles where its empty size laid them, which a
  // move awake leaves as they are, and has no area to invalidate.
  SXDForgetPlacesThrough(this);
  rest->origin = origin;
  return true;
}

void CLMTopicImageDrawing::RestAfterRead(CSXObjectManager_RTTIObject& om, size_t mark) {
  // Only a document's open (a paste's objects are steps of their own), in a load that starts
  // the history (EnterRest).
  if (!om.IsCollecting() || !om.IsLoading() || om.IsPasting() || aside_) return;
  if (!GetOwner() || !GetOwner()->IsStepBaseline()) return;
  if (HasVisibilityOverride() || HasTransientOrigin() || HasTransientSize()) return;
  CLMTopicImageDrawingProp* f = PictureFields();
  const auto* box = static_cast<const CSXDPropBox*>(PeekCurrentState());
  const SXDGeometry* g = box ? box->BoxGeometry() : nullptr;
  if (!f || !g) return;
  // The defaults Rest asks for, with references by their ids: only the parent names anything,
  // and the zones, whose records the load reads after this one.
  const bool defaults = f->pictureId == kNoPicture && f->visible && f->followParent == 0 &&
                        f->baseStyleId == 0 && f->storage.children.empty() &&
                        f->ownStyle.GetID() == -1 && f->layer.GetID() == -1;
  if (!defaults || !IsPlainZero(g->size.x) || !IsPlainZero(g->size.y) || !IsPlainZero(g->angle) ||
      !(*box->BoxAnchor() == SXDAnchor{}) || !MayEnterRest()) {
    return;
  }
  // The topic, read before its picture, is bound now; the zone list stays where it is, shared
  // with the record, and the load binds it there.
  if (!om.BindReadRefNow(mark, f->parent)) return;
  auto rest = std::make_unique<SAside>();
  rest->parent = f->parent;
  rest->origin = g->origin;
  rest->tag = f->tag;
  rest->active = f->active;
  rest->inRead = true;
  rest->zones = f->zones;
  if (EnterRest()) aside_ = std::move(rest);
}

void CLMTopicImageDrawing::OnLoadRead() {
  SAside* rest = aside_ && !aside_->copy ? aside_.get() : nullptr;
  if (!rest || !rest->inRead) return;
  // Every zone placed at rest under it: the list is made again from them when needed.
  if (ZonesAreResting(rest->zones)) {
    rest->zones = {};
    rest->inRead = false;
    return;
  }
  // Zones made as the load ended (another reference named them): only the snapshot holds them.
  WakeFromRest();
}

const SXDRefList<CSXDActiveZone>* CLMTopicImageDrawing::RestingZoneRefs() const {
  // Only to the end of the load that put it to rest, whose walks of the list wake no picture.
  const SAside* rest = Resting();
  return rest && rest->inRead ? &rest->zones : nullptr;
}

void CLMTopicImageDrawing::ReconnectListeners(CSXListener* listener) {
  CSXDDrawing::ReconnectListeners(listener);
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (om && om->IsLoading()) Rest();
}

std::unique_ptr<CSXStateUndoObjectData> CLMTopicImageDrawing::MakeRestingState() {
  // Made from what was kept alone: reading the picture now would make a fresh snapshot.
  std::unique_ptr<SAside> rest;
  if (Resting()) rest = std::move(aside_);
  std::unique_ptr<CSXStateUndoObjectData> state = CreateStateData();
  auto* box = static_cast<CSXDPropBox*>(state.get());
  if (!rest || !box->BoxGeometry()) return state;
  auto* f = static_cast<CLMTopicImageDrawingProp*>(box->Fields());
  f->parent = rest->parent;
  f->tag = rest->tag;
  f->active = rest->active;
  if (rest->inRead) {
    // Woken before its load ended: the load binds the list the snapshot now shares.
    f->zones = rest->zones;
  } else {
    ListRestingZones(f->zones);
  }
  SXDGeometry& g = *box->BoxGeometry();
  g.origin = rest->origin;
  g.size = {0.0, 0.0};
  g.angle = 0.0;
  return state;
}

CSXDObject* CLMTopicImageDrawing::GetParent() const {
  const SAside* rest = Resting();
  return rest ? rest->parent.Get() : CSXDDrawing::GetParent();
}

SXPointD CLMTopicImageDrawing::GetOrigin() const {
  const SAside* rest = Resting();
  return rest && !HasTransientOrigin() ? rest->origin : CSXDDrawing::GetOrigin();
}

SXPointD CLMTopicImageDrawing::GetSize() const {
  return Resting() && !HasTransientSize() ? SXPointD() : CSXDDrawing::GetSize();
}

double CLMTopicImageDrawing::GetAngle() const {
  return Resting() ? 0.0 : CSXDDrawing::GetAngle();
}

bool CLMTopicImageDrawing::IsVisible() const {
  return Resting() && !HasVisibilityOverride() ? true : CSXDDrawing::IsVisible();
}

bool CLMTopicImageDrawing::IsActive() const {
  const SAside* rest = Resting();
  return rest ? rest->active : CSXDDrawing::IsActive();
}

int32_t CLMTopicImageDrawing::GetTag() const {
  const SAside* rest = Resting();
  return rest ? rest->tag : CSXDDrawing::GetTag();
}

CSXDStyle* CLMTopicImageDrawing::GetStyle(bool ownOnly) {
  // At rest it has no own style and no base style: the page's default, as the drawing reads it.
  if (!Resting()) return CSXDDrawing::GetStyle(ownOnly);
  if (ownOnly) return nullptr;
  CSXDContext* c = GetDContext();
  CSXDStyleManager* sm = c ? c->GetStyleManager() : nullptr;
  return sm ? sm->GetDefaultStyle() : nullptr;
}

const SXDStorageFields* CLMTopicImageDrawing::ReadStorageState() const {
  static const SXDStorageFields kNoChildren;
  return Resting() ? &kNoChildren : CSXDDrawing::ReadStorageState();
}

void CLMTopicImageDrawing::InitDefaults() {
  CSXDDrawing::InitDefaults();
  if (SXDBeingRead(this)) return;
  // Before the handles are laid: a page built in one go resized each picture of a new topic
  // right after its handles were placed, placing them all again.
  WriteSize({0.0, 0.0});
}

void CLMTopicImageDrawing::Attach() {
  CSXDDrawing::Attach();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (om && !om->IsLoading()) ShowHandles(kAllHandles);
}

void CLMTopicImageDrawing::SetPictureId(int32_t id) {
  CLMTopicImageDrawingProp* f = PictureFields();
  if (!f || f->pictureId == id) return;
  BeginBatch();
  if ((f = PictureFields())) f->pictureId = id;
  EndBatch();
  Invalidate();
}

int32_t CLMTopicImageDrawing::GetPictureId() const {
  if (Resting()) return kNoPicture;
  const CLMTopicImageDrawingProp* f = PictureFields();
  return f ? f->pictureId : kNoPicture;
}

CSXDDrawing* CLMTopicImageDrawing::GetOwnerTopic() const {
  auto* parent = SXDCast<CSXDDrawing>(GetParent());
  return parent && dynamic_cast<ILMTopicPictureOwner*>(parent) ? parent : nullptr;
}

ILMTopicPictureOwner* CLMTopicImageDrawing::Owner() const {
  return dynamic_cast<ILMTopicPictureOwner*>(GetOwnerTopic());
}

bool CLMTopicImageDrawing::IsSelected() const {
  const CSXDDrawing* topic = GetOwnerTopic();
  return topic && topic->IsSelected();
}

// ---- size

void CLMTopicImageDrawing::SetSize(const SXPointD& size) {
  if ((size.x == 0.0 && size.y == 0.0) || !SXDIsFinite(size)) return;
  BeginBatch();
  CSXDDrawing::SetSize(size);
  CSXDDrawing* topic = GetOwnerTopic();
  if (!IsDragging() && topic) {
    Owner()->SetPictureAreaSize(size);
    if (CSXDDrawManager* dm = GetDrawManager()) {
      dm->PostEvent(
          new CSXDDrawKernelEventTopicUdpateImage(static_cast<ISXDDrawing*>(topic), size.x, size.y),
          true);
    }
  }
  EndBatch();
}

// ---- selection and hit testing

CSXDActiveZone* CLMTopicImageDrawing::HitTest(const SXPointD& point) {
  const CSXDDrawing* topic = GetOwnerTopic();
  const SXPointD s = GetSize();
  if (!topic || !topic->IsSelected() || s.x == 0.0 || s.y == 0.0) return nullptr;
  if (Owner()->IsPictureSelected()) return CSXDDrawing::HitTest(point);
  return CSXDActiveZone::HitTest(point);
}

void CLMTopicImageDrawing::CollectInRect(SXDZoneList& out, const SXRectD& rect) {
  if (!Resting() || RestingHandlesMeet(rect)) {
    CSXDDrawing::CollectInRect(out, rect);
    return;
  }
  // As the drawing's walk goes with no child and no handle listed.
  if (IsVisible()) CSXDActiveZone::CollectInRect(out, rect);
}

bool CLMTopicImageDrawing::RestingHandlesMeet(const SXRectD& rect) const {
  if (!IsActive()) return false;
  SXDRefList<CSXDActiveZone> zones;
  ListRestingZones(zones);
  for (const auto& ref : zones) {
    const std::optional<SXDRestingZone> zone = PeekRestingZone(ref.GetID());
    if (!zone) return true;
    if (!zone->active) continue;
    // The test of the zone's own walk, where the made zone would stand.
    const SXPointD p =
        PositionUnder(zone->geometry.origin, const_cast<CLMTopicImageDrawing*>(this));
    const SXPointD s = zone->geometry.size;
    if (!(p.x + s.x < rect.left || p.x > rect.right || p.y + s.y < rect.top || p.y > rect.bottom)) {
      return true;
    }
  }
  return false;
}

void CLMTopicImageDrawing::SetActive(bool active) {
  CSXDDrawing::SetActive(active);
  CSXDDrawing* topic = GetOwnerTopic();
  if (!active || !topic || !topic->IsSelected()) return;
  ILMTopicPictureOwner* owner = Owner();
  if (owner->IsPictureSelected()) return;
  owner->SetPictureSelected(true);
  topic->InvalidateAll();
}

void CLMTopicImageDrawing::InvalidateAll() {
  // The topic's own invalidation reaches this picture again as its child.
  static thread_local bool inside = false;
  CSXDDrawing::InvalidateAll();
  if (inside || GetPictureId() < 1) return;
  if (ILMTopicPictureOwner* owner = Owner()) {
    inside = true;
    owner->UpdatePictureSelection();
    inside = false;
  }
}

// ---- messages

bool CLMTopicImageDrawing::OnObjectNotification(CSXBroadcaster* sender,
                                                CSXNotification* notification) {
  // Origins of children are relative to their parent, so the picture follows its topic without
  // moving itself; the drawing's own handling still applies. At rest it follows no parent's
  // move either (that flag is clear): every move of a topic reaches its picture.
  auto* moved = Resting() ? SXCastTo<CSXDInnerMessageAZChangeOrigin>(notification) : nullptr;
  if (moved && moved->GetZone() && static_cast<CSXBroadcaster*>(moved->GetZone()) == sender &&
      moved->GetZone() == GetParent()) {
    return true;
  }
  return CSXDDrawing::OnObjectNotification(sender, notification);
}

// ---- copies

void CLMTopicImageDrawing::CopyFrom(CSXDDrawing& other) {
  if (&other == this) return;
  BeginBatch();
  CSXDDrawing::CopyFrom(other);
  if (auto* picture = SXDCast<CLMTopicImageDrawing>(&other)) {
    if (CLMTopicImageDrawingProp* f = PictureFields()) f->pictureId = picture->GetPictureId();
  }
  EndBatch();
}

CSXDDrawing* CLMTopicImageDrawing::Clone() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  auto* copy = om ? SXDCast<CLMTopicImageDrawing>(om->CreateObject(&classID)) : nullptr;
  if (!copy) return nullptr;
  copy->CopyFrom(*this);
  if (const CSXDDrawing* topic = GetOwnerTopic()) {
    copy->aside_ = std::make_unique<SAside>();
    copy->aside_->copy = true;
    copy->aside_->origin = topic->GetOrigin();
  }
  return copy;
}

// ---- painting

void CLMTopicImageDrawing::DrawContent(ITKGraphics& g) {
  CSXDDrawing* topic = GetOwnerTopic();
  const bool tracking = IsDragging();
  if (!topic && !tracking) return;
  const SXPointD s = GetSize();
  SXRectD rect(0.0, 0.0, s.x, s.y);
  if (tracking && !topic) {
    const SXPointD at = GetCopyOrigin();
    rect.left += at.x;
    rect.right += at.x;
    rect.top += at.y;
    rect.bottom += at.y;
  }
  auto* dm = dynamic_cast<CLMIdeoraDrawManager*>(GetDrawManager());
  const int32_t id = GetPictureId();
  if (id != kNoPicture && dm) {
    if (auto* picture = dynamic_cast<const TKBMContext*>(dm->GetImageById(id))) {
      g.DrawImage(rect.left + kPictureInset, rect.top + kPictureInset,
                  rect.Width() - 2 * kPictureInset, rect.Height() - 2 * kPictureInset, picture,
                  nullptr);
    }
  }
  if (tracking || !topic || !dm || dm->IsPrinting() || !Owner()->IsPictureSelected() ||
      topic->IsDragging()) {
    return;
  }
  ISXViewService* service = dm->GetService();
  if (!service) return;
  TK_PEN pen;
  pen.color = TK_COLOR(kFrameColour);
  CTKBrush brush;
  brush.foreground = TK_COLOR::FromARGB(0, 255, 255, 255);
  service->DrawFrame(&g, rect, &pen, &brush);
}
