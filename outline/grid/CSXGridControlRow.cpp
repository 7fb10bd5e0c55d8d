/*
 * Builds the rows and cells of the grid on a store of objects that refer to each other by id. A
 * container holds a row id, a row holds a list of cell ids, and a cell reaches its row through its
 * owner. Field values live in blocks that equal rows or cells can share, so setters go through a
 * write call, while row numbers, column indexes and back pointers lie outside the blocks and are
 * set again after a load or an undo. A cell may also stay at rest as a plain record until
 * something needs the object. Style changes reach the grid as listener and are relayed from there
 * to the rows and cells that draw with the style.
 */
#include "outline/grid/CSXGridControlRow.h"

#include <algorithm>
#include <cmath>

#include "framework/core/SXDouble.h"
#include "framework/io/CSXArch.h"
#include "framework/rtti/SXCachedCast.h"
#include "outline/grid/CSXGridControlContext.h"
#include "outline/grid/CSXGridControlHeaderManager.h"
#include "outline/grid/CSXGridControlSelectManager.h"
#include "outline/grid/CSXGridControlStyleManager.h"
#include "outline/grid/CSXGridRestingCells.h"
#include "view/graphics/TKBMContext.h"

SX_IMPLEMENT_RTTI(CSXGridControlRowContainer, RTTIObject)
SX_IMPLEMENT_RTTI(CSXGridControlRow, CSXGridControlObject)
SX_IMPLEMENT_RTTI(CSXGridControlHeaderRow, CSXGridControlRow)
SX_IMPLEMENT_RTTI(CSXGridControlCell, CSXGridControlObject)

namespace {
// Height differences up to this size count as no change, so rounding noise causes neither a write
// nor a new layout.
constexpr double kHeightTolerance = 1e-6;

// The height rule of rows (and the width rule of columns): minimum, then maximum, when set.
double Clamp(double value, double minimum, double maximum) {
  // A limit of -1 or below counts as unset. The maximum is applied last and wins a conflict: value
  // 10 with minimum 30 and maximum 20 first becomes 30, then 20.
  if (minimum > -1.0 && value < minimum) value = minimum;
  if (maximum > -1.0 && value > maximum) value = maximum;
  return value;
}

CSXGridControlStyle* StyleById(const CSXGridControlObject& o, int32_t id) {
  return SXGridFind<CSXGridControlStyle>(o.GetStore(), id, true);
}
}  // namespace

// Gives null when the store has no style manager; SXGridHearStyle accepts that null, so the result
// can be passed straight on.
CSXGridControlDefaultStyle* SXGridDefaultStyleOf(const CSXGridControlObject& object) {
  auto* manager = SXGridManager<CSXGridControlStyleManager>(object.GetStore());
  return manager ? manager->GetDefaultStyle() : nullptr;
}

// Registers the grid as listener, not the row or cell that uses the style. A style drawn by a
// thousand rows therefore has one listener for them, and SXGridRelayStyle has to look up the users
// when the style changes. Without a style, context or grid nothing happens.
void SXGridHearStyle(const CSXGridControlObject& user, CSXGridControlStyle* style) {
  CSXGridControlContext* context = style ? user.GetGridContext() : nullptr;
  CSXGridControlHeaderManager* grid = context ? context->GetGridControl() : nullptr;
  // A style once heard stays heard: a change of one that nothing draws with reaches nobody.
  if (grid && !style->HasListener(grid)) style->AddListener(grid);
}

void SXGridRelayStyle(CSXGridControlStyle& style, CSXNotification* notification) {
  if (!SXIsKindOf<CSXGridControlStyleNotification>(notification)) return;
  // The live rows and cells that draw with the style. A derived style passes its base's change
  // on to the grid itself, which relays it to the users of that style in turn.
  std::vector<CSXGridControlRow*> rows;
  // Users are gathered before the first one is told, so that no handler runs inside the store's
  // walk over its objects.
  std::vector<CSXGridControlCell*> cells;
  // GetStyle gives the style in effect, so a cell that inherits from its row, or a row on the
  // default style, counts as a user too.
  auto uses = [&style](auto* o) { return !o->IsDeleted() && o->GetStyle() == &style; };
  style.GetStore()->ForEachObject([&](CSXGridObjectBase* o) {
    if (SXGridIsCell(o)) {
      auto* cell = static_cast<CSXGridControlCell*>(o);
      if (uses(cell)) cells.push_back(cell);
    } else if (auto* row = SXCachedCast<CSXGridControlRow>(o); row && uses(row)) {
      rows.push_back(row);
    }
  });
  // What a handler sets off may end the style itself. The watch is asked after each call, and the
  // relay stops as soon as the style is gone.
  const CSXAliveWatch alive = style.CSXGridObjectBase::WatchAlive();
  for (CSXGridControlRow* row : rows) {
    row->OnStyleChanged();
    if (!alive.IsAlive()) return;
  }
  for (CSXGridControlCell* cell : cells) {
    cell->OnStyleChanged();
    if (!alive.IsAlive()) return;
  }
}

// ---- row container ----

CSXGridControlRow* CSXGridControlRowContainer::GetRow() const {
  // The link is an id and not a pointer, so a row that no longer exists gives null here instead of
  // a dangling pointer. A negative id means that no row is held.
  CSXGridObjectManager* store = rowId_ >= 0 ? GetRowStore() : nullptr;
  // Ids are never reused, and only a row's id is held (SetRow, or bound by a load as a
  // reference to a row is): the object under it is that row while it exists.
  CSXGridObjectBase* object = store ? store->FindMadeObject(rowId_) : nullptr;
  // The cast is unchecked: writing the id of any other kind of object into rowId_ would break it.
  return static_cast<CSXGridControlRow*>(object);
}

// Clears the row's back pointer only while it still names this container; a row that another
// container has taken over keeps its new link. The id held here stays as it is.
void CSXGridControlRowContainer::ReleaseRow() {
  if (CSXGridControlRow* row = GetRow(); row && row->GetContainer() == this) {
    row->SetContainer(nullptr);
  }
}

// Changes the id alone. The back pointers of the old and the new row are the caller's task, as
// SetRow shows.
void CSXGridControlRowContainer::HoldRow(CSXGridControlRow* row) {
  rowId_ = row ? row->GetID() : -1;
}

