/*
 * Implements what drawings have in common: geometry, containment, layers, styles, visibility,
 * painting, hit testing, copying, undo and storage. Undoable values live in the property fields
 * behind Fields(), while margin, selection and override flags are plain members. A geometry change
 * typically opens a batch, invalidates the old area, writes the value, tells the listeners, then
 * invalidates the new area and closes the batch. Parents, children, zones and styles react to one
 * another through such messages. Zones may rest as compact records: Zones() makes them into
 * objects, while ZoneRefs() only names them.
 */
#include "drawing/drawings/CSXDDrawing.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "drawing/drawings/CSXDRestingZones.h"
#include "drawing/drawings/CSXDTextDrawing.h"
#include "drawing/drawings/SXDUnheardMoves.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/layers/CSXDLayer.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "drawing/zones/CSXDClickZones.h"
#include "drawing/zones/SXDFinite.h"
#include "framework/io/CSXArch.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "drawing/zones/SXDBeingRead.h"

SX_IMPLEMENT_RTTI(CSXDDrawing, CSXDActiveZone, CSXDDrawingStorage)

namespace {
// 180 divided by pi: angles are held in radians but Rotate is given degrees, so 1.5708 becomes
// about 90.
constexpr double kRadToDeg = 57.29577951308232;
}

// The cast is unchecked, so the other values must belong to a drawing too. A field added to the
// property has to be added here and in CopyValues, or a change to it goes unnoticed when values
// are compared.
bool CSXDDrawingProp::EqualValues(const CSXDObjectProp& other) const {
  const auto& o = static_cast<const CSXDDrawingProp&>(other);
  return CSXDZoneProp::EqualValues(other) && storage.Equals(o.storage) && visible == o.visible &&
         followParent == o.followParent && SXDSameRef(ownStyle, o.ownStyle) &&
         baseStyleId == o.baseStyleId && SXDSameRef(layer, o.layer) && SXDSameIds(zones, o.zones);
}

void CSXDDrawingProp::CopyValues(const CSXDObjectProp& other) {
  CSXDZoneProp::CopyValues(other);
  const auto& o = static_cast<const CSXDDrawingProp&>(other);
  storage = o.storage;
  visible = o.visible;
  followParent = o.followParent;
  ownStyle = o.ownStyle;
  baseStyleId = o.baseStyleId;
  layer = o.layer;
  zones = o.zones;
}

CSXDDrawing::CSXDDrawing(CSXDContextBase* context) : CSXDActiveZone(context) {}

CSXDDrawing::~CSXDDrawing() {
  if (!resting_) return;
  // The ids kept at rest go with their drawing.
  if (CSXObjectManager_RTTIObject* om = GetObjects()) {
    for (size_t i = 0; i < resting_->size(); ++i)
      om->ForgetResting(resting_->At(i).id, resting_.get());
  }
}

// Goes through the writable Fields() and is meant for changing the child list. ReadStorageState
// takes the const path, which leaves shared fields shared, and is the one to use for looking only.
SXDStorageFields* CSXDDrawing::GetStorageState() const {
  CSXDDrawingProp* f = const_cast<CSXDDrawing*>(this)->Fields();
  return f ? &f->storage : nullptr;
}

const SXDStorageFields* CSXDDrawing::ReadStorageState() const {
  const CSXDDrawingProp* f = std::as_const(*this).Fields();
  return f ? &f->storage : nullptr;
}

// Does nothing without a context. Each call needs one EndBatch on every way out; where a listener
// may destroy the drawing, BroadcastSurvived closes the batch in its place.
void CSXDDrawing::BeginBatch() const {
  if (CSXDContext* c = GetDContext()) c->BeginChange();
}

void CSXDDrawing::EndBatch() const {
  if (CSXDContext* c = GetDContext()) c->EndChange();
}

// Sends the message and tells whether this drawing still exists. On false the caller must return
// at once without touching a member. Pass closeBatch when a batch is open: it is then ended
// through the context fetched before the broadcast, since EndBatch() would read the destroyed
// object.
bool CSXDDrawing::BroadcastSurvived(CSXNotification& message, bool closeBatch) {
  // A listener may destroy this drawing; the context belongs to the kernel and stays.
  CSXDContext* context = GetDContext();
  const CSXAliveWatch self = RTTIObject::WatchAlive();
  BroadcastNotification(&message);
  if (self.IsAlive()) return true;
  if (closeBatch && context) context->EndChange();
  return false;
}

CSXDDrawManager* CSXDDrawing::GetDrawManager() const {
  CSXDContext* c = GetDContext();
  return c ? c->GetDrawManager() : nullptr;
}

void CSXDDrawing::InitDefaults() {
  margin_ = 1.0;
  selected_ = false;
  transientSizeOn_ = false;
  CSXDActiveZone::InitDefaults();
  dragging_ = false;
  hover_ = false;
  // A drawing being read takes its tag from its record, and hears its style once the load ends.
  if (SXDBeingRead(this)) return;
  CSXObjectManager_RTTIObject* om = GetObjects();
  CSXDStyleManager* sm = GetDContext() ? GetDContext()->GetStyleManager() : nullptr;
  if (CSXDStyle* style = om && !om->IsLoading() && sm ? sm->GetDefaultStyle() : nullptr) {
    style->AddListener(AsListener());
  }
  SetTag(ISXDActiveZoneService::Instance().GetDrawingTag());
}

// ---- moves nobody hears

namespace {
// The innermost scope alive on this thread, or null. Each scope remembers the one it replaced in
// outer_ and puts it back when it ends, so scopes must end in the reverse order of their making.
thread_local const CSXDUnheardMoves* tUnheard = nullptr;
}  // namespace

// Null class ids are passed over, and only the first kMaxClasses others are kept.
CSXDUnheardMoves::CSXDUnheardMoves(std::initializer_list<SXDClassID> classes) : outer_(tUnheard) {
  for (SXDClassID c : classes)
    if (c && count_ < kMaxClasses) classes_[count_++] = c;
  tUnheard = this;
}

CSXDUnheardMoves::~CSXDUnheardMoves() {
  tUnheard = outer_;
}

// Only the innermost scope counts: its classes replace those of an outer scope and do not add to
// them. The class must match exactly, so a drawing of a derived class is not covered by its base.
bool CSXDUnheardMoves::Covers(const CSXDObject* drawing) {
  const CSXDUnheardMoves* scope = tUnheard;
  if (!scope || !drawing) return false;
  const SXDClassID own = drawing->GetClassID();
  for (size_t i = 0; i < scope->count_; ++i)
    if (scope->classes_[i] == own) return true;
  return false;
}

// ---- geometry

void CSXDDrawing::RefreshDescendantPositions() {
  // Positions of zones and child drawings are derived from the origins when read.
}

// The old origin is read first because listeners are told the difference: from (10, 20) to (15,
// 18) the message carries (5, -2). An unchanged or non-finite origin does nothing.
void CSXDDrawing::SetOrigin(const SXPointD& origin) {
  const SXPointD old = GetOrigin();
  if (old == origin || !SXDIsFinite(origin)) return;
  // While the transient origin is on, the move opens no batch, leaves the placed drawings alone
  // and is not noted with the draw manager.
  const bool batch = !transientOriginOn_;
  if (batch) BeginBatch();
  // Asked for before the write and again at the end, so that both the place left and the place
  // taken are repainted. The placed drawings are treated the same way.
  InvalidateAll();
  const bool placed = batch && HasPlacedDrawings();
  if (placed) InvalidatePlacedDrawings();
  WriteOrigin(origin);
  // Handles stand against the drawing's size alone: those kept at rest where they are laid
  // stay so as it moves (every new topic's picture moves once).
  if (!OnlyRestingHandlesWhereLaid()) LayoutHandles();
  if (CSXDUnheardMoves::Covers(this)) {
    // Its holder counts the extent once.
  } else if (IsVisible() && !IsSending()) {
    CSXDInnerMessageAZChangeOrigin message(this, origin.x - old.x, origin.y - old.y);
    if (!BroadcastSurvived(message, batch)) return;
  } else if (CSXDDrawManager* dm = batch ? GetDrawManager() : nullptr) {
    // Unheard, it still carries what is placed against it.
    dm->NotePlacedMove(this);
  }
  InvalidateAll();
  if (placed) InvalidatePlacedDrawings();
  if (batch) EndBatch();
}

