/*
 * Turns the grid's mouse events into hovering, selecting, sizing, dragging and editing through a
 * state machine. The manager creates each state on first use, sends an event to the current one
 * and brackets presses and releases with the selection hold. States pass work to each other by
 * switching ids and through one shared mouse record, so press, hit and last point must be written
 * before the next state reads them. An idle hover leads to a divider or text state, and a press to
 * sizing, a click or a drag, after which control returns to idle. Notices to listeners may end the
 * grid, hence the alive watches around them.
 */
#include "outline/grid/CSXGridControlStates.h"

#include <algorithm>
#include <set>

#include "outline/grid/CSXGridControl.h"
#include "outline/grid/CSXGridControlCustom.h"
#include "view/graphics/ITKGraphics.h"

namespace {

// Default source of strategies, one class for each state id. The caller owns the returned object;
// an unknown id yields null.
class CFrameworkStrategies : public ISXGridControlStateStrategyFactory {
 public:
  ISXGridControlStateStrategy* Create(int32_t id, CSXGridControlState* state) override {
    switch (id) {
      case kGridStateNothing:
        return new CSXGridControlStateStrategyNothing(state);
      case kGridStateRowDivide:
        return new CSXGridControlStateStrategyRowDivide(state);
      case kGridStateRowSizing:
        return new CSXGridControlStateStrategyRowSizing(state);
      case kGridStateColDivide:
        return new CSXGridControlStateStrategyColDivide(state);
      case kGridStateColSizing:
        return new CSXGridControlStateStrategyColSizing(state);
      case kGridStateMouseDown:
        return new CSXGridControlStateStrategyMouseDown(state);
      case kGridStateSelectCell:
        return new CSXGridControlStateStrategySelectCell(state);
      case kGridStateDragColumn:
        return new CSXGridControlStateStrategyDragColumn(state);
      case kGridStateDragRow:
        return new CSXGridControlStateStrategyDragRow(state);
      case kGridStateDragUser:
        return new CSXGridControlStateStrategyDragUser(state);
      case kGridStateOverText:
        return new CSXGridControlStateStrategyOverText(state);
      default:
        return nullptr;
    }
  }
};

// The pointer lives inside the function so that it is ready at the first call, even one made while
// other globals are being built. Returning a reference lets the setter assign through it.
ISXGridControlStateStrategyFactory*& InstalledFactory() {
  static ISXGridControlStateStrategyFactory* factory = nullptr;
  return factory;
}

// Bits of the event flags, which combine: 3 means shift and ctrl together.
constexpr int32_t kShift = 1;
constexpr int32_t kCtrl = 2;
constexpr int32_t kAlt = 4;

// All four borders count as inside, so a point exactly on the right or bottom edge is contained.
bool Contains(const SXRectD& r, const SXPointD& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Empty and inverted rectangles are dropped. Callers rely on this when they clip against the fixed
// bands: a row scrolled up to bottom 30 whose top is clipped to 40 draws nothing.
void Fill(ITKGraphics& g, const SXRectD& r, const CTKBrush& brush) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  g.BeginPath();
  g.AddRectangle(r.left, r.top, r.Width(), r.Height());
  g.FillPath(brush);
}

// A row without a layout or a container counts as an ordinary row.
bool IsHeaderRow(CSXGridControlCustom& grid, int32_t row) {
  CSXGridControlRow* r = grid.GetRowLayout(row);
  CSXGridControlRowContainer* container = r ? r->GetContainer() : nullptr;
  return container && container->IsFixedRowContainer();
}

}  // namespace

// The factory is kept as a bare pointer and not owned, so it must outlive its use. Null brings
// back the framework strategies. States that already exist keep the strategy they were created
// with.
void SXSetGridStrategyFactory(ISXGridControlStateStrategyFactory* factory) {
  InstalledFactory() = factory;
}

ISXGridControlStateStrategyFactory& SXGetGridStrategyFactory() {
  static CFrameworkStrategies framework;
  ISXGridControlStateStrategyFactory* installed = InstalledFactory();
  return installed ? *installed : framework;
}

// One record for the whole process, shared by the states of every grid. It carries the pressed
// cell, the hit cells and the last point across a state switch, so a state must not overwrite a
// value that a later one still reads.
SXGridMouseShared& SXGridMouse() {
  static SXGridMouseShared shared;
  return shared;
}

// ---- state base

CSXGridControlCustom& CSXGridControlState::Grid() const {
  return manager_.GetGridControl();
}

// Returns 1 so that a handler can end with this call as its result.
int32_t CSXGridControlState::StorePoint(const SXPointD& p) {
  SXGridMouse().last = p;
  return 1;
}

// The cell found may be no valid one, so callers check pressedRow and pressedColumn before using
// them.
void CSXGridControlState::StorePress(const SXPointD& p) {
  SXGridMouseShared& m = SXGridMouse();
  m.press = p;
  Grid().CellFromPoint(p.x, p.y, true, m.pressedRow, m.pressedColumn);
}

// Replays the move in the new state, so that its hit test and hover notices follow at once instead
// of at the next mouse event. If the switch is refused, the state that is still current gets the
// move.
int32_t CSXGridControlState::SwitchAndMove(int32_t id, int32_t flags, const SXPointD& p) {
  CSXGridControlStateManager& manager = manager_;
  manager.SetState(id);
  CSXGridControlState* current = manager.GetCurrentGridState();
  return current ? current->OnMouseMove(flags, p) : 0;
}

int32_t CSXGridControlState::OnRButtonDown(int32_t, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  grid.GetView().SetViewFocus();
  StorePress(p);
  if (grid.IsEditing()) grid.EndInplaceEdit();
  // A right press inside the selection leaves it alone, so that a command can act on the whole of
  // it. Elsewhere the selection shrinks to the pressed cell.
  if (!grid.IsCellSelected(m.pressedRow, m.pressedColumn)) {
    grid.ClearSelection();
    if (grid.IsValidCell(m.pressedRow, m.pressedColumn)) {
      int32_t fr = -1;
      int32_t fc = -1;
      grid.GetFocusCell(fr, fc);
      if (fr != m.pressedRow || fc != m.pressedColumn)
        grid.SetFocusCell(m.pressedRow, m.pressedColumn, false, true);
    } else {
      // The qualified call goes straight to the selection's own version and skips any override in
      // the grid. Row and column -1 stand for no focus.
      grid.CSXGridControlSelectManager::SetFocusCell(-1, -1, true);
    }
  }
  grid.Redraw();
  return StorePoint(p);
}

int32_t CSXGridControlState::OnRButtonUp(int32_t, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  // The record lives on the stack, so a listener must not keep its address after the notice. The
  // position is passed on without a validity check.
  SXGridCellRecord record;
  grid.CellFromPoint(p.x, p.y, true, record.row, record.column);
  grid.Notify(kGridRightButtonUp, reinterpret_cast<intptr_t>(&record), 0);
  return 1;
}

// ---- manager

CSXGridControlStateManager::~CSXGridControlStateManager() {
  // current_ points into states_, so it is cleared before the states are destroyed.
  current_ = nullptr;
  states_.clear();
}