// The old row must be released first, because ReleaseRow finds it through the id that HoldRow
// overwrites. Setting the row already held clears its back pointer and sets it again.
void CSXGridControlRowContainer::SetRow(CSXGridControlRow* row) {
  ReleaseRow();
  HoldRow(row);
  if (row) row->SetContainer(this);
}

// Completes a link whose id came in without SetRow, as from SerializeRowRef: the back pointer, the
// style listening and the column indexes are not stored with the id. The id must be bound by then,
// or no row is found and nothing is done.
void CSXGridControlRowContainer::Relink() {
  CSXGridControlRow* row = GetRow();
  if (!row) return;
  row->SetContainer(this);
  // The row's cells follow it.
  row->RelistenToStyle();
  row->RenumberCells();
}

// Marks the row deleted at most once and leaves the id in place; SetRow(nullptr) is the call that
// ends the link.
void CSXGridControlRowContainer::DeleteRow() {
  if (CSXGridControlRow* row = GetRow(); row && !row->IsDeleted()) row->MarkDeleted();
}

void CSXGridControlRowContainer::SerializeRowRef(CSXArch& ar, CSXGridObjectManager& store) {
  if (ar.IsStoring()) {
    store.WriteObjectId(ar, rowId_);
    return;
  }
  // The row held so far lets go of this container: it is no longer the one held.
  ReleaseRow();
  // Only the id is read. The new row does not know its container until Relink runs.
  store.ReadObjectId<CSXGridControlRow>(ar, rowId_);
}

// ---- row ----

bool SXGridRowFields::Equals(const SXGridRowFields& o) const {
  // A field left out of this comparison would be lost: ShareLoadedFields replaces a row's block by
  // another one that compares equal here.
  return ownerId == o.ownerId && flag == o.flag && height == o.height && value == o.value &&
         resizable == o.resizable && minHeight == o.minHeight && maxHeight == o.maxHeight &&
         SXSameRef(ownStyle, o.ownStyle) && styleId == o.styleId;
}

// Cell ids are compared by value. For the fields, the same block answers at once, and the contents
// are compared only when the blocks differ. The other object must be a CSXGridRowProp, as the cast
// does not check.
bool CSXGridRowProp::IsEqual(const ISXStateUndoObjectData& other) const {
  const auto& o = static_cast<const CSXGridRowProp&>(other);
  return cells == o.cells && (block_ == o.block_ || block_->Equals(*o.block_));
}

// The cell list is copied, while the fields are taken over by sharing the other's block.
void CSXGridRowProp::CopyFrom(const ISXStateUndoObjectData& other) {
  const auto& o = static_cast<const CSXGridRowProp&>(other);
  cells = o.cells;
  ShareFieldsOf(o);
}

// The reference on the new block is taken before the old one is released. Two props already on one
// block return early, which leaves the count alone.
void CSXGridRowProp::ShareFieldsOf(const CSXGridRowProp& other) {
  if (other.block_ == block_) return;
  Block* shared = other.block_->Share();
  Block::Release(std::exchange(block_, shared));
}

// Has to come before a change of the fields: without it the change would show in the other rows
// that share the block.
void CSXGridRowProp::MakeWritable() {
  block_ = Block::Unshare(block_);
}

// The copy has its own cell list but takes one more reference on the same fields block, so the
// fields themselves are not duplicated.
std::unique_ptr<CSXStateUndoObjectData> CSXGridRowProp::ShareCopy() const {
  return std::unique_ptr<CSXStateUndoObjectData>(new CSXGridRowProp(cells, *block_->Share()));
}

// The exchange moves the block reference out of the kept record and leaves null there, so that the
// new prop is its one owner.
std::unique_ptr<CSXStateUndoObjectData> CSXGridRowProp::FromKept(SKept kept) {
  Block* block = std::exchange(kept.block, nullptr);
  return std::unique_ptr<CSXStateUndoObjectData>(new CSXGridRowProp(kept.cells, *block));
}

CSXGridControlRow::CSXGridControlRow(CSXGridContextBase* context) : CSXGridControlObject(context) {}

CSXGridControlRow::~CSXGridControlRow() {
  // Lets go only of a container that still holds this row. One that has since been given another
  // row must keep that row.
  if (container_ && container_->GetRow() == this) container_->SetRow(nullptr);
  // A row that dies at rest still owns the record made by Rest; the type named here must be the
  // one that Keep returned there.
  ReleaseKeptRecord<CSXGridRowProp::SKept>();
}

// Swaps the single current state for its kept record. A row with more than one state stays as it
// is, since one record could not stand for them all.
void CSXGridControlRow::Rest() {
  auto* state = static_cast<const CSXGridRowProp*>(PeekCurrentState());
  if (state && GetStateCount() == 1) RestKeepingRecord(state->Keep());
}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlRow::CreateStateData() const {
  return std::make_unique<CSXGridRowProp>();
}

// Lets rows with equal fields use one block. The first of many alike rows finds no match and is
// remembered; the second differs in block but equals it in fields, and moves over to the first
// one's block, as do those after it.
void CSXGridControlRow::ShareLoadedFields() {
  CSXGridControlContext* context = GetGridContext();
  auto* state = static_cast<CSXGridRowProp*>(PeekCurrentState());
  if (!context || !state) return;
  // A few: the rows of a large outline mostly hold the same.
  constexpr size_t kRecent = 4;
  CSXGridControlContext::SCellValues& values = context->RowValues();
  for (const auto& recent : values.recent) {
    const auto& other = static_cast<const CSXGridRowProp&>(*recent);
    // Already on a remembered block, as on the second call when SettleLoaded follows Serialize:
    // there is nothing to search or remember.
    if (other.GetSharedBlock() == state->GetSharedBlock()) return;
    if (other.Fields().Equals(state->Fields())) {
      state->ShareFieldsOf(other);
      return;
    }
  }
  // The remembered copy shares this row's block, so a later row that matches ends up on this very
  // block.
  std::unique_ptr<CSXStateUndoObjectData> copy = state->ShareCopy();
  // The fields are what is compared: the cells of the copy need not be kept.
  static_cast<CSXGridRowProp&>(*copy).cells.clear();
  values.Remember(std::move(copy), kRecent);
}

