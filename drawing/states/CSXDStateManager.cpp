/*
 * Runs the mouse-state machine of a view: it makes states on demand through process-wide creators,
 * switches between them and tracks the hot zone. A switch calls OnLeave on the old state, changes
 * the id, then calls OnEnter on the new one. The manager listens to the hot zone's drawing, so
 * that its deletion clears the hot zone and returns the machine to idle. Callbacks during a switch
 * may destroy the manager, which is why the code watches its own lifetime.
 */
#include "drawing/states/CSXDStateManager.h"

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/states/CSXDPointerStates.h"
#include "drawing/states/CSXDRelationStates.h"

SX_IMPLEMENT_RTTI(CSXDStateManager, CSXListener)

namespace {

template <class State>
CSXDState* Make(CSXDStateManager& manager) {
  return new State(manager);
}

std::map<int32_t, CSXDStateManager::Creator>& Creators() {
  static std::map<int32_t, CSXDStateManager::Creator> creators = {
      {kSXDStateNothing, &Make<CSXDStateNothing>},
      {kSXDStateMouseOn, &Make<CSXDStateMouseOn>},
      {kSXDStateHolding, &Make<CSXDStateHolding>},
      {kSXDStateWYSIWYG, &Make<CSXDStateWYSIWYG>},
      {kSXDStateSelecting, &Make<CSXDStateSelecting>},
      {kSXDStateTextAZMouseDown, &Make<CSXDStateTextAZMouseDown>},
      {kSXDStateUserDrag, &Make<CSXDUserDrag>},
      {kSXDStateHandScroll, &Make<CSXDStateHandScroll>},
      {kSXDStateZoomBox, &Make<CSXDStateZoomBox>},
      {kSXDStatePrepareRelation, &Make<CSXDStatePrepareRelation>},
      {kSXDStateProcessRelation, &Make<CSXDStateProcessRelation>},
  };
  return creators;
}

CSXDStateManager::ToolPressRule g_toolPressRule = nullptr;

}  // namespace

void CSXDStateManager::SetToolPressRule(ToolPressRule rule) {
  g_toolPressRule = rule;
}

int32_t CSXDStateManager::ApplyToolPressRule(CSXDStateManager& manager, CSXDActiveZone* hot,
                                             const SXPointD& point) {
  return g_toolPressRule ? g_toolPressRule(manager, hot, point) : -1;
}

void CSXDStateManager::RegisterStateCreator(int32_t id, Creator creator) {
  if (creator) {
    Creators()[id] = creator;
  } else {
    Creators().erase(id);
  }
}

CSXDStateManager::Creator CSXDStateManager::GetStateCreator(int32_t id) {
  const auto it = Creators().find(id);
  return it != Creators().end() ? it->second : nullptr;
}

CSXDStateManager::CSXDStateManager(CSXDDrawManager& drawManager) : drawManager_(drawManager) {}

CSXDStateManager::~CSXDStateManager() {
  // States reach this manager while they go; none is left current.
  std::map<int32_t, std::unique_ptr<CSXDState>> states;
  states.swap(states_);
  states.clear();
}

CSXDState* CSXDStateManager::MakeState(int32_t id) {
  // Id 9 without a creator yields an idle state whose strategy is still requested for 9. Id 20
  // lies outside the range, so a creator registered for it is ignored and the strategy is
  // requested for 0; both states are cached under their own ids.
  const bool known = id >= 1 && id <= kSXDStateProcessRelation;
  Creator creator = known ? GetStateCreator(id) : nullptr;
  if (!creator) creator = &Make<CSXDStateNothing>;
  std::unique_ptr<CSXDState> state(creator(*this));
  if (!state) return nullptr;
  state->SetStrategy(ISXDStateStrategyFactory::Instance().Create(known ? id : 0, state.get()));
  CSXDState* made = state.get();
  // Once cached, a state is kept even if another creator is registered for its id.
  states_[id] = std::move(state);
  return made;
}

CSXDState* CSXDStateManager::FindState(int32_t id) const {
  const auto it = states_.find(id);
  return it != states_.end() ? it->second.get() : nullptr;
}

CSXDState* CSXDStateManager::GetState() {
  if (CSXDState* state = FindState(current_)) return state;
  return MakeState(current_);
}

void CSXDStateManager::SetState(int32_t id) {
  // The machine starts with id 0 as current, so the first idle state is made by GetState and gets
  // no OnEnter.
  if (id == current_) return;
  // Leaving and entering may ask the application, whose answer may close the page.
  const CSXAliveWatch self = WatchAlive();
  if (CSXDState* old = GetState()) old->OnLeave();
  if (!self.IsAlive()) return;
  current_ = id;
  if (CSXDState* next = GetState()) next->OnEnter();
}

void CSXDStateManager::SetHotZone(CSXDActiveZone* zone) {
  if (zone != hot_.Get()) {
    // The drawing is remembered apart from the zone, so the listener is removed from the drawing
    // it was added to, even if the zone has gone.
    if (CSXDDrawing* old = heard_.Get(); old && !old->IsDeleted()) {
      old->RemoveListener(this);
      old->InvalidateAll();
    }
    heard_.Reset();
    hot_.Set(zone);
    if (CSXDDrawing* drawing = zone ? zone->GetDrawing() : nullptr) {
      drawing->AddListener(this);
      heard_.Set(drawing);
      drawing->InvalidateAll();
    }
  }
  if (hot_.Get()) {
    drawManager_.NotifyHotZoneSet();
  } else {
    drawManager_.NotifyHotZoneCleared();
  }
}

bool CSXDStateManager::HandleNotification(CSXBroadcaster*, CSXNotification* notification) {
  auto* gone = SXCastTo<CSXDInnerMessageDeleteDrawing>(notification);
  CSXDActiveZone* hot = hot_.Get();
  if (!gone || !hot || gone->GetDrawing() != hot->GetDrawing()) return false;
  const CSXAliveWatch self = WatchAlive();
  // The hot zone goes first, so an OnLeave that clears the hover of the hot drawing finds none and
  // does not touch the deleted one.
  SetHotZone(nullptr);
  if (self.IsAlive()) SetState(kSXDStateNothing);
  return true;
}
