/*
 * Holds the grid's column model: the fields of a column, the list of columns with the order they
 * are shown in, and the header row. State sits in snapshot structs reached through Read and Write,
 * and a column refers back to its grid through the context. A column index is a place in the
 * column list, a display position a place in the display order, and a hidden column has the first
 * but not the second. A width change runs from the column as a broadcast to the manager, which
 * flags the layout and redraws. A load runs OnBeginLoad, then Serialize, then OnEndLoad or
 * OnLoadFailed, with ValidateLoaded judging the set that was read.
 */
#include "outline/grid/CSXGridControlHeaderManager.h"

#include <algorithm>
#include <set>

#include "framework/io/CSXArch.h"
#include "framework/rtti/SXCachedCast.h"
#include "outline/grid/CSXGridControlContext.h"
#include "outline/grid/CSXGridIdMarks.h"
#include "outline/grid/CSXGridRestingCells.h"

SX_IMPLEMENT_RTTI(CSXGridControlColumnHeader, CSXGridControlLinked)
SX_IMPLEMENT_RTTI(CSXGridControlHeaderManager, CSXGridControlManager, CSXGridControlRowContainer)

namespace {
// A limit counts if it is above -1, so the default of -1 means no limit while 0 is a real one. The
// maximum is applied last and wins when the two conflict: 40 with a minimum of 50 and a maximum of
// 30 becomes 50, then 30.
double ClampWidth(double value, double minimum, double maximum) {
  if (minimum > -1.0 && value < minimum) value = minimum;
  if (maximum > -1.0 && value > maximum) value = maximum;
  return value;
}
}  // namespace

// ---- column header ----

bool SXGridColumnFields::Equals(const SXGridColumnFields& o) const {
  // Covers the fields that are never stored as well, checkBox and editor. A field added to the
  // struct has to be added here too, or two states that differ in it alone compare as equal.
  return EqualsBase(o) && value == o.value && width == o.width && caption == o.caption &&
         checkBox == o.checkBox && flag == o.flag && resizable == o.resizable &&
         minWidth == o.minWidth && maxWidth == o.maxWidth && option == o.option &&
         contentKind == o.contentKind && editor == o.editor && columnIndex == o.columnIndex;
}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlColumnHeader::CreateStateData() const {
  // The struct named here must be the one the accessors pass to Read and Write, since those take
  // the snapshot to be of that type.
  return std::make_unique<TSXGridProp<SXGridColumnFields>>();
}

// Null for a column without a context, so callers test the result before using it.
CSXGridControlHeaderManager* CSXGridControlColumnHeader::GetGrid() const {
  CSXGridControlContext* c = GetGridContext();
  return c ? c->GetGridControl() : nullptr;
}

// The width is clamped before the comparison, so a request beyond a limit the column already sits
// at changes nothing and sends nothing. With a maximum of 80 and a width of 80, asking for 200
// returns early.
void CSXGridControlColumnHeader::SetWidth(double width) {
  const SXGridColumnFields& r = Read<SXGridColumnFields>();
  const double value = ClampWidth(width, r.minWidth, r.maxWidth);
  // Copied before Write, as the reference may no longer show the old width afterwards. The message
  // carries the address of this local, so a listener has to read it during the broadcast and must
  // not keep it.
  double old = r.width;
  if (value == old) return;
  if (auto* f = Write<SXGridColumnFields>()) f->width = value;
  // The width affects both the placing of the columns and the total extent, hence the two flags.
  if (CSXGridControlContext* c = GetGridContext()) {
    c->SetLayoutFlag(CSXGridControlContext::kColumnsLayout);
    c->SetLayoutFlag(CSXGridControlContext::kExtent);
  }
  CSXNotificationMessage message(0, GetColumnIndex(), reinterpret_cast<intptr_t>(&old), this, 1);
  BroadcastNotification(&message);
}

double CSXGridControlColumnHeader::GetWidth() const {
  // A column outside a grid has position -1 and so reports 0 like a hidden one. The position is
  // found by a search through the display order, which makes this dearer than GetStoredWidth.
  return GetDisplayPosition() >= 0 ? GetStoredWidth() : 0.0;
}

double CSXGridControlColumnHeader::GetStoredWidth() const {
  return Read<SXGridColumnFields>().width;
}

// The lower limit of the width, with -1 or less meaning none; GetMaxHeight gives the upper one in
// the same way.
double CSXGridControlColumnHeader::GetMinHeight() const {
  return Read<SXGridColumnFields>().minWidth;
}

