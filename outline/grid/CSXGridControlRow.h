#pragma once
// Rows and cells of the grid, and the row container that holds one row (a tree node, or the grid
// view for its header row). A row owns one cell per column; both draw with an effective style
// that the grid hears for them, so a style change redraws exactly the rows and cells that use it.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"
#include "framework/undo/TSXCountedBlock.h"
#include "outline/grid/CSXGridCellList.h"
#include "outline/grid/CSXGridControlStyle.h"

class CSXGridControlCell;
class CSXGridControlHeaderManager;
class CSXGridRestingCells;
class CSXGridControlRow;
class CSXCustomInplaceEdit;
class TKBMContext;

// The container holds its row by id, looked up in the container's store: a large outline holds
// a node per topic, and a reference would cost the id's twelve bytes more and its row a liveness
// record.
class CSXGridControlRowContainer : public virtual RTTIObject {
  SX_DECLARE_RTTI(CSXGridControlRowContainer)

 public:
  CSXGridControlRowContainer() = default;
  CSXGridControlRowContainer(const CSXGridControlRowContainer&) = delete;
  CSXGridControlRowContainer& operator=(const CSXGridControlRowContainer&) = delete;

  // True for the grid view (it holds the header row), false for tree nodes.
  virtual bool IsFixedRowContainer() const { return false; }
  void SetRow(CSXGridControlRow* row);
  // Null once the row is gone from the store.
  CSXGridControlRow* GetRow() const;
  // After a load: the row's back link, its and its cells' style links, the cells' numbers.
  void Relink();
  void DeleteRow();

 protected:
  // The store of the container and its row.
  virtual CSXGridObjectManager* GetRowStore() const = 0;
  // The record fragment: the held row's id.
  void SerializeRowRef(CSXArch& ar, CSXGridObjectManager& store);
  // Holds the row without touching the row's link back.
  void HoldRow(CSXGridControlRow* row);
  // Called by the destructor of the class that implements GetRowStore: the row lets go of
  // this container.
  void ReleaseRow();

 private:
  int32_t rowId_ = -1;
};

// The fields of a row beside its cells: loaded rows that hold the same share them.
struct SXGridRowFields {
  double height = 0.0;
  double minHeight = 6.0;
  double maxHeight = -1.0;
  CSXGridRef<CSXGridControlStyle> ownStyle;
  uint32_t value = 0;
  int32_t styleId = -1;
  bool flag = false;
  bool resizable = true;
  int32_t ownerId = -1;
  bool Equals(const SXGridRowFields& o) const;
};

// A row's snapshot: its cells, and its other fields in a block shared with the snapshots (of this
// row, or of rows loaded with the same values) that copied it, until one of them is written.
class CSXGridRowProp final : public CSXGridControlObjectProp {
 public:
  using Block = TSXCountedBlock<SXGridRowFields>;
  CSXGridRowProp() : block_(new Block()) {}
  ~CSXGridRowProp() override { Block::Release(block_); }
  CSXGridRowProp(const CSXGridRowProp&) = delete;
  CSXGridRowProp& operator=(const CSXGridRowProp&) = delete;

  bool IsEqual(const ISXStateUndoObjectData& other) const override;
  void CopyFrom(const ISXStateUndoObjectData& other) override;
  void MakeWritable() override;
  std::unique_ptr<CSXStateUndoObjectData> ShareCopy() const override;
  const void* GetSharedBlock() const override { return block_; }
  SXGridObjectFields* Base() override { return nullptr; }
  int32_t* OwnerId() override { return &block_->ownerId; }

  const SXGridRowFields& Fields() const { return *block_; }
  // Only once the snapshot was handed out for writing (MakeWritable).
  SXGridRowFields& WriteFields() { return *block_; }
  // Takes the fields block of another row's snapshot whose fields are equal to these.
  void ShareFieldsOf(const CSXGridRowProp& other);

  // What a row at rest keeps of its snapshot, in the room of its list of snapshots: the cell
  // list's word and one share of the fields block, which the rows of an opened outline mostly
  // hold in common.
  struct SKept {
    SKept(CSXGridCellList list, Block* fields) : cells(std::move(list)), block(fields) {}
    SKept(SKept&& other) noexcept
        : cells(std::move(other.cells)), block(std::exchange(other.block, nullptr)) {}
    SKept(const SKept&) = delete;
    SKept& operator=(const SKept&) = delete;
    ~SKept() { Block::Release(block); }
    CSXGridCellList cells;
    Block* block;
  };
  SKept Keep() const { return SKept(cells, block_->Share()); }
  // The snapshot made again from what the row kept.
  static std::unique_ptr<CSXStateUndoObjectData> FromKept(SKept kept);