void CSXDDrawing::OnPlacementChanged() {
  if (CSXDDrawManager* dm = GetDrawManager()) dm->NotePlacedMove(this);
}

// Follows the course of SetOrigin with the transient size flag deciding on the batch. Listeners
// hear the growth: from (100, 40) to (120, 40) it is (20, 0). The handles are laid out again in
// every case that passes the first test, because they stand against the size.
void CSXDDrawing::SetSize(const SXPointD& size) {
  const SXPointD old = GetSize();
  if (old == size || !SXDIsFinite(size)) return;
  const bool batch = !transientSizeOn_;
  if (batch) BeginBatch();
  InvalidateAll();
  WriteSize(size);
  LayoutHandles();
  if (IsVisible() && !IsSending() && !CSXDUnheardMoves::Covers(this)) {
    CSXDInnerMessageAZChangeSize message(this, size.x - old.x, size.y - old.y);
    if (!BroadcastSurvived(message, batch)) return;
  }
  InvalidateAll();
  if (batch) EndBatch();
}

// Opens a batch in any case and is not silenced by CSXDUnheardMoves, unlike SetOrigin and SetSize.
// NaN compares unequal to everything, so the isfinite test is what keeps it out.
void CSXDDrawing::SetAngle(double angle) {
  const double old = GetAngle();
  if (old == angle || !std::isfinite(angle)) return;
  BeginBatch();
  InvalidateAll();
  WriteAngle(angle);
  LayoutHandles();
  if (IsVisible() && !IsSending()) {
    CSXDInnerMessageAZChangeAngle message(this, angle - old);
    if (!BroadcastSurvived(message, true)) return;
  }
  InvalidateAll();
  EndBatch();
}

// Only a size that is zero both ways is ignored; (0, 5) goes on to SetSize.
void CSXDDrawing::SetSizeBatched(const SXPointD& size) {
  if (size.x == 0.0 && size.y == 0.0) return;
  BeginBatch();
  SetSize(size);
  EndBatch();
}

void CSXDDrawing::Move(const SXPointD& delta) {
  if (!SXDIsFinite(delta)) return;
  BeginBatch();
  Offset(delta);
  EndBatch();
}

// ---- containers

CSXDDrawingStorage* CSXDDrawing::GetParentStorage() const {
  // The parent may be a drawing or some other object such as the draw manager, so the cast goes by
  // its run-time class and yields null for one that stores no drawings.
  CSXDObject* parent = GetParent();
  return parent ? SXCastTo<CSXDDrawingStorage>(static_cast<RTTIObject*>(parent)) : nullptr;
}

// Inside another drawing the parent's layer counts, found by climbing to the outermost drawing.
// The drawing's own layer field is read only when its parent is not a drawing.
CSXDLayer* CSXDDrawing::GetLayer() const {
  if (auto* parent = SXDCast<CSXDDrawing>(GetParent())) return parent->GetLayer();
  const CSXDDrawingProp* f = std::as_const(*this).Fields();
  return f ? f->layer.Get() : nullptr;
}

void CSXDDrawing::SetLayerReference(CSXDLayer* layer) {
  if (CSXDDrawingProp* f = Fields()) f->layer.Set(layer);
}

// Answers -1 and changes nothing when there is no draw manager or the layer is not one of its own;
// 0 means the drawing was moved. The drawing leaves its old layer before it joins the new one.
int32_t CSXDDrawing::SetLayer(CSXDLayer* layer) {
  CSXDDrawManager* dm = GetDrawManager();
  if (!dm || dm->IndexOfLayer(layer) < 0) return -1;
  BeginBatch();
  if (CSXDLayer* old = GetLayer()) old->Remove(this);
  layer->Add(this);
  SetLayerReference(layer);
  EndBatch();
  return 0;
}

void CSXDDrawing::BringToFront() {
  if (CSXDLayer* layer = GetLayer()) layer->BringToFront(this);
}

void CSXDDrawing::SendToBack() {
  if (CSXDLayer* layer = GetLayer()) layer->SendToBack(this);
}

// A step too far is refused, not shortened: at index 2 in a layer of 5, n = 2 moves to 4, while n
// = 3 would give 5 and does nothing. MoveDown has the same rule at index 0.
void CSXDDrawing::MoveUp(int32_t n) {
  CSXDLayer* layer = GetLayer();
  if (!layer) return;
  const int32_t i = layer->IndexOf(this);
  if (i >= 0 && n >= 0 && i + n < layer->GetCount()) layer->MoveTo(this, i + n);
}

void CSXDDrawing::MoveDown(int32_t n) {
  CSXDLayer* layer = GetLayer();
  if (!layer) return;
  const int32_t i = layer->IndexOf(this);
  if (i >= 0 && n >= 0 && i - n >= 0) layer->MoveTo(this, i - n);
}

// A lower index lies further back. With this drawing at 7 and the other at 3 it asks for index 3;
// if it already lies lower, nothing moves. When PlaceBehindLater answers true, the layer has taken
// over the request.
void CSXDDrawing::PlaceBehind(CSXDDrawing* other) {
  CSXDLayer* layer = GetLayer();
  if (!layer || !other || layer->PlaceBehindLater(this, other)) return;
  const int32_t j = layer->IndexOf(other);
  const int32_t i = layer->IndexOf(this);
  if (j >= 0 && i > j) layer->MoveTo(this, j);
}

// Creates an object of the same class through the object manager and copies into it. The copy is
// not put into a container here; CopyFrom adds its clones itself. Null when there is no manager or
// the object could not be made.
CSXDDrawing* CSXDDrawing::Clone() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  auto* copy = om ? SXDCast<CSXDDrawing>(om->CreateObject(GetClassID())) : nullptr;
  if (!copy) return nullptr;
  copy->CopyFrom(*this);
  return copy;
}

// ---- selection and visibility

void CSXDDrawing::Select() {
  if (CSXDDrawManager* dm = GetDrawManager()) dm->Select(this);
}

void CSXDDrawing::Deselect() {
  if (CSXDDrawManager* dm = GetDrawManager()) dm->Deselect(this);
}

// A running override wins over the stored flag both ways, so a drawing stored as hidden can show
// and a stored visible one can be hidden without touching the fields.
bool CSXDDrawing::IsVisible() const {
  if (overrideOn_) return overrideValue_;
  const CSXDDrawingProp* f = std::as_const(*this).Fields();
  return f && f->visible;
}

// With the override on, only overrideValue_ changes and no batch is opened; otherwise the stored
// flag is written inside a batch. The children are shown before this drawing's own message goes
// out.
void CSXDDrawing::Show() {
  if (IsVisible()) return;
  if (overrideOn_) {
    overrideValue_ = true;
  } else {
    BeginBatch();
    if (CSXDDrawingProp* f = Fields()) f->visible = true;
  }
  // Works on a copy of the list, because each child's message runs listeners that may change the
  // children.
  for (const auto& ref : SXDRefList<CSXDDrawing>(Children())) {
    if (ref.Get()) ref->Show();
  }
  const bool batch = !overrideOn_;
  if (!CSXDUnheardMoves::Covers(this)) {
    CSXDInnerMessageChangeVisible message(this);
    if (!BroadcastSurvived(message, batch)) return;
  }
  Invalidate();
  if (batch) EndBatch();
}