double CSXGridControlColumnHeader::GetMaxHeight() const {
  return Read<SXGridColumnFields>().maxWidth;
}

void CSXGridControlColumnHeader::SetMinWidth(double value) {
  if (GetMinHeight() == value) return;
  if (auto* f = Write<SXGridColumnFields>()) f->minWidth = value;
  // Clamps the present width to the new limit. It starts from the stored width because GetWidth
  // gives 0 for a hidden column, which would overwrite the width it should have when shown again.
  SetWidth(GetStoredWidth());
}

void CSXGridControlColumnHeader::SetMaxWidth(double value) {
  if (GetMaxHeight() == value) return;
  if (auto* f = Write<SXGridColumnFields>()) f->maxWidth = value;
  // Narrowing loses the old width: at 100, a maximum of 80 leaves 80, and raising the maximum
  // later does not bring 100 back.
  SetWidth(GetStoredWidth());
}

// An equal caption returns before Write. Unlike SetWidth, a change here sets no layout flag and
// broadcasts nothing.
void CSXGridControlColumnHeader::SetTitle(const SXString& caption) {
  if (GetTitle() == caption) return;
  if (auto* f = Write<SXGridColumnFields>()) f->caption = caption;
}

SXString CSXGridControlColumnHeader::GetTitle() const {
  return Read<SXGridColumnFields>().caption;
}

void CSXGridControlColumnHeader::SetInplaceEditParam(CSXCustomInplaceEdit* editor) {
  if (GetInplaceEditor() != editor) {
    if (auto* f = Write<SXGridColumnFields>()) f->editor = editor;
  }
  // Runs even when the pointer is unchanged, and also for null, so an override of
  // AttachInplaceEditor must expect repeated and null editors.
  if (CSXGridControlHeaderManager* grid = GetGrid()) grid->AttachInplaceEditor(editor);
}

CSXCustomInplaceEdit* CSXGridControlColumnHeader::GetInplaceEditor() const {
  return Read<SXGridColumnFields>().editor;
}

void CSXGridControlColumnHeader::SetContentKind(int32_t kind) {
  if (GetContentKind() == kind) return;
  if (auto* f = Write<SXGridColumnFields>()) f->contentKind = kind;
}

int32_t CSXGridControlColumnHeader::GetContentKind() const {
  return Read<SXGridColumnFields>().contentKind;
}

void CSXGridControlColumnHeader::SetCheckBox(bool on) {
  if (IsCheckBox() == on) return;
  if (auto* f = Write<SXGridColumnFields>()) f->checkBox = on;
}

bool CSXGridControlColumnHeader::IsCheckBox() const {
  return Read<SXGridColumnFields>().checkBox;
}

void CSXGridControlColumnHeader::SetResizable(bool on) {
  if (IsResizable() == on) return;
  if (auto* f = Write<SXGridColumnFields>()) f->resizable = on;
}

bool CSXGridControlColumnHeader::IsResizable() const {
  return Read<SXGridColumnFields>().resizable;
}

void CSXGridControlColumnHeader::SetColumnValue(int32_t value) {
  if (GetColumnValue() == value) return;
  if (auto* f = Write<SXGridColumnFields>()) f->value = value;
}

int32_t CSXGridControlColumnHeader::GetColumnValue() const {
  return Read<SXGridColumnFields>().value;
}

void CSXGridControlColumnHeader::SetColumnFlag(bool flag) {
  if (GetColumnFlag() == flag) return;
  if (auto* f = Write<SXGridColumnFields>()) f->flag = flag;
}

bool CSXGridControlColumnHeader::GetColumnFlag() const {
  return Read<SXGridColumnFields>().flag;
}

void CSXGridControlColumnHeader::SetColumnOption(int32_t option) {
  if (GetColumnOption() == option) return;
  if (auto* f = Write<SXGridColumnFields>()) f->option = option;
}

int32_t CSXGridControlColumnHeader::GetColumnOption() const {
  return Read<SXGridColumnFields>().option;
}

int32_t CSXGridControlColumnHeader::GetColumnIndex() const {
  return Read<SXGridColumnFields>().columnIndex;
}

// Records the number without moving the column. RenumberColumns calls it to keep the number equal
// to the column's place in the manager's list; a different value would make lookups by index find
// another column.
void CSXGridControlColumnHeader::SetColumnIndex(int32_t index) {
  if (GetColumnIndex() == index) return;
  if (auto* f = Write<SXGridColumnFields>()) f->columnIndex = index;
}

