// An opened outline keeps its rows' cells as records until first used: whatever is done to it
// must read, store and undo exactly as in a grid whose load made every cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "outline/grid/CSXGridIdMarks.h"
#include "outline/grid/CSXGridRestingCells.h"
#include "tests/outline/grid/GridTestSupport.h"

using namespace ideora::test;

namespace {

constexpr int32_t kColumns = 3;
constexpr size_t kRows = 5;

// Rows with texts, sizes and empty cells; one cell with a style of its own, one with flags.
std::vector<uint8_t> StoredGrid() {
  auto kernel = MakeKernel();
  CTestGridControl* grid = kernel->Grid();
  {
    SXGridUpdateScope batch(*grid);
    grid->AddColumn(120, u"Topic");
    grid->AddColumn(40, u"Mark");
    grid->AddColumn(40, u"Num");
    for (size_t i = 0; i < kRows; ++i) {
      CSXGridControlRow* row = grid->AddRow();
      row->GetCell(0)->SetText(u"topic " + std::u16string(1, static_cast<char16_t>(u'a' + i)));
      row->GetCell(0)->SetTextExtent(10.0 + static_cast<double>(i), 12.0);
    }
    grid->rows[1]->GetCell(1)->MakeOwnStyle();
    grid->rows[3]->GetCell(2)->SetFlags(kGridCellChecked, true);
  }
  return StoreKernel(*kernel);
}

struct Opened {
  std::unique_ptr<TestGridKernel> kernel;
  CTestGridControl* grid = nullptr;
  CSXGridObjectManager* store = nullptr;
};

// A load that starts the history keeps cells at rest; a load as a step makes every cell.
Opened Open(const std::vector<uint8_t>& bytes, bool startsHistory) {
  Opened o;
  o.kernel = MakeKernel();
  o.kernel->SetLoadStartsHistory(startsHistory);
  EXPECT_TRUE(LoadKernel(*o.kernel, bytes));
  o.grid = o.kernel->Grid();
  o.store = o.kernel->GetObjectManager();
  return o;
}

std::vector<std::u16string> Texts(const Opened& o) {
  std::vector<std::u16string> texts;
  for (CSXGridControlRow* row : o.grid->rows)
    for (int32_t c = 0; c < row->GetCellCount(); ++c) texts.push_back(row->GetCellText(c));
  return texts;
}

// A grid of a topic and a mark column, one row per pair of texts, stored and opened at rest:
// every cell is kept at rest, reads its own text and stores as written.
struct SWrittenRows {
  std::vector<uint8_t> stored;
  std::vector<std::u16string> written;
  Opened opened;
};
SWrittenRows StoreAndOpenRows(const std::vector<std::pair<std::u16string, std::u16string>>& rows) {
  SWrittenRows out;
  auto kernel = MakeKernel();
  CTestGridControl* grid = kernel->Grid();
  {
    SXGridUpdateScope batch(*grid);
    grid->AddColumn(120, u"Topic");
    grid->AddColumn(40, u"Mark");
    for (const auto& [topic, mark] : rows) {
      CSXGridControlRow* row = grid->AddRow();
      row->GetCell(0)->SetText(topic);
      row->GetCell(1)->SetText(mark);
      out.written.push_back(topic);
      out.written.push_back(mark);
    }
  }
  out.stored = StoreKernel(*kernel);
  out.opened = Open(out.stored, true);
  EXPECT_EQ(out.opened.store->GetRestingCount(), 2 * rows.size());
  EXPECT_EQ(Texts(out.opened), out.written);
  EXPECT_EQ(StoreKernel(*out.opened.kernel), out.stored);
  return out;
}

TEST(GridRestingCells, RowsReadTheirCellsWithoutMakingThem) {
  const std::vector<uint8_t> stored = StoredGrid();
  Opened resting = Open(stored, true);
  Opened made = Open(stored, false);
  ASSERT_EQ(resting.grid->rows.size(), kRows);
  // Every body cell but the one with a style of its own; none in a load that is a step.
  EXPECT_EQ(resting.store->GetRestingCount(), kRows * kColumns - 1);
  EXPECT_EQ(made.store->GetRestingCount(), 0u);
  EXPECT_EQ(Texts(resting), Texts(made));
  EXPECT_EQ(StoreKernel(*resting.kernel), stored);
  CSXGridControlRow* row = resting.grid->rows[2];
  EXPECT_TRUE(row->HasCell(1));
  EXPECT_EQ(row->PeekCell(0), nullptr);
  EXPECT_EQ(resting.store->GetRestingCount(), kRows * kColumns - 1);

  // The cell made on first use is the loaded one: its values, owner, column and record.
  for (int32_t c = 0; c < kColumns; ++c) {
    SCOPED_TRACE(c);
    CSXGridControlCell* cell = row->GetCell(c);
    CSXGridControlCell* twin = made.grid->rows[2]->GetCell(c);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(row->PeekCell(c), cell);
    EXPECT_EQ(resting.store->FindObject(cell->GetID()), cell);
    EXPECT_EQ(cell->GetRow(), row);
    EXPECT_EQ(cell->GetColumnIndex(), c);
    EXPECT_EQ(cell->GetText(), twin->GetText());
    EXPECT_EQ(cell->GetTextExtent().x, twin->GetTextExtent().x);
    EXPECT_EQ(cell->GetFlags(), twin->GetFlags());
    EXPECT_EQ(StoreRecord(*resting.kernel, *cell), StoreRecord(*made.kernel, *twin));
  }
  EXPECT_EQ(resting.store->GetRestingCount(), (kRows - 1) * kColumns - 1);
  EXPECT_TRUE(resting.grid->rows[3]->GetCell(2)->TestFlags(kGridCellChecked));
  // Making is no step.
  EXPECT_FALSE(resting.kernel->GetUndoManager()->CanUndo());
  EXPECT_EQ(StoreKernel(*resting.kernel), stored);
}

// One change, done alike to both grids.
struct Change {
  const char* name;
  std::function<void(CTestGridControl&)> apply;
};

const Change kChanges[] = {
    {"a text written",
     [](CTestGridControl& g) {
       SXGridUpdateScope step(g);
       g.rows[2]->GetCell(0)->SetText(u"renamed");
     }},
    {"a cell made and written after another was made",
     [](CTestGridControl& g) {
       g.rows[0]->GetCell(1);
       SXGridUpdateScope step(g);
       g.rows[4]->GetCell(2)->SetFlags(kGridCellReadOnly, false);
     }},
    {"a row deleted",
     [](CTestGridControl& g) {
       SXGridUpdateScope step(g);
       g.rows[3]->MarkDeleted();
     }},
    {"a cell given way to a new one",
     [](CTestGridControl& g) {
       SXGridUpdateScope step(g);
       g.rows[2]->RemoveCell(1);
       g.rows[2]->AddCell(1);
       g.rows[2]->GetCell(1)->SetText(u"new");
     }},
    {"a column added",
     [](CTestGridControl& g) {
       SXGridUpdateScope step(g);
       g.AddColumn(30, u"More");
     }},
    {"a cell given a style of its own",
     [](CTestGridControl& g) {
       SXGridUpdateScope step(g);
       g.rows[0]->GetCell(0)->MakeOwnStyle();
     }},
};

class GridRestingCellChanges : public ::testing::TestWithParam<Change> {};

TEST_P(GridRestingCellChanges, StoreAndUndoAsWithMadeCells) {
  const std::vector<uint8_t> stored = StoredGrid();
  Opened resting = Open(stored, true);
  Opened made = Open(stored, false);
  GetParam().apply(*resting.grid);
  GetParam().apply(*made.grid);
  const std::vector<uint8_t> changed = StoreKernel(*made.kernel);
  ASSERT_NE(changed, stored);
  EXPECT_EQ(StoreKernel(*resting.kernel), changed);
  EXPECT_EQ(Texts(resting), Texts(made));

  CSXStateUndoManager& undo = *resting.kernel->GetUndoManager();
  ASSERT_TRUE(undo.CanUndo());
  undo.Undo();
  made.kernel->GetUndoManager()->Undo();
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_EQ(StoreKernel(*resting.kernel), stored);
  EXPECT_EQ(Texts(resting), Texts(made));
  undo.Redo();
  EXPECT_EQ(StoreKernel(*resting.kernel), changed);

  // What is stored reads back the same, at rest again.
  Opened again = Open(StoreKernel(*resting.kernel), true);
  EXPECT_GT(again.store->GetRestingCount(), 0u);
  EXPECT_EQ(StoreKernel(*again.kernel), changed);
}

INSTANTIATE_TEST_SUITE_P(Changes, GridRestingCellChanges, ::testing::ValuesIn(kChanges),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// Cells at rest share the values they hold alike: a cell that differs from the cells above and
// beside it in one value alone keeps that value, and the cells after it keep theirs.
struct CellEdit {
  const char* name;
  std::function<void(CSXGridControlCell&)> apply;
};

const CellEdit kCellEdits[] = {
    {"text", [](CSXGridControlCell& c) { c.SetText(u"x"); }},
    {"width", [](CSXGridControlCell& c) { c.SetTextExtent(3.0, 0.0); }},
    {"height", [](CSXGridControlCell& c) { c.SetTextExtent(0.0, 3.0); }},
    {"flags", [](CSXGridControlCell& c) { c.SetFlags(kGridCellChecked, true); }},
    {"content kind", [](CSXGridControlCell& c) { c.SetContentKind(2); }},
};

TEST(GridRestingCells, ACellDifferingInOneValueKeepsIt) {
  for (const CellEdit& edit : kCellEdits) {
    SCOPED_TRACE(edit.name);
    auto kernel = MakeKernel();
    CTestGridControl* grid = kernel->Grid();
    {
      SXGridUpdateScope batch(*grid);
      for (int32_t c = 0; c < kColumns; ++c) grid->AddColumn(40, u"c");
      for (size_t i = 0; i < kRows; ++i) grid->AddRow();
      // One cell changed below equal ones, and the same change in the next column of the
      // next row.
      edit.apply(*grid->rows[2]->GetCell(1));
      edit.apply(*grid->rows[3]->GetCell(2));
    }
    const std::vector<uint8_t> stored = StoreKernel(*kernel);
    Opened resting = Open(stored, true);
    Opened made = Open(stored, false);
    ASSERT_EQ(resting.store->GetRestingCount(), kRows * kColumns);
    EXPECT_EQ(StoreKernel(*resting.kernel), stored);
    for (size_t i = 0; i < kRows; ++i) {
      for (int32_t c = 0; c < kColumns; ++c) {
        SCOPED_TRACE(testing::Message() << "row " << i << " column " << c);
        CSXGridControlCell* cell = resting.grid->rows[i]->GetCell(c);
        CSXGridControlCell* twin = made.grid->rows[i]->GetCell(c);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetStoredText(), twin->GetStoredText());
        EXPECT_EQ(cell->GetTextExtent().x, twin->GetTextExtent().x);
        EXPECT_EQ(cell->GetTextExtent().y, twin->GetTextExtent().y);
        EXPECT_EQ(cell->GetFlags(), twin->GetFlags());
        EXPECT_EQ(cell->GetContentKind(), twin->GetContentKind());
        EXPECT_EQ(StoreRecord(*resting.kernel, *cell), StoreRecord(*made.kernel, *twin));
      }
    }
    EXPECT_EQ(StoreKernel(*resting.kernel), stored);
  }
}

// Rows wider than one record of a row's cells holds, and rows whose ids do not follow one
// another (a column added once rows were made gives each row a cell of a later id): every cell
// reads, stores and is made as when the load makes them.
struct RowShape {
  const char* name;
  int32_t columns;
  int32_t addedLater;
};

const RowShape kRowShapes[] = {
    {"one column", 1, 0},     {"sixteen columns", 16, 0},    {"seventeen columns", 17, 0},
    {"forty columns", 40, 0}, {"columns added later", 3, 2},
};

TEST(GridRestingCells, WideAndBrokenRowsReadAndMakeTheirCellsAsLoaded) {
  constexpr size_t kManyRows = 12;
  for (const RowShape& shape : kRowShapes) {
    SCOPED_TRACE(shape.name);
    const int32_t columns = shape.columns + shape.addedLater;
    auto text = [](size_t row, int32_t column) {
      // Columns past the first repeat the rows above them now and then.
      if (column > 0 && row % 3 != 0) return std::u16string();
      return u"r" + std::u16string(1, static_cast<char16_t>(u'a' + row)) +
             std::u16string(1, static_cast<char16_t>(u'A' + column % 26));
    };
    auto kernel = MakeKernel();
    {
      CTestGridControl* grid = kernel->Grid();
      SXGridUpdateScope batch(*grid);
      for (int32_t c = 0; c < shape.columns; ++c) grid->AddColumn(40, u"c");
      for (size_t i = 0; i < kManyRows; ++i) grid->AddRow();
      for (int32_t c = 0; c < shape.addedLater; ++c) grid->AddColumn(40, u"later");
      for (size_t i = 0; i < kManyRows; ++i)
        for (int32_t c = 0; c < columns; ++c) grid->rows[i]->GetCell(c)->SetText(text(i, c));
    }
    const std::vector<uint8_t> stored = StoreKernel(*kernel);
    Opened resting = Open(stored, true);
    Opened made = Open(stored, false);
    ASSERT_EQ(resting.grid->rows.size(), kManyRows);
    ASSERT_EQ(resting.store->GetRestingCount(), kManyRows * static_cast<size_t>(columns));
    EXPECT_EQ(Texts(resting), Texts(made));
    EXPECT_EQ(StoreKernel(*resting.kernel), stored);
    if (shape.addedLater > 0) {
      const CSXGridCellList& cells = resting.grid->rows[0]->GetCells();
      EXPECT_NE(cells[static_cast<size_t>(shape.columns)], cells[0] + shape.columns);
    }
    // One cell of each row made from its record, in another column each time.
    for (size_t i = 0; i < kManyRows; ++i) {
      const auto column = static_cast<int32_t>((i * 7) % static_cast<size_t>(columns));
      SCOPED_TRACE(testing::Message() << "row " << i << " column " << column);
      CSXGridControlRow* row = resting.grid->rows[i];
      const int32_t id = row->GetCells()[static_cast<size_t>(column)];
      auto* source = dynamic_cast<CSXGridRestingCells*>(resting.store->GetRestingSource(id));
      ASSERT_NE(source, nullptr);
      EXPECT_EQ(source->TextOf(id), text(i, column));
      CSXGridControlCell* cell = row->GetCell(column);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->GetStoredText(), text(i, column));
      EXPECT_EQ(cell->GetColumnIndex(), column);
      EXPECT_FALSE(source->Holds(id));
      for (int32_t c = 0; c < columns; ++c) {
        const int32_t other = row->GetCells()[static_cast<size_t>(c)];
        EXPECT_EQ(source->Holds(other), c != column) << "column " << c;
      }
      EXPECT_EQ(StoreRecord(*resting.kernel, *cell),
                StoreRecord(*made.kernel, *made.grid->rows[i]->GetCell(column)));
    }
    EXPECT_EQ(resting.store->GetRestingCount(), kManyRows * static_cast<size_t>(columns - 1));
    EXPECT_EQ(Texts(resting), Texts(made));
    EXPECT_EQ(StoreKernel(*resting.kernel), stored);
  }
}

