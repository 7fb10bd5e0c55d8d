#pragma once
// Cells of an opened outline kept as records until first used. An outline holds a row per topic
// and a cell per column in each, and nearly all of them are only read, through their row, by
// layout, paint and the binding of rows: each is a record of twelve bytes that names its values
// in a table where equal values (the empty cells of a column) stand once, instead of an object
// with its snapshot. The store reserves their ids; the row's GetCell or a look-up by id makes the
// cell, equal to the one a load would have made and at rest (no undo step).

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
  bool Holds(int32_t id) const { return Find(id) != nullptr; }
  SXString TextOf(int32_t id) const;

  // Called as a load of the store begins: ForgetLastLoad gives up what it keeps from then on.
  void BeginLoad() { lastLoad_ = records_.size(); }
  // A load that ended but failed the checks after it: its records name rows that the cancel of
  // its step takes away.
  void ForgetLastLoad();

  // Kept at rest when the load starts the history and the cell's row, a plain row of the grid,
  // is all that names it; other cells are made as the load would have made them.
  bool KeepsAtRest(const ClassID* classId) const override;
  void ExpectResting(size_t objects) override;
  bool ReadResting(CSXArch& ar, const ClassID* classId, int32_t storedId, int32_t id) override;
  void EndRestingLoad(CSXGridObjectManager& store, bool ok) override;

  const ClassID* GetRestingClass(int32_t id) const override;
  bool IsRestingAlive(int32_t id) const override;
  // Marks every id IsRestingAlive answers true for, in one walk of the records: the checks after
  // a load ask it of every cell of every row.
  void MarkAlive(CSXGridIdMarks& alive) const;
  CSXGridObjectBase* GetRestingExemplar(int32_t id) const override;
  void StoreResting(int32_t id, CSXArch& ar) const override;
  CSXGridObjectBase* MakeResting(int32_t id) override;

 private:
  static constexpr uint32_t kGone = UINT32_MAX;
  struct SRecord {
    int32_t id = -1;
    int32_t owner = -1;      // the stored id until the load ends, then the row's id
    uint32_t value = kGone;  // in values_; kGone once made or forgotten
  };
  // The live record of an id, in records_ (ids rise with every record).
  const SRecord* Find(int32_t id) const;
  SRecord* Find(int32_t id);
  bool IsPending(const SRecord& record) const { return &record >= records_.data() + loadStart_; }
  // The values as the table keeps them: the text in one of the pages of text, since nearly
  // every row's first cell holds a text of its own.
  struct SValues {
    double extentWidth = 0.0;
    double extentHeight = 0.0;
    uint32_t textPage = 0;
    uint32_t textAt = 0;
    uint32_t textLength = 0;
    uint32_t flags = 0;
    int32_t contentKind = 0;
    int32_t styleId = -1;
  };
  SXStringView Text(const SValues& values) const;
  bool Same(const SValues& kept, const SXGridRestingValues& values) const;
  SXGridRestingValues Unpacked(uint32_t index) const;
  // The place of the values in the table: the values the same column of the row before held,
  // one of the values met lately, or added.
  uint32_t ValueIndex(const SXGridRestingValues& values, size_t column);
  CSXGridControlRow* RowOf(const SRecord& record) const;
  // Whether the list is the ids of records_[begin, end), in order, each once: every cell of the
  // run is then listed by its row once (the common case, a row read with all its cells).
  bool ListsRunOnce(const CSXGridCellList& ids, size_t begin, size_t end) const;

  CSXGridObjectManager& store_;
  std::vector<SRecord> records_;
  size_t loadStart_ = 0;  // records from here on belong to the load under way
  size_t lastLoad_ = 0;
  std::deque<SValues> values_;
  std::vector<std::unique_ptr<char16_t[]>> textPages_;
  size_t pageSize_ = 0;  // of the last page
  size_t pageUsed_ = 0;
  // Values met lately, copied here, since a table look-up costs more than the compare.
  struct SMet {
    SValues values;
    uint32_t index = 0;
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
  // Where the last look-up by id found its record: look-ups mostly go along the ids.
  mutable size_t lastFound_ = 0;
};