void CSXGridControlColumnHeader::ApplyHeaderValue(int32_t position) {
  if (CSXGridControlHeaderManager* grid = GetGrid()) grid->MoveColumn(GetColumnIndex(), position);
}

int32_t CSXGridControlColumnHeader::GetDisplayPosition() const {
  CSXGridControlHeaderManager* grid = GetGrid();
  return grid ? grid->GetDisplayPosition(GetColumnIndex()) : -1;
}

// Reading must follow the order of writing exactly, as the fields carry no tags.
void CSXGridControlColumnHeader::Serialize(CSXArch& ar) {
  CSXGridControlObject::Serialize(ar);
  if (ar.IsStoring()) {
    const SXGridColumnFields& r = Read<SXGridColumnFields>();
    ar.WriteLong(r.value);
    ar.WriteDouble(r.width);
    ar.WriteWString(r.caption);
    ar.WriteBool(r.flag);
    ar.WriteBool(r.resizable);
    ar.WriteDouble(r.minWidth);
    ar.WriteDouble(r.maxWidth);
    ar.WriteBool(static_cast<uint8_t>(r.option & 0xFF) != 0);
    ar.WriteLong(r.contentKind);
    ar.WriteLong(r.columnIndex);
    return;
  }
  auto* f = Write<SXGridColumnFields>();
  if (!f) return;
  ar.ReadLong(f->value);
  ar.ReadDouble(f->width);
  // Emptied first, so a read that delivers nothing leaves an empty caption instead of an earlier
  // one.
  f->caption.clear();
  ar.ReadWString(f->caption);
  ar.ReadBool(f->flag);
  ar.ReadBool(f->resizable);
  ar.ReadDouble(f->minWidth);
  ar.ReadDouble(f->maxWidth);
  uint8_t option = 0;
  ar.ReadByte(option);
  f->option = option;
  ar.ReadLong(f->contentKind);
  ar.ReadLong(f->columnIndex);
  // A pointer has no meaning in a stored set; the application attaches its editor again after a
  // load.
  f->editor = nullptr;
}

// ---- header manager ----

bool SXGridHeaderFields::Equals(const SXGridHeaderFields& o) const {
  // Includes the grid view's options, so a change to those alone makes two snapshots differ.
  return EqualsBase(o) && SXSameRefs(columns, o.columns) && displayOrder == o.displayOrder &&
         headerRowFixed == o.headerRowFixed && headerValue == o.headerValue &&
         fixedRows == o.fixedRows && fixedColumns == o.fixedColumns && view == o.view;
}

CSXGridControlHeaderManager::CSXGridControlHeaderManager(CSXGridContextBase* context)
    : CSXGridControlManager(context) {}

CSXGridControlHeaderManager::~CSXGridControlHeaderManager() {
  ReleaseRow();
}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlHeaderManager::CreateStateData() const {
  return std::make_unique<TSXGridProp<SXGridHeaderFields>>();
}

int32_t CSXGridControlHeaderManager::GetColumnCount() const {
  return static_cast<int32_t>(Read<SXGridHeaderFields>().columns.size());
}

// Counts shown columns, so it is smaller than GetColumnCount while some are hidden.
int32_t CSXGridControlHeaderManager::GetDisplayedColumnCount() const {
  return static_cast<int32_t>(GetDisplayOrder().size());
}

const std::vector<int32_t>& CSXGridControlHeaderManager::GetDisplayOrder() const {
  return Read<SXGridHeaderFields>().displayOrder;
}

// Takes a column index, not a display position. An index outside the list gives null, which
// GetColumnHeaderAtPosition relies on when it passes on a -1.
CSXGridControlColumnHeader* CSXGridControlHeaderManager::GetColumnHeader(int32_t column) const {
  const auto& columns = Read<SXGridHeaderFields>().columns;
  if (column < 0 || static_cast<size_t>(column) >= columns.size()) return nullptr;
  return columns[static_cast<size_t>(column)].Get();
}

// The inverse of GetColumnAtPosition. With the order [2, 0], column 0 is at position 1 and column
// 1, being hidden, gives -1.
int32_t CSXGridControlHeaderManager::GetDisplayPosition(int32_t column) const {
  const auto& order = GetDisplayOrder();
  auto it = std::find(order.begin(), order.end(), column);
  return it == order.end() ? -1 : static_cast<int32_t>(it - order.begin());
}