  CSXGridCellList cells;

 private:
  CSXGridRowProp(const CSXGridCellList& list, Block& block) : cells(list), block_(&block) {}
  Block* block_;
};

// A cell keeps its owner aside (it never changes after the cell's first step), so that the many
// cells of a large outline that hold only the default values share one field block.
struct SXGridCellFields {
  uint32_t flags = 0x41;
  SXString text;
  double extentWidth = 0.0;
  double extentHeight = 0.0;
  int32_t contentKind = 0;
  CSXGridRef<CSXGridControlStyle> ownStyle;
  int32_t styleId = -1;
  bool Equals(const SXGridCellFields& o) const;
};

// Cell flag bits.
enum : uint32_t {
  kGridCellHAlignMask = 0x3,
  kGridCellVAlignMask = 0xC,
  kGridCellReadOnly = 0x40,
  kGridCellChecked = 0x80,
};

class CSXGridControlRow : public CSXGridControlObject, public ISXStyleContainer {
  SX_DECLARE_RTTI(CSXGridControlRow)

 public:
  explicit CSXGridControlRow(CSXGridContextBase* context);
  ~CSXGridControlRow() override;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) { return new CSXGridControlRow(c); }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override;
  // Loading first deletes the cells the row holds; the data object is never stored.
  void Serialize(CSXArch& ar) override;
  // A new row gets the default height and, unless loaded, one cell per column.
  void Attach() override;

  CSXGridControlCell* GetCell(int32_t column) const;
  // Walks over many rows read a cell through these, which make no cell: whether the column has
  // a cell, the cell when it is made (null otherwise) and the text the cell shows.
  bool HasCell(int32_t column) const;
  CSXGridControlCell* PeekCell(int32_t column) const;
  SXString GetCellText(int32_t column) const;
  // Whether the column has a cell, and whether it shows `text`: one look-up of the cell, its
  // text compared where it is kept (a walk over every row of a large outline copies none).
  enum class ECellText { kNoCell, kSame, kOther };
  ECellText CompareCellText(int32_t column, SXStringView text) const;
  int32_t GetCellCount() const;
  // The cells' ids, in column order (a cell at rest is named by its id alone as well).
  const CSXGridCellList& GetCells() const;
  // After a load has bound the row's ids: its cell list kept compact where it can be, and its
  // fields shared with a row the load met lately that holds the same (ShareLoadedFields).
  void SettleLoaded();
  // Whether the two rows' working snapshots share one fields block.
  bool SharesFieldsWith(const CSXGridControlRow& other) const;
  // Makes every cell of the row kept at rest (see CSXGridRestingCells).
  void MakeRestingCells();
  // A cell made from its record: it learns its column (the lists name it by id already).
  void AdoptMadeCell(CSXGridControlCell& cell);
  // Writes the cell of the column; a cell at rest whose record may still change (see
  // CSXGridRestingCells::MayChange) stays at rest.
  void SetCellText(int32_t column, const SXString& text);
  void SetCellFlags(int32_t column, uint32_t mask, bool on);
  int32_t AddCell(int32_t column);
  int32_t InsertCell(int32_t index, CSXGridControlCell* cell);
  bool RemoveCell(int32_t index);
  void RenumberCells();

  // Clamped to the limits; a change of 1e-6 or less does nothing.
  void SetHeight(double height, double ignored = 0.0);
  double GetHeight() const;
  void SetMinHeight(double value);
  void SetMaxHeight(double value);
  double GetMinHeight() const;
  double GetMaxHeight() const;
  void SetResizable(bool resizable);
  bool IsResizable() const;
  void SetFlag(bool flag);
  bool GetFlag() const;
  void SetValue(uint32_t value);
  uint32_t GetValue() const;
  void SetDataObject(void* data);
  void* GetDataObject() const;

  void SetVisible(bool visible);
  bool IsVisible() const { return visible_; }
  int32_t GetRowNumber() const { return rowNumber_; }
  void SetRowNumber(int32_t number) { rowNumber_ = number; }
  int32_t GetVisibleIndex() const { return visibleIndex_; }
  void SetVisibleIndex(int32_t index) { visibleIndex_ = index; }
  CSXGridControlRowContainer* GetContainer() const { return container_; }
  void SetContainer(CSXGridControlRowContainer* container) { container_ = container; }

  // The effective style (the argument is the cell's and ignored here).
  virtual CSXGridControlStyle* GetStyle(bool ownOnly = false) const;
  CSXGridControlStyle* GetOwnStyle() const;
  virtual void SetOwnStyle(CSXGridControlStyle* style);
  int32_t GetStyleId() const;
  virtual void SetStyleId(int32_t id);
  virtual CSXGridControlStyle* MakeOwnStyle();
  ISXGridStyle* GetContainerStyle() override { return GetStyle(); }
  void SetContainerStyle(ISXGridStyle* style) override;
  ISXGridStyle* MakeContainerOwnStyle() override { return MakeOwnStyle(); }
  // Has the grid hear the effective style, and the styles of the row's made cells.
  void RelistenToStyle();
  // The style the row draws with changed (told by the grid, SXGridRelayStyle).
  void OnStyleChanged();

  // The cells and the own style go with the row.
  void OnDelete() override;

 protected:
  void OnRestored() override;
  // A snapshot equal in its fields to one the grid's context met lately takes its block; otherwise
  // it becomes one of those met lately. Only once no reference to be bound points into them.
  void ShareLoadedFields();
  CSXGridControlHeaderManager* GetGrid() const;
  void RedrawIfListed();
  // An opened outline's rows are only read until the user changes them: each keeps its cell
  // list and fields block at rest, from the end of the load or of the step that starts the
  // history, and the first write makes its snapshot again.
  void OnLoadRead() override { Rest(); }
  void OnBaselineSettled() override {
    SettleLoaded();
    Rest();
  }
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override {
    return CSXGridRowProp::FromKept(TakeKeptRecord<CSXGridRowProp::SKept>());
  }
  const int32_t* KeptOwnerId() const override {
    const CSXGridRowProp::SKept* kept = KeptRecord<CSXGridRowProp::SKept>();
    return kept ? &kept->block->ownerId : nullptr;
  }
  // The cells and fields of the working snapshot for reading (the defaults once deleted): at
  // rest, of what the row keeps.
  const CSXGridCellList& ReadCells() const {
    if (const CSXGridRowProp::SKept* kept = KeptRecord<CSXGridRowProp::SKept>()) return kept->cells;
    return ReadRow().cells;
  }
  const SXGridRowFields& ReadFields() const {
    if (const CSXGridRowProp::SKept* kept = KeptRecord<CSXGridRowProp::SKept>())
      return *kept->block;
    return ReadRow().Fields();
  }
  // The working snapshot for writing (null once deleted).
  CSXGridRowProp* WriteRow() { return static_cast<CSXGridRowProp*>(GetCurrentState()); }
  SXGridRowFields* WriteFields() {
    CSXGridRowProp* row = WriteRow();
    return row ? &row->WriteFields() : nullptr;
  }

 private:
  // The keeper of the column's cell when it is at rest and its record may still change.
  CSXGridRestingCells* ChangeableAtRest(int32_t column) const;
  // Not at rest: the snapshot, made when the row holds none.
  const CSXGridRowProp& ReadRow() const {
    auto* self = const_cast<CSXGridControlRow*>(this);
    auto* state = static_cast<CSXGridRowProp*>(self->PeekCurrentState());
    if (!state && !IsDeleted()) state = static_cast<CSXGridRowProp*>(self->GetCurrentState());
    static const CSXGridRowProp kDefaults;
    return state ? *state : kDefaults;
  }
  void Rest();
  // The fields block the row reads, at rest or not; null while it holds no snapshot.
  const void* FieldsBlock() const;

  CSXGridControlRowContainer* container_ = nullptr;
  // Attached by the application and never stored: outside the snapshots, so that binding the
  // rows of an opened outline copies none of them.
  void* dataObject_ = nullptr;
  // The flag in the number's word: a large outline holds a row per topic, and the word saved
  // brings the row down to the size of a cell.
  int32_t rowNumber_ : 31 = -1;
  bool visible_ : 1 = true;
  int32_t visibleIndex_ = -1;
};