// Mirrors Show, with one difference: the visibility message goes out even inside a
// CSXDUnheardMoves scope that covers the drawing.
void CSXDDrawing::Hide() {
  if (!IsVisible()) return;
  // Painted area first: once hidden the drawing no longer asks for a repaint.
  Invalidate();
  const bool batch = !overrideOn_;
  if (overrideOn_) {
    overrideValue_ = false;
  } else {
    BeginBatch();
    if (CSXDDrawingProp* f = Fields()) f->visible = false;
  }
  for (const auto& ref : SXDRefList<CSXDDrawing>(Children())) {
    if (ref.Get()) ref->Hide();
  }
  CSXDInnerMessageChangeVisible message(this);
  if (!BroadcastSurvived(message, batch)) return;
  if (batch) EndBatch();
}

// ---- delete and undo

void CSXDDrawing::OnDelete() {
  // Listeners get the delete message while the drawing still stands in its container with its
  // zones, style and children. Only then are those taken apart, the container is left, and the
  // base class finishes after the batch is closed.
  BeginBatch();
  CSXDDrawManager* dm = GetDrawManager();
  // The draw manager must not go on holding a deleted drawing as its hot one.
  if (dm && dm->GetHotDrawing() == this) dm->SetHotDrawing(nullptr);
  if (selected_) Deselect();
  selected_ = false;
  InvalidateAll();
  CSXDInnerMessageDeleteDrawing message(this);
  BroadcastNotification(&message);
  // Zones kept at rest are not made only to go: they stay at rest with the deleted drawing, as
  // those of a drawing an undo took away do, and come back with it.
  for (const auto& ref : SXDRefList<CSXDActiveZone>(ZoneRefs())) {
    if (ref.Get()) ref->Delete();
  }
  // Read, not written: a drawing woken from rest to be deleted keeps its fields shared.
  const CSXDDrawingProp* f = std::as_const(*this).Fields();
  if (f && f->ownStyle.Get()) {
    CSXDStyle* own = f->ownStyle.Get();
    // Left before the style is removed, so nothing the style sends as it goes comes back to this
    // drawing.
    own->RemoveListener(AsListener());
    if (CSXDStyleManager* sm = GetDContext()->GetStyleManager()) sm->RemoveStyle(own);
  }
  RemoveAll();
  if (CSXDDrawingStorage* storage = GetParentStorage()) storage->Remove(this);
  EndBatch();
  CSXDActiveZone::OnDelete();
}

void CSXDDrawing::OnStateChanged(int kind) {
  // Repairs subscriptions after an undo or redo step. Kind 3 means that the drawing went away;
  // kinds 1 and 2 need it connected again; for other kinds the work of the base class is enough.
  CSXDActiveZone::OnStateChanged(kind);
  if (kind == 3) {
    // Gone with an undo or redo: no drawing that stays keeps it among its (stored) listeners.
    // What brings it back subscribes it again below.
    const CSXListener::BroadcasterSet heard = AsListener()->GetBroadcasters();
    // Walks a copy, because each RemoveListener changes the listener's own set.
    for (CSXBroadcaster* b : heard)
      if (auto* drawing = dynamic_cast<CSXDDrawing*>(b)) drawing->RemoveListener(AsListener());
    return;
  }
  if (kind != 1 && kind != 2) return;
  // Subscriptions are not part of any snapshot: what came back hears its container again.
  CSXDObject* parent = GetParent();
  if (auto* drawing = SXDCast<CSXDDrawing>(parent)) {
    // Inside a drawing the connection is made both ways; at the top level the draw manager
    // attaches the drawing itself.
    Subscribe(drawing);
  } else if (auto* dm = dynamic_cast<CSXDDrawManager*>(parent)) {
    dm->AttachDrawing(this);
  }
  ListenToStyle(true);
}

// ---- zone messages

void CSXDDrawing::UpdateMarginFromStyle(CSXDStyle* style) {
  // The line width replaces the margin and the shadow offset is added to it: width 2 and offset 3
  // make 5, by which Invalidate then widens the bounds on each side.
  if (!style) return;
  CSXDStyleAttrib* width = style->GetAttrib(SXDLineWidth, false, false);
  if (CSXDStyleAttribVariant* v = width ? width->AsVariant() : nullptr) {
    margin_ = v->GetValue().GetDouble();
  }
  CSXDStyleAttrib* shadow = style->GetAttrib(SXDShadowOffset, false, false);
  if (CSXDStyleAttribVariant* v = shadow ? shadow->AsVariant() : nullptr) {
    margin_ += v->GetValue().GetDouble();
  }
}

bool CSXDDrawing::OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  // A zone's geometry message names its zone: the common case (a move) casts no sender.
  if (auto* az = notification ? SXCastTo<CSXDInnerMessageAZ>(notification) : nullptr) {
    // The short way is taken only when the zone named in the message is the sender itself;
    // otherwise the sender is cast below.
    CSXDActiveZone* zone = az->GetZone();
    if (zone && static_cast<CSXBroadcaster*>(zone) == sender) {
      return OnZoneNotification(zone, notification);
    }
  }
  // Every drawing hears its lines, parts and zones move, hide and show: the casts of the
  // sender keep their answers per type.
  if (auto* style = SXCachedCast<CSXDStyle>(sender)) {
    // Whatever a style reports, the margin is read again and the whole drawing repainted, so the
    // kind of notification does not matter here.
    UpdateMarginFromStyle(style);
    InvalidateAll();
    return true;
  }
  auto* zone = SXCachedCast<CSXDActiveZone>(sender);
  if (!zone || !notification) return false;
  return OnZoneNotification(zone, notification);
}

// Answers true when the message was dealt with. Moves count only from the parent and from plain
// zones of this drawing; a child drawing's move falls through and ends in false.
bool CSXDDrawing::OnZoneNotification(CSXDActiveZone* zone, CSXNotification* notification) {
  if (auto* moved = SXCastTo<CSXDInnerMessageAZChangeOrigin>(notification)) {
    if (zone == GetParent()) {
      if (GetFollowParent() != 0) {
        const SXPointD o = GetOrigin();
        // Shifts by the parent's step: a parent moved by (5, -2) takes a follower at (100, 50) to
        // (105, 48).
        SetOrigin({o.x + moved->GetX(), o.y + moved->GetY()});
      }
      return true;
    }
    if (zone->GetParent() == this && !zone->AsDrawing()) {
      OnHandleMoved(zone, moved->GetX(), moved->GetY());
      return true;
    }
  }
  if (SXCastTo<CSXDInnerMessageClickZone>(notification)) {
    // Only a clickable plain zone belonging to this drawing triggers OnZoneClick, yet the message
    // counts as dealt with either way.
    if (zone->GetParent() == this && !zone->AsDrawing() &&
        SXIsKindOf<CSXDClicableActiveZone>(zone)) {
      OnZoneClick(zone);
    }
    return true;
  }
  if (auto* text = SXCastTo<CSXDInnerMessageTextZone>(notification)) {
    // For a zone of another drawing dm stays null, so no editing starts although the answer is
    // still true.
    CSXDDrawManager* dm = zone->GetParent() == this ? GetDrawManager() : nullptr;
    if (dm && text->IsWholeText()) {
      dm->BeginTextEdit(zone, -1);
    } else if (dm) {
      dm->BeginTextEditAt(zone, {text->GetDX(), text->GetDY()});
    }
    return true;
  }
  return false;
}

// ---- listeners