// Belongs after the load has bound its references. Serialize hands out places inside the cell
// list, and Compact may move them. Rows that could not share in Serialize because a reference was
// open get their chance here.
void CSXGridControlRow::SettleLoaded() {
  // Neither changes what the snapshot holds, only how.
  if (auto* state = static_cast<CSXGridRowProp*>(PeekCurrentState())) state->cells.Compact();
  ShareLoadedFields();
}

// Works for a row at rest as well as an active one: the kept record is asked first, then the
// current state. Null when there is neither.
const void* CSXGridControlRow::FieldsBlock() const {
  if (const CSXGridRowProp::SKept* kept = KeptRecord<CSXGridRowProp::SKept>()) return kept->block;
  const CSXStateUndoObjectData* state = PeekCurrentState();
  return state ? state->GetSharedBlock() : nullptr;
}

// Compares block identity, not values: rows with equal fields in separate blocks give false. The
// null check keeps two rows without any block from counting as sharing.
bool CSXGridControlRow::SharesFieldsWith(const CSXGridControlRow& other) const {
  const void* mine = FieldsBlock();
  return mine && mine == other.FieldsBlock();
}

CSXGridControlHeaderManager* CSXGridControlRow::GetGrid() const {
  CSXGridControlContext* c = GetGridContext();
  return c ? c->GetGridControl() : nullptr;
}

void CSXGridControlRow::Attach() {
  CSXGridControlHeaderManager* grid = GetGrid();
  // The fallback of 20.0 applies when no grid is connected.
  const double height = grid ? grid->GetDefaultRowHeight() : 20.0;
  if (auto* f = WriteFields()) f->height = height;
  CSXGridObjectManager* store = GetStore();
  // During a load the cells come from Serialize; adding them here too would give the row cells
  // that Serialize must delete again.
  if (store && store->IsLoading()) return;
  CSXGridControlContext* context = GetGridContext();
  CSXGridRestingCells* resting = context ? context->GetRestingCells() : nullptr;
  if (grid) {
    const int32_t columns = grid->GetColumnCount();
    // A row new in the step that starts the history keeps its cells as records, as a load does.
    for (int32_t c = 0; c < columns; ++c) {
      // A negative id says that the cell was not kept as a record, either because there is no
      // keeper or because it declined; AddCell then makes a real object.
      const int32_t id = resting ? resting->KeepNewCell(*this, static_cast<size_t>(c)) : -1;
      if (id < 0) {
        AddCell(c);
      } else if (CSXGridRowProp* f = WriteRow()) {
        // The id is appended without RenumberCells: a cell at rest has no object to carry an
        // index, and AdoptMadeCell sets it once there is one.
        f->cells.push_back(id);
      }
    }
  }
  if (CSXGridControlContext* c = context) {
    c->SetLayoutFlag(CSXGridControlContext::kRowsLayout);
    c->SetLayoutFlag(CSXGridControlContext::kExtent);
  }
  RelistenToStyle();
}

const CSXGridCellList& CSXGridControlRow::GetCells() const {
  return ReadCells();
}

int32_t CSXGridControlRow::GetCellCount() const {
  return static_cast<int32_t>(GetCells().size());
}

// May create an object although it is const: a cell at rest is made by the lookup in the store.
// Use PeekCell, HasCell or GetCellText where looking must not make cells.
CSXGridControlCell* CSXGridControlRow::GetCell(int32_t column) const {
  const auto& cells = GetCells();
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return nullptr;
  const int32_t id = cells[static_cast<size_t>(column)];
  CSXGridObjectManager* store = GetStore();
  if (CSXGridControlCell* cell = SXGridMadeCell(store, id)) return cell;
  // A cell kept at rest is made on first use.
  if (id < 0 || !store || !store->IsResting(id)) return nullptr;
  return dynamic_cast<CSXGridControlCell*>(store->FindObject(id));
}

namespace {
// The keeper of a cell kept at rest; null for a made cell or none.
const CSXGridRestingCells* RestingCells(const CSXGridObjectManager* store, int32_t id) {
  auto* source =
      store ? SXCachedCast<const CSXGridRestingCells>(store->GetRestingSource(id)) : nullptr;
  return source && source->Holds(id) ? source : nullptr;
}
}  // namespace

// True for a made cell and for one at rest, without making it. A place in the list whose id is -1
// gives false.
bool CSXGridControlRow::HasCell(int32_t column) const {
  const auto& cells = GetCells();
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return false;
  const int32_t id = cells[static_cast<size_t>(column)];
  return SXGridMadeCell(GetStore(), id) || RestingCells(GetStore(), id);
}

// Null does not mean that the column is empty: a cell at rest gives null here as well. HasCell
// tells the two apart.
CSXGridControlCell* CSXGridControlRow::PeekCell(int32_t column) const {
  const auto& cells = GetCells();
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return nullptr;
  return SXGridMadeCell(GetStore(), cells[static_cast<size_t>(column)]);
}

// Reads the text without making the cell. A made cell is asked through GetText, so a header cell
// still answers with its column title.
SXString CSXGridControlRow::GetCellText(int32_t column) const {
  const auto& cells = GetCells();
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return SXString();
  const int32_t id = cells[static_cast<size_t>(column)];
  if (CSXGridControlCell* cell = SXGridMadeCell(GetStore(), id)) return cell->GetText();
  // Only plain rows keep cells at rest: the stored text is the one shown.
  const CSXGridRestingCells* resting = RestingCells(GetStore(), id);
  return resting ? resting->TextOf(id) : SXString();
}

// Leaves a cell at rest as it is and lets its keeper compare the text. A column out of range, or
// one with no made or resting cell, gives kNoCell, which callers must tell from kOther, a cell
// with different text.
CSXGridControlRow::ECellText CSXGridControlRow::CompareCellText(int32_t column,
                                                                SXStringView text) const {
  const auto& cells = GetCells();
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return ECellText::kNoCell;
  const int32_t id = cells[static_cast<size_t>(column)];
  if (CSXGridControlCell* cell = SXGridMadeCell(GetStore(), id))
    return cell->GetText() == text ? ECellText::kSame : ECellText::kOther;
  const CSXGridObjectManager* store = GetStore();
  auto* resting =
      store ? SXCachedCast<const CSXGridRestingCells>(store->GetRestingSource(id)) : nullptr;
  bool same = false;
  if (!resting || !resting->HoldsText(id, text, same)) return ECellText::kNoCell;
  return same ? ECellText::kSame : ECellText::kOther;
}