class CSXGridControlHeaderRow : public CSXGridControlRow {
  SX_DECLARE_RTTI(CSXGridControlHeaderRow)

 public:
  using CSXGridControlRow::CSXGridControlRow;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) { return new CSXGridControlHeaderRow(c); }
};

class CSXGridControlCell : public CSXGridControlObject, public ISXStyleContainer {
  SX_DECLARE_RTTI(CSXGridControlCell)

 public:
  explicit CSXGridControlCell(CSXGridContextBase* context);
  static CSXGridObjectBase* Create(CSXGridContextBase* c) { return new CSXGridControlCell(c); }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override;
  // Sets of version 1 carry one more int32 before the content kind; it is read and dropped.
  void Serialize(CSXArch& ar) override;

  CSXGridControlRow* GetRow() const;
  // A header-row cell shows its column's caption.
  SXString GetText() const;
  SXString GetStoredText() const;
  void SetText(const SXString& text);
  void SetFlags(uint32_t mask, bool on);
  bool TestFlags(uint32_t mask) const;
  uint32_t GetFlags() const;
  uint32_t GetFlagField(uint32_t mask, int shift) const;
  void SetContentKind(int32_t kind);
  int32_t GetContentKind() const;
  void SetTextExtent(double width, double height);
  SXPointD GetTextExtent() const;