// Looks the state up and builds it on the first request. The objects are then reused, which is why
// states reset their fields in OnEnter rather than rely on construction.
CSXGridControlState* CSXGridControlStateManager::GetState(int32_t id) {
  auto it = states_.find(id);
  if (it != states_.end()) return it->second.get();
  std::unique_ptr<CSXGridControlState> state;
  switch (id) {
    case kGridStateNothing:
      state = std::make_unique<CSXGridControlStateNothing>(*this, id);
      break;
    case kGridStateRowDivide:
      state = std::make_unique<CSXGridControlStateRowDivide>(*this, id);
      break;
    case kGridStateRowSizing:
      state = std::make_unique<CSXGridControlStateRowSizing>(*this, id);
      break;
    case kGridStateColDivide:
      state = std::make_unique<CSXGridControlStateColDivide>(*this, id);
      break;
    case kGridStateColSizing:
      state = std::make_unique<CSXGridControlStateColSizing>(*this, id);
      break;
    case kGridStateMouseDown:
      state = std::make_unique<CSXGridControlStateMouseDown>(*this, id);
      break;
    case kGridStateSelectCell:
      state = std::make_unique<CSXGridControlStateSelectCell>(*this, id);
      break;
    case kGridStateDragColumn:
      state = std::make_unique<CSXGridControlStateDragColumn>(*this, id);
      break;
    case kGridStateDragRow:
      state = std::make_unique<CSXGridControlStateDragRow>(*this, id);
      break;
    case kGridStateDragUser:
      state = std::make_unique<CSXGridControlStateDragUser>(*this, id);
      break;
    case kGridStateOverText:
      state = std::make_unique<CSXGridControlStateOverText>(*this, id);
      break;
    default:
      // The null is stored too, so a later request for the same unknown id ends at the lookup
      // above.
      states_[id] = nullptr;
      return nullptr;
  }
  // The strategy is given a pointer to its state, so the state has to exist first. It then takes
  // ownership of the strategy.
  state->SetStrategy(std::unique_ptr<ISXGridControlStateStrategy>(
      SXGetGridStrategyFactory().Create(id, state.get())));
  // Taken before the move, which leaves the local pointer empty.
  CSXGridControlState* raw = state.get();
  states_[id] = std::move(state);
  return raw;
}

// The new state's OnEnter runs first, while the old state is still current. If it refuses, OnLeave
// is not called, the old state stays and the result is false. Asking for the state that is already
// current succeeds without entering it again.
bool CSXGridControlStateManager::SetState(int32_t id) {
  CSXGridControlState* next = GetState(id);
  bool result = true;
  if (next != current_) {
    if (next && next->OnEnter()) {
      if (current_) current_->OnLeave();
      current_ = next;
    } else {
      result = false;
    }
  }
  // Set after a refusal or an unchanged state as well, so the cursor always matches the state that
  // is current.
  if (current_) GetGridControl().GetView().SetCursor(current_->GetCursor());
  return result;
}

// The first idle state is put in place directly, without OnEnter and without setting the cursor.
CSXGridControlState* CSXGridControlStateManager::EnsureCurrent() {
  if (!current_) current_ = GetState(kGridStateNothing);
  return current_;
}

namespace {
// Runs one event on the current state; the hold of the selection as the routing table says.
template <class Op>
int32_t Route(CSXGridControlStateManager& manager, CSXGridControlState* state, bool holdBefore,
              bool releaseAfter, Op op) {
  CSXGridControlCustom& grid = manager.GetGridControl();
  // Taken before the event runs, because a listener called from it may end the grid.
  const CSXAliveWatch alive = grid.WatchAlive();
  if (holdBefore) grid.SetHold(true);
  const int32_t result = state ? op(state) : 0;
  // Nothing of the grid may be touched from here on if it has ended; the result is a local value
  // and can still be returned.
  if (!alive.IsAlive()) return result;
  if (releaseAfter) {
    // The hold must be off before the flush, so that the changes collected under it are reported
    // now as one.
    grid.SetHold(false);
    grid.FlushSelectionChange();
  }
  return result;
}
}  // namespace

int32_t CSXGridControlStateManager::OnStateMouseMove(int32_t f, const SXPointD& p) {
  return Route(*this, EnsureCurrent(), false, false,
               [&](CSXGridControlState* s) { return s->OnMouseMove(f, p); });
}
int32_t CSXGridControlStateManager::OnStateLButtonUp(int32_t f, const SXPointD& p) {
  return Route(*this, EnsureCurrent(), false, true,
               [&](CSXGridControlState* s) { return s->OnLButtonUp(f, p); });
}
int32_t CSXGridControlStateManager::OnStateLButtonDown(int32_t f, const SXPointD& p) {
  // A press starts the hold but does not end it here. The idle state ends it itself before
  // returning; for the other states it lasts until the release or until the mouse leaves.
  return Route(*this, EnsureCurrent(), true, false,
               [&](CSXGridControlState* s) { return s->OnLButtonDown(f, p); });
}
int32_t CSXGridControlStateManager::OnStateRButtonDown(int32_t f, const SXPointD& p) {
  return Route(*this, EnsureCurrent(), true, false,
               [&](CSXGridControlState* s) { return s->OnRButtonDown(f, p); });
}
int32_t CSXGridControlStateManager::OnStateRButtonUp(int32_t f, const SXPointD& p) {
  return Route(*this, EnsureCurrent(), false, true,
               [&](CSXGridControlState* s) { return s->OnRButtonUp(f, p); });
}
int32_t CSXGridControlStateManager::OnStateLButtonDblClk(int32_t f, const SXPointD& p) {
  // A double click leaves the hold as it finds it, so its selection changes are reported by the
  // rule already in force.
  return Route(*this, EnsureCurrent(), false, false,
               [&](CSXGridControlState* s) { return s->OnLButtonDblClk(f, p); });
}
int32_t CSXGridControlStateManager::OnStateMouseLeave(int32_t f, const SXPointD& p) {
  // Leaving ends the hold just as a release does, so a pending change does not wait for a button
  // event that may happen outside the grid.
  return Route(*this, EnsureCurrent(), false, true,
               [&](CSXGridControlState* s) { return s->OnMouseLeave(f, p); });
}
void CSXGridControlStateManager::DrawState(ITKGraphics& graphics) {
  if (CSXGridControlState* s = EnsureCurrent()) s->Draw(graphics);
}