TEST(GridRestingCells, SizesStoreTheirBitsAgain) {
  // A cell sized -0.0 among cells sized 0.0 that hold the same else.
  auto kernel = MakeKernel();
  CTestGridControl* grid = kernel->Grid();
  {
    SXGridUpdateScope batch(*grid);
    grid->AddColumn(120, u"Topic");
    grid->AddColumn(40, u"Mark");
    for (int i = 0; i < 3; ++i) grid->AddRow();
    grid->rows[1]->GetCell(1)->SetTextExtent(1234.5, 0.0);
  }
  std::vector<uint8_t> bytes = StoreKernel(*kernel);
  const double marker = 1234.5;
  const double negativeZero = -0.0;
  uint8_t pattern[sizeof marker];
  std::memcpy(pattern, &marker, sizeof marker);
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern));
  ASSERT_NE(at, bytes.end());
  std::memcpy(&*at, &negativeZero, sizeof negativeZero);
  for (bool startsHistory : {false, true}) {
    SCOPED_TRACE(startsHistory);
    Opened opened = Open(bytes, startsHistory);
    EXPECT_EQ(StoreKernel(*opened.kernel), bytes);
    CSXGridControlCell* cell = opened.grid->rows[1]->GetCell(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(std::signbit(cell->GetTextExtent().x));
    EXPECT_FALSE(cell->SharesFieldsWith(*opened.grid->rows[0]->GetCell(1)));
  }
}