  void AddIcon(TKBMContext* picture) { Extras().icons.push_back(picture); }
  void ClearIcons() {
    if (extras_) extras_->icons.clear();
  }
  const std::vector<TKBMContext*>& GetIcons() const;
  void SetPicture(int slot, TKBMContext* picture);
  TKBMContext* GetPicture(int slot) const;
  // The index of the icon under x, with icons laid from the rectangle's left edge.
  int32_t IconIndexAt(const SXRectD& rect, const SXPointD& point) const;
  void SetInplaceEditor(CSXCustomInplaceEdit* editor);
  CSXCustomInplaceEdit* GetInplaceEditor() const { return extras_ ? extras_->editor : nullptr; }

  int32_t GetColumnIndex() const { return column_; }
  void SetColumnIndex(int32_t column) { column_ = column; }
  bool IsLayoutStale() const { return layoutStale_; }
  bool UpdateLayout();
  bool IsFocused() const;
  bool IsSelected() const;

  CSXGridControlStyle* GetStyle(bool ownOnly = false) const;
  CSXGridControlStyle* GetOwnStyle() const;
  void SetOwnStyle(CSXGridControlStyle* style);
  int32_t GetStyleId() const;
  void SetStyleId(int32_t id);
  CSXGridControlStyle* MakeOwnStyle();
  ISXGridStyle* GetContainerStyle() override { return GetStyle(); }
  void SetContainerStyle(ISXGridStyle* style) override;
  ISXGridStyle* MakeContainerOwnStyle() override { return MakeOwnStyle(); }
  void RelistenToStyle();
  void OnStyleChanged();

  // A cell made from a record kept at rest: the record's values and owner, as its load would
  // have given them.
  void TakeRestingValues(const SXGridCellFields& values, CSXGridControlObject* owner);
  // Whether the two cells' working snapshots share one field block (cells loaded with equal
  // values do until one is written).
  bool SharesFieldsWith(const CSXGridControlCell& other) const;

 protected:
  void OnRestored() override { RelistenToStyle(); }
  CSXGridRef<CSXGridControlObject>* OwnerAside() override { return &owner_; }

 private:
  CSXGridControlHeaderManager* GetGrid() const;
  // After the cell's load: a snapshot equal to one the grid's context met lately gives its
  // block up for that one's; otherwise it becomes one of those met lately.
  void ShareLoadedFields();

  CSXGridRef<CSXGridControlObject> owner_;
  int32_t column_ = -1;
  bool layoutStale_ = true;
  // What few cells show beyond their text (none of it owned), kept aside so that the many
  // cells of a large outline stay small.
  struct SExtras {
    TKBMContext* pictures[3] = {nullptr, nullptr, nullptr};
    std::vector<TKBMContext*> icons;
    CSXCustomInplaceEdit* editor = nullptr;
  };
  SExtras& Extras();

  std::unique_ptr<SExtras> extras_;
};

// Most objects of a large outline's store are cells: a class record compare passes them by
// before a cast would.
inline bool SXGridIsCell(const CSXGridObjectBase* object) {
  return object && object->GetClassID() == &CSXGridControlCell::classID;
}
// The made cell of an id in a row's list; null for a cell at rest and for none.
inline CSXGridControlCell* SXGridMadeCell(const CSXGridObjectManager* store, int32_t id) {
  CSXGridObjectBase* object = store ? store->FindMadeObject(id) : nullptr;
  if (SXGridIsCell(object)) return static_cast<CSXGridControlCell*>(object);
  return dynamic_cast<CSXGridControlCell*>(object);
}

// The style a row or cell draws with when it names none: the kernel's default style.
CSXGridControlDefaultStyle* SXGridDefaultStyleOf(const CSXGridControlObject& object);
// Rows and cells hear no style themselves (a large outline holds a row per topic): the grid of
// `user` hears the style it draws with, once for all of them, and relays a change of a style it
// hears to the rows and cells that draw with that style.
void SXGridHearStyle(const CSXGridControlObject& user, CSXGridControlStyle* style);
void SXGridRelayStyle(CSXGridControlStyle& style, CSXNotification* notification);