int32_t CSXGridControlHeaderManager::GetColumnAtPosition(int32_t position) const {
  const auto& order = GetDisplayOrder();
  if (position < 0 || static_cast<size_t>(position) >= order.size()) return -1;
  return order[static_cast<size_t>(position)];
}

CSXGridControlColumnHeader* CSXGridControlHeaderManager::GetColumnHeaderAtPosition(
    int32_t position) const {
  return GetColumnHeader(GetColumnAtPosition(position));
}

int32_t CSXGridControlHeaderManager::GetFixedColumnCount() const {
  // The stored count may exceed the number of columns: 3 stored with 2 columns gives 2 now, and 3
  // as soon as a third column is added.
  return std::min(GetColumnCount(), Read<SXGridHeaderFields>().fixedColumns);
}

void CSXGridControlHeaderManager::SetFixedColumnCount(int32_t count) {
  // Compares the stored count rather than the capped one, so a count larger than the present
  // number of columns is kept as given.
  if (Read<SXGridHeaderFields>().fixedColumns == count) return;
  SXGridUpdateScope scope(*this);
  if (auto* f = Write<SXGridHeaderFields>()) f->fixedColumns = count;
}

int32_t CSXGridControlHeaderManager::GetFixedRowCount() const {
  return Read<SXGridHeaderFields>().fixedRows;
}

bool CSXGridControlHeaderManager::IsHeaderRowFixed() const {
  return Read<SXGridHeaderFields>().headerRowFixed;
}

double CSXGridControlHeaderManager::GetHeaderValue() const {
  return Read<SXGridHeaderFields>().headerValue;
}

void CSXGridControlHeaderManager::SetHeaderValue(double value) {
  if (GetHeaderValue() == value) return;
  if (auto* f = Write<SXGridHeaderFields>()) f->headerValue = value;
}

CSXGridControlHeaderRow* CSXGridControlHeaderManager::GetHeaderRow() const {
  // Null while the row held is a plain one, as it can be between reading an older set and the end
  // of OnEndLoad.
  return dynamic_cast<CSXGridControlHeaderRow*>(GetRow());
}

int32_t CSXGridControlHeaderManager::AddColumn(double width, const SXString& caption) {
  return InsertColumn(GetColumnCount(), width, caption);
}

// Needed after a change to the list. An empty reference still uses up a number, so the numbers
// keep matching the places in the list, and a column already numbered right is not written.
void CSXGridControlHeaderManager::RenumberColumns() {
  int32_t i = 0;
  for (const auto& ref : Read<SXGridHeaderFields>().columns) {
    if (CSXGridControlColumnHeader* column = ref.Get()) column->SetColumnIndex(i);
    ++i;
  }
}

// The position is a column index; a negative one means the front and one past the end appends. The
// result is the new index, or -1 on failure. Inserting at 1 into three columns shown as [2, 0, 1]
// first turns the order into [3, 0, 2], and MoveColumn then makes it [3, 1, 0, 2].
int32_t CSXGridControlHeaderManager::InsertColumn(int32_t position, double width,
                                                  const SXString& caption) {
  SXGridUpdateScope scope(*this);
  auto* column = SXGridCreate<CSXGridControlColumnHeader>(GetStore());
  if (!column) return -1;
  // Lets the SetWidth further down, and later width changes, reach HandleNotification.
  column->AddListener(this);
  auto* f = Write<SXGridHeaderFields>();
  if (!f) return -1;
  if (position < 0) position = 0;
  int32_t index = 0;
  if (static_cast<size_t>(position) < f->columns.size()) {
    f->columns.insert(f->columns.begin() + position,
                      CSXGridRef<CSXGridControlColumnHeader>(column));
    index = position;
    // The columns after it moved up by one; so do their display entries.
    for (int32_t& entry : f->displayOrder) {
      if (entry >= index) ++entry;
    }
  } else {
    f->columns.emplace_back(column);
    index = static_cast<int32_t>(f->columns.size()) - 1;
  }
  // Comes before the steps below because the new column still has index -1, and the width message
  // and the display lookup both use the index.
  RenumberColumns();
  // Passing the index as the position gets past the guard on fixed columns. The new column is not
  // in the display order yet, so this inserts it; when hidden columns make the order shorter than
  // the index, it goes to the end.
  MoveColumn(index, index);
  column->SetTitle(caption);
  column->SetWidth(width);
  // Gives the rows their cell for the new column, keeping one cell per column in a row, which
  // ValidateLoaded demands.
  AddColumnCells(index);
  Redraw();
  return index;
}