TEST(GridRestingCells, AFailedLoadKeepsNothingAtRest) {
  std::vector<uint8_t> stored = StoredGrid();
  Opened opened = Open(stored, true);
  const size_t resting = opened.store->GetRestingCount();
  const std::vector<uint8_t> before = StoreKernel(*opened.kernel);
  // The same set with one row's cell list one short: the rows no longer match the columns.
  auto kernel = MakeKernel();
  {
    CTestGridControl* grid = kernel->Grid();
    SXGridUpdateScope batch(*grid);
    grid->AddColumn(120, u"Topic");
    grid->AddColumn(40, u"Mark");
    for (size_t i = 0; i < kRows; ++i) grid->AddRow()->GetCell(0)->SetText(u"short");
    SXGridUpdateScope more(*grid);
    grid->rows[0]->RemoveCell(1);
  }
  const std::vector<uint8_t> broken = StoreKernel(*kernel);
  opened.kernel->SetLoadStartsHistory(true);
  EXPECT_FALSE(LoadKernel(*opened.kernel, broken));
  EXPECT_EQ(opened.store->GetRestingCount(), resting);
  EXPECT_EQ(StoreKernel(*opened.kernel), before);
}

TEST(GridRestingCells, TextsOfEveryLengthReadAndStoreAsWritten) {
  // Texts kept at rest fill pages of text one after the other: lengths around a page's size
  // and a text longer than a page, among short and empty ones, of characters that take a byte
  // each and of ones that take two (from the first above 0xFF), and texts that differ only there.
  struct Written {
    size_t length;
    char16_t fill;
  };
  const Written texts[] = {
      {0, u'a'},       {1, u'b'},      {7, 0xFF},      {32767, u'c'}, {32768, u'd'}, {3, 0x100},
      {40000, u'e'},   {32766, u'f'},  {2, u'g'},      {0, u'h'},     {65536, u'i'}, {5, 0x3A9},
      {16383, 0x3B1},  {16384, 0x3B2}, {16385, 0x3B3}, {16383, u'j'}, {5, 0x13A9},   {5, u'\xA9'},
      {40000, 0xD83D}, {1, 0xFFFF},    {5, u'\xB5'},   {5, 0x1B5}};
  std::vector<std::pair<std::u16string, std::u16string>> rows;
  for (const Written& w : texts) {
    std::u16string text(w.length, w.fill);
    if (!text.empty()) text.back() = u'!';
    rows.emplace_back(text, text.substr(0, 3));
  }
  const auto [stored, written, opened] = StoreAndOpenRows(rows);
  ASSERT_EQ(opened.grid->rows.size(), std::size(texts));
  // A cell made from its record holds the same text.
  for (size_t row : {6u, 11u, 13u, 18u}) {
    CSXGridControlCell* cell = opened.grid->rows[row]->GetCell(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetStoredText(), written[2 * row]);
  }
  EXPECT_EQ(Texts(opened), written);
  EXPECT_EQ(StoreKernel(*opened.kernel), stored);
}