void CSXDDrawing::ListenToStyle(bool listen) {
  // Works on the style in force at the moment of the call, own or shared. A change of style
  // therefore calls it with false before the field is written and with true afterwards; in another
  // order the old style would stay subscribed.
  CSXDStyle* style = GetStyle(false);
  if (!style) return;
  if (listen) {
    style->AddListener(AsListener());
  } else {
    style->RemoveListener(AsListener());
  }
}

void CSXDDrawing::ReconnectListeners(CSXListener* listener) {
  CSXDActiveZone::ReconnectListeners(listener);
  ListenToStyle(true);
  // Uses ZoneRefs() so that zones at rest are not made into objects just to be connected; their
  // references give null here and are covered by HearLoaded below.
  for (const auto& ref : ZoneRefs()) {
    if (ref.Get()) ref->ReconnectListeners(listener);
  }
  // As the made zones would: their parent, this drawing, hears them.
  if (resting_) resting_->HearLoaded(ZoneRefs());
  for (const auto& ref : Children()) {
    if (ref.Get()) ref->ReconnectListeners(listener);
  }
}

// Works both ways: a container hears its child, and the child hears the container, which is how a
// follower learns that its parent moved.
void CSXDDrawing::Subscribe(CSXDDrawing* other) {
  if (!other || other == this) return;
  AddListener(other->AsListener());
  other->AddListener(AsListener());
}

void CSXDDrawing::Unsubscribe(CSXDDrawing* other) {
  if (!other || other == this) return;
  RemoveListener(other->AsListener());
  other->RemoveListener(AsListener());
}

// ---- styles

CSXDStyle* CSXDDrawing::GetStyle(bool ownOnly) {
  // Looks first for an own style, then for the base style. A base id below 1 stands for the
  // default style, while an id whose style is gone gives null and not the default. With ownOnly
  // the search stops after the own style.
  const CSXDDrawingProp* f = std::as_const(*this).Fields();
  if (!f) return nullptr;
  if (f->ownStyle.Get()) return f->ownStyle.Get();
  if (ownOnly) return nullptr;
  CSXDContext* c = GetDContext();
  if (f->baseStyleId < 1) {
    CSXDStyleManager* sm = c ? c->GetStyleManager() : nullptr;
    return sm ? sm->GetDefaultStyle() : nullptr;
  }
  CSXObjectManager_RTTIObject* om = GetObjects();
  auto* style = om ? SXDCast<CSXDStyle>(om->FindObject(f->baseStyleId)) : nullptr;
  return style && style->IsAlive() ? style : nullptr;
}

void CSXDDrawing::SetOwnStyle(CSXDStyle* style) {
  CSXDDrawingProp* f = Fields();
  if (!f || f->ownStyle.Get() == style) return;
  ListenToStyle(false);
  // Fields() is asked again, because the pointer taken before the listener change need not be the
  // current one any more.
  if ((f = Fields())) f->ownStyle.Set(style);
  ListenToStyle(true);
  InvalidateAll();
}

int32_t CSXDDrawing::GetBaseStyleId() const {
  const CSXDDrawingProp* f = std::as_const(*this).Fields();
  return f ? f->baseStyleId : 0;
}

// Id 0 selects the default style. While the drawing has an own style the new base is stored but
// not in force, since GetStyle prefers the own one.
void CSXDDrawing::SetBaseStyleId(int32_t id) {
  CSXDDrawingProp* f = Fields();
  if (!f || f->baseStyleId == id) return;
  ListenToStyle(false);
  if ((f = Fields())) f->baseStyleId = id;
  ListenToStyle(true);
  InvalidateAll();
}

// Gives the drawing a style of its own, made from the one in force, so that later changes to it
// leave the shared style alone. A second call returns the same style. If none can be made, the old
// style is heard again and null comes back.
CSXDStyle* CSXDDrawing::MakeOwnStyle() {
  CSXDDrawingProp* f = Fields();
  if (!f) return nullptr;
  if (f->ownStyle.Get()) return f->ownStyle.Get();
  CSXDStyleManager* sm = GetDContext()->GetStyleManager();
  if (!sm) return nullptr;
  BeginBatch();
  CSXDStyle* current = GetStyle(false);
  ListenToStyle(false);
  CSXDStyle* own = sm->CreateStyle(current, false);
  if (own && (f = Fields())) {
    f->ownStyle.Set(own);
    own->AddListener(AsListener());
    // The drawing now hears another style, so its margin is taken from that one directly: line
    // width plus shadow offset.
    margin_ = own->ReadDouble(SXDLineWidth) + own->ReadDouble(SXDShadowOffset);
  } else {
    ListenToStyle(true);
  }
  EndBatch();
  return own;
}

// The reference has to be reset before ListenToStyle(true), because GetStyle would otherwise find
// the own style again and subscribe to the one just removed.
void CSXDDrawing::ReleaseOwnStyle() {
  CSXDDrawingProp* f = Fields();
  CSXDStyle* own = f ? f->ownStyle.Get() : nullptr;
  if (!own) return;
  BeginBatch();
  own->RemoveListener(AsListener());
  if (CSXDStyleManager* sm = GetDContext()->GetStyleManager()) sm->RemoveStyle(own);
  if ((f = Fields())) f->ownStyle.Reset();
  // The shared style is the drawing's style again; it must hear its changes.
  ListenToStyle(true);
  InvalidateAll();
  EndBatch();
}

// Flags are numbered from 1 to 4, and flag n is bit n - 1. With the value 6, flags 2 and 3 are set
// and flags 1 and 4 are not. Other numbers, a missing style and a missing attribute read as false.
bool CSXDDrawing::TestStyleFlag(int32_t n) {
  if (n < 1 || n > 4) return false;
  CSXDStyle* style = GetStyle(false);
  if (!style) return false;
  CSXDStyleAttrib* found = style->GetAttrib(SXDDrawingFlags, false, false);
  CSXDStyleAttribVariant* attrib = found ? found->AsVariant() : nullptr;
  // The flags are read with the flag getter: a long value reads as no bits.
  const int32_t bits = attrib ? attrib->GetValue().GetFlagBits() : 0;
  return (bits & (1 << (n - 1))) != 0;
}

// ---- text

int32_t CSXDDrawing::GetTextLength() {
  // A drawing's text is held by a child text drawing; without one the length is 0 and GetText
  // gives null.
  auto* text = static_cast<CSXDTextDrawing*>(FindChildByClass(&CSXDTextDrawing::classID));
  return text ? text->GetTextLength() : 0;
}

const char16_t* CSXDDrawing::GetText() {
  auto* text = static_cast<CSXDTextDrawing*>(FindChildByClass(&CSXDTextDrawing::classID));
  return text ? text->GetText() : nullptr;
}

// Null asks only for the existing text child and changes nothing, whereas an empty string still
// makes one. The result is null if there is no child to return or none could be made.
CSXDDrawing* CSXDDrawing::SetText(const char16_t* text) {
  auto* child = static_cast<CSXDTextDrawing*>(FindChildByClass(&CSXDTextDrawing::classID));
  if (!text) return child;
  if (!child) {
    CSXDDrawManager* dm = GetDrawManager();
    child = dm ? SXDCast<CSXDTextDrawing>(dm->CreateDrawing(&CSXDTextDrawing::classID)) : nullptr;
    if (!child) return nullptr;
    Add(child);
  }
  child->SetText(text);
  return child;
}

// ---- painting

void CSXDDrawing::Invalidate() {
  // Asks for a repaint of the bounds widened by the margin: an extent from 10 to 50 with margin 5
  // becomes 5 to 55. Bounds with no width or no height ask for nothing, nor is anything needed
  // while the whole view is due.
  CSXDDrawManager* dm = GetDrawManager();
  if (dm && dm->IsWholeViewPending()) return;
  const SXRectD b = GetBounds();
  if (b.Width() == 0.0 || b.Height() == 0.0) return;
  SXRectD r(b.left - margin_, b.top - margin_, b.right + margin_, b.bottom + margin_);
  AdjustBounds(r);
  if (dm) dm->InvalidateDrawingArea(&r, false);
}