// Changes the display order alone: column indices, cells and the stored width stay. A negative
// position takes the column out of the order, and a later call with a position of 0 or more shows
// it again.
void CSXGridControlHeaderManager::MoveColumn(int32_t column, int32_t position) {
  if (column < 0 || column >= GetColumnCount()) return;
  // A fixed column can be neither moved elsewhere nor hidden; the call is accepted just for the
  // position equal to its own index.
  if (column < GetFixedColumnCount() && position != column) return;
  const auto length = static_cast<int32_t>(GetDisplayOrder().size());
  if (position > length) position = length;
  SXGridUpdateScope scope(*this);
  auto* f = Write<SXGridHeaderFields>();
  if (!f) return;
  std::vector<int32_t>& order = f->displayOrder;
  auto it = std::find(order.begin(), order.end(), column);
  if (it != order.end()) {
    // The old position decides the shift caused by the erase. In [0, 1, 2, 3], moving 3 to
    // position 1 gives [0, 1, 3, 2], and moving 0 to position 2 gives [1, 2, 0, 3]; both times the
    // column follows the one it was dropped on.
    const auto k = static_cast<int32_t>(it - order.begin());
    order.erase(it);
    if (position >= 0) {
      // Dropped on the column shown at the position: it lands directly after that one.
      int32_t at = k > position ? position + 1 : position;
      // A position equal to the old length lies past the end once the column is erased, so it is
      // capped to keep the insertion in range.
      at = std::min<int32_t>(at, static_cast<int32_t>(order.size()));
      order.insert(order.begin() + at, column);
    }
  } else if (position >= 0) {
    order.insert(order.begin() + position, column);
  }
  if (CSXGridControlContext* c = GetGridContext()) {
    c->SetLayoutFlag(CSXGridControlContext::kColumnsLayout);
    c->SetLayoutFlag(CSXGridControlContext::kExtent);
  }
  Redraw();
}

void CSXGridControlHeaderManager::SetHeaderRowFixed(bool fixed) {
  if (IsHeaderRowFixed() == fixed) return;
  SXGridUpdateScope scope(*this);
  // The flag and the fixed row count are set together, as readers ask for them separately.
  if (auto* f = Write<SXGridHeaderFields>()) {
    f->headerRowFixed = fixed;
    f->fixedRows = fixed ? 1 : 0;
  }
  Redraw();
}

// Maps class identifiers to the factories for the objects this model is made of. A new class of
// such objects needs an entry here to be created by a load.
void CSXGridControlHeaderManager::GetCreators(SXGridCreatorMap& creators) {
  creators[&CSXGridControlCell::classID] = &CSXGridControlCell::Create;
  creators[&CSXGridControlRow::classID] = &CSXGridControlRow::Create;
  creators[&CSXGridControlColumnHeader::classID] = &CSXGridControlColumnHeader::Create;
  creators[&CSXGridControlHeaderRow::classID] = &CSXGridControlHeaderRow::Create;
  // The header row made at start-up reads the one stored, as the root does: a new object would
  // take a later id than the root and a saved set would not write back in the same order.
  if (CSXGridObjectManager* store = GetStore()) {
    // The test lets this be called again without adding the class twice.
    if (!store->IsSingleInstanceClass(&CSXGridControlHeaderRow::classID))
      store->AddSingleInstanceClass(&CSXGridControlHeaderRow::classID);
  }
}

void CSXGridControlHeaderManager::OnRegistered() {
  // This is the start-up header row that OnBeginLoad remembers and that OnEndLoad either keeps,
  // fills from a plain row, or marks deleted.
  SetRow(SXGridCreate<CSXGridControlHeaderRow>(GetStore()));
}

// Remembers the row before the load can replace the link; both OnLoadFailed and OnEndLoad depend
// on it.
void CSXGridControlHeaderManager::OnBeginLoad() {
  rowBeforeLoad_ = GetRow();
}

void CSXGridControlHeaderManager::OnLoadFailed() {
  // The row read, if any, went with the cancelled step: the link is set without touching it.
  HoldRow(rowBeforeLoad_);
  if (rowBeforeLoad_) rowBeforeLoad_->SetContainer(this);
  Relink();
}