// Finds the edge or cell at a document point and writes it to the shared record. For an edge, hit
// is the cell before it and next the cell after it: near the left edge of column 4, hit is column
// 3 and next is column 4. Mode 0 looks for edges within 3 units; 2 and 3 widen the reach to half a
// cell for dropping columns and rows.
int32_t CSXGridControlStateManager::HitTest(double x, double y, int32_t mode) {
  CSXGridControlCustom& grid = GetGridControl();
  SXGridMouseShared& m = SXGridMouse();
  // Cleared first, because setHit writes only valid cells. At the outer edge of the first row or
  // column, hit therefore stays -1 and only next is filled.
  m.hitRow = m.hitColumn = m.nextRow = m.nextColumn = -1;
  auto result = [&](int32_t area) {
    m.hitArea = area;
    return area;
  };
  // While an editor is open no edge or cell is offered, so hovering cannot start a divider or text
  // state.
  if (grid.GetCurrentEditor()) return result(GridHitNone);
  int32_t r = -1;
  int32_t c = -1;
  grid.CellFromPoint(x, y, true, r, c);
  SXRectD rect;
  auto setHit = [&](int32_t hr, int32_t hc, int32_t nr, int32_t nc) {
    if (grid.IsValidCell(hr, hc)) {
      m.hitRow = hr;
      m.hitColumn = hc;
    }
    if (grid.IsValidCell(nr, nc)) {
      m.nextRow = nr;
      m.nextColumn = nc;
    }
  };
  if (grid.IsValidCell(r, c) && grid.GetCellRect(r, c, false, rect)) {
    // With half the width as reach, one of the two sides always matches. In a cell 100 wide, a
    // point 30 from the left passes 30 <= 50, and one 70 from the left passes on the right side
    // with 30.
    const double tw = mode == 0 ? 3.0 : rect.Width() / 2.0;
    const double th = mode == 0 ? 3.0 : rect.Height() / 2.0;
    const double dl = x - rect.left;
    const double dr = rect.right - x;
    const double dt = y - rect.top;
    const double db = rect.bottom - y;
    // In mode 0 the side must be nearer than both top and bottom, which settles the corners. A
    // point 2 from the left and 2 from the top is a tie, matches no edge and counts as the cell.
    // Mode 2 drops the comparison, so the height within the cell does not matter.
    if (dl <= tw && ((dl < dt && dl < db) || mode == 2)) {
      setHit(r, c - 1, r, c);
      return result(GridHitColumnEdge);
    }
    if (dr <= tw && ((dr < dt && dr < db) || mode == 2)) {
      setHit(r, c, r, c + 1);
      return result(GridHitColumnEdge);
    }
    if (dt <= th && ((dt < dl && dt < dr) || mode == 3)) {
      setHit(r - 1, c, r, c);
      return result(GridHitRowEdge);
    }
    if (db <= th && ((db < dl && db < dr) || mode == 3)) {
      setHit(r, c, r + 1, c);
      return result(GridHitRowEdge);
    }
    setHit(r, c, -1, -1);
    return result(GridHitCell);
  }
  const int32_t rows = grid.GetVisibleRowCount();
  const int32_t columns = grid.GetDisplayedColumnCount();
  // Below the last row the hit is that row's lower edge. Mode 0 allows 3 units past the content:
  // with a total height of 400, 403 still counts and 404 does not. The drag modes have no such
  // limit, so a row can be dropped anywhere below the last one.
  if (r < 0 && c >= 0 && y >= 0.0) {
    if (mode == 0 && y > grid.GetTotalHeight() + 3.0) return result(GridHitNone);
    if (rows < 1) return result(GridHitNone);
    setHit(rows - 1, c, -1, -1);
    return result(m.HasHit() ? GridHitRowEdge : GridHitNone);
  }
  // The same to the right of the last column, with the total width as the limit.
  if (c < 0 && r >= 0 && x >= 0.0) {
    if (mode == 0 && x > grid.GetTotalWidth() + 3.0) return result(GridHitNone);
    setHit(r, columns - 1, -1, -1);
    return result(m.HasHit() ? GridHitColumnEdge : GridHitNone);
  }
  return result(GridHitNone);
}

// ---- 0 Nothing

int32_t CSXGridControlStateNothing::OnMouseMove(int32_t flags, const SXPointD& p) {
  (void)flags;
  // One hit test decides what the hover means: a cell is announced and may lead to the text state,
  // an edge leads to a divider state, and anything else is announced as no hover.
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const CSXAliveWatch alive = grid.WatchAlive();
  const int32_t area = Manager().HitTest(p.x, p.y, 0);
  SXGridCellRecord under;
  grid.CellFromPoint(p.x, p.y, true, under.row, under.column);
  if (area == GridHitCell && m.HasHit()) {
    SXRectD content;
    // Only a cell that is already selected offers its text for editing, so the first click selects
    // and a later one can open the editor.
    if (grid.IsCellSelected(m.hitRow, m.hitColumn) &&
        grid.CanEditCell(m.hitRow, m.hitColumn, &content)) {
      // The content rectangle comes in view coordinates while the mouse point is in document
      // coordinates, so it is converted before the comparison.
      grid.GetView().ViewToDocRect(content);
      if (Contains(content, p)) Manager().SetState(kGridStateOverText);
    }
    grid.Notify(kGridHoverCell, reinterpret_cast<intptr_t>(&under), 0);
  } else if (!m.HasHit()) {
    grid.Notify(kGridHoverNone, 0, 0);
  } else {
    // With this option dividers react only inside the fixed bands. The test uses view coordinates,
    // as the bands do not scroll with the document. With bands 50 wide and 20 high, view point
    // (60, 30) is ignored, while (60, 10) lies in the top band and goes on.
    if (grid.GetViewOptions().dividersInBandsOnly) {
      SXPointD window = p;
      grid.GetView().DocToViewPoint(window);
      if (window.x > grid.GetFixedColumnsWidth() && window.y > grid.GetFixedRowsHeight()) return 1;
    }
    if (area == GridHitColumnEdge) {
      // An edge sizes the column before it, which is the hit column.
      CSXGridControlColumnHeader* header = grid.GetColumnHeaderAtPosition(m.hitColumn);
      if (header && header->IsResizable()) Manager().SetState(kGridStateColDivide);
    } else if (area == GridHitRowEdge) {
      CSXGridControlRow* row = grid.GetRowLayout(m.hitRow);
      // The row itself and the grid's options must both allow sizing, and header rows are
      // excluded.
      if (row && row->IsResizable() && grid.GetViewOptions().rowsResizable &&
          !IsHeaderRow(grid, m.hitRow))
        Manager().SetState(kGridStateRowDivide);
    }
  }
  // The hover notices may have ended the grid.
  if (!alive.IsAlive()) return 1;
  return StorePoint(p);
}