// Texts of one length that begin and end alike and differ inside, in rows one after another and
// again further down, beside a column whose cells repeat: each cell reads and stores its own
// text, and a text met again reads as the first one.
TEST(GridRestingCells, TextsAlikeAtTheirEndsKeepTheirOwnValues) {
  const char16_t* const texts[] = {u"a1z", u"a2z", u"a1z",           u"a3z",
                                   u"",    u"a2z", u"a22z",          u"b1z",
                                   u"a1y", u"a1z", u"\u0101x\u0101", u"\u0101y\u0101"};
  std::vector<std::pair<std::u16string, std::u16string>> rows;
  for (const char16_t* text : texts) rows.emplace_back(text, u"m");
  StoreAndOpenRows(rows);
}

}  // namespace

TEST(GridRestingCells, EveryIdIsFoundAtRestExactlyWhenItIs) {
  // Many rows, with made cells breaking the even run of ids at rest: single ones, and runs of
  // whole rows.
  constexpr size_t kManyRows = 400;
  constexpr int32_t kCols = 4;
  auto made = [](size_t row, int32_t column) {
    return row % 37 < 3 || (row % 5 == 0 && column == static_cast<int32_t>(row % kCols));
  };
  auto kernel = MakeKernel();
  {
    CTestGridControl* grid = kernel->Grid();
    SXGridUpdateScope batch(*grid);
    for (int32_t c = 0; c < kCols; ++c) grid->AddColumn(40, u"c");
    for (size_t i = 0; i < kManyRows; ++i) {
      CSXGridControlRow* row = grid->AddRow();
      row->GetCell(0)->SetText(u"r" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
      for (int32_t c = 0; c < kCols; ++c)
        if (made(i, c)) row->GetCell(c)->MakeOwnStyle();
    }
  }
  const std::vector<uint8_t> bytes = StoreKernel(*kernel);
  Opened opened = Open(bytes, true);
  ASSERT_EQ(opened.grid->rows.size(), kManyRows);
  std::vector<int32_t> resting;
  int32_t highest = -1;
  for (size_t i = 0; i < kManyRows; ++i) {
    const CSXGridCellList& cells = opened.grid->rows[i]->GetCells();
    for (int32_t c = 0; c < kCols; ++c) {
      const int32_t id = cells[static_cast<size_t>(c)];
      highest = std::max(highest, id);
      if (!made(i, c)) resting.push_back(id);
    }
  }
  ASSERT_FALSE(resting.empty());
  auto* source = dynamic_cast<CSXGridRestingCells*>(opened.store->GetRestingSource(resting[0]));
  ASSERT_NE(source, nullptr);
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int32_t id = -1; id <= highest + 8; ++id) {
      const bool expected = std::binary_search(resting.begin(), resting.end(), id);
      ASSERT_EQ(source->Holds(id), expected) << "id " << id;
      ASSERT_EQ(opened.store->IsResting(id), expected) << "id " << id;
    }
  };
  std::sort(resting.begin(), resting.end());
  check("opened");
  // Cells made from their records leave gaps among the records still at rest.
  std::vector<int32_t> still;
  for (size_t n = 0; n < resting.size(); ++n) {
    if (n % 3 != 1) {
      still.push_back(resting[n]);
      continue;
    }
    auto* cell = dynamic_cast<CSXGridControlCell*>(opened.store->FindObject(resting[n]));
    ASSERT_NE(cell, nullptr);
  }
  resting = still;
  check("after some were made");
  EXPECT_EQ(Texts(opened), Texts(Open(bytes, false)));
}

