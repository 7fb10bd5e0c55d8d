// Hit testing, the routing of mouse and key input to the mouse-tool states, the drag preview and
// the start of in-place text editing.
#include <algorithm>
#include <cmath>

#include <QChar>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/manager/CSXDWYSIWYGManager.h"
#include "drawing/states/CSXDStateManager.h"
#include "drawing/zones/CSXDClickZones.h"

namespace {

constexpr int32_t kEscape = 27;

// Visible layers from first to last, each one's drawings from last to first.
template <class F>
CSXDDrawing* WalkTopFirst(CSXDDrawManager& dm, F accept) {
  // With layers A (a1, a2) and B (b1), the drawings are offered as a2, a1, b1, and the first one
  // accepted ends the walk. The lists are local objects rather than references into the manager.
  const SXDRefList<CSXDLayer> layers = dm.Layers();
  for (const auto& layerRef : layers) {
    CSXDLayer* layer = layerRef.Get();
    if (!layer || !layer->IsVisible()) continue;
    const SXDRefList<CSXDDrawing> drawings = layer->Children();
    for (auto it = drawings.rbegin(); it != drawings.rend(); ++it) {
      CSXDDrawing* d = it->Get();
      if (d && accept(d)) return d;
    }
  }
  return nullptr;
}

// After the pointer jumped (a single move, or none) the mouse-over state is entered without its
// zone, as entering it clears the zone; a press there would then go idle and select nothing. The
// press point settles the hover first, as the next moves would have.
void HoverAtPress(CSXDDrawManager& dm, double x, double y, int32_t flags) {
  if (!dm.GetVisibleArea().ContainsPoint(x, y)) return;
  CSXDStateManager& states = dm.GetStateMachine();
  // The moves sent below run state code that may destroy the manager, and its state machine with
  // it, so the loop checks the watch before it uses `states` again.
  const CSXAliveWatch alive = dm.RTTIObject::WatchAlive();
  // Two moves are enough: from the idle state the first enters the mouse-over state without a
  // zone, and the second gives it the zone under the point.
  for (int step = 0; step < 2 && alive.IsAlive(); ++step) {
    const int32_t id = states.GetStateId();
    // In any other state, such as a drawing tool or hand scrolling, the press goes to that state
    // without an extra move.
    if (id != kSXDStateNothing && id != kSXDStateMouseOn) return;
    CSXDActiveZone* hit = dm.HitTest(SXPointD(x, y));
    CSXDActiveZone* hot = states.GetHotZone();
    // When idle, nothing under the point means there is nothing to settle. In the mouse-over state
    // the hover is settled once the hot zone equals the hit, which includes both being null.
    if (id == kSXDStateNothing ? hit == nullptr : hot == hit) return;
    dm.OnMouseMove(x, y, flags, 0);
  }
}

}  // namespace

// The message lives on the stack and its answer is read as soon as the broadcast returns, so a
// listener must answer within the call and must not keep the pointer.
intptr_t CSXDDrawManager::Ask(int32_t code, void* payload) {
  CSXDrawKernelNotificationMessage message(code, payload);
  BroadcastNotification(&message);
  return message.GetAnswer();
}

intptr_t CSXDDrawManager::AskFirst(int32_t code, void* payload) {
  CSXDrawKernelNotificationMessage message(code, payload);
  SendNotification(&message);
  return message.GetAnswer();
}

// ---- hit testing

CSXDDrawing* CSXDDrawManager::FindDrawingAt(double x, double y, bool excludeSelected,
                                            const ClassID* record) {
  // The test is against the drawing's bounds, not its outline. A null `record` accepts every
  // class.
  const SXPointD p(x, y);
  return WalkTopFirst(*this, [&](CSXDDrawing* d) {
    // A hidden drawing (a topic folded away) is not under the pointer.
    return d->IsVisible() && d->BoundsContain(p) && !(excludeSelected && d->IsSelected()) &&
           (!record || d->IsKindOf(record));
  });
}

// Unlike FindDrawingAt, this passes over selected drawings in all cases, and also those being
// dragged or no longer alive, so a dragged drawing is not found under its own pointer.
CSXDDrawing* CSXDDrawManager::FindFreeDrawingAt(double x, double y) {
  const SXPointD p(x, y);
  return WalkTopFirst(*this, [&](CSXDDrawing* d) {
    return !d->IsDragging() && d->IsAlive() && d->IsVisible() && d->BoundsContain(p) &&
           !d->IsSelected();
  });
}