// Handles a press in order: close the editor, let a check box change, update selection and focus,
// offer the press to the tree button, and only then enter the state that waits for a click or a
// drag.
int32_t CSXGridControlStateNothing::OnLButtonDown(int32_t flags, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const CSXAliveWatch alive = grid.WatchAlive();
  grid.GetView().SetViewFocus();
  StorePress(p);
  if (grid.IsEditing() || grid.GetCurrentEditor()) grid.EndInplaceEdit();
  if (!alive.IsAlive()) return 1;
  StorePoint(p);
  // Copied so that the rest of the method works on one cell, even if a listener causes mouse
  // handling that rewrites the shared record.
  const int32_t pr = m.pressedRow;
  const int32_t pc = m.pressedColumn;
  const bool shift = (flags & kShift) != 0;
  const bool ctrl = (flags & kCtrl) != 0;
  if (!grid.IsValidCell(pr, pc)) {
    grid.ClearSelection();
  } else {
    if (!IsHeaderRow(grid, pr)) {
      CSXGridControlColumnHeader* header = grid.GetColumnHeaderAtPosition(pc);
      CSXGridControlCell* cell = grid.GetCellAt(pr, pc);
      if (header && header->IsCheckBox() && cell) {
        SXGridCellRecord record{pr, pc};
        // The listener is offered the opposite of the present mark, and its answer becomes the new
        // mark. For an unchecked cell 1 is proposed, and an answer of 0 leaves it unchecked.
        const bool proposed = !cell->TestFlags(kGridCellChecked);
        const intptr_t answer = grid.Notify(kGridCheckBoxPressed,
                                            reinterpret_cast<intptr_t>(&record), proposed ? 1 : 0);
        if (!alive.IsAlive()) return 1;
        cell->SetFlags(kGridCellChecked, answer != 0);
      }
    }
    int32_t oldRow = -1;
    int32_t oldColumn = -1;
    grid.GetFocusCell(oldRow, oldColumn);
    // A plain press on a selected row keeps the selection, so that a drag can take all the
    // selected rows along. If it turns out to be a click, the release in the MouseDown state
    // reduces the selection to the pressed cell.
    if (!grid.IsRowSelected(pr) && !shift && !ctrl) grid.ClearSelection();
    const bool sameFocus = oldRow == pr && oldColumn == pc;
    if (sameFocus || !shift) {
      // Ctrl on a selected row removes that row. The selection is rebuilt from the remaining rows:
      // with 2, 3 and 5 selected, a press on 3 leaves 2 and 5. The rows must be read before the
      // selection is cleared, and the focus is not moved.
      if (grid.IsRowSelected(pr) && ctrl) {
        std::vector<int32_t> rows;
        grid.GetSelectedRows(rows);
        grid.ClearSelection();
        for (int32_t row : rows)
          if (row != pr) grid.AddRange({row, 0, row, 0, true});
      } else {
        grid.SetFocusCell(pr, pc, false, true);
      }
    }
    // Shift selects the block between the old focus and the pressed cell: with the focus at (2,
    // 1), a press on (5, 3) adds the range 2,1 to 5,3. The focus then moves to the pressed cell,
    // so the next shift press starts from there.
    if (shift && !sameFocus) {
      // From column 0 too: an anchor of (row, 0) is a real cell.
      if (oldRow >= 0 && oldColumn >= 0) {
        grid.ClearSelection();
        grid.AddRange({oldRow, oldColumn, pr, pc, true});
      }
      grid.SetFocusCell(pr, pc, false, true);
    }
    if (!alive.IsAlive()) return 1;
    SXRectD rect;
    bool toggled = false;
    if (grid.GetCellRect(pr, pc, false, rect) &&
        grid.OnTreeButtonClick(nullptr, p.x, p.y, rect.left)) {
      if (!alive.IsAlive()) return 1;
      SXGridClickRecord record{pr, pc, flags, p.x, p.y};
      // An answer of 0 counts as a toggled node. The MouseDown state is then not entered, so the
      // release does not run its click handling.
      toggled = grid.Notify(kGridTreeButtonPressed, reinterpret_cast<intptr_t>(&record), 0) == 0;
      if (!alive.IsAlive()) return 1;
    }
    if (!toggled) Manager().SetState(kGridStateMouseDown);
  }
  // Ends the hold that the routing set for this press, so that listeners hear of the combined
  // change now and not at the release, which may come only after a long drag.
  grid.SetHold(false);
  grid.FlushSelectionChange();
  // The flush calls listeners, so the grid is checked once more before drawing.
  if (alive.IsAlive()) grid.Redraw();
  return 1;
}

int32_t CSXGridControlStateNothing::OnRButtonDown(int32_t flags, const SXPointD& p) {
  (void)flags;
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const CSXAliveWatch alive = grid.WatchAlive();
  grid.GetView().SetViewFocus();
  StorePress(p);
  if (grid.IsEditing() || grid.GetCurrentEditor()) grid.EndInplaceEdit();
  if (!alive.IsAlive()) return 1;
  const int32_t pr = m.pressedRow;
  const int32_t pc = m.pressedColumn;
  // The test is by row: a right press in a selected row only moves the focus there. In any other
  // row the selection becomes the pressed cell, or nothing when the press missed the cells.
  if (grid.IsRowSelected(pr)) {
    grid.SetFocusCell(pr, pc, false, true);
  } else {
    grid.ClearSelection();
    if (!grid.IsValidCell(pr, pc)) {
      grid.CSXGridControlSelectManager::SetFocusCell(-1, -1, true);
    } else {
      grid.AddRange({pr, pc, pr, pc, true});
      int32_t fr = -1;
      int32_t fc = -1;
      grid.GetFocusCell(fr, fc);
      // Skipped when the focus is already there, which avoids a needless focus change.
      if (fr != pr || fc != pc) grid.SetFocusCell(pr, pc, false, true);
    }
  }
  if (!alive.IsAlive()) return 1;
  // Reported before the button comes up, so listeners know the new selection by the time they get
  // the right button up notice.
  grid.SetHold(false);
  grid.FlushSelectionChange();
  if (!alive.IsAlive()) return 1;
  grid.Redraw();
  return StorePoint(p);
}

int32_t CSXGridControlStateNothing::OnLButtonDblClk(int32_t flags, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const CSXAliveWatch alive = grid.WatchAlive();
  StorePoint(p);
  StorePress(p);
  if (grid.IsEditing() || grid.GetCurrentEditor()) grid.EndInplaceEdit();
  if (!alive.IsAlive()) return 1;
  // Ctrl keeps the present selection; a double click without it starts from an empty one.
  if (!(flags & kCtrl)) grid.ClearSelection();
  // An invalid press is turned into -1, so that the tests below need only pr >= 0.
  if (!grid.IsValidCell(m.pressedRow, m.pressedColumn)) m.pressedRow = m.pressedColumn = -1;
  const int32_t pr = m.pressedRow;
  const int32_t pc = m.pressedColumn;
  const bool plain = (flags & (kShift | kCtrl | kAlt)) == 0;
  int32_t fr = -1;
  int32_t fc = -1;
  grid.GetFocusCell(fr, fc);
  if (plain && pr >= 0 && (fr != pr || fc != pc)) grid.SetFocusCell(pr, pc, false, true);
  if (!alive.IsAlive()) return 1;
  SXRectD rect;
  if (plain && pr >= 0 && grid.GetCellRect(pr, pc, false, rect) &&
      grid.OnTreeButtonClick(nullptr, p.x, p.y, rect.left)) {
    if (!alive.IsAlive()) return 1;
    SXGridClickRecord record{pr, pc, 0, p.x, p.y};
    // An answer of 0 lets the editor open on the cell. The alive test stands after the notice on
    // purpose, as the notice may end the grid.
    if (grid.Notify(kGridTreeButtonDoubleClicked, reinterpret_cast<intptr_t>(&record), 0) == 0 &&
        alive.IsAlive())
      grid.BeginInplaceEdit(pr, pc, 0, p.x, p.y);
  }
  return 1;
}

// ---- 1 RowDivide

int32_t CSXGridControlStateRowDivide::OnMouseMove(int32_t flags, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  // Tests the edge again at each move. Once the pointer is off a row edge or over a header row,
  // the idle state takes over and judges the same point.
  const int32_t area = Manager().HitTest(p.x, p.y, 0);
  if (area == GridHitRowEdge && m.HasHit() && !IsHeaderRow(grid, m.hitRow)) return StorePoint(p);
  return SwitchAndMove(kGridStateNothing, flags, p);
}

int32_t CSXGridControlStateRowDivide::OnLButtonDown(int32_t, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  StorePress(p);
  if (!grid.IsValidCell(m.pressedRow, m.pressedColumn)) return 0;
  double left = 0.0;
  double top = 0.0;
  // A press up to 3 units below a row's top belongs to the divider above it. With row 5 starting
  // at 100, a press at 102 sizes the row before it, while a press at 98 is already in that row.
  if (grid.GetCellOrigin(m.pressedRow, m.pressedColumn, false, left, top) && p.y - top <= 3.0)
    m.pressedRow = grid.GetPreviousRow(m.pressedRow, true, false);
  // Stored before the switch, because the sizing state places its first line from the last point.
  StorePoint(p);
  Manager().SetState(kGridStateRowSizing);
  return 1;
}

// ---- 2 RowSizing