void CSXGridControlRow::MakeRestingCells() {
  for (int32_t c = 0; c < GetCellCount(); ++c) {
    // Called for its effect, the result being dropped: GetCell turns the record into an object.
    // The PeekCell test spares cells already made.
    if (!PeekCell(c)) GetCell(c);
  }
}

// Gives a cell made from its record the column index it lacks, which is the place of its id in the
// list. With ids 7, 9, 12, cell 9 gets index 1. A cell not in the list keeps the index it has.
void CSXGridControlRow::AdoptMadeCell(CSXGridControlCell& cell) {
  const auto& cells = GetCells();
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] == cell.GetID()) {
      cell.SetColumnIndex(static_cast<int32_t>(i));
      return;
    }
  }
}

// Returns the keeper when the cell can be changed in its record; null sends the caller on to the
// made cell. A non-null result also vouches for the column being in range, which SetCellText and
// SetCellFlags rely on when they index the list.
CSXGridRestingCells* CSXGridControlRow::ChangeableAtRest(int32_t column) const {
  const CSXGridCellList& cells = GetCells();
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return nullptr;
  CSXGridControlContext* context = GetGridContext();
  CSXGridRestingCells* resting = context ? context->GetRestingCells() : nullptr;
  return resting && resting->MayChange(cells[static_cast<size_t>(column)]) ? resting : nullptr;
}

void CSXGridControlRow::SetCellText(int32_t column, const SXString& text) {
  if (CSXGridRestingCells* resting = ChangeableAtRest(column)) {
    const int32_t id = GetCells()[static_cast<size_t>(column)];
    // The record is changed as a whole, so the present values are read first and the other ones go
    // back unaltered. If the keeper refuses the change, the cell is made below and set there.
    SXGridRestingValues values = resting->ValuesOf(id);
    values.text = text;
    if (resting->Change(id, values)) return;
  }
  if (CSXGridControlCell* cell = GetCell(column)) cell->SetText(text);
}

void CSXGridControlRow::SetCellFlags(int32_t column, uint32_t mask, bool on) {
  if (CSXGridRestingCells* resting = ChangeableAtRest(column)) {
    const int32_t id = GetCells()[static_cast<size_t>(column)];
    SXGridRestingValues values = resting->ValuesOf(id);
    // With flags 0101 and mask 0110, switching on gives 0111 and switching off gives 0001; bits
    // outside the mask stay.
    values.flags = on ? (values.flags | mask) : (values.flags & ~mask);
    if (resting->Change(id, values)) return;
  }
  if (CSXGridControlCell* cell = GetCell(column)) cell->SetFlags(mask, on);
}

// Returns the place the cell really got, which differs from the column asked for when that lies
// past the end, or -1 when no cell could be created or inserted.
int32_t CSXGridControlRow::AddCell(int32_t column) {
  SXGridUpdateScope scope(*this);
  auto* cell = SXGridCreate<CSXGridControlCell>(GetStore());
  if (!cell) return -1;
  // The owner is the cell's way to its row: GetRow, and with it the inherited style and the header
  // text, depend on it.
  cell->SetOwner(this);
  CSXGridObjectManager* store = GetStore();
  if (!store->IsLoading()) SXGridHearStyle(*cell, SXGridDefaultStyleOf(*this));
  return InsertCell(column, cell);
}

int32_t CSXGridControlRow::InsertCell(int32_t index, CSXGridControlCell* cell) {
  SXGridUpdateScope scope(*this);
  CSXGridRowProp* f = WriteRow();
  if (!f) return -1;
  // Any index is accepted. In a row of three cells, -5 inserts at 0, 1 inserts at 1, and 7 appends
  // at 3.
  if (index < 0) index = 0;
  int32_t position = 0;
  // A null cell is stored as -1, so the column keeps its place in the row without a cell.
  const int32_t id = cell ? cell->GetID() : -1;
  if (static_cast<size_t>(index) < f->cells.size()) {
    f->cells.insert(static_cast<size_t>(index), id);
    position = index;
  } else {
    f->cells.push_back(id);
    position = static_cast<int32_t>(f->cells.size()) - 1;
  }
  // The cells behind the new one have moved by one place, and their stored column indexes must
  // follow the list.
  RenumberCells();
  return position;
}

bool CSXGridControlRow::RemoveCell(int32_t index) {
  if (index < 0 || index >= GetCellCount()) return false;
  SXGridUpdateScope scope(*this);
  // Made first, so that the step deletes it and an undo brings it back.
  CSXGridControlCell* cell = GetCell(index);
  CSXGridRowProp* f = WriteRow();
  if (!f) return false;
  f->cells.erase(static_cast<size_t>(index));
  if (cell && !cell->IsDeleted()) cell->MarkDeleted();
  // Closes the gap: after removing place 1 of three cells, the last one goes from index 2 to 1.
  RenumberCells();
  return true;
}

// Brings the column index of made cells in line with their place in the id list. Cells at rest are
// passed over but still counted, so a made cell behind two of them gets 2.
void CSXGridControlRow::RenumberCells() {
  CSXGridObjectManager* store = GetStore();
  int32_t i = 0;
  for (int32_t id : GetCells()) {
    if (CSXGridControlCell* cell = SXGridMadeCell(store, id)) cell->SetColumnIndex(i);
    ++i;
  }
}

void CSXGridControlRow::SetHeight(double height, double) {
  // The reference looks into the current block, which WriteFields may replace; the new value is
  // therefore worked out completely before the write.
  const SXGridRowFields& r = ReadFields();
  const double value = Clamp(height, r.minHeight, r.maxHeight);
  const double old = r.height;
  // Tested after clamping: asking for 80 on a row of height 50 with maximum 50 gives 50 again and
  // stops here.
  if (std::fabs(value - old) <= kHeightTolerance) return;
  SXGridUpdateScope scope(*this);
  if (auto* f = WriteFields()) f->height = value;
  if (CSXGridControlContext* c = GetGridContext()) {
    c->SetLayoutFlag(CSXGridControlContext::kRowsLayout);
    c->SetLayoutFlag(CSXGridControlContext::kRowHeights);
    c->SetLayoutFlag(CSXGridControlContext::kExtent);
  }
}