// The order matters: the rows are settled, the row to keep is chosen and filled, and only then are
// the links and listeners set up, so that they belong to the final header row.
void CSXGridControlHeaderManager::OnEndLoad() {
  CSXGridObjectManager* store = GetStore();
  // The load has bound its references: the rows' snapshots can be made small.
  if (store) {
    store->ForEachObject([](CSXGridObjectBase* o) {
      // Cells are passed over before the cast, since they are not rows and can far outnumber them.
      if (SXGridIsCell(o)) return;
      if (auto* row = SXCachedCast<CSXGridControlRow>(o)) row->SettleLoaded();
    });
  }
  CSXGridControlRow* held = GetRow();
  const bool plain = store && store->GetStoredKernelVersion() < 2 && held &&
                     !SXIsKindOf<CSXGridControlHeaderRow>(held);
  // The header row made at start-up is the one header row there is: it takes over a plain row
  // of an older set, and otherwise gives way to whatever row the set names.
  auto* startUp = dynamic_cast<CSXGridControlHeaderRow*>(rowBeforeLoad_);
  const bool reuse = plain && startUp && !startUp->IsDeleted();
  // When the load read into the start-up row itself, it equals the held row and stays. It is also
  // spared when it is about to take over a plain row.
  if (rowBeforeLoad_ && rowBeforeLoad_ != held && !rowBeforeLoad_->IsDeleted() && !reuse) {
    rowBeforeLoad_->MarkDeleted();
  }
  if (plain) {
    // Older sets held a plain row: a header row takes over its cells and its values.
    auto* header = reuse ? startUp : SXGridCreate<CSXGridControlHeaderRow>(store);
    if (header) {
      auto* from = static_cast<CSXGridRowProp*>(held->GetCurrentState());
      auto* to = static_cast<CSXGridRowProp*>(header->GetCurrentState());
      if (from && to) {
        // Its cells change owners: none stays a record naming the plain row.
        held->MakeRestingCells();
        to->cells = from->cells;
        to->WriteFields() = from->Fields();
        // An id without a made cell is skipped; the others must name the header row as owner
        // before the plain row goes.
        for (int32_t id : to->cells) {
          if (CSXGridControlCell* cell = SXGridMadeCell(store, id)) cell->SetOwner(header);
        }
        // Emptied before the deletion, so the deleted row no longer lists cells that now belong to
        // the header row.
        from->cells.clear();
      }
      held->MarkDeleted();
      SetRow(header);
    }
  }
  Relink();
  OnRestored();
}

// Listener links are not part of the snapshots or the stored set, so they are made anew here.
// Without them a width change in a loaded column would not reach the manager.
void CSXGridControlHeaderManager::OnRestored() {
  for (const auto& ref : Read<SXGridHeaderFields>().columns) {
    if (CSXGridControlColumnHeader* column = ref.Get()) column->AddListener(this);
  }
}

bool CSXGridControlHeaderManager::HandleNotification(CSXBroadcaster* sender,
                                                     CSXNotification* notification) {
  // A style change is passed on and reported as not handled. Testing it first keeps it apart from
  // the column messages below.
  if (auto* style = dynamic_cast<CSXGridControlStyle*>(sender);
      style && SXIsKindOf<CSXGridControlStyleNotification>(notification)) {
    SXGridRelayStyle(*style, notification);
    return false;
  }
  auto* message = dynamic_cast<CSXNotificationMessage*>(notification);
  // Id 0 from a column header is the width message that SetWidth broadcasts; other messages fall
  // through as not handled.
  if (message && message->GetId() == 0 && dynamic_cast<CSXGridControlColumnHeader*>(sender)) {
    if (CSXGridControlContext* c = GetGridContext()) {
      c->SetLayoutFlag(CSXGridControlContext::kColumnsLayout);
      c->SetLayoutFlag(CSXGridControlContext::kExtent);
    }
    Redraw();
    return true;
  }
  return false;
}

