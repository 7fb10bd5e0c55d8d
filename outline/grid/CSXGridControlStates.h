/*
 * Declares how a grid turns mouse events into pointing, sizing, selecting and dragging. A manager
 * holds the state objects by id and points at the current one; its event methods are the entry
 * points, and a state answers each event with a number and may switch the manager to another
 * state. States reach the grid through the manager, and find the last point, the press and the hit
 * cell in one shared record, which carries these values across a switch. The cursor comes from a
 * strategy object that is attached to a state after the state has been built.
 */
#pragma once
// The mouse of the tree grid goes through a small state machine: a state manager with eleven
// states, one current, each of which handles the events its own way and switches states; each
// state's strategy, supplied by the application's factory, chooses the cursor.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/TSXRect.h"

class CSXGridControlCell;
class CSXGridControlCustom;
class CSXGridControlNode;
class CSXGridControlRow;
class CSXGridControlState;
class ITKGraphics;

// Keys of the manager's state map and the ids a strategy factory is asked for. They travel as
// plain int32_t, so the compiler does not catch a wrong number. -1 has to stay unused, since
// GetCurrentStateId answers it when no state is current.
enum GridStateId : int32_t {
  kGridStateNothing = 0,
  kGridStateRowDivide = 1,
  kGridStateRowSizing = 2,
  kGridStateColDivide = 3,
  kGridStateColSizing = 4,
  kGridStateMouseDown = 5,
  kGridStateSelectCell = 6,
  kGridStateDragColumn = 7,
  kGridStateDragRow = 8,
  kGridStateDragUser = 9,
  kGridStateOverText = 10,
};

enum ESXGridHitArea : int32_t {
  GridHitNone = 0,
  GridHitCell = 1,
  GridHitColumnEdge = 2,
  GridHitRowEdge = 3,
};

// The destructor is virtual because a state deletes its strategy through this base type.
class ISXGridControlStateStrategy {
 public:
  virtual ~ISXGridControlStateStrategy() = default;
  virtual int32_t GetCursor() = 0;
};

class ISXGridControlStateStrategyFactory {
 public:
  virtual ~ISXGridControlStateStrategyFactory() = default;
  // A new strategy owned by the caller, or null for an id outside 0 to 10.
  virtual ISXGridControlStateStrategy* Create(int32_t stateId, CSXGridControlState* state) = 0;
};

// The framework's strategy of a state: the state cast to its own class, and the cursor.
template <class TState, int32_t Cursor>
class TSXGridControlStateStrategy : public ISXGridControlStateStrategy {
 public:
  // The cast needs a fully built state: run from the constructor of CSXGridControlState it would
  // see only the base class and give null. A state of another class also leaves state_ null and
  // valid_ false. state_ must stay declared before valid_, because members are initialised in
  // declaration order and valid_ reads state_.
  explicit TSXGridControlStateStrategy(CSXGridControlState* state)
      : state_(dynamic_cast<TState*>(state)), valid_(state_ != nullptr) {}
  // Does not use state_, so the cursor is right even when the cast failed. Row divide and row
  // sizing both give 3, the two column states both give 2, so the cursor stays the same when a
  // divide state gives way to its sizing state.
  int32_t GetCursor() override { return Cursor; }
  TState* GetState() const { return state_; }
  bool IsValid() const { return valid_; }

 private:
  // Not owned. The state owns the strategy, not the other way round.
  TState* state_;
  bool valid_;
};

// The application installs its factory at start-up; without one the framework's strategies
// serve.
void SXSetGridStrategyFactory(ISXGridControlStateStrategyFactory* factory);
ISXGridControlStateStrategyFactory& SXGetGridStrategyFactory();

// Values shared by every state of every grid: one grid has the mouse at a time.
struct SXGridMouseShared {
  SXPointD last;
  SXPointD press;
  // -1 stands for no cell, as in the hit fields below; 0 is a real row or column.
  int32_t pressedRow = -1;
  int32_t pressedColumn = -1;
  int32_t hitArea = GridHitNone;
  // (visible row, display column) of the hit cell and the cell beyond an edge; -1 for none.
  int32_t hitRow = -1;
  int32_t hitColumn = -1;
  int32_t nextRow = -1;
  int32_t nextColumn = -1;
  // Both parts are needed: hitRow 4 with hitColumn -1 is no hit, while row 0 with column 0 is one.
  bool HasHit() const { return hitRow >= 0 && hitColumn >= 0; }
  bool HasNext() const { return nextRow >= 0 && nextColumn >= 0; }
};
// Hands out the record itself, so a write is seen by all states at once. A state that needs a
// value to outlast later events has to copy it into a field of its own.
SXGridMouseShared& SXGridMouse();