double CSXGridControlRow::GetHeight() const {
  return ReadFields().height;
}

void CSXGridControlRow::SetMinHeight(double value) {
  const SXGridRowFields& r = ReadFields();
  // The minimum may not pass a maximum that is set: 60 with a maximum of 50 is stored as 50.
  if (r.maxHeight > -1.0 && value > r.maxHeight) value = r.maxHeight;
  if (std::fabs(value - r.minHeight) <= kHeightTolerance) return;
  SXGridUpdateScope scope(*this);
  if (auto* f = WriteFields()) f->minHeight = value;
  // Runs the present height through the limits again: a row of 20 whose minimum becomes 30 grows
  // to 30, while a lowered minimum leaves the height alone.
  SetHeight(GetHeight());
}

void CSXGridControlRow::SetMaxHeight(double value) {
  if (ReadFields().maxHeight == value) return;
  SXGridUpdateScope scope(*this);
  if (auto* f = WriteFields()) f->maxHeight = value;
  // Brings a row that is now too high down to the limit: height 40 with a new maximum of 25
  // becomes 25.
  SetHeight(GetHeight());
}

double CSXGridControlRow::GetMinHeight() const {
  return ReadFields().minHeight;
}

double CSXGridControlRow::GetMaxHeight() const {
  return ReadFields().maxHeight;
}

// An equal value returns before the write, because writing could cost the row its shared block for
// nothing. SetFlag and SetValue keep the same rule.
void CSXGridControlRow::SetResizable(bool resizable) {
  if (IsResizable() == resizable) return;
  if (auto* f = WriteFields()) f->resizable = resizable;
}

bool CSXGridControlRow::IsResizable() const {
  return ReadFields().resizable;
}

void CSXGridControlRow::SetFlag(bool flag) {
  if (GetFlag() == flag) return;
  if (auto* f = WriteFields()) f->flag = flag;
}

bool CSXGridControlRow::GetFlag() const {
  return ReadFields().flag;
}

void CSXGridControlRow::SetValue(uint32_t value) {
  if (GetValue() == value) return;
  if (auto* f = WriteFields()) f->value = value;
}

uint32_t CSXGridControlRow::GetValue() const {
  return ReadFields().value;
}

// The pointer is kept outside the fields: Serialize does not store it, and the row's destructor
// does not free it.
void CSXGridControlRow::SetDataObject(void* data) {
  dataObject_ = data;
}

void* CSXGridControlRow::GetDataObject() const {
  return dataObject_;
}

void CSXGridControlRow::SetVisible(bool visible) {
  visible_ = visible;
  if (visible) return;
  auto* select = dynamic_cast<CSXGridControlSelectManager*>(GetGrid());
  // The focus is held as a visible index, so it is compared with that and not with the row number.
  // Without the test for 0 or above, a row at -1 would match a grid without focus.
  if (select && visibleIndex_ >= 0 && select->GetFocusRow() == visibleIndex_) {
    // A hidden row must not keep the focus, so it is taken away altogether rather than moved to a
    // neighbour.
    select->SetFocusCell(-1, -1, true);
  }
}

CSXGridControlStyle* CSXGridControlRow::GetOwnStyle() const {
  return ReadFields().ownStyle.Get();
}

// The row's own style comes first. Then a styleId below 1 means the default style, and any other
// id is looked up in the store. Null is possible, and callers have to allow for it.
CSXGridControlStyle* CSXGridControlRow::GetStyle(bool) const {
  const SXGridRowFields& r = ReadFields();
  if (CSXGridControlStyle* own = r.ownStyle.Get()) return own;
  if (r.styleId < 1) return SXGridDefaultStyleOf(*this);
  return StyleById(*this, r.styleId);
}

// Must run after each change of what GetStyle returns, since the grid hears only of styles
// registered with it. Cells at rest are skipped.
void CSXGridControlRow::RelistenToStyle() {
  if (!IsDeleted()) SXGridHearStyle(*this, GetStyle());
  // Cells without a style of their own draw with the row's: they follow it.
  CSXGridObjectManager* store = GetStore();
  for (int32_t id : GetCells()) {
    if (CSXGridControlCell* cell = SXGridMadeCell(store, id)) cell->RelistenToStyle();
  }
}

void CSXGridControlRow::RedrawIfListed() {
  CSXGridControlHeaderManager* grid = GetGrid();
  // The second argument goes with the kind of index passed: false with the row number here, true
  // with the visible index in OnStyleChanged. A negative number means that the row is not listed
  // and needs no drawing.
  if (grid && rowNumber_ >= 0) grid->InvalidateRow(rowNumber_, false);
}

// The field is written first, because RelistenToStyle registers the style that GetStyle then
// finds. Null takes the own style away, and the row falls back to its styleId or the default.
void CSXGridControlRow::SetOwnStyle(CSXGridControlStyle* style) {
  if (GetOwnStyle() == style) return;
  if (auto* f = WriteFields()) f->ownStyle.Set(style);
  RelistenToStyle();
  RedrawIfListed();
}

int32_t CSXGridControlRow::GetStyleId() const {
  return ReadFields().styleId;
}

// An own style still goes before the id, so on a row that has one the new id changes nothing
// visible until the own style is removed.
void CSXGridControlRow::SetStyleId(int32_t id) {
  if (GetStyleId() == id) return;
  if (auto* f = WriteFields()) f->styleId = id;
  RelistenToStyle();
  RedrawIfListed();
}

// Makes the new style from the one in effect, so the row starts from its present look and can then
// be changed alone. Later calls return the same style. Null when there is no style manager.
CSXGridControlStyle* CSXGridControlRow::MakeOwnStyle() {
  if (CSXGridControlStyle* own = GetOwnStyle()) return own;
  auto* manager = SXGridManager<CSXGridControlStyleManager>(GetStore());
  if (!manager) return nullptr;
  SXGridUpdateScope scope(*this);
  CSXGridControlStyle* style = manager->CreateStyleFrom(GetStyle(), true);
  SetOwnStyle(style);
  return style;
}