// Changes nothing and answers false at the first kind of damage found. Objects being replaced by
// the load count as absent, so a reference to one of them fails the set.
bool CSXGridControlHeaderManager::ValidateLoaded() const {
  CSXGridControlRow* header = GetRow();
  if (!IsKept(header)) return false;
  const SXGridHeaderFields& f = Read<SXGridHeaderFields>();
  const auto count = static_cast<int32_t>(f.columns.size());
  std::set<const CSXGridControlColumnHeader*> columns;
  for (const auto& ref : f.columns) {
    // The failed insertion catches a column listed twice.
    if (!IsKept(ref.Get()) || !columns.insert(ref.Get()).second) return false;
  }
  std::set<int32_t> shown;
  for (int32_t entry : f.displayOrder) {
    // The order may be shorter than the column list, as hidden columns are left out. For three
    // columns [2, 0] passes, while [0, 3] is out of range and [1, 1] shows a column twice.
    if (entry < 0 || entry >= count || !shown.insert(entry).second) return false;
  }
  // There is no upper check on the fixed columns because GetFixedColumnCount caps the count when
  // it is read.
  if (f.fixedRows < 0 || f.fixedColumns < 0) return false;
  // Every row holds one live cell per column, owned by no other row.
  bool ok = true;
  CSXGridIdMarks cells(GetStore()->GetObjectCount());
  // The grid's cells at rest that are alive, found in one walk of their records; an id of any
  // other source is asked on its own.
  const CSXGridRestingCells* gridCells = nullptr;
  CSXGridIdMarks restingAlive;
  // The marks are filled at the first resting id from the grid's own source and reused for the
  // later ones, which saves a separate search per cell.
  auto isRestingAlive = [&](int32_t id) {
    auto* resting = GetStore()->GetRestingSource(id);
    if (!resting) return false;
    if (!gridCells) {
      gridCells = SXCachedCast<const CSXGridRestingCells>(resting);
      if (gridCells) {
        restingAlive = CSXGridIdMarks(GetStore()->GetObjectCount());
        gridCells->MarkAlive(restingAlive);
      }
    }
    return resting == gridCells ? restingAlive.IsMarked(id) : resting->IsRestingAlive(id);
  };
  GetStore()->ForEachObject([&](CSXGridObjectBase* o) {
    // The walk goes on after a failure, so the flag makes the remaining objects return at once.
    if (!ok || SXGridIsCell(o)) return;
    auto* row = SXCachedCast<CSXGridControlRow>(o);
    // Deleted rows and rows of the outline being replaced are not judged.
    if (!row || !IsKept(row)) return;
    if (row->GetCellCount() != count) {
      ok = false;
      return;
    }
    for (int32_t id : row->GetCells()) {
      CSXGridControlCell* cell = SXGridMadeCell(GetStore(), id);
      // An id with a made cell is judged by that object; one without must belong to a living cell
      // at rest.
      if (cell ? !IsKept(cell) : !isRestingAlive(id)) ok = false;
      // Marking an id a second time fails, which catches a cell listed by two rows or twice in
      // one.
      if (!cells.Mark(id)) ok = false;
    }
  });
  return ok;
}

// The row reference comes first in both directions, before the branch. The grid view's options in
// the same snapshot are not written here.
void CSXGridControlHeaderManager::Serialize(CSXArch& ar) {
  CSXGridControlObject::Serialize(ar);
  CSXGridObjectManager* store = GetStore();
  SerializeRowRef(ar, *store);
  if (ar.IsStoring()) {
    const SXGridHeaderFields& r = Read<SXGridHeaderFields>();
    store->WriteObjectRefVector(ar, r.columns);
    ar.WriteUInt32(static_cast<uint32_t>(r.displayOrder.size()));
    for (int32_t entry : r.displayOrder) ar.WriteLong(entry);
    ar.WriteBool(r.headerRowFixed);
    ar.WriteDouble(r.headerValue);
    ar.WriteLong(r.fixedRows);
    ar.WriteLong(r.fixedColumns);
    return;
  }
  auto* f = Write<SXGridHeaderFields>();
  if (!f) return;
  if (!store->ReadObjectRefVector(ar, f->columns)) return;
  uint32_t n = 0;
  ar.ReadUInt32(n);
  // The count comes from the stream and sets the size of the allocation below, so it is checked
  // first.
  if (ar.HasError() || !ar.CheckCount(n, 4)) {
    ar.SetError();
    return;
  }
  // Filled with -1, so an entry the read leaves untouched is out of range and ValidateLoaded
  // rejects it.
  f->displayOrder.assign(n, -1);
  for (int32_t& entry : f->displayOrder) ar.ReadLong(entry);
  ar.ReadBool(f->headerRowFixed);
  ar.ReadDouble(f->headerValue);
  ar.ReadLong(f->fixedRows);
  ar.ReadLong(f->fixedColumns);
}