void CSXDDrawing::InvalidateAll() {
  // Asked first: while a whole repaint is pending, as through a page build, this is the answer
  // for every drawing, and visibility goes through a virtual call.
  if (CSXDDrawManager* dm = GetDrawManager(); dm && dm->IsWholeViewPending()) return;
  if (!IsVisible()) return;
  Invalidate();
  for (const auto& ref : Children()) {
    if (ref.Get()) ref->InvalidateAll();
  }
}

// While printing, any visible drawing with an area is painted, whatever the clip. Otherwise it
// must touch the clip, where a shared edge counts, and on screen also lie in the update region;
// rendering to a bitmap skips that last test.
bool CSXDDrawing::NeedsPaint(const SXRectD* clip) {
  if (!IsVisible()) return false;
  SXRectD b = GetBounds();
  if (b.Width() == 0.0 || b.Height() == 0.0) return false;
  CSXDDrawManager* dm = GetDrawManager();
  if (dm && dm->IsPrinting()) return true;
  AdjustBounds(b);
  if (clip && (b.right < clip->left || b.left > clip->right || b.bottom < clip->top ||
               b.top > clip->bottom)) {
    return false;
  }
  if (!dm || dm->IsRenderingToBitmap()) return true;
  return dm->IsRectInUpdateRegion(b);
}

void CSXDDrawing::Paint(ITKGraphics& g, const SXRectD* clip) {
  if (!IsVisible()) return;
  // Asked before the transform is set up: most drawings of a large map lie outside the area.
  const bool needed = NeedsPaint(clip);
  // Children may reach beyond their parent, so a drawing with children goes on and passes the call
  // to them even if it need not draw itself.
  if (!needed && !HasChildren()) return;
  g.PushTransform();
  const SXPointD o = GetOrigin();
  g.Translate(o.x, o.y);
  const double a = GetAngle();
  if (a != 0.0) g.Rotate(a * kRadToDeg);
  if (needed) DrawContent(g);
  // Painted inside this drawing's transform, so the children's coordinates are relative to its
  // origin and turn with its angle.
  for (const auto& ref : SXDRefList<CSXDDrawing>(Children())) {
    if (ref.Get()) ref->Paint(g, clip);
  }
  g.PopTransform();
}

void CSXDDrawing::DrawMarkAt(ITKGraphics& g, const SXPointD& point, double zoom, double size) {
  CSXDDrawManager* dm = GetDrawManager();
  const TKBMContext* image = dm ? dm->GetStockImage(5) : nullptr;
  if (!image || zoom == 0.0) return;
  // Dividing by the zoom keeps the mark the same size on screen: size 4 at zoom 2 gives a
  // half-width of 2, which shows as 4 again. The size is thus half the mark's edge.
  const double half = size / zoom;
  // Whole coordinates, cut toward zero: 10.7 becomes 10 and -10.7 becomes -10. DrawMark keeps the
  // fractions.
  const double x = std::trunc(point.x);
  const double y = std::trunc(point.y);
  g.DrawImage(x - half, y - half, 2 * half, 2 * half, image, nullptr);
}

void CSXDDrawing::DrawMark(ITKGraphics& g, const SXPointD& point, double zoom, double size) {
  CSXDDrawManager* dm = GetDrawManager();
  const TKBMContext* image = dm ? dm->GetStockImage(6) : nullptr;
  if (!image || zoom == 0.0) return;
  const double half = size / zoom;
  g.DrawImage(point.x - half, point.y - half, 2 * half, 2 * half, image, nullptr);
}

void CSXDDrawing::DrawGuideLine(ITKGraphics& g, const SXPointD& from, const SXPointD& to,
                                double zoom) {
  if (zoom == 0.0) return;
  // A width of 1 / zoom keeps the line one unit thick on screen at any zoom.
  TK_PEN pen;
  pen.InitWith(TK_COLOR::FromARGB(0, 128, 128, 128, TKColorRGB), 1.0 / zoom, TKPenSolid);
  g.BeginPath();
  g.AddLine(from.x, from.y, to.x, to.y);
  g.StrokePath(pen);
}

// ---- hit testing

void CSXDDrawing::CollectInRect(SXDZoneList& out, const SXRectD& rect) {
  // Gathers from front to back: children first, then own zones from the last to the first, then
  // the drawing itself. Zones of an inactive drawing are left out, which also leaves those at rest
  // unmade.
  if (!IsVisible()) return;
  CSXDDrawingStorage::CollectInRect(out, rect);
  if (IsActive()) {
    const SXDRefList<CSXDActiveZone> zones = Zones();
    for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
      if (it->Get()) it->Get()->CollectInRect(out, rect);
    }
  }
  CSXDActiveZone::CollectInRect(out, rect);
}

// The first hit wins, in the same front-to-back order as CollectInRect, so a child or zone lying
// over the drawing is found before the drawing.
CSXDActiveZone* CSXDDrawing::HitTest(const SXPointD& point) {
  if (!IsVisible()) return nullptr;
  if (CSXDActiveZone* hit = CSXDDrawingStorage::HitTest(point)) return hit;
  if (IsActive()) {
    const SXDRefList<CSXDActiveZone> zones = Zones();
    for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
      if (!it->Get()) continue;
      if (CSXDActiveZone* hit = it->Get()->HitTest(point)) return hit;
    }
  }
  return CSXDActiveZone::HitTest(point);
}

// ---- own zones

const SXDRefList<CSXDActiveZone>& CSXDDrawing::Zones() const {
  // Makes the zones kept at rest into objects first, so a caller gets real zones; that is why this
  // const method casts its constness away. A deleted drawing leaves them at rest. To look without
  // making anything, use ZoneRefs().
  if (resting_ && !IsDeleted()) const_cast<CSXDDrawing*>(this)->MakeRestingZones();
  return ZoneRefs();
}

// Entries may name a zone by its id alone, so callers must expect Get() to be null.
const SXDRefList<CSXDActiveZone>& CSXDDrawing::ZoneRefs() const {
  static const SXDRefList<CSXDActiveZone> kEmpty;
  if (IsResting() && !IsDeleted()) {
    if (const SXDRefList<CSXDActiveZone>* kept = RestingZoneRefs()) return *kept;
  }
  const CSXDDrawingProp* f = std::as_const(*this).Fields();
  return f ? f->zones : kEmpty;
}

const SXDRefList<CSXDActiveZone>& CSXDDrawing::ReadZoneRefs() const {
  if (IsResting())
    if (const SXDRefList<CSXDActiveZone>* kept = ReadRestingZoneRefs()) return *kept;
  return ZoneRefs();
}

bool CSXDDrawing::HasRestingZones() const {
  return resting_ && !resting_->empty();
}

// Takes only the records whose ids the store still assigns to the given source; others have been
// made or handed on in the meantime. The store is then pointed at this drawing's own list for each
// one taken, so that a later request for the id ends up here.
void CSXDDrawing::AdoptRestingZones(const std::vector<SXDRestingRecord>& records,
                                    CSXDRestingTable& table, CSXObjectManager_RTTIObject& store,
                                    ISXRestingSourceT<SXDClassID>* from) {
  std::vector<SXDRestingRecord> kept;
  kept.reserve(records.size());
  for (const SXDRestingRecord& record : records) {
    if (store.GetRestingSource(record.id) == from) kept.push_back(record);
  }
  if (kept.empty()) return;
  if (!resting_) resting_ = std::make_unique<CSXDRestingZones>(*this);
  resting_->Append(kept, table);
  for (const SXDRestingRecord& record : kept) store.SetRestingSource(record.id, resting_.get());
}