namespace {

int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int32_t>(uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                              uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24);
}

void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// Where each plain row's stored cell list starts (after its id, owner and count), in order.
std::vector<size_t> RowCellLists(const std::vector<uint8_t>& bytes) {
  const std::string name = "CSXGridControlRow";
  std::vector<uint8_t> needle = {static_cast<uint8_t>(name.size()), 0, 0, 0};
  needle.insert(needle.end(), name.begin(), name.end());
  std::vector<size_t> lists;
  for (auto it = bytes.begin();
       (it = std::search(it, bytes.end(), needle.begin(), needle.end())) != bytes.end();
       it += static_cast<std::ptrdiff_t>(needle.size())) {
    lists.push_back(static_cast<size_t>(it - bytes.begin()) + needle.size() + 12);
  }
  return lists;
}

// A cell list as a load finds it, in the common order or not: a load that keeps cells at rest
// accepts and rejects exactly the sets a load that makes every cell does, and what it accepts
// stores the same bytes.
struct ListEdit {
  const char* what;
  bool accepted;
  size_t atRest;  // cells kept at rest when accepted: a cell its own row lists once
  // Changes the cell lists of rows 0 and 1 (stored ids) as they lie in the set.
  std::function<void(std::vector<uint8_t>&, size_t row0, size_t row1)> apply;
};