// Null or a style of another kind is ignored, so this call cannot remove an own style;
// SetOwnStyle(nullptr) does that.
void CSXGridControlRow::SetContainerStyle(ISXGridStyle* style) {
  if (auto* grid = dynamic_cast<CSXGridControlStyle*>(style)) SetOwnStyle(grid);
}

void CSXGridControlRow::OnStyleChanged() {
  CSXGridControlHeaderManager* grid = GetGrid();
  if (grid && visibleIndex_ >= 0) grid->InvalidateRow(visibleIndex_, true);
}

void CSXGridControlRow::OnDelete() {
  // Cells at rest are made, so that they go with the row and an undo brings them back.
  MakeRestingCells();
  CSXGridObjectManager* store = GetStore();
  // A cell can have been deleted earlier on its own, hence the test before marking it.
  for (int32_t id : GetCells()) {
    if (CSXGridControlCell* cell = SXGridMadeCell(store, id); cell && !cell->IsDeleted())
      cell->MarkDeleted();
  }
  // Only the own style goes with the row. One reached by styleId, or the default, may be in use by
  // others and stays.
  if (CSXGridControlStyle* own = GetOwnStyle()) {
    if (auto* manager = SXGridManager<CSXGridControlStyleManager>(GetStore())) {
      manager->RemoveStyle(own);
    }
  }
}

// Column indexes and style listening are not among the row's fields, so bringing the fields back
// does not bring them back.
void CSXGridControlRow::OnRestored() {
  RelistenToStyle();
  RenumberCells();
}

// The order of the values is the file format: base data, cell count, cell ids, then the fields.
// Reading below repeats it step by step, and a change on one side alone would shift everything
// behind it.
void CSXGridControlRow::Serialize(CSXArch& ar) {
  CSXGridControlObject::Serialize(ar);
  CSXGridObjectManager* store = GetStore();
  if (ar.IsStoring()) {
    const CSXGridCellList& cells = ReadCells();
    const SXGridRowFields& r = ReadFields();
    ar.WriteLong(static_cast<int32_t>(cells.size()));
    for (int32_t id : cells) store->WriteObjectId(ar, id);
    ar.WriteBool(r.flag);
    ar.WriteDouble(r.height);
    ar.WriteUInt32(r.value);
    ar.WriteBool(r.resizable);
    ar.WriteDouble(r.minHeight);
    ar.WriteDouble(r.maxHeight);
    ar.WriteLong(r.styleId);
    store->WriteObjectRef(ar, r.ownStyle);
    return;
  }
  CSXGridRowProp* row = WriteRow();
  if (!row) return;
  // Reading into a row that already has cells replaces them; the made ones are marked deleted
  // before their ids are dropped.
  for (int32_t id : row->cells) {
    if (CSXGridControlCell* cell = SXGridMadeCell(store, id); cell && !cell->IsDeleted())
      cell->MarkDeleted();
  }
  row->cells.clear();
  int32_t count = 0;
  ar.ReadLong(count);
  // The count comes from the file and is checked, at 4 bytes per id, before Reset makes room for
  // that many. A negative count is refused as well.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
    ar.SetError();
    return;
  }
  // Read where the ids lie: the load binds them there.
  int32_t* ids = row->cells.Reset(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) store->ReadObjectId<CSXGridControlCell>(ar, ids[i]);
  if (ar.HasError()) return;
  // Taken once, after the ids were read without error, and used for all the fields: the style
  // reference is read into this block and must stay in it.
  SXGridRowFields* f = &row->WriteFields();
  ar.ReadBool(f->flag);
  ar.ReadDouble(f->height);
  ar.ReadUInt32(f->value);
  ar.ReadBool(f->resizable);
  ar.ReadDouble(f->minHeight);
  ar.ReadDouble(f->maxHeight);
  ar.ReadLong(f->styleId);
  store->ReadObjectRef(ar, f->ownStyle);
  // Heights no row can have (a damaged file's NaN or infinity) would reach the layout's
  // integer conversions: the file is refused.
  if (!std::isfinite(f->height) || !std::isfinite(f->minHeight) || !std::isfinite(f->maxHeight)) {
    ar.SetError();
    return;
  }
  // References still to be bound point into the block.
  if (f->ownerId == -1 && f->ownStyle.GetID() == -1 && !ar.HasError()) ShareLoadedFields();
}

// ---- cell ----

bool SXGridCellFields::Equals(const SXGridCellFields& o) const {
  // Sizes by their bits: loaded cells share a block only when they store the same bytes.
  return flags == o.flags && text == o.text && SXSameBits(extentWidth, o.extentWidth) &&
         SXSameBits(extentHeight, o.extentHeight) && contentKind == o.contentKind &&
         SXSameRef(ownStyle, o.ownStyle) && styleId == o.styleId;
}

CSXGridControlCell::CSXGridControlCell(CSXGridContextBase* context)
    : CSXGridControlObject(context) {}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlCell::CreateStateData() const {
  return std::make_unique<TSXGridProp<SXGridCellFields>>();
}

CSXGridControlHeaderManager* CSXGridControlCell::GetGrid() const {
  CSXGridControlContext* c = GetGridContext();
  return c ? c->GetGridControl() : nullptr;
}

// Null for a cell without an owner or with one that is not a row; the methods that need the row
// test for it.
CSXGridControlRow* CSXGridControlCell::GetRow() const {
  return dynamic_cast<CSXGridControlRow*>(GetOwner());
}

// In a fixed row the text shown is the title of the column at column_, taken afresh on each call,
// so a changed title needs no write to the cell. A missing column header gives an empty text. This
// depends on RenumberCells keeping column_ right.
SXString CSXGridControlCell::GetText() const {
  CSXGridControlRow* row = GetRow();
  CSXGridControlRowContainer* container = row ? row->GetContainer() : nullptr;
  if (container && container->IsFixedRowContainer()) {
    CSXGridControlHeaderManager* grid = GetGrid();
    CSXGridControlColumnHeader* column = grid ? grid->GetColumnHeader(column_) : nullptr;
    return column ? column->GetTitle() : SXString();
  }
  return GetStoredText();
}