// The variant for a whole kept list, taken entirely or not at all. All ids are checked before
// anything changes, so on false both the drawing and the store are as they were. Zones already at
// rest here also make it refuse.
bool CSXDDrawing::AdoptRestingZones(const SXDRestingKept& kept, CSXObjectManager_RTTIObject& store,
                                    ISXRestingSourceT<SXDClassID>* from) {
  if (kept.size() == 0 || HasRestingZones()) return false;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (store.GetRestingSource(kept.IdOf(kept.list->records[i])) != from) return false;
  }
  if (!resting_) resting_ = std::make_unique<CSXDRestingZones>(*this);
  resting_->Take({CSXDRestingTable::HoldAgain(kept.list), kept.first, kept.own, kept.ownId});
  for (size_t i = 0; i < kept.size(); ++i)
    store.SetRestingSource(kept.IdOf(kept.list->records[i]), resting_.get());
  return true;
}

void CSXDDrawing::MakeRestingZones() {
  // Each making takes its record off the list, made or not.
  while (resting_ && !resting_->empty()) MakeRestingZone(resting_->At(0).id);
}

// True only if the list names exactly the zones at rest, in the same order, with no object bound
// to an entry. A list naming 7, 8 and 9 against records 7 and 9 fails on the count alone.
bool CSXDDrawing::ZonesAreResting(const SXDRefList<CSXDActiveZone>& zones) const {
  if (zones.size() != (resting_ ? resting_->size() : 0)) return false;
  // Walked in order rather than indexed: every empty picture of a page is asked as it rests.
  // Ids read from the kept list where they stand, not each record copied out.
  if (zones.empty()) return true;
  const SXDRestingKept& kept = resting_->Kept();
  const SXDRestingRecord* record = kept.list->records.data();
  for (const auto& ref : zones) {
    if (ref.GetID() != kept.IdOf(*record++) || ref.GetObjectBase()) return false;
  }
  return true;
}

// Replaces the list by references that carry ids alone, in the order of the records, which is the
// form ZonesAreResting looks for.
void CSXDDrawing::ListRestingZones(SXDRefList<CSXDActiveZone>& zones) const {
  zones.clear();
  for (size_t i = 0; resting_ && i < resting_->size(); ++i) {
    zones.push_back(SXDRef<CSXDActiveZone>::NamingId(resting_->At(i).id));
  }
}

CSXDActiveZone* CSXDDrawing::MakeRestingZone(int32_t id) {
  // A drawing at rest holds no list to bind the zone in: it makes its snapshot first.
  WakeFromRest();
  const std::optional<SXDRestingRecord> found =
      resting_ ? resting_->Find(id) : std::optional<SXDRestingRecord>();
  CSXObjectManager_RTTIObject* om = GetObjects();
  // The zones of a drawing an undo took away stay at rest until a redo brings it back.
  if (!found || !om || IsDeleted()) return nullptr;
  // A copy of the record, needed because the entry is erased next and resting_ itself may be
  // dropped before the zone has taken its values.
  const SXDRestingZone record = resting_->Expand(*found);
  // Off the list before the zone is made, and not put back if the making fails; MakeRestingZones
  // relies on this to come to an end.
  resting_->Erase(id);
  auto* zone = SXDCast<CSXDActiveZone>(om->MakeReserved(record.record, id));
  if (resting_->empty()) resting_.reset();
  if (!zone) return nullptr;
  zone->TakeRestingRecord(record, this);
  // Made as it stood since the load: no step, unless this drawing is itself new in the open
  // step (its load), which then makes the zone as the load would have.
  CSXStateUndoManager* undo = GetContext() ? GetContext()->GetUndoManager() : nullptr;
  if (undo && !undo->IsNewInStep(this)) undo->SettleMadeObject(zone);
  // Every snapshot's list names the zone by its id alone: bound to it where the entry lies, as
  // the load binds its references.
  ForEachState([&](const CSXStateUndoObjectData& state) {
    const auto* fields =
        static_cast<const CSXDDrawingProp*>(static_cast<const CSXDPropBox&>(state).Fields());
    fields->zones.ModifyEachShared([&](SXDRef<CSXDActiveZone>& ref) {
      if (!ref.GetObjectBase() && ref.GetID() == id) ref.Set(zone);
    });
    BindZoneFieldRefs(*fields, zone);
  });
  return zone;
}

// Lets a caller read a resting zone's values without making the object. Nothing comes back for an
// id not at rest here.
std::optional<SXDRestingZone> CSXDDrawing::PeekRestingZone(int32_t id) const {
  const std::optional<SXDRestingRecord> found =
      resting_ ? resting_->Find(id) : std::optional<SXDRestingRecord>();
  if (!found) return std::nullopt;
  return resting_->Expand(*found);
}

// Compares exact classes, so a zone of a derived class is not found. Searching makes the zones at
// rest.
CSXDActiveZone* CSXDDrawing::FindZoneByClass(const ClassID* record) const {
  for (const auto& ref : Zones()) {
    if (ref.Get() && ref->GetClassID() == record) return ref.Get();
  }
  return nullptr;
}

CSXDActiveZone* CSXDDrawing::CreateZone(int32_t tag, const ClassID* record) {
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!om || IsDeleted()) return nullptr;
  BeginBatch();
  auto* zone = SXDCast<CSXDActiveZone>(om->CreateObject(record));
  if (zone) {
    zone->SetTag(tag);
    // Appended, so the new zone lies in front of the older ones.
    Fields()->zones.emplace_back(zone);
    AttachZone(zone);
  }
  EndBatch();
  return zone;
}

CSXDActiveZone* CSXDDrawing::GetZone(int32_t index) const {
  const auto& zones = Zones();
  return index >= 0 && static_cast<size_t>(index) < zones.size()
             ? zones[static_cast<size_t>(index)].Get()
             : nullptr;
}

int32_t CSXDDrawing::GetZoneIndex(const CSXDActiveZone* zone) const {
  if (!zone) return -1;
  const auto& zones = Zones();
  for (size_t i = 0; i < zones.size(); ++i) {
    if (zones[i].Get() == zone) return static_cast<int32_t>(i);
  }
  return -1;
}

void CSXDDrawing::MoveZoneTo(CSXDActiveZone* zone, int32_t index) {
  // Looked up before the fields are fetched, because the search makes the zones at rest and may
  // give the drawing a new snapshot.
  const int32_t i = GetZoneIndex(zone);
  CSXDDrawingProp* f = Fields();
  if (!f || i < 0 || index < 0 || index >= GetZoneCount() || i == index) return;
  const SXDRef<CSXDActiveZone> ref = f->zones[static_cast<size_t>(i)];
  f->zones.erase(static_cast<size_t>(i));
  // The index counts after the zone was taken out: moving B to 2 in A, B, C, D leaves A, C, D and
  // then A, C, B, D.
  f->zones.insert(static_cast<size_t>(index), ref);
}

// Hit testing runs from the end of the list, so index 0 is the back and the last index the front.
void CSXDDrawing::SendZoneToBack(CSXDActiveZone* zone) {
  MoveZoneTo(zone, 0);
}

void CSXDDrawing::BringZoneToFront(CSXDActiveZone* zone) {
  MoveZoneTo(zone, GetZoneCount() - 1);
}

void CSXDDrawing::AttachZone(CSXDActiveZone* zone) {
  if (!zone) return;
  zone->AddListener(AsListener());
  zone->SetParent(this);
}

// Does not take the entry out of the zone list; CopyFrom clears the list itself afterwards.
void CSXDDrawing::DetachZone(CSXDActiveZone* zone) {
  if (!zone) return;
  zone->SetParent(nullptr);
  zone->RemoveListener(AsListener());
}