class CSXGridControlStateManager;

class CSXGridControlState {
 public:
  CSXGridControlState(CSXGridControlStateManager& manager, int32_t id)
      : manager_(manager), id_(id) {}
  virtual ~CSXGridControlState() = default;
  // Not copyable: a state is bound to one manager by reference and is the sole owner of its
  // strategy.
  CSXGridControlState(const CSXGridControlState&) = delete;
  CSXGridControlState& operator=(const CSXGridControlState&) = delete;

  virtual int32_t OnMouseMove(int32_t flags, const SXPointD& p) = 0;
  virtual int32_t OnLButtonUp(int32_t flags, const SXPointD& p) = 0;
  virtual int32_t OnLButtonDown(int32_t flags, const SXPointD& p) = 0;
  // The right button has shared handling in the base class. The two divide and two sizing states
  // replace it with a plain 0, so it does not run in them; the dragging states inherit it.
  virtual int32_t OnRButtonDown(int32_t flags, const SXPointD& p);
  virtual int32_t OnRButtonUp(int32_t flags, const SXPointD& p);
  // Answers 0 unless a state overrides it, which only the Nothing state does.
  virtual int32_t OnLButtonDblClk(int32_t, const SXPointD&) { return 0; }
  virtual int32_t OnMouseLeave(int32_t, const SXPointD&) { return 0; }
  // Without a strategy the answer is 1, the same number the framework's Nothing strategy gives.
  int32_t GetCursor() const { return strategy_ ? strategy_->GetCursor() : 1; }
  // States with something to prepare override this and report the outcome; here there is nothing
  // to prepare, hence true.
  virtual bool OnEnter() { return true; }
  virtual void OnLeave() {}
  virtual void Draw(ITKGraphics&) {}

  int32_t GetId() const { return id_; }
  // Takes ownership and destroys the former strategy, so a pointer fetched earlier from
  // GetStrategy is dead afterwards. The raw pointer from a factory's Create must be wrapped in
  // exactly one unique_ptr.
  void SetStrategy(std::unique_ptr<ISXGridControlStateStrategy> s) { strategy_ = std::move(s); }
  ISXGridControlStateStrategy* GetStrategy() const { return strategy_.get(); }

 protected:
  CSXGridControlCustom& Grid() const;
  // Gives a changeable manager from a const method, because constness does not reach through a
  // reference member.
  CSXGridControlStateManager& Manager() const { return manager_; }
  // Store the last point and answer 1.
  int32_t StorePoint(const SXPointD& p);
  void StorePress(const SXPointD& p);
  // Switch and hand the event on to the new current state.
  int32_t SwitchAndMove(int32_t id, int32_t flags, const SXPointD& p);

 private:
  // A reference, so the manager must outlive the state. That holds for states kept in the
  // manager's own map.
  CSXGridControlStateManager& manager_;
  int32_t id_;
  std::unique_ptr<ISXGridControlStateStrategy> strategy_;
};

class CSXGridControlStateManager {
 public:
  CSXGridControlStateManager() = default;
  virtual ~CSXGridControlStateManager();
  CSXGridControlStateManager(const CSXGridControlStateManager&) = delete;
  CSXGridControlStateManager& operator=(const CSXGridControlStateManager&) = delete;

  virtual int32_t OnStateMouseMove(int32_t flags, const SXPointD& p);
  virtual int32_t OnStateLButtonUp(int32_t flags, const SXPointD& p);
  virtual int32_t OnStateLButtonDown(int32_t flags, const SXPointD& p);
  virtual int32_t OnStateRButtonDown(int32_t flags, const SXPointD& p);
  virtual int32_t OnStateRButtonUp(int32_t flags, const SXPointD& p);
  virtual int32_t OnStateLButtonDblClk(int32_t flags, const SXPointD& p);
  virtual int32_t OnStateMouseLeave(int32_t flags, const SXPointD& p);
  virtual void DrawState(ITKGraphics& graphics);
  // Pure virtual, so it cannot be called while the base manager is being constructed or destroyed.
  // The states are members of that base and die at that stage, so a state's destructor must not
  // ask for the grid.
  virtual CSXGridControlCustom& GetGridControl() = 0;