SXString CSXGridControlCell::GetStoredText() const {
  return Read<SXGridCellFields>().text;
}

void CSXGridControlCell::SetText(const SXString& text) {
  SXGridUpdateScope scope(*this);
  if (auto* f = Write<SXGridCellFields>()) f->text = text;
  // The stored extent belongs to the old text; the mark makes the next UpdateLayout measure again.
  layoutStale_ = true;
}

void CSXGridControlCell::SetFlags(uint32_t mask, bool on) {
  SXGridUpdateScope scope(*this);
  if (auto* f = Write<SXGridCellFields>()) f->flags = on ? (f->flags | mask) : (f->flags & ~mask);
}

bool CSXGridControlCell::TestFlags(uint32_t mask) const {
  // True as soon as one bit of the mask is set: flags 4 with mask 6 passes, though bit 2 is
  // missing.
  return (GetFlags() & mask) != 0;
}

uint32_t CSXGridControlCell::GetFlags() const {
  return Read<SXGridCellFields>().flags;
}

uint32_t CSXGridControlCell::GetFlagField(uint32_t mask, int shift) const {
  // Cuts out a field of several bits. For the vertical alignment in bits 18-19, flags 0xA0000 with
  // mask 0xC0000 leave 0x80000, which shifted by 18 is 2.
  return (GetFlags() & mask) >> shift;
}

void CSXGridControlCell::SetContentKind(int32_t kind) {
  if (GetContentKind() == kind) return;
  if (auto* f = Write<SXGridCellFields>()) f->contentKind = kind;
}

int32_t CSXGridControlCell::GetContentKind() const {
  return Read<SXGridCellFields>().contentKind;
}

void CSXGridControlCell::SetTextExtent(double width, double height) {
  const SXGridCellFields& r = Read<SXGridCellFields>();
  // Measuring again with the same result ends here and writes no state.
  if (r.extentWidth == width && r.extentHeight == height) return;
  if (auto* f = Write<SXGridCellFields>()) {
    f->extentWidth = width;
    f->extentHeight = height;
  }
}

SXPointD CSXGridControlCell::GetTextExtent() const {
  const SXGridCellFields& r = Read<SXGridCellFields>();
  return {r.extentWidth, r.extentHeight};
}

// Created on first use, so a cell without icons, pictures or an editor carries only an empty
// pointer.
CSXGridControlCell::SExtras& CSXGridControlCell::Extras() {
  if (!extras_) extras_ = std::make_unique<SExtras>();
  return *extras_;
}

const std::vector<TKBMContext*>& CSXGridControlCell::GetIcons() const {
  // One empty list serves the cells that have no extras, so that reading the icons never
  // allocates.
  static const std::vector<TKBMContext*> kNone;
  return extras_ ? extras_->icons : kNone;
}

void CSXGridControlCell::SetInplaceEditor(CSXCustomInplaceEdit* editor) {
  // Clearing the editor of a cell without extras would only allocate them to store null.
  // SetPicture follows the same rule.
  if (editor || extras_) Extras().editor = editor;
}

void CSXGridControlCell::SetPicture(int slot, TKBMContext* picture) {
  if (slot < 0 || slot >= 3 || (!picture && !extras_)) return;
  Extras().pictures[slot] = picture;
}

TKBMContext* CSXGridControlCell::GetPicture(int slot) const {
  return (slot >= 0 && slot < 3 && extras_) ? extras_->pictures[slot] : nullptr;
}

int32_t CSXGridControlCell::IconIndexAt(const SXRectD& rect, const SXPointD& point) const {
  const std::vector<TKBMContext*>& icons = GetIcons();
  for (size_t i = 0; i < icons.size(); ++i) {
    const double w = icons[i] ? icons[i]->GetWidth() : 0.0;
    const double index = static_cast<double>(i);
    // Icons stand side by side with one unit before each. With left 100 and width 16, the first
    // spans 101 to 117 and the second 118 to 134. The start is worked out from the icon's own
    // width, so the places fit a row of icons of equal width.
    const double start = rect.left + index * w + index + 1.0;
    const double end = start + w;
    // An icon that does not fit whole is no target, and the search ends: with right at 130, the
    // second icon above is never hit. Only x is tested; y is up to the caller.
    if (end >= rect.right) break;
    if (point.x > start && point.x < end) return static_cast<int32_t>(i);
  }
  return -1;
}

bool CSXGridControlCell::UpdateLayout() {
  if (!layoutStale_) return true;
  CSXGridControlHeaderManager* grid = GetGrid();
  if (grid && column_ >= 0 && column_ < grid->GetColumnCount()) {
    CSXGridControlColumnHeader* column = grid->GetColumnHeader(column_);
    // Measures against the column's present width, or 0.0 when the column has no header object.
    grid->LayoutCellText(*this, column ? column->GetWidth() : 0.0);
  }
  layoutStale_ = false;
  return true;
}

bool CSXGridControlCell::IsFocused() const {
  auto* select = dynamic_cast<CSXGridControlSelectManager*>(GetGrid());
  CSXGridControlRow* row = GetRow();
  if (!select || !row) return false;
  int32_t r = -1;
  int32_t c = -1;
  select->GetFocusCell(r, c);
  // The select manager counts visible rows and display positions, while column_ is the place in
  // the row's list. For a cell of column 0 displayed at position 2, c must be 2. The test for 0 or
  // above keeps a row at -1 from matching when there is no focus.
  return r >= 0 && r == row->GetVisibleIndex() && c == GetGrid()->GetDisplayPosition(column_);
}

bool CSXGridControlCell::IsSelected() const {
  auto* select = dynamic_cast<CSXGridControlSelectManager*>(GetGrid());
  CSXGridControlRow* row = GetRow();
  if (!select || !row) return false;
  // Takes the visible row and the display position, as IsFocused does, not the row number and
  // column_.
  return select->IsCellSelected(row->GetVisibleIndex(), GetGrid()->GetDisplayPosition(column_));
}

CSXGridControlStyle* CSXGridControlCell::GetOwnStyle() const {
  return Read<SXGridCellFields>().ownStyle.Get();
}