// Lists only zones that the given manager both owns and finds under their id, so an id collected
// here leads back to the same object.
void CSXDDrawing::CollectZoneIds(std::vector<int32_t>& ids, CSXObjectManager_RTTIObject& om) const {
  for (const auto& ref : Zones()) {
    CSXDActiveZone* zone = ref.Get();
    if (zone && om.FindObject(zone->GetId()) == zone && zone->GetObjects() == &om) {
      ids.push_back(zone->GetId());
    }
  }
}

// ---- children

void CSXDDrawing::Add(CSXDDrawing* drawing) {
  if (!drawing || drawing == this || drawing->GetParent() == this || IsDeleted()) return;
  // A drawing cannot hold one of its own ancestors.
  for (CSXDObject* p = GetParent(); p; p = p->GetParent()) {
    if (p == drawing) return;
  }
  BeginBatch();
  // Must come before SetParent, because Remove refuses a drawing that names another parent.
  if (CSXDDrawingStorage* old = drawing->GetParentStorage()) old->Remove(drawing);
  ListAppend(drawing);
  Subscribe(drawing);
  drawing->SetParent(this);
  drawing->UpdatePosition();
  drawing->RefreshDescendantPositions();
  EndBatch();
}

// Takes the child out without deleting it and leaves it with no parent; DeleteChild is the way to
// destroy it. Following is switched off, as there is no parent left to follow.
bool CSXDDrawing::Remove(CSXDDrawing* drawing) {
  if (!drawing || drawing->GetParent() != this) return false;
  BeginBatch();
  ListErase(drawing);
  Unsubscribe(drawing);
  drawing->SetParent(nullptr);
  drawing->SetFollowParent(0);
  drawing->UpdatePosition();
  drawing->RefreshDescendantPositions();
  EndBatch();
  return true;
}

bool CSXDDrawing::DeleteChild(CSXDDrawing* drawing) {
  if (!drawing || drawing->GetParent() != this) return false;
  drawing->Delete();
  return true;
}

void CSXDDrawing::RemoveAll() {
  if (IsEmpty()) return;
  BeginBatch();
  // Asks for the first entry each time, because deleting a child also takes it out of this list
  // through its OnDelete.
  while (CSXDDrawing* first = GetAt(0)) {
    if (!DeleteChild(first)) {
      // A child that names another parent only leaves the list.
      ListErase(first);
    }
  }
  // Entries that never resolved go too.
  if (SXDStorageFields* s = GetStorageState()) {
    s->children.clear();
    // The lookup index is built from the child list, so it has to go whenever the list is changed
    // directly.
    s->DropIndex();
  }
  EndBatch();
}

void CSXDDrawing::AddChild(CSXDObject* object) {
  if (auto* drawing = SXDCast<CSXDDrawing>(object)) Add(drawing);
}

// Hands the child over to the draw manager instead of deleting it. Without a manager it stays
// where it is.
void CSXDDrawing::ReleaseChild(CSXDDrawing* drawing) {
  if (!drawing || drawing->GetParent() != this) return;
  if (CSXDDrawManager* dm = GetDrawManager()) dm->AddDrawing(drawing);
}

int32_t CSXDDrawing::GetFollowParent() const {
  const CSXDDrawingProp* f = std::as_const(*this).Fields();
  return f ? f->followParent : 0;
}

void CSXDDrawing::SetFollowParent(int32_t value) {
  if (CSXDDrawingProp* f = Fields()) f->followParent = value;
}

// ---- copying

void CSXDDrawing::CopyDrawingMembersFrom(const CSXDDrawing& other) {
  // Copies members kept outside the property fields. CopyFrom has a list of its own, without hover
  // and dragging, so a new member has to be considered in both places.
  CopyTransientFrom(other);
  CopyListenerRefsFrom(other);
  hover_ = other.hover_;
  dragging_ = other.dragging_;
  overrideOn_ = other.overrideOn_;
  overrideValue_ = other.overrideValue_;
  selected_ = other.selected_;
  margin_ = other.margin_;
  SetDragRemainder(other.GetDragRemainder());
}

void CSXDDrawing::CopyFrom(CSXDDrawing& other) {
  if (&other == this || IsDeleted()) return;
  BeginBatch();
  CSXDActiveZone::CopyFrom(other);
  margin_ = other.margin_;
  overrideOn_ = other.overrideOn_;
  overrideValue_ = other.overrideValue_;
  selected_ = other.selected_;
  if (CSXDDrawingProp* f = Fields()) f->visible = other.Fields() && other.Fields()->visible;
  if (CSXDStyle* otherOwn = other.GetStyle(true)) {
    CSXDStyleManager* sm = GetDContext()->GetStyleManager();
    // A new style made from the other's, so the two drawings do not share an own style.
    SetOwnStyle(sm ? sm->CreateStyle(otherOwn, false) : nullptr);
  }
  SetBaseStyleId(other.GetBaseStyleId());
  // Done before the children are compared, since it may add the text child: if the other has one
  // text child and this drawing none, both now have one and can be paired.
  if (const char16_t* text = other.GetText()) SetText(text);

  // Children: pairwise when the classes line up, else replaced by clones (text children stay).
  const SXDRefList<CSXDDrawing> mine = Children();
  const SXDRefList<CSXDDrawing> theirs = other.Children();
  bool pairwise = mine.size() == theirs.size();
  for (size_t i = 0; pairwise && i < mine.size(); ++i) {
    pairwise = mine[i].Get() && theirs[i].Get() && mine[i]->GetClassID() == theirs[i]->GetClassID();
  }
  if (pairwise) {
    for (size_t i = 0; i < mine.size(); ++i) mine[i]->CopyFrom(*theirs[i].Get());
  } else {
    for (const auto& ref : mine) {
      if (ref.Get() && !SXIsKindOf<CSXDTextDrawing>(ref.Get())) DeleteChild(ref.Get());
    }
    for (const auto& ref : theirs) {
      // The text has already been copied above, so a text child is not cloned as well.
      if (!ref.Get() || SXIsKindOf<CSXDTextDrawing>(ref.Get())) continue;
      if (CSXDDrawing* clone = ref->Clone()) Add(clone);
    }
  }

  // Zones likewise.
  const SXDRefList<CSXDActiveZone> myZones = Zones();
  const SXDRefList<CSXDActiveZone> theirZones = other.Zones();
  bool zonesPairwise = myZones.size() == theirZones.size();
  for (size_t i = 0; zonesPairwise && i < myZones.size(); ++i) {
    zonesPairwise = myZones[i].Get() && theirZones[i].Get() &&
                    myZones[i]->GetClassID() == theirZones[i]->GetClassID();
  }
  if (zonesPairwise) {
    for (size_t i = 0; i < myZones.size(); ++i) myZones[i]->CopyFrom(*theirZones[i].Get());
  } else {
    for (const auto& ref : myZones) {
      if (!ref.Get()) continue;
      // Detached first, so this drawing no longer hears the zone when it is deleted.
      DetachZone(ref.Get());
      ref->Delete();
    }
    if (CSXDDrawingProp* f = Fields()) f->zones.clear();
    for (const auto& ref : theirZones) {
      if (!ref.Get()) continue;
      // CreateZone appends, so the new zones stand in the order of the other's, with the same tags
      // and classes but ids of their own.
      if (CSXDActiveZone* zone = CreateZone(ref->GetTag(), ref->GetClassID())) {
        zone->CopyFrom(*ref.Get());
      }
    }
  }
  Invalidate();
  EndBatch();
}

// ---- loading