TEST(GridRestingCells, CellListsAreCheckedAsWhenEveryCellIsMade) {
  auto swap = [](std::vector<uint8_t>& b, size_t a, size_t c) {
    const int32_t held = Int32At(b, a);
    PutInt32(b, a, Int32At(b, c));
    PutInt32(b, c, held);
  };
  const ListEdit kEdits[] = {
      {"as stored", true, kRows * kColumns - 1, [](std::vector<uint8_t>&, size_t, size_t) {}},
      {"a row's cells in another order", true, kRows * kColumns - 1,
       [&](std::vector<uint8_t>& b, size_t r0, size_t) { swap(b, r0, r0 + 4); }},
      {"two rows trade a cell", true, kRows * kColumns - 3,
       [&](std::vector<uint8_t>& b, size_t r0, size_t r1) { swap(b, r0, r1); }},
      {"a cell listed twice", false, 0,
       [](std::vector<uint8_t>& b, size_t r0, size_t) { PutInt32(b, r0 + 4, Int32At(b, r0)); }},
      {"a cell listed by another row too", false, 0,
       [](std::vector<uint8_t>& b, size_t r0, size_t r1) { PutInt32(b, r1, Int32At(b, r0)); }},
      {"a missing cell", false, 0,
       [](std::vector<uint8_t>& b, size_t r0, size_t) { PutInt32(b, r0 + 8, 0x00FFFFFF); }},
      {"a row for a cell", false, 0,
       [](std::vector<uint8_t>& b, size_t r0, size_t) { PutInt32(b, r0, Int32At(b, r0 - 12)); }},
  };
  const std::vector<uint8_t> stored = StoredGrid();
  const std::vector<size_t> lists = RowCellLists(stored);
  ASSERT_EQ(lists.size(), kRows);
  for (const ListEdit& edit : kEdits) {
    SCOPED_TRACE(edit.what);
    std::vector<uint8_t> bytes = stored;
    edit.apply(bytes, lists[0], lists[1]);
    auto resting = MakeKernel();
    resting->SetLoadStartsHistory(true);
    auto made = MakeKernel();
    const bool restingRead = LoadKernel(*resting, bytes);
    EXPECT_EQ(LoadKernel(*made, bytes), edit.accepted);
    EXPECT_EQ(restingRead, edit.accepted);
    if (!restingRead) {
      EXPECT_EQ(resting->GetObjectManager()->GetRestingCount(), 0u);
      continue;
    }
    EXPECT_EQ(resting->GetObjectManager()->GetRestingCount(), edit.atRest);
    EXPECT_EQ(StoreKernel(*resting), StoreKernel(*made));
    Opened r{std::move(resting), nullptr, nullptr};
    r.grid = r.kernel->Grid();
    Opened m{std::move(made), nullptr, nullptr};
    m.grid = m.kernel->Grid();
    EXPECT_EQ(Texts(r), Texts(m));
  }
}