// The nearest style wins: the cell's own, then its styleId, then the row's, then the default. With
// ownOnly the search ends after the first step.
CSXGridControlStyle* CSXGridControlCell::GetStyle(bool ownOnly) const {
  const SXGridCellFields& r = Read<SXGridCellFields>();
  if (CSXGridControlStyle* own = r.ownStyle.Get()) return own;
  if (ownOnly) return nullptr;
  if (r.styleId >= 1) return StyleById(*this, r.styleId);
  // The row's style may itself be null, so the default is still tried after it.
  if (CSXGridControlRow* row = GetRow()) {
    if (CSXGridControlStyle* style = row->GetStyle()) return style;
  }
  return SXGridDefaultStyleOf(*this);
}

void CSXGridControlCell::RelistenToStyle() {
  if (!IsDeleted()) SXGridHearStyle(*this, GetStyle());
}

void CSXGridControlCell::SetOwnStyle(CSXGridControlStyle* style) {
  if (GetOwnStyle() == style) return;
  if (auto* f = Write<SXGridCellFields>()) f->ownStyle.Set(style);
  RelistenToStyle();
}

int32_t CSXGridControlCell::GetStyleId() const {
  return Read<SXGridCellFields>().styleId;
}

void CSXGridControlCell::SetStyleId(int32_t id) {
  if (GetStyleId() == id) return;
  if (auto* f = Write<SXGridCellFields>()) f->styleId = id;
  RelistenToStyle();
}

// Starts from the style in effect, which may be the row's: the cell keeps its look but no longer
// follows the row's choice of style.
CSXGridControlStyle* CSXGridControlCell::MakeOwnStyle() {
  if (CSXGridControlStyle* own = GetOwnStyle()) return own;
  auto* manager = SXGridManager<CSXGridControlStyleManager>(GetStore());
  if (!manager) return nullptr;
  SXGridUpdateScope scope(*this);
  CSXGridControlStyle* style = manager->CreateStyleFrom(GetStyle(), true);
  SetOwnStyle(style);
  return style;
}

void CSXGridControlCell::SetContainerStyle(ISXGridStyle* style) {
  if (auto* grid = dynamic_cast<CSXGridControlStyle*>(style)) SetOwnStyle(grid);
}

void CSXGridControlCell::OnStyleChanged() {
  CSXGridControlRow* row = GetRow();
  CSXGridControlHeaderManager* grid = GetGrid();
  // Asking the row for the cell at column_ makes sure that this cell is still the one standing
  // there; a cell taken out of the row must not redraw its successor's place.
  if (grid && row && row->GetRowNumber() >= 0 && row->GetCell(column_) == this) {
    grid->InvalidateCell(row->GetRowNumber(), column_, false);
  }
}

void CSXGridControlCell::Serialize(CSXArch& ar) {
  CSXGridControlObject::Serialize(ar);
  CSXGridObjectManager* store = GetStore();
  if (ar.IsStoring()) {
    const SXGridCellFields& r = Read<SXGridCellFields>();
    ar.WriteUInt32(r.flags);
    ar.WriteWString(r.text);
    ar.WriteDouble(r.extentWidth);
    ar.WriteDouble(r.extentHeight);
    ar.WriteLong(r.contentKind);
    ar.WriteLong(r.styleId);
    store->WriteObjectRef(ar, r.ownStyle);
    return;
  }
  auto* f = Write<SXGridCellFields>();
  if (!f) return;
  ar.ReadUInt32(f->flags);
  // Emptied first, so that no text from before the load remains if the read fails.
  f->text.clear();
  ar.ReadWString(f->text);
  ar.ReadDouble(f->extentWidth);
  ar.ReadDouble(f->extentHeight);
  // Outside the load of a whole set there is no older version to honour.
  const int32_t version = store->GetStoredKernelVersion();
  // Sets stored with a version below 2 hold one more long at this point. It has to be read and
  // dropped, or contentKind and styleId would each take the value before their own.
  if (version >= 0 && version < 2) {
    int32_t dropped = 0;
    ar.ReadLong(dropped);
  }
  ar.ReadLong(f->contentKind);
  ar.ReadLong(f->styleId);
  store->ReadObjectRef(ar, f->ownStyle);
  // The extents just read are not relied on: the text is measured again at the next UpdateLayout.
  layoutStale_ = true;
  // A reference still to be bound points into this block.
  if (f->ownStyle.GetID() == -1 && !ar.HasError()) ShareLoadedFields();
}

// Fills a cell made from its resting record. The values go in as one block and the owner is set
// directly; the column index is not part of them and comes from AdoptMadeCell.
void CSXGridControlCell::TakeRestingValues(const SXGridCellFields& values,
                                           CSXGridControlObject* owner) {
  if (auto* f = Write<SXGridCellFields>()) *f = values;
  owner_.Set(owner);
  layoutStale_ = true;
  ShareLoadedFields();
}

void CSXGridControlCell::ShareLoadedFields() {
  using Prop = TSXGridProp<SXGridCellFields>;
  CSXGridControlContext* context = GetGridContext();
  auto* state = static_cast<Prop*>(PeekCurrentState());
  if (!context || !state) return;
  // A few: the cells of one row are read one after the other, one per column.
  constexpr size_t kRecent = 8;
  CSXGridControlContext::SCellValues& values = context->CellValues();
  for (const auto& recent : values.recent) {
    const auto& other = static_cast<const Prop&>(*recent);
    if (other.IsEqual(*state)) {
      state->CopyFrom(other);
      return;
    }
  }
  values.Remember(state->ShareCopy(), kRecent);
}

// True for one common block, not for equal values in two blocks. A cell without a current state
// shares nothing.
bool CSXGridControlCell::SharesFieldsWith(const CSXGridControlCell& other) const {
  const CSXStateUndoObjectData* mine = PeekCurrentState();
  const CSXStateUndoObjectData* theirs = other.PeekCurrentState();
  return mine && theirs && mine->GetSharedBlock() == theirs->GetSharedBlock();
}

// A large outline holds a row per topic and a few made cells: both come from one pool.
static_assert(sizeof(CSXGridControlRow) <= sizeof(CSXGridControlCell));