bool CSXGridControlStateRowSizing::OnEnter() {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  // Refusing here keeps the divider state current, for instance when no row precedes the divider.
  if (!grid.GetRowLayout(m.pressedRow)) return false;
  const SXRectD row = grid.GetRowRect(m.pressedRow);
  // Fixes the smallest height at 7: a row starting at 100 cannot have its line above 107.
  limit_ = row.top + 7.0;
  line_ = std::max(limit_, m.last.y);
  grid.Redraw();
  return true;
}

int32_t CSXGridControlStateRowSizing::OnMouseMove(int32_t, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  if (grid.IsEditing()) grid.EndInplaceEdit();
  const double y = std::max(limit_, p.y);
  if (y != line_) {
    const SXRectD client = grid.GetClientDocRect();
    // The old and the new place of the line are both redrawn. The line covers line_ to line_ + 2,
    // and the strip adds one unit on each side.
    grid.InvalidateDoc(SXRectD(client.left, line_ - 1.0, client.right, line_ + 3.0));
    line_ = y;
    grid.InvalidateDoc(SXRectD(client.left, line_ - 1.0, client.right, line_ + 3.0));
  }
  return StorePoint(p);
}

int32_t CSXGridControlStateRowSizing::OnLButtonUp(int32_t flags, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const CSXAliveWatch alive = grid.WatchAlive();
  grid.Redraw();
  double left = 0.0;
  double top = 0.0;
  CSXGridControlRow* row = grid.GetRowLayout(m.pressedRow);
  if (row && grid.GetCellOrigin(m.pressedRow, std::max(m.pressedColumn, 0), false, left, top)) {
    // Uses the same limit as the line on screen. For a row starting at 100, a release at 140 gives
    // a height of 40, and one at 103 gives 7.
    const double height = std::max(limit_, p.y) - top;
    // An unchanged height sends no notice, so a mere click on the divider reports nothing.
    if (height != row->GetHeight()) {
      grid.BeginUpdateLevel();
      row->SetHeight(height);
      // Carries the row's own number, not its position in the view. It is sent inside the update
      // level, which is closed only if the grid is still there.
      grid.Notify(kGridRowSized, row->GetRowNumber(), 0);
      if (!alive.IsAlive()) return 1;
      grid.EndUpdateLevel();
      if (!alive.IsAlive()) return 1;
    }
  }
  StorePoint(p);
  return SwitchAndMove(kGridStateNothing, flags, p);
}

void CSXGridControlStateRowSizing::Draw(ITKGraphics& graphics) {
  CSXGridControlCustom& grid = Grid();
  const SXRectD client = grid.GetClientDocRect();
  const CTKBrush brush = grid.OverlayBrush();
  Fill(graphics, SXRectD(client.left, line_, client.right, line_ + 2.0), brush);
  SXRectD row = grid.GetRowRect(SXGridMouse().pressedRow);
  row.left = client.left;
  row.right = client.right;
  // Keeps the overlay of a partly scrolled row out of the fixed rows. If the row lies wholly
  // behind them, the rectangle is inverted and Fill skips it.
  row.top = std::max(row.top, client.top + grid.GetFixedRowsHeight());
  Fill(graphics, row, brush);
}

// ---- 3 ColDivide

int32_t CSXGridControlStateColDivide::OnMouseMove(int32_t flags, const SXPointD& p) {
  // Unlike row dividers, column edges stay active over header rows.
  const int32_t area = Manager().HitTest(p.x, p.y, 0);
  if (!(area == GridHitColumnEdge && SXGridMouse().HasHit()))
    return SwitchAndMove(kGridStateNothing, flags, p);
  return StorePoint(p);
}

int32_t CSXGridControlStateColDivide::OnLButtonDown(int32_t, const SXPointD& p) {
  // No press is stored here. The sizing state works on the hit column that the last hit test left
  // in the shared record.
  Manager().SetState(kGridStateColSizing);
  return StorePoint(p);
}

// ---- 4 ColSizing

bool CSXGridControlStateColSizing::OnEnter() {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  if (!m.HasHit() || !grid.GetColumnLayout(m.hitColumn)) return false;
  const SXRectD column = grid.GetColumnRect(m.hitColumn);
  // Fixes the smallest width at 10: for a column starting at 200 the line stops at 210.
  limit_ = column.left + 10.0;
  line_ = std::max(limit_, m.last.x);
  grid.Redraw();
  return true;
}

// Runs no hit test, because that would replace the hit column, which names the column being sized
// until the release.
int32_t CSXGridControlStateColSizing::OnMouseMove(int32_t, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  if (grid.IsEditing()) grid.EndInplaceEdit();
  const double x = std::max(limit_, p.x);
  if (x != line_) {
    const SXRectD client = grid.GetClientDocRect();
    grid.InvalidateDoc(SXRectD(line_ - 1.0, client.top, line_ + 3.0, client.bottom));
    line_ = x;
    grid.InvalidateDoc(SXRectD(line_ - 1.0, client.top, line_ + 3.0, client.bottom));
  }
  return StorePoint(p);
}

int32_t CSXGridControlStateColSizing::OnLButtonUp(int32_t flags, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const CSXAliveWatch alive = grid.WatchAlive();
  grid.Redraw();
  SXRectD rect;
  CSXGridControlColumnHeader* header = grid.GetColumnHeaderAtPosition(m.hitColumn);
  // The hit row serves only to find the cell's left edge, so a row of -1 is replaced by the first
  // one.
  if (header && grid.GetCellRect(std::max(m.hitRow, 0), m.hitColumn, false, rect)) {
    // For a column starting at 200, a release at 260 gives a width of 60, and one at 205 gives 10.
    const double width = std::max(limit_, p.x) - rect.left;
    if (width != header->GetWidth()) {
      grid.BeginUpdateLevel();
      header->SetWidth(width);
      // Reports the column's index, which stays the same when columns are reordered in the view,
      // rather than its position.
      grid.Notify(kGridColumnSized, header->GetColumnIndex(), 0);
      if (!alive.IsAlive()) return 1;
      grid.EndUpdateLevel();
      if (!alive.IsAlive()) return 1;
    }
  }
  StorePoint(p);
  return SwitchAndMove(kGridStateNothing, flags, p);
}

void CSXGridControlStateColSizing::Draw(ITKGraphics& graphics) {
  CSXGridControlCustom& grid = Grid();
  const SXRectD client = grid.GetClientDocRect();
  // The grid can ask for a plain line instead of the overlay; then the sized column itself is not
  // shaded. Only a local copy of the grid pen is widened.
  if (grid.GetColumnSizingLine()) {
    TK_PEN pen = grid.GridPen();
    pen.width = 2.0;
    graphics.BeginPath();
    graphics.AddLine(line_, client.top, line_, client.bottom);
    graphics.StrokePath(pen);
    return;
  }
  const CTKBrush brush = grid.OverlayBrush();
  Fill(graphics, SXRectD(line_, client.top, line_ + 2.0, client.bottom), brush);
  SXRectD column = grid.GetColumnRect(SXGridMouse().hitColumn);
  column.top = client.top;
  column.bottom = client.bottom;
  // Stops the shade at the fixed columns, so that a column scrolled partly behind them does not
  // cover them.
  column.left = std::max(column.left, client.left + grid.GetFixedColumnsWidth());
  Fill(graphics, column, brush);
}

// ---- 5 MouseDown

bool CSXGridControlStateMouseDown::OnEnter() {
  // Needs an existing cell under the press. Otherwise the switch is refused and the idle state
  // stays current.
  SXGridMouseShared& m = SXGridMouse();
  return m.pressedRow >= 0 && m.pressedColumn >= 0 &&
         Grid().GetCellAt(m.pressedRow, m.pressedColumn) != nullptr;
}