// Rows made in a step that starts the history (an import that opens a document) keep their cells
// as records from the start; the grid reads, stores, edits and undoes as one whose step made
// every cell and whose history was cleared after it.
struct NewRows {
  const char* name;
  std::function<void(CTestGridControl&)> inStep;  // after the rows are made, in their step
  size_t atRest;
};

std::u16string TopicText(size_t row) {
  return u"topic " + std::u16string(1, static_cast<char16_t>(u'a' + row));
}

Opened MadeInOpeningStep(bool startsHistory, const NewRows& rows) {
  Opened o;
  o.kernel = MakeKernel();
  o.grid = o.kernel->Grid();
  o.store = o.kernel->GetObjectManager();
  CSXStateUndoManager& undo = *o.kernel->GetUndoManager();
  {
    SXGridUpdateScope columns(*o.grid);
    for (int32_t c = 0; c < kColumns; ++c) o.grid->AddColumn(40, u"c");
  }
  undo.ClearHistory();
  {
    SXGridUpdateScope step(*o.grid);
    if (startsHistory) undo.MakeStepBaseline();
    for (size_t i = 0; i < kRows; ++i) {
      CSXGridControlRow* row = o.grid->AddRow();
      row->SetCellText(0, TopicText(i));
      row->SetCellFlags(0, kGridCellReadOnly, false);
    }
    if (rows.inStep) rows.inStep(*o.grid);
  }
  undo.ClearHistory();
  return o;
}

