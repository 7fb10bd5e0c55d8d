#pragma once
// The mouse-tool machine of one drawing view: one object per state, made on first use and kept,
// the current state, and the zone under the pointer (the hot zone). The draw manager hands every
// mouse input to the current state.
//
// New states (the shape tools) join through RegisterStateCreator: an id without a creator makes
// an idle state.

#include <cstdint>
#include <map>
#include <memory>

#include "drawing/states/CSXDState.h"
#include "framework/notify/CSXBroadcaster.h"

class CSXDStateManager : public CSXListener {
  SX_DECLARE_RTTI(CSXDStateManager)

 public:
  using Creator = CSXDState* (*)(CSXDStateManager& manager);

  explicit CSXDStateManager(CSXDDrawManager& drawManager);
  ~CSXDStateManager() override;

  // A deleted hot drawing puts the machine back to idle.
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

  // The object of the current id, made (with its strategy) when the cache has none.
  CSXDState* GetState();
  int32_t GetStateId() const { return current_; }
  // Leaves the current state and enters the new one; nothing when the id is the current one. No
  // input is passed on.
  void SetState(int32_t id);
  // The cached state of an id, or null.
  CSXDState* FindState(int32_t id) const;

  void SetHotZone(CSXDActiveZone* zone);
  CSXDActiveZone* GetHotZone() const { return hot_.Get(); }
  bool GetAddToSelection() const { return addToSelection_; }
  void SetAddToSelection(bool add) { addToSelection_ = add; }
  CSXDDrawManager& GetDrawManager() const { return drawManager_; }

  // Process-wide: the maker of the state with this id, replacing the one before. Null removes it.
  static void RegisterStateCreator(int32_t id, Creator creator);
  static Creator GetStateCreator(int32_t id);
  // A press with a drawing tool on a zone of the shape tools' own drawings: they name the next
  // state, or answer -1 for a zone that is not theirs (then the press is an ordinary one).
  using ToolPressRule = int32_t (*)(CSXDStateManager& manager, CSXDActiveZone* hot,
                                    const SXPointD& point);
  static void SetToolPressRule(ToolPressRule rule);
  static int32_t ApplyToolPressRule(CSXDStateManager& manager, CSXDActiveZone* hot,
                                    const SXPointD& point);

 private:
  CSXDState* MakeState(int32_t id);

  std::map<int32_t, std::unique_ptr<CSXDState>> states_;
  int32_t current_ = 0;
  CSXDDrawManager& drawManager_;
  SXDRef<CSXDActiveZone> hot_;
  // The drawing this manager listens to (the hot zone's when it was set).
  SXDRef<CSXDDrawing> heard_;
  bool addToSelection_ = false;
};