// Touching bounds decide, not the size of the overlap: of several drawings that meet the
// rectangle, the first in walk order is returned.
CSXDDrawing* CSXDDrawManager::FindFreeDrawingInRect(const SXRectD& rect) {
  return WalkTopFirst(*this, [&](CSXDDrawing* d) {
    return !d->IsDragging() && d->IsAlive() && d->IsVisible() && d->BoundsIntersect(rect) &&
           !d->IsSelected();
  });
}

// ---- states

CSXDStateManager& CSXDDrawManager::GetStateMachine() {
  // Callers that must not create the machine just to look at it test `states_` instead, as
  // FinishDrawingTool and OnKeyUp do.
  if (!states_) states_ = std::make_unique<CSXDStateManager>(*this);
  return *states_;
}

CSXDState* CSXDDrawManager::GetMouseState() {
  return GetStateMachine().GetState();
}

// Switching off goes to the idle state whatever the current state is, so it also ends a state
// other than hand scrolling. SetZoomBoxMode works the same way.
void CSXDDrawManager::SetHandScrollMode(bool on) {
  GetStateMachine().SetState(on ? kSXDStateHandScroll : kSXDStateNothing);
}

void CSXDDrawManager::SetZoomBoxMode(bool on) {
  GetStateMachine().SetState(on ? kSXDStateZoomBox : kSXDStateNothing);
}

void CSXDDrawManager::FinishDrawingTool() {
  if (!states_) return;
  auto* tool = dynamic_cast<CSXDStateDrawingTool*>(states_->GetState());
  if (!tool) return;
  // The rectangle is copied and the feedback invalidated while the tool is still the current
  // state. After SetState the tool pointer is not used again; the copy serves for the last
  // repaint.
  const SXRectD rect = tool->GetFeedbackRect();
  tool->InvalidateFeedback();
  states_->SetState(kSXDStateNothing);
  InvalidateDocRect(rect);
}

void CSXDDrawManager::InvalidateSelectedShapes() {
  // The shape drawing is known here by its record only.
  const ClassID* shape = FindClassID("CSXDShapeDrawing");
  // An unregistered shape class gives no record, and then there is nothing to repaint.
  if (!shape || !selection_) return;
  for (CSXDDrawing* d : selection_->GetSelected()) {
    if (d->IsKindOf(shape)) d->Invalidate();
  }
}

bool CSXDDrawManager::CanStartUserDrag(const SXPointD&) {
  return false;
}

void CSXDDrawManager::OnUserDragMove(int32_t, const SXPointD&) {}

void CSXDDrawManager::OnUserDragDrop(int32_t, const SXPointD&) {}

// ---- mouse and keys

bool CSXDDrawManager::RouteMouse(void (CSXDState::*op)(int32_t, const SXPointD&), double x,
                                 double y, int32_t flags) {
  CSXDState* state = GetMouseState();
  if (!state || !GetVisibleArea().ContainsPoint(x, y)) return false;
  SXPointD p;
  ToPagePoint(GetClientRect(), SXPointD(x, y), p);
  (state->*op)(flags, p);
  // False is returned whether or not a state received the input. No member is touched after the
  // handler, so this needs no watch even if the handler destroys the manager.
  return false;
}

bool CSXDDrawManager::OnMouseMove(double x, double y, int32_t flags, int32_t) {
  // Stored before the state runs, so that its handler already reads the flags of this move through
  // GetLastMouseFlags.
  lastMouseFlags_ = flags;
  CSXDState* state = GetMouseState();
  if (!state) {
    // This move is used up by entering the idle state; the next one is the first that a state
    // receives.
    GetStateMachine().SetState(kSXDStateNothing);
    return false;
  }
  // SetCursor runs on this object after the handler, which may have destroyed it. Unlike
  // RouteMouse, a move is passed on with its point unconverted and also from outside the visible
  // area.
  const CSXAliveWatch alive = RTTIObject::WatchAlive();
  state->OnMouseMove(flags, SXPointD(x, y));
  // The cursor of the state that took the move.
  if (alive.IsAlive()) SetCursor(state->GetCursor());
  return false;
}

bool CSXDDrawManager::OnMouseLeave(double x, double y, int32_t flags, int32_t) {
  return RouteMouse(&CSXDState::OnMouseLeave, x, y, flags);
}

bool CSXDDrawManager::OnLButtonDblClk(double x, double y, int32_t flags, int32_t) {
  return RouteMouse(&CSXDState::OnLButtonDblClk, x, y, flags);
}