  // The manager keeps ownership; callers must not delete the state.
  CSXGridControlState* GetState(int32_t id);
  bool SetState(int32_t id);
  CSXGridControlState* GetCurrentGridState() const { return current_; }
  int32_t GetCurrentStateId() const { return current_ ? current_->GetId() : -1; }

  // Mouse hit testing shared by the states.
  int32_t HitTest(double x, double y, int32_t mode);

 private:
  CSXGridControlState* EnsureCurrent();
  // One object per id. A state's fields therefore belong to the object and not to a single
  // gesture: they keep their last value until something sets them again.
  std::map<int32_t, std::unique_ptr<CSXGridControlState>> states_;
  // Not owning; null while no state is current.
  CSXGridControlState* current_ = nullptr;
};

// ---- the states

class CSXGridControlStateNothing : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonUp(int32_t, const SXPointD& p) override { return StorePoint(p); }
  int32_t OnLButtonDown(int32_t flags, const SXPointD& p) override;
  int32_t OnRButtonDown(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonDblClk(int32_t flags, const SXPointD& p) override;
};

class CSXGridControlStateRowDivide : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  // Nothing is under way that a release could end. Unlike the Nothing state, this one leaves the
  // shared last point alone.
  int32_t OnLButtonUp(int32_t, const SXPointD&) override { return 1; }
  int32_t OnLButtonDown(int32_t flags, const SXPointD& p) override;
  int32_t OnRButtonDown(int32_t, const SXPointD&) override { return 0; }
  int32_t OnRButtonUp(int32_t, const SXPointD&) override { return 0; }
};

class CSXGridControlStateRowSizing : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonUp(int32_t flags, const SXPointD& p) override;
  // A further press during sizing is answered but changes nothing.
  int32_t OnLButtonDown(int32_t, const SXPointD&) override { return 1; }
  int32_t OnRButtonDown(int32_t, const SXPointD&) override { return 0; }
  int32_t OnRButtonUp(int32_t, const SXPointD&) override { return 0; }
  // Leaving has no other effect, so it neither ends the sizing nor moves the line.
  int32_t OnMouseLeave(int32_t, const SXPointD&) override { return 1; }
  bool OnEnter() override;
  void Draw(ITKGraphics& graphics) override;
  double GetLimit() const { return limit_; }
  double GetLinePosition() const { return line_; }

 private:
  double limit_ = 0.0;
  double line_ = 0.0;
};

class CSXGridControlStateColDivide : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonUp(int32_t, const SXPointD&) override { return 1; }
  int32_t OnLButtonDown(int32_t flags, const SXPointD& p) override;
  int32_t OnRButtonDown(int32_t, const SXPointD&) override { return 0; }
  int32_t OnRButtonUp(int32_t, const SXPointD&) override { return 0; }
};

class CSXGridControlStateColSizing : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonUp(int32_t flags, const SXPointD& p) override;
  // Unlike row sizing, a press here updates the shared last point.
  int32_t OnLButtonDown(int32_t, const SXPointD& p) override { return StorePoint(p); }
  int32_t OnRButtonDown(int32_t, const SXPointD&) override { return 0; }
  int32_t OnRButtonUp(int32_t, const SXPointD&) override { return 0; }
  int32_t OnMouseLeave(int32_t, const SXPointD&) override { return 1; }
  bool OnEnter() override;
  void Draw(ITKGraphics& graphics) override;
  double GetLimit() const { return limit_; }
  double GetLinePosition() const { return line_; }

 private:
  double limit_ = 0.0;
  double line_ = 0.0;
};

class CSXGridControlStateMouseDown : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonUp(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonDown(int32_t, const SXPointD&) override { return 1; }
  // Leaving does not end the press; a move or a release has to do that.
  int32_t OnMouseLeave(int32_t, const SXPointD&) override { return 1; }
  bool OnEnter() override;
};