const NewRows kNewRows[] = {
    {"texts and flags written", nullptr, kRows* kColumns},
    {"a text written again",
     [](CTestGridControl& g) {
       g.rows[2]->SetCellText(0, u"again");
       g.rows[2]->SetCellText(1, u"beside");
       g.rows[2]->SetCellFlags(0, kGridCellChecked, true);
     },
     kRows* kColumns},
    // The cells after a row's first share their values with the rows' before them.
    {"a cell of an earlier row written",
     [](CTestGridControl& g) {
       g.rows[1]->SetCellText(2, u"late");
       g.rows[0]->SetCellFlags(1, kGridCellReadOnly, false);
     },
     kRows* kColumns},
    {"a cell made and written",
     [](CTestGridControl& g) {
       g.rows[1]->GetCell(2)->SetText(u"made");
       g.rows[1]->SetCellText(2, u"made again");
     },
     kRows* kColumns - 1},
    {"a row deleted",
     [](CTestGridControl& g) {
       g.rows[3]->MarkDeleted();
       g.rows.erase(g.rows.begin() + 3);
     },
     (kRows - 1) * kColumns},
    {"a column added", [](CTestGridControl& g) { g.AddColumn(30, u"More"); }, kRows* kColumns},
    {"a row made while ids are adopted",
     [](CTestGridControl& g) {
       g.GetStore()->AdoptIdsForNext({0, 1, 2, 3});
       g.AddRow();
       g.GetStore()->ClearAdoptedIds();
       g.AddRow()->SetCellText(0, u"after");
     },
     (kRows + 1) * kColumns},
};

TEST(GridRestingCells, RowsMadeInAStepThatStartsTheHistoryKeepTheirCellsAtRest) {
  for (const NewRows& rows : kNewRows) {
    SCOPED_TRACE(rows.name);
    Opened resting = MadeInOpeningStep(true, rows);
    Opened made = MadeInOpeningStep(false, rows);
    EXPECT_EQ(resting.store->GetRestingCount(), rows.atRest);
    EXPECT_EQ(made.store->GetRestingCount(), 0u);
    const std::vector<uint8_t> stored = StoreKernel(*made.kernel);
    EXPECT_EQ(StoreKernel(*resting.kernel), stored);
    EXPECT_EQ(Texts(resting), Texts(made));
    EXPECT_TRUE(resting.grid->rows[0]->IsResting());
    EXPECT_EQ(resting.grid->rows[0]->GetCellText(0), TopicText(0));

    // Once the step ended a write makes the cell, in a step of its own.
    for (Opened* o : {&resting, &made}) {
      SXGridUpdateScope step(*o->grid);
      o->grid->rows[0]->SetCellText(0, u"renamed");
      o->grid->rows[1]->SetCellFlags(1, kGridCellChecked, true);
    }
    EXPECT_EQ(resting.store->GetRestingCount(), rows.atRest - 2);
    ASSERT_NE(resting.grid->rows[0]->PeekCell(0), nullptr);
    const std::vector<uint8_t> changed = StoreKernel(*made.kernel);
    EXPECT_EQ(StoreKernel(*resting.kernel), changed);
    for (Opened* o : {&resting, &made}) {
      CSXStateUndoManager& undo = *o->kernel->GetUndoManager();
      ASSERT_TRUE(undo.Undo());
      EXPECT_FALSE(undo.CanUndo());
      EXPECT_EQ(StoreKernel(*o->kernel), stored);
      EXPECT_EQ(o->grid->rows[0]->GetCellText(0), TopicText(0));
      ASSERT_TRUE(undo.Redo());
      EXPECT_EQ(StoreKernel(*o->kernel), changed);
    }
    EXPECT_EQ(Texts(resting), Texts(made));

    // What is stored reads back the same.
    Opened again = Open(changed, true);
    EXPECT_EQ(StoreKernel(*again.kernel), changed);
  }
}

// Marks of ids across the words that hold them, and past the room asked for.
TEST(GridIdMarks, EachIdIsMarkedOnceAndNoOther) {
  const int32_t kIds[] = {0, 1, 62, 63, 64, 65, 127, 128, 129, 1000, 4097};
  CSXGridIdMarks marks(100);
  EXPECT_FALSE(marks.Mark(-1));
  EXPECT_FALSE(marks.IsMarked(-1));
  for (int32_t id : kIds) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(marks.IsMarked(id));
    EXPECT_TRUE(marks.Mark(id));
    EXPECT_FALSE(marks.Mark(id));
  }
  for (int32_t id = -3; id < 5000; ++id) {
    const bool expected = std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
    ASSERT_EQ(marks.IsMarked(id), expected) << "id " << id;
  }
}

}  // namespace