bool CSXDDrawManager::OnLButtonDown(double x, double y, int32_t flags, int32_t) {
  // An open text edit is ended first, so the hover and the press meet the drawings as the edit
  // left them.
  EndEdit();
  const CSXAliveWatch alive = RTTIObject::WatchAlive();
  HoverAtPress(*this, x, y, flags);
  if (!alive.IsAlive()) return false;
  return RouteMouse(&CSXDState::OnLButtonDown, x, y, flags);
}

bool CSXDDrawManager::OnLButtonUp(double x, double y, int32_t flags, int32_t) {
  return RouteMouse(&CSXDState::OnLButtonUp, x, y, flags);
}

bool CSXDDrawManager::OnRButtonDown(double x, double y, int32_t flags, int32_t) {
  EndEdit();
  const CSXAliveWatch alive = RTTIObject::WatchAlive();
  HoverAtPress(*this, x, y, flags);
  if (!alive.IsAlive()) return false;
  return RouteMouse(&CSXDState::OnRButtonDown, x, y, flags);
}

bool CSXDDrawManager::OnRButtonUp(double x, double y, int32_t flags, int32_t) {
  return RouteMouse(&CSXDState::OnRButtonUp, x, y, flags);
}

bool CSXDDrawManager::OnKeyUp(int32_t key, int32_t) {
  if (key != kEscape) return false;
  // A machine not yet made counts as idle. The range test below relies on the drawing-tool states
  // being numbered without a break from kSXDStateLineTo to kSXDStateSplineTo; a new tool state
  // must lie between them to be ended by Escape.
  const int32_t id = states_ ? states_->GetStateId() : kSXDStateNothing;
  if (id >= kSXDStateLineTo && id <= kSXDStateSplineTo) {
    FinishDrawingTool();
  } else if (toolMode_ >= 1 && toolMode_ <= 4) {
    // The mode is cleared before the repaint, so the shapes are drawn for mode 0. Modes outside 1
    // to 4 survive Escape.
    toolMode_ = 0;
    InvalidateSelectedShapes();
  }
  return false;
}

bool CSXDDrawManager::OnChar(int32_t character, int32_t) {
  // Latin-1 letters (é, ß, Å) start an edit as ASCII ones do; the C library's test knows only
  // ASCII.
  if (character < 0) return false;
  // Space (32) and Enter (13) stop here, while é (233) passes. Codes above 255 are let through
  // without the letter test.
  if (character <= 255 && !QChar(static_cast<char16_t>(character)).isLetterOrNumber()) return false;
  if (!selection_) return false;
  const std::vector<CSXDDrawing*> selected = selection_->GetSelected();
  if (selected.empty()) return false;
  // Only the primary drawing, the first of the selection, is asked for a text zone; without one
  // the character does nothing.
  if (CSXDActiveZone* zone = selected.front()->FindZoneByClass(&CSXDEditTextActiveZone::classID)) {
    BeginTextEdit(zone, character);
  }
  return false;
}

// ---- drag preview

CSXDWYSIWYGManager* CSXDDrawManager::ConnectWysiwygManager() {
  // Connecting again returns the manager already held, so its parent and the preview painter are
  // set once per connection.
  if (wysiwyg_) return wysiwyg_;
  CSXObjectManager_RTTIObject* om = GetObjects();
  wysiwyg_ = om ? dynamic_cast<CSXDWYSIWYGManager*>(om->GetManager(&CSXDWYSIWYGManager::classID))
                : nullptr;
  if (wysiwyg_) {
    wysiwyg_->SetParent(this);
    ConnectPreviewPainter(wysiwyg_);
  }
  return wysiwyg_;
}

CSXDWYSIWYGManager* CSXDDrawManager::DisconnectWysiwygManager() {
  CSXDWYSIWYGManager* was = wysiwyg_;
  // A different painter connected in the meantime stays in place.
  if (was && preview_ == was) preview_ = nullptr;
  wysiwyg_ = nullptr;
  return was;
}