int32_t CSXGridControlStateMouseDown::OnMouseMove(int32_t flags, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const double dx = p.x - m.press.x;
  const double dy = p.y - m.press.y;
  // A drag begins 5 units from the press, compared in squares to avoid a root. An offset of (3, 4)
  // gives 25 and starts it; (3, 3) gives 18 and may still become a click.
  if (dx * dx + dy * dy < 25.0) return 1;
  const CSXAliveWatch alive = grid.WatchAlive();
  SXGridDragRecord record{m.pressedRow, m.pressedColumn, p.x, p.y};
  // The listener's answer chooses the gesture: 1 takes the grid's own choice by the pressed place,
  // 2 a drag run by the listener, 3 a row drag. Any other answer drops the gesture and returns to
  // idle.
  const intptr_t answer = grid.Notify(kGridDragDecision, reinterpret_cast<intptr_t>(&record), 1);
  if (!alive.IsAlive()) return 1;
  const bool header = IsHeaderRow(grid, m.pressedRow);
  // Fixed columns are counted by model index, so the view position is translated first. With one
  // fixed column, only model index 0 is fixed, wherever the press was.
  const int32_t model = grid.GetColumnAtPosition(m.pressedColumn);
  const bool fixedColumn = model >= 0 && model < grid.GetFixedColumnCount();
  // Shrinks the selection to the focus cell, unless shift or ctrl asks to keep it. The focus is
  // read before clearing, so the result does not depend on what clearing does to it.
  auto reselect = [&] {
    if (flags & (kShift | kCtrl)) return;
    int32_t fr = -1;
    int32_t fc = -1;
    grid.GetFocusCell(fr, fc);
    grid.ClearSelection();
    if (fr >= 0) grid.SetFocusCell(fr, fc, false, true);
  };
  switch (answer) {
    case 2:
      Manager().SetState(kGridStateDragUser);
      return 1;
    case 3:
      if (!header) {
        Manager().SetState(kGridStateDragRow);
        return 1;
      }
      return SwitchAndMove(kGridStateNothing, flags, p);
    case 1:
      if (header) {
        if (!fixedColumn && grid.IsColumnDraggingEnabled()) {
          Manager().SetState(kGridStateDragColumn);
          return 1;
        }
        SwitchAndMove(kGridStateNothing, flags, p);
        if (alive.IsAlive()) reselect();
        return 1;
      }
      // Outside the headers, a press in a fixed column drags rows, while one in the other columns
      // sweeps out a block of cells.
      if (fixedColumn) {
        Manager().SetState(kGridStateDragRow);
        return 1;
      }
      Manager().SetState(kGridStateSelectCell);
      reselect();
      return 1;
    default:
      return SwitchAndMove(kGridStateNothing, flags, p);
  }
}

// A release before the drag distance is reached is a click: it sorts on a header, settles the
// selection, sends the click notice and returns to idle.
int32_t CSXGridControlStateMouseDown::OnLButtonUp(int32_t flags, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const CSXAliveWatch alive = grid.WatchAlive();
  StorePoint(p);
  const int32_t pr = m.pressedRow;
  const int32_t pc = m.pressedColumn;
  if (IsHeaderRow(grid, pr)) {
    int32_t model = grid.GetColumnAtPosition(pc);
    if (CSXRowsComparator* comparator = grid.GetRowsComparator())
      if (!comparator->IsColumnSortable(model)) model = -1;
    grid.SetSortColumn(model);
    if (!alive.IsAlive()) return 1;
  }
  if (flags & (kShift | kCtrl)) {
    grid.SetWholeRowMode(!grid.IsRowSelected(pr));
  } else {
    // Completes the press handling, which leaves a selected row's selection in place in case a
    // drag follows.
    grid.ClearSelection();
    grid.SetFocusCell(pr, pc, false, true);
  }
  if (!alive.IsAlive()) return 1;
  SXGridClickRecord record{pr, pc, flags, p.x, p.y};
  // Sent after the selection is settled, so a listener that asks for it sees the result of the
  // click.
  grid.Notify(kGridClicked, reinterpret_cast<intptr_t>(&record), 0);
  if (!alive.IsAlive()) return 1;
  return SwitchAndMove(kGridStateNothing, flags, p);
}

// ---- 6 SelectCell

bool CSXGridControlStateSelectCell::OnEnter() {
  // The state object is reused, so the last cell is forgotten here. The first move over a valid
  // cell then always sets the range, even over the same cell as in an earlier sweep.
  lastRow_ = lastColumn_ = -1;
  return true;
}

int32_t CSXGridControlStateSelectCell::OnMouseMove(int32_t, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  int32_t r = -1;
  int32_t c = -1;
  grid.CellFromPoint(p.x, p.y, true, r, c);
  // Moves within one cell change nothing, and a point outside the cells keeps the last range.
  if (grid.IsValidCell(r, c) && (r != lastRow_ || c != lastColumn_)) {
    const CSXAliveWatch alive = grid.WatchAlive();
    grid.ClearSelection();
    // The block is built anew from the pressed cell each time, so it can shrink as well as grow.
    // From (2, 1), moving to (5, 3) and back to (3, 2) leaves 2,1 to 3,2.
    grid.AddRange({m.pressedRow, m.pressedColumn, r, c, true});
    grid.SetFocusCell(r, c, false, true);
    if (!alive.IsAlive()) return 1;
    lastRow_ = r;
    lastColumn_ = c;
  }
  return StorePoint(p);
}

int32_t CSXGridControlStateSelectCell::OnLButtonUp(int32_t flags, const SXPointD& p) {
  StorePoint(p);
  return SwitchAndMove(kGridStateNothing, flags, p);
}

// Leaving the grid ends the sweep but keeps what has been selected so far.
int32_t CSXGridControlStateSelectCell::OnMouseLeave(int32_t, const SXPointD& p) {
  StorePoint(p);
  Manager().SetState(kGridStateNothing);
  return 1;
}

// ---- 7 DragColumn

bool CSXGridControlStateDragColumn::OnEnter() {
  CSXGridControlCustom& grid = Grid();
  const int32_t model = grid.GetColumnAtPosition(SXGridMouse().pressedColumn);
  // Fixed columns do not move. The test also turns away a model index of -1, even without fixed
  // columns, since -1 < 0.
  if (model < grid.GetFixedColumnCount()) return false;
  // Drops the hit left by earlier hovering, so that no drop edge is drawn before a move has found
  // one.
  SXGridMouse().hitRow = SXGridMouse().hitColumn = -1;
  grid.Redraw();
  return true;
}

void CSXGridControlStateDragColumn::RedrawEdgeBand() {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  if (!m.HasHit()) return;
  const SXRectD column = grid.GetColumnRect(m.hitColumn);
  const SXRectD client = grid.GetClientDocRect();
  // The band of 4 units to each side covers the marker, which Draw makes 3 units wide on each side
  // of the edge.
  grid.InvalidateDoc(SXRectD(column.right - 4.0, client.top, column.right + 4.0, client.bottom));
}