void CSXDDrawing::ResolveLoadedBaseStyle() {
  // Turns the id stored in the file into the id the style got in this load: if stored 12 was
  // loaded as 40, the base becomes 40. If no such style was read, it becomes 0, the default style.
  // The flag makes this happen once per load.
  if (!pendingBaseStyle_) return;
  pendingBaseStyle_ = false;
  CSXDDrawingProp* f = Fields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || !om || f->baseStyleId < 1) return;
  // Only a style read in the same load may stand for the stored id.
  const int32_t now = om->FindLoadedId(f->baseStyleId);
  f->baseStyleId = now >= 0 && SXDCast<CSXDStyle>(om->FindObject(now)) ? now : 0;
}

// Tries the same while the load is still running and writes to the fields it is given. False means
// that the style's record has not been read yet, so the id stays pending; true means there is
// nothing left to resolve.
bool CSXDDrawing::ResolveBaseStyleWhileReading(CSXDDrawingProp& fields) {
  if (!pendingBaseStyle_) return true;
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!om || fields.baseStyleId < 1) {
    pendingBaseStyle_ = false;
    return true;
  }
  const int32_t now = om->FindLoadedId(fields.baseStyleId);
  if (now < 0) return false;
  // As the end of the load finds it: a record of the id was read, so none is read again.
  fields.baseStyleId = SXDCast<CSXDStyle>(om->FindObject(now)) ? now : 0;
  pendingBaseStyle_ = false;
  return true;
}

void CSXDDrawing::DropUnresolved() {
  if (IsResting() && !IsDeleted()) {
    // Asked without making the snapshot of a drawing that rested as the load read it: a sound
    // file drops nothing.
    const SXDRefList<CSXDActiveZone>* zones = RestingZoneRefs();
    const SXDStorageFields* storage = zones ? ReadStorageState() : nullptr;
    // The list names the records kept in their order: each is looked for where it stands.
    size_t place = 0;
    if (storage && storage->children.FindIndexIf([&](const SXDRef<CSXDDrawing>& r) {
          return !r.Get() || r->GetParent() != this;
        }) < 0 &&
        zones->FindIndexIf([&](const SXDRef<CSXDActiveZone>& r) {
          if (CSXDActiveZone* zone = r.Get()) return zone->AsDrawing() != nullptr;
          return !(resting_ && resting_->FindAt(r.GetID(), place++));
        }) < 0) {
      DropUnresolvedListenerRefs();
      return;
    }
  }
  CSXDDrawingProp* f = Fields();
  if (!f) return;
  // A malformed file can list a drawing under a drawing that is not its parent, or a drawing
  // among the zones: either would let a walk of the tree come round to where it started.
  f->storage.children.EraseIf(
      [&](const SXDRef<CSXDDrawing>& r) { return !r.Get() || r->GetParent() != this; });
  f->storage.DropIndex();
  // Counts only entries without an object, so each is compared with the record at its own place.
  // For a made zone followed by ids 7 and 9, with records 7 and 9, the made one is not counted and
  // 7 is looked for at 0, 9 at 1.
  size_t place = 0;
  f->zones.EraseIf([&](const SXDRef<CSXDActiveZone>& r) {
    if (CSXDActiveZone* zone = r.Get()) return zone->AsDrawing() != nullptr;
    return !(resting_ && resting_->FindAt(r.GetID(), place++));
  });
  DropUnresolvedListenerRefs();
}

void CSXDDrawing::Serialize(CSXArch& ar) {
  // Reading must take the values in the order they are written: children, visibility, following,
  // own style, base style, layer, zones. Storing goes through the const fields, so a save does not
  // claim them for writing.
  CSXDActiveZone::Serialize(ar);
  CSXDDrawingProp* f =
      ar.IsStoring() ? const_cast<CSXDDrawingProp*>(std::as_const(*this).Fields()) : Fields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || !om || ar.HasError()) return;
  if (ar.IsStoring()) {
    om->WriteObjectRefVector(ar, f->storage.children);
    ar.WriteBool(f->visible);
    ar.WriteLong(f->followParent);
    om->WriteObjectRef(ar, f->ownStyle);
    int32_t baseStyle = f->baseStyleId;
    if (baseStyle > 0) {
      // A compacting store renumbers objects, and the base style is named by its number.
      auto* style = om->FindObject(baseStyle);
      // A negative answer is stored as 0, which loads as the default style.
      baseStyle = std::max(om->GetStoredId(style, baseStyle), 0);
    }
    ar.WriteLong(baseStyle);
    om->WriteObjectRef(ar, f->layer);
    om->WriteObjectRefVector(ar, f->zones);
    return;
  }
  f->storage.DropIndex();
  if (!om->ReadObjectRefVector(ar, f->storage.children)) return;
  ar.ReadBool(f->visible);
  ar.ReadLong(f->followParent);
  om->ReadObjectRef(ar, f->ownStyle);
  int32_t baseStyle = 0;
  ar.ReadLong(baseStyle);
  f->baseStyleId = baseStyle < 1 ? 0 : baseStyle;
  // The id is still the one from the file and means nothing in this document until it has been
  // resolved.
  pendingBaseStyle_ = f->baseStyleId > 0;
  om->ReadObjectRef(ar, f->layer);
  om->ReadObjectRefVector(ar, f->zones);
}

// ---- edge points

SXPointD CSXDDrawing::RectEdgePointToward(const SXRectD& rect, const SXPointD& point) {
  // Finds where the line from the centre to the point crosses the edge. The longer side's scale is
  // applied to the other axis, so the diagonals part the plane into four equal sectors. For a
  // rectangle from (0, 0) to (100, 50) and the point (60, -75), tx is 10 and ty becomes -200,
  // which selects the top; x is 60 + 75 * -10 / 100, giving (52.5, 0).
  const double w = rect.Width();
  const double h = rect.Height();
  const double cx = rect.left + w / 2;
  const double cy = rect.top + h / 2;
  double tx = point.x - cx;
  double ty = point.y - cy;
  if (w > h) {
    if (h != 0.0) ty = w * ty / h;
  } else if (w != 0.0) {
    tx = h * tx / w;
  }
  const double px = point.x;
  const double py = point.y;
  // Without a direction the centre itself is the answer.
  if (px == cx && py == cy) return {cx, cy};
  // A point exactly on a diagonal may fall to either neighbouring side, and both give the same
  // corner.
  if (tx + ty < 0) {
    if (tx - ty > 0) {
      return {py == cy ? cx : px + (rect.top - py) * (cx - px) / (cy - py), rect.top};
    }
    return {rect.left, px == cx ? cy : py + (cy - py) * (rect.left - px) / (cx - px)};
  }
  if (tx - ty < 0) {
    return {py == cy ? cx : px + (rect.bottom - py) * (cx - px) / (cy - py), rect.bottom};
  }
  return {rect.right, px == cx ? cy : py + (cy - py) * (rect.right - px) / (cx - px)};
}

// Keeps the edge point away from the corners: on a top edge from 0 to 100 with insetX 10, x = 3
// becomes 10. The exact comparison works because the edge value is returned unchanged.
SXPointD CSXDDrawing::RectEdgePointTowardInset(const SXRectD& rect, double insetX, double insetY,
                                               const SXPointD& point) {
  SXPointD p = RectEdgePointToward(rect, point);
  if (p.y == rect.top || p.y == rect.bottom) {
    // Insets wider than half the side swap the two limits, and clamp needs them in order: 60 on a
    // width of 100 gives 60 and 40, used as 40 to 60.
    p.x = std::clamp(p.x, std::min(rect.left + insetX, rect.right - insetX),
                     std::max(rect.left + insetX, rect.right - insetX));
  } else {
    p.y = std::clamp(p.y, std::min(rect.top + insetY, rect.bottom - insetY),
                     std::max(rect.top + insetY, rect.bottom - insetY));
  }
  return p;
}
