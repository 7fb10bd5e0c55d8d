#pragma once
// Cells of an opened outline kept as records until first used. An outline holds a row per topic
// and a cell per column in each, and nearly all of them are only read, through their row, by
// layout, paint and the binding of rows: the cells of a row are one record of twenty bytes that
// names their values in a table where equal values (the empty cells of a column) stand once,
// instead of an object with its snapshot per cell. The store reserves their ids; the row's GetCell
// or a look-up by id makes the cell, equal to the one a load would have made and at rest (no undo
// step).

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "outline/grid/CSXGridControlRow.h"
#include "outline/grid/CSXGridIdMarks.h"

// What a cell at rest holds: a cell's fields less the style of its own it has none of.
struct SXGridRestingValues {
  SXString text;
  double extentWidth = 0.0;
  double extentHeight = 0.0;
  uint32_t flags = 0;
  int32_t contentKind = 0;
  int32_t styleId = -1;
  // Doubles by their bits: a size stored as -0.0 stores so again.
  bool Equals(const SXGridRestingValues& o) const;
  SXGridCellFields Fields() const;
};

class CSXGridRestingCells final : public ISXRestingReaderT<const ClassID*> {
 public:
  explicit CSXGridRestingCells(CSXGridObjectManager& store) : store_(store) {}

  // Whether the id is a cell kept at rest, and the text it holds (empty for any other id).
  bool Holds(int32_t id) const { return Find(id).run != nullptr; }
  SXString TextOf(int32_t id) const;
  // Holds, and then whether the cell's text is `text`, read in place: one search of the records.
  bool HoldsText(int32_t id, SXStringView text, bool& same) const;

  // Called as a load of the store begins: ForgetLastLoad gives up what it keeps from then on.
  void BeginLoad() {
    CloseRun();
    lastLoad_ = runs_.size();
  }
  // A load that ended but failed the checks after it: its runs name rows that the cancel of
  // its step takes away.
  void ForgetLastLoad();

  // Kept at rest when the load starts the history and the cell's row, a plain row of the grid,
  // is all that names it; other cells are made as the load would have made them.
  bool KeepsAtRest(const ClassID* classId) const override;
  void ExpectResting(size_t objects) override;
  bool ReadResting(CSXArch& ar, const ClassID* classId, int32_t storedId, int32_t id) override;
  void EndRestingLoad(CSXGridObjectManager& store, bool ok) override;

  // A row made in a step that starts the history (an import that opens a document) keeps its
  // cells as records from the start, as a load would: the record of a new cell of the row, under
  // the id the store reserves for it (the one a made cell would take). -1 when it cannot be kept
  // so (another step, or the store gives out adopted ids): the row makes the cell.
  int32_t KeepNewCell(const CSXGridControlRow& row, size_t column);
  // Whether the record may still change without the cell being made: its row is new in the open
  // step that starts the history, which no undo reaches into.
  bool MayChange(int32_t id) const;
  SXGridRestingValues ValuesOf(int32_t id) const;
  // False (nothing changed) for an id MayChange refuses, or when the table has no room left.
  bool Change(int32_t id, const SXGridRestingValues& values);

  const ClassID* GetRestingClass(int32_t id) const override;
  bool IsRestingAlive(int32_t id) const override;
  // Marks every id IsRestingAlive answers true for, in one walk of the records: the checks after
  // a load ask it of every cell of every row.
  void MarkAlive(CSXGridIdMarks& alive) const;
  CSXGridObjectBase* GetRestingExemplar(int32_t id) const override;
  void StoreResting(int32_t id, CSXArch& ar) const override;
  CSXGridObjectBase* MakeResting(int32_t id) override;