int32_t CSXGridControlStateDragColumn::OnMouseMove(int32_t, const SXPointD& p) {
  SXGridMouseShared& m = SXGridMouse();
  // Must come before the hit test, which replaces the hit column and with it the place of the old
  // marker.
  RedrawEdgeBand();
  const int32_t area = Manager().HitTest(p.x, p.y, 2);
  const int32_t c = m.hitColumn;
  // The two edges of the dragged column itself are no targets, as dropping there would change
  // nothing. For a pressed column 4 these are hit 4, its right edge, and hit 3, its left edge.
  if (area == GridHitColumnEdge && m.HasHit() && c != m.pressedColumn && c + 1 != m.pressedColumn) {
    RedrawEdgeBand();
  } else {
    // Clearing the hit removes the marker and makes a release at this point do nothing.
    m.hitRow = m.hitColumn = m.nextRow = m.nextColumn = -1;
  }
  StorePoint(p);
  return 0;
}

int32_t CSXGridControlStateDragColumn::OnLButtonUp(int32_t flags, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const CSXAliveWatch alive = grid.WatchAlive();
  grid.Redraw();
  // A hit remains only if the last move found an allowed edge. The column is then given the
  // position of the column before that edge.
  if (m.HasHit()) {
    CSXGridControlColumnHeader* column = grid.GetColumnHeaderAtPosition(m.pressedColumn);
    if (column) column->ApplyHeaderValue(m.hitColumn);
    if (!alive.IsAlive()) return 1;
  }
  return SwitchAndMove(kGridStateNothing, flags, p);
}

int32_t CSXGridControlStateDragColumn::OnMouseLeave(int32_t, const SXPointD&) {
  Manager().SetState(kGridStateNothing);
  Grid().Redraw();
  return 1;
}

void CSXGridControlStateDragColumn::Draw(ITKGraphics& graphics) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const SXRectD client = grid.GetClientDocRect();
  const CTKBrush brush = grid.OverlayBrush();
  if (m.HasHit()) {
    // The marker sits on the right edge of the hit column, the same edge that RedrawEdgeBand
    // refreshes.
    const double edge = grid.GetColumnRect(m.hitColumn).right;
    Fill(graphics, SXRectD(edge - 3.0, client.top, edge + 3.0, client.bottom), brush);
  }
  SXRectD column = grid.GetColumnRect(m.pressedColumn);
  column.top = client.top;
  column.bottom = client.bottom;
  column.left = std::max(column.left, client.left + grid.GetFixedColumnsWidth());
  Fill(graphics, column, brush);
}

// ---- 8 DragRow

bool CSXGridControlStateDragRow::OnEnter() {
  CSXGridControlCustom& grid = Grid();
  rows_.clear();
  std::vector<int32_t> selected;
  grid.GetSelectedRows(selected);
  // Sorted so that the rows are dropped in their order on screen, not in the order they were
  // selected.
  std::sort(selected.begin(), selected.end());
  for (int32_t r : selected)
    if (CSXGridControlRow* row = grid.GetRowLayout(r)) rows_.push_back(row);
  parent_ = nullptr;
  index_ = -1;
  grid.Redraw();
  return true;
}

// Works out the parent and index for a drop from the row edge and the pointer's horizontal place,
// then lets the listener refuse it. It reads the shared hit and last point, so both must be fresh.
// On failure no drop place is left.
bool CSXGridControlStateDragRow::ComputeDropPlace() {
  parent_ = nullptr;
  index_ = -1;
  // Only the tree grid has nodes to drop into; any other grid offers no place.
  auto* grid = dynamic_cast<CSXGridControl*>(&Grid());
  SXGridMouseShared& m = SXGridMouse();
  if (!grid || !m.HasHit() || IsHeaderRow(*grid, m.hitRow)) return false;
  if (m.HasNext() && IsHeaderRow(*grid, m.nextRow)) return false;
  if (m.hitArea != GridHitRowEdge) return false;
  CSXGridControlNode* n = grid->GetNodeAtVisibleRow(m.hitRow);
  if (!n) return false;
  const int32_t level = n->GetDepth();
  SXRectD treeCell;
  const int32_t treePosition = grid->GetDisplayPosition(grid->GetTreeColumn());
  if (!grid->GetCellRect(m.hitRow, treePosition, false, treeCell)) return false;
  CSXGridControlNode* next = m.HasNext() ? grid->GetNodeAtVisibleRow(m.nextRow) : nullptr;
  // The shallowest depth open to the drop. With a hit node at depth 3 and the next at 2, depths 2
  // to 4 are possible. If the next one is a child at depth 4, only 4 remains, as a drop there must
  // not separate the child from its parent. After the last row it goes down to 1.
  const int32_t start = next ? std::min(next->GetDepth(), level + 1) : 1;
  // Used when the pointer lies to the right of all the indents tried: the rows become the first
  // children of the hit node.
  CSXGridControlNode* parent = n;
  int32_t index = 0;
  for (int32_t i = start; i <= level + 1; ++i) {
    // The first depth whose indent lies right of the pointer wins. Suppose indents of 20 a level
    // and a pointer 50 into the tree cell: depth 2 fails with 50 < 40 and depth 3 passes with 50 <
    // 60. For a hit node at depth 3, the climb then stops at its parent, so the rows become its
    // siblings.
    if (m.last.x < treeCell.left + grid->IndentOf(i)) {
      parent = n;
      while (parent && parent->GetDepth() >= i) parent = parent->GetParent();
      if (!parent) return false;
      // If the next node is a child of the chosen parent, the rows go in before it; otherwise they
      // are appended after the last child.
      index = (next && next->GetParent() == parent) ? next->GetIndexInParent()
                                                    : parent->GetChildCount();
      break;
    }
  }
  for (CSXGridControlRow* row : rows_) {
    CSXGridControlNode* dragged = grid->GetNodeOfRow(row);
    // A node cannot go into itself or its own subtree, which would cut that branch off from the
    // tree.
    if (dragged && (parent == dragged || parent->IsDescendantOf(dragged))) return false;
  }
  SXGridRowDropRecord record{m.last.x, m.last.y, &rows_, index, parent};
  const CSXAliveWatch alive = grid->WatchAlive();
  const intptr_t answer = grid->Notify(kGridRowDropPlace, reinterpret_cast<intptr_t>(&record), 1);
  if (!alive.IsAlive() || answer == 0) return false;
  // Stored only after the listener agrees and the grid is known to be alive, so a set parent_
  // means an accepted place.
  parent_ = parent;
  index_ = index;
  return true;
}

// Redraws the row next to the drop line: the child at the index, the last child when the rows are
// appended, or the parent if no child is found.
void CSXGridControlStateDragRow::RedrawMarker(CSXGridControlNode* parent, int32_t index) {
  if (!parent) return;
  CSXGridControlNode* marker = index < parent->GetChildCount()
                                   ? parent->GetChild(index)
                                   : parent->GetChild(parent->GetChildCount() - 1);
  if (!marker) marker = parent;
  if (CSXGridControlRow* row = marker->CSXGridControlRowContainer::GetRow())
    Grid().InvalidateRow(row->GetVisibleIndex(), true);
}

int32_t CSXGridControlStateDragRow::OnMouseMove(int32_t, const SXPointD& p) {
  // The drop place is worked out from the stored point and the hit, so the point is stored and the
  // hit test run before ComputeDropPlace.
  StorePoint(p);
  SXGridMouseShared& m = SXGridMouse();
  const CSXAliveWatch alive = Grid().WatchAlive();
  Manager().HitTest(p.x, p.y, 3);
  // Kept aside because ComputeDropPlace resets both fields as its first step.
  CSXGridControlNode* oldParent = parent_;
  const int32_t oldIndex = index_;
  if (!ComputeDropPlace()) {
    // The failure may also mean that the listener ended the grid, so this is checked before
    // anything else is touched.
    if (!alive.IsAlive()) return 1;
    m.hitRow = m.hitColumn = m.nextRow = m.nextColumn = -1;
  }
  // Only a changed place is redrawn, first where the marker was and then where it is now.
  if (oldParent != parent_ || oldIndex != index_) {
    RedrawMarker(oldParent, oldIndex);
    RedrawMarker(parent_, index_);
  }
  return 1;
}