class CSXGridControlStateSelectCell : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonUp(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonDown(int32_t, const SXPointD& p) override { return StorePoint(p); }
  int32_t OnMouseLeave(int32_t flags, const SXPointD& p) override;
  bool OnEnter() override;

 private:
  // Both start at -1, so no real cell equals them before one has been recorded.
  int32_t lastRow_ = -1;
  int32_t lastColumn_ = -1;
};

class CSXGridControlStateDragColumn : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonUp(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonDown(int32_t, const SXPointD&) override { return 0; }
  int32_t OnMouseLeave(int32_t flags, const SXPointD& p) override;
  bool OnEnter() override;
  void Draw(ITKGraphics& graphics) override;

 private:
  // Takes no arguments, and the class has no fields, so the place of the band has to come from the
  // shared record or the grid.
  void RedrawEdgeBand();
};

class CSXGridControlStateDragRow : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonUp(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonDown(int32_t, const SXPointD&) override { return 0; }
  int32_t OnMouseLeave(int32_t flags, const SXPointD& p) override;
  bool OnEnter() override;
  void Draw(ITKGraphics& graphics) override;

  // The live list, not a copy: its contents change when the state changes them, so a caller that
  // needs it for longer should copy it.
  const std::vector<CSXGridControlRow*>& GetDraggedRows() const { return rows_; }
  CSXGridControlNode* GetDropParent() const { return parent_; }
  int32_t GetDropIndex() const { return index_; }

 private:
  bool ComputeDropPlace();
  // Takes the place as arguments instead of reading parent_ and index_, so it can serve a former
  // drop place as well as the stored one.
  void RedrawMarker(CSXGridControlNode* parent, int32_t index);

  // Rows are not owned; the pointers are good only while the rows exist.
  std::vector<CSXGridControlRow*> rows_;
  // Null here and -1 in index_ mean that no drop place has been found yet.
  CSXGridControlNode* parent_ = nullptr;
  int32_t index_ = -1;
};

class CSXGridControlStateDragUser : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonUp(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonDown(int32_t, const SXPointD&) override { return 0; }
  void Draw(ITKGraphics& graphics) override;
};

class CSXGridControlStateOverText : public CSXGridControlState {
 public:
  using CSXGridControlState::CSXGridControlState;
  int32_t OnMouseMove(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonUp(int32_t flags, const SXPointD& p) override;
  int32_t OnLButtonDown(int32_t flags, const SXPointD& p) override;
  bool OnEnter() override;

 private:
  SXRectD content_;
  // Not owned; it must not be used once the cell is gone.
  CSXGridControlCell* cell_ = nullptr;
  bool pressed_ = false;
};

// The framework strategies, after the states they serve.
using CSXGridControlStateStrategyNothing =
    TSXGridControlStateStrategy<CSXGridControlStateNothing, 1>;
using CSXGridControlStateStrategyRowDivide =
    TSXGridControlStateStrategy<CSXGridControlStateRowDivide, 3>;
using CSXGridControlStateStrategyRowSizing =
    TSXGridControlStateStrategy<CSXGridControlStateRowSizing, 3>;
using CSXGridControlStateStrategyColDivide =
    TSXGridControlStateStrategy<CSXGridControlStateColDivide, 2>;
using CSXGridControlStateStrategyColSizing =
    TSXGridControlStateStrategy<CSXGridControlStateColSizing, 2>;
using CSXGridControlStateStrategyMouseDown =
    TSXGridControlStateStrategy<CSXGridControlStateMouseDown, 1>;
using CSXGridControlStateStrategySelectCell =
    TSXGridControlStateStrategy<CSXGridControlStateSelectCell, 1>;
using CSXGridControlStateStrategyDragColumn =
    TSXGridControlStateStrategy<CSXGridControlStateDragColumn, 1>;
using CSXGridControlStateStrategyDragRow =
    TSXGridControlStateStrategy<CSXGridControlStateDragRow, 1>;
using CSXGridControlStateStrategyDragUser =
    TSXGridControlStateStrategy<CSXGridControlStateDragUser, 1>;
using CSXGridControlStateStrategyOverText =
    TSXGridControlStateStrategy<CSXGridControlStateOverText, 6>;