CSXDActiveZone* CSXDDrawManager::BeginDragPreview(CSXDActiveZone* zone) {
  CSXDDrawing* owner = zone ? zone->GetDrawing() : nullptr;
  const bool alone = owner && owner->HandlesZoneAlone(zone);
  // A drawing is itself a zone. When one is passed, the whole drawing is dragged, `z` is null and
  // so is the result.
  CSXDActiveZone* z = dynamic_cast<CSXDDrawing*>(zone) ? nullptr : zone;
  // This return comes before BeginUpdate, matching the same test in EndDragPreview. The later null
  // returns leave the batch open, so the caller must call EndDragPreview even after a null result,
  // and must not disconnect the preview manager in between.
  if (!wysiwyg_) return nullptr;
  BeginUpdate();
  dragPreviewActive_ = true;
  wysiwyg_->RemoveAll();
  if (!selection_) return nullptr;
  const std::vector<CSXDDrawing*> selected = selection_->GetSelected();
  CSXDActiveZone* result = nullptr;
  // The copy has zones of its own, so the counterpart is found by class. For a zone dragged alone
  // the owner's is the only copy made, hence index 0.
  auto copyZone = [&]() -> CSXDActiveZone* {
    CSXDDrawing* copy = wysiwyg_->GetAt(0);
    return copy ? copy->FindZoneByClass(z->GetClassID()) : nullptr;
  };
  bool ownerCopied = false;
  for (CSXDDrawing* s : selected) {
    // The owner of a zone dragged alone is copied once, however the selection is ordered.
    if (!(z && alone && s != owner) && !(s == owner && ownerCopied)) {
      wysiwyg_->AddDrawing(s);
      ownerCopied = ownerCopied || s == owner;
    }
    if (z && s == owner) {
      if (alone) return copyZone();
      result = wysiwyg_->GetAt(0);
      if (states_) states_->SetHotZone(result);
    }
    // Reached when the owner of a zone dragged alone is not first in the selection, or not
    // selected. With {A, owner}, A is skipped and the owner copied here; on the next pass
    // `ownerCopied` prevents a second copy and the zone is returned.
    if (!result && z && alone && !ownerCopied) {
      wysiwyg_->AddDrawing(owner);
      ownerCopied = true;
      result = copyZone();
    }
  }
  return result;
}

void CSXDDrawManager::EndDragPreview() {
  if (!wysiwyg_) return;
  dragPreviewActive_ = false;
  // The working copies go before the batch closes, so the repaint that ends it no longer shows
  // them.
  wysiwyg_->RemoveAll();
  EndUpdate();
}

// ---- in-place text editing

CSXCustomInplaceEdit* CSXDDrawManager::PrepareTextEdit(CSXDActiveZone* zone, SXRectD& rect,
                                                       CSXInplaceEditBaseData*& data) {
  CSXDDrawing* owner = zone ? zone->GetDrawing() : nullptr;
  // A drawing that offers no editor for the zone ends the attempt here, with the edited zone
  // unchanged.
  CSXCustomInplaceEdit* editor = owner ? owner->GetInplaceEditor(zone) : nullptr;
  if (!editor) return nullptr;
  editedZone_.Set(zone);
  const SXRectD b = zone->GetBounds();
  const SXZoomRecord* zoom = GetZoomRecord();
  // An editor never gets smaller than the text at 100 %.
  const double w = b.Width() * (zoom->scaleX < 1.0 ? 1.0 : zoom->scaleX);
  const double h = b.Height() * (zoom->scaleY < 1.0 ? 1.0 : zoom->scaleY);
  // Position follows the zoom even where size does not. Bounds at (40, 10), 100 by 20, give (20,
  // 5, 120, 25) at scale 0.5 and (80, 20, 280, 60) at scale 2.
  const SXRectD zoomed(b.left * zoom->scaleX, b.top * zoom->scaleY, b.left * zoom->scaleX + w,
                       b.top * zoom->scaleY + h);
  ToWindowRect(GetClientRect(), zoomed, rect);
  data = owner->GetEditData();
  return editor;
}

CSXCustomInplaceEdit* CSXDDrawManager::BeginTextEdit(CSXDActiveZone* zone, int32_t character) {
  SXRectD rect;
  CSXInplaceEditBaseData* data = nullptr;
  CSXCustomInplaceEdit* editor = PrepareTextEdit(zone, rect, data);
  if (editor) BeginEdit(editor, data, rect, character);
  return editor;
}

CSXCustomInplaceEdit* CSXDDrawManager::BeginTextEditAt(CSXDActiveZone* zone,
                                                       const SXPointD& point) {
  SXRectD rect;
  CSXInplaceEditBaseData* data = nullptr;
  CSXCustomInplaceEdit* editor = PrepareTextEdit(zone, rect, data);
  if (editor) BeginEditAt(editor, data, rect, point.x, point.y);
  return editor;
}

void* CSXDDrawManager::SetCurrentEditor(CSXCustomInplaceEdit* editor) {
  void* result = CSXSubstrateInplaceEdit::SetCurrentEditor(editor);
  // Released after the base class has made the change, so code running in that call can still read
  // the zone. Changing to another editor keeps the zone that PrepareTextEdit has set.
  if (!editor) editedZone_.Reset();
  return result;
}