int32_t CSXGridControlStateDragRow::OnLButtonUp(int32_t flags, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  const CSXAliveWatch alive = grid.WatchAlive();
  grid.Redraw();
  if (index_ >= 0 && parent_) {
    SXGridRowDropRecord record{p.x, p.y, &rows_, index_, parent_};
    const intptr_t answer = grid.Notify(kGridRowDrop, reinterpret_cast<intptr_t>(&record), 0);
    if (!alive.IsAlive()) return 1;
    // An answer of 0 leaves the move to the grid. With any other answer the grid moves nothing
    // itself.
    if (answer == 0) {
      if (auto* tree = dynamic_cast<CSXGridControl*>(&grid)) {
        std::vector<CSXGridControlNode*> nodes;
        for (CSXGridControlRow* row : rows_)
          if (CSXGridControlNode* node = tree->GetNodeOfRow(row)) nodes.push_back(node);
        // The nodes are passed in the screen order set up in OnEnter.
        tree->MoveNodes(nodes, parent_, index_);
        if (!alive.IsAlive()) return 1;
      }
    }
  }
  parent_ = nullptr;
  index_ = -1;
  return SwitchAndMove(kGridStateNothing, flags, p);
}

int32_t CSXGridControlStateDragRow::OnMouseLeave(int32_t, const SXPointD&) {
  Manager().SetState(kGridStateNothing);
  Grid().Redraw();
  return 1;
}

void CSXGridControlStateDragRow::Draw(ITKGraphics& graphics) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const SXRectD client = grid.GetClientDocRect();
  const CTKBrush brush = grid.OverlayBrush();
  SXRectD pressed = grid.GetRowRect(m.pressedRow);
  pressed.left = client.left;
  pressed.right = client.right;
  Fill(graphics, pressed, brush);
  auto* tree = dynamic_cast<CSXGridControl*>(&grid);
  if (!tree || !parent_ || !m.HasHit()) return;
  const SXRectD hit = grid.GetRowRect(m.hitRow);
  SXRectD treeCell;
  double left = client.left;
  if (grid.GetCellRect(m.hitRow, grid.GetDisplayPosition(tree->GetTreeColumn()), false, treeCell))
    left = treeCell.left + tree->IndentOf(parent_->GetDepth() + 1);
  Fill(graphics, SXRectD(left, hit.bottom - 2.0, client.right, hit.bottom + 2.0), brush);
}

// ---- 9 DragUser

int32_t CSXGridControlStateDragUser::OnMouseMove(int32_t, const SXPointD& p) {
  StorePoint(p);
  SXGridMouseShared& m = SXGridMouse();
  // The graphics pointer is null for a plain move. Draw sends the same notice with a real one, so
  // the listener can tell moving from painting.
  SXGridGraphicsRecord record{m.pressedRow, m.pressedColumn, nullptr};
  // The second value is the address of the shared last point, which later mouse events overwrite;
  // a listener that needs it afterwards has to copy it.
  Grid().Notify(kGridUserDragMove, reinterpret_cast<intptr_t>(&record),
                reinterpret_cast<intptr_t>(&m.last));
  return 0;
}

int32_t CSXGridControlStateDragUser::OnLButtonUp(int32_t, const SXPointD& p) {
  StorePoint(p);
  SXGridMouseShared& m = SXGridMouse();
  SXGridCellRecord record{m.pressedRow, m.pressedColumn};
  Grid().Notify(kGridUserDragDrop, reinterpret_cast<intptr_t>(&record),
                reinterpret_cast<intptr_t>(&m.last));
  return 1;
}

void CSXGridControlStateDragUser::Draw(ITKGraphics& graphics) {
  SXGridMouseShared& m = SXGridMouse();
  // Painting is left to the listener, which draws its own drag image through the graphics in the
  // record.
  SXGridGraphicsRecord record{m.pressedRow, m.pressedColumn, &graphics};
  Grid().Notify(kGridUserDragMove, reinterpret_cast<intptr_t>(&record),
                reinterpret_cast<intptr_t>(&m.last));
}

// ---- 10 OverText

bool CSXGridControlStateOverText::OnEnter() {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  // The state object is reused, so a press from an earlier visit must not count.
  pressed_ = false;
  int32_t r = -1;
  int32_t c = -1;
  // The cell is found from the stored last point, as entering a state passes no position.
  grid.CellFromPoint(m.last.x, m.last.y, true, r, c);
  SXRectD rect;
  if (!grid.IsValidCell(r, c) || !grid.GetCellRect(r, c, false, rect)) return false;
  if (!grid.GetCellContentRect(r, c, rect)) return false;
  content_ = rect;
  // Remembered together with the content rectangle, so that a move onto another cell is noticed.
  cell_ = grid.GetCellAt(r, c);
  return cell_ != nullptr;
}

int32_t CSXGridControlStateOverText::OnMouseMove(int32_t flags, const SXPointD& p) {
  StorePoint(p);
  // Moving with the button down means a drag, not an edit. The idle state is made current and
  // given the press it missed, at the present point, so that its usual selection and drag handling
  // starts.
  if (pressed_) {
    Manager().SetState(kGridStateNothing);
    CSXGridControlState* idle = Manager().GetCurrentGridState();
    return idle ? idle->OnLButtonDown(flags, p) : 1;
  }
  SXGridMouseShared& m = SXGridMouse();
  if (Manager().HitTest(p.x, p.y, 0) == GridHitCell && m.HasHit() &&
      Grid().GetCellAt(m.hitRow, m.hitColumn) == cell_ && Contains(content_, p))
    return 1;
  return SwitchAndMove(kGridStateNothing, flags, p);
}

int32_t CSXGridControlStateOverText::OnLButtonDown(int32_t flags, const SXPointD& p) {
  // With a modifier the press is meant for the selection, so the idle state handles it.
  if (flags & (kShift | kCtrl | kAlt)) {
    Manager().SetState(kGridStateNothing);
    CSXGridControlState* idle = Manager().GetCurrentGridState();
    return idle ? idle->OnLButtonDown(flags, p) : 1;
  }
  // The press is only noted, since editing begins at the release. The hold set by the routing
  // stays on until then.
  pressed_ = true;
  StorePress(p);
  return 1;
}

int32_t CSXGridControlStateOverText::OnLButtonUp(int32_t, const SXPointD& p) {
  CSXGridControlCustom& grid = Grid();
  SXGridMouseShared& m = SXGridMouse();
  const CSXAliveWatch alive = grid.WatchAlive();
  // Returns to idle before the focus change and the editor, so the grid is not left in the text
  // state if either ends this method early.
  Manager().SetState(kGridStateNothing);
  grid.SetFocusCell(m.pressedRow, m.pressedColumn, true, true);
  if (!alive.IsAlive()) return 1;
  // The editor opens on the pressed cell and is given the release point.
  grid.BeginInplaceEdit(m.pressedRow, m.pressedColumn, 0, p.x, p.y);
  return 1;
}