 private:
  // The cells of one row whose ids follow one another (mostly all of a row's cells): one record
  // for the run instead of one per cell, since a large outline holds a row per topic.
  static constexpr uint32_t kRunMax = 16;
  struct SRun {
    int32_t firstId = -1;
    int32_t owner = -1;  // the stored id until the load ends, then the row's id
    uint32_t first = 0;  // the first cell's values, in values_
    uint32_t rest = 0;   // where the values of the others start in shapes_
    uint16_t gone = 0;   // a bit for each cell made or forgotten
    uint16_t count = 0;
  };
  struct SAt {
    SRun* run = nullptr;
    uint32_t cell = 0;
    int32_t Id() const { return run->firstId + static_cast<int32_t>(cell); }
  };
  // Where a live cell of the id lies in runs_ (runs rise by their first ids); no run for none.
  SAt Find(int32_t id) const;
  bool IsPending(const SRun& run) const { return &run >= runs_.data() + loadStart_; }
  uint32_t ValueOf(const SRun& run, uint32_t cell) const;
  // Adds the cell to the open run, or opens another.
  void AddCell(int32_t id, int32_t owner, uint32_t value);
  // The values of the open run's cells after its first go among the shapes.
  void CloseRun();
  // The values as the table keeps them: the text in one of the pages of text, since nearly
  // every row's first cell holds a text of its own, and the other values in a table of their
  // own, where the few there are (the same for nearly every cell) stand once.
  static constexpr uint32_t kPageBits = 15;
  static constexpr size_t kPage = size_t{1} << kPageBits;
  static constexpr size_t kMaxPages = size_t{1} << (32 - kPageBits);
  struct SValues {
    uint32_t textAt = 0;  // its page above kPageBits, its place in the page below
    // Its characters; the top bit set when they take two bytes each, clear when one (a text
    // of characters below 256, as most are).
    uint32_t textLength = 0;
    uint32_t attributes = 0;  // in attributes_
  };
  struct SAttributes {
    double extentWidth = 0.0;
    double extentHeight = 0.0;
    uint32_t flags = 0;
    int32_t contentKind = 0;
    int32_t styleId = -1;
  };
  static constexpr uint32_t kWide = uint32_t{1} << 31;
  SXString Text(const SValues& values) const;
  bool SameText(const SValues& kept, SXStringView text) const;
  bool Same(const SValues& kept, const SXGridRestingValues& values) const;
  static bool SameAttributes(const SAttributes& kept, const SXGridRestingValues& values);
  SXGridRestingValues Unpacked(uint32_t index) const;
  // The place of the values in the table: the values the same column of the row before held,
  // one of the values met lately, or added; false when the table has no room left.
  bool ValueIndex(const SXGridRestingValues& values, size_t column, uint32_t& index);
  bool AttributesIndex(const SXGridRestingValues& values, uint32_t& index);
  CSXGridControlRow* RowOf(const SRun& run) const;
  // Whether the list is the ids of runs_[begin, end), in order, each once: every cell of the
  // runs is then listed by its row once (the common case, a row read with all its cells).
  bool ListsRunsOnce(const CSXGridCellList& ids, size_t begin, size_t end) const;

  CSXGridObjectManager& store_;
  std::vector<SRun> runs_;
  bool runOpen_ = false;  // the last run still takes cells; its values past the first are here
  uint32_t openValues_[kRunMax] = {};
  size_t loadStart_ = 0;  // runs from here on belong to the load under way
  size_t lastLoad_ = 0;
  std::deque<SValues> values_;
  std::deque<SAttributes> attributes_;
  uint32_t lastAttributes_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> textPages_;
  size_t pageSize_ = 0;  // of the last page, in bytes
  size_t pageUsed_ = 0;
  // The value indices of the cells of runs past their first, runs of equal values sharing them:
  // the cells after a row's first mostly hold what those of the row before hold.
  std::vector<uint32_t> shapes_;
  static constexpr size_t kRecentShapes = 4;
  struct SShape {
    uint32_t at = 0;
    uint32_t count = 0;
  };
  SShape recentShapes_[kRecentShapes] = {};
  size_t nextShape_ = 0;
  // Values met lately, copied here, since a table look-up costs more than the compare. The
  // print tells most texts apart before they are compared: a column of topics' names holds a
  // new text in nearly every row.
  struct SMet {
    SValues values;
    uint32_t index = 0;
    uint32_t print = 0;
  };
  static constexpr size_t kRecent = 8;
  SMet recent_[kRecent] = {};
  size_t recentCount_ = 0;
  size_t nextRecent_ = 0;
  // The values each column of the last row read took: a column mostly holds what the one above
  // holds (empty cells, flags of the column).
  static constexpr size_t kColumns = 16;
  SMet byColumn_[kColumns] = {};
  bool columnMet_[kColumns] = {};
  int32_t readOwner_ = -1;  // the stored row of the cells being read
  size_t readColumn_ = 0;
  // Where the last look-up by id found its run: look-ups mostly go along the ids.
  mutable size_t lastFound_ = 0;
};
