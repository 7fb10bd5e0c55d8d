/*
 * Pins down the byte layout of a stored grid and checks that loading is exact or has no effect.
 * Single records are compared with bytes built by hand; whole sets are stored, loaded into a
 * second kernel and stored again, and the two byte vectors must match. A hand-written version 1
 * set must load and be saved as version 2. The last test damages stored sets at computed offsets
 * and expects the load to fail with the target kernel unchanged, so its offsets must follow any
 * change to the record layout.
 */
#include <gtest/gtest.h>

#include <functional>

#include "framework/io/CSXArch.h"
#include "tests/outline/grid/GridTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;

namespace {

class GridRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel = MakeKernel();
    grid = kernel->Grid();
  }
  std::unique_ptr<TestGridKernel> kernel;
  // Borrowed from the kernel, so it is valid only as long as the kernel lives.
  CTestGridControl* grid = nullptr;
};

// A small grid: two columns, two rows with text, a row with an own style.
void Populate(TestGridKernel& kernel) {
  CTestGridControl* grid = kernel.Grid();
  SXGridUpdateScope batch(*grid);
  grid->AddColumn(120, u"Topic");
  grid->AddColumn(40, u"Mark");
  grid->SetHeaderRowFixed(true);
  // Makes the display order {1, 0}, which differs from the order of creation. A load that fell
  // back to creation order would then be noticed.
  grid->MoveColumn(0, 1);
  CSXGridControlRow* a = grid->AddRow();
  a->GetCell(0)->SetText(u"first");
  CSXGridControlRow* b = grid->AddRow();
  b->GetCell(1)->SetText(u"second");
  b->SetHeight(33.0);
  auto* own = b->MakeOwnStyle();
  auto* fill = dynamic_cast<CSXGridControlStyleAttribColor*>(own->GetAttrib(5, true, true));
  // The default style has an attribute 5 as well, in white. A different colour here makes the
  // row's own value distinct from the inherited one.
  fill->SetValue(TK_COLOR::FromARGB(0, 232, 237, 255, TKColorRGB));
}

// Reads four bytes, lowest first: 02 00 00 00 gives 2 and FF FF FF FF gives -1. The bytes are
// widened to unsigned before the shift, so a high top byte cannot overflow a signed int. The
// caller must make sure that at + 3 lies inside the vector.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int32_t>(uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                              uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24);
}

TEST_F(GridRecords, SetStartsWithVersionTwo) {
  const std::vector<uint8_t> bytes = StoreKernel(*kernel);
  // Guards the two reads below: the version takes bytes 0 to 3 and the object count bytes 4 to 7.
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(Int32At(bytes, 0), 2);
  EXPECT_EQ(static_cast<size_t>(Int32At(bytes, 4)), kernel->GetObjectManager()->GetAliveCount());
}

TEST_F(GridRecords, PointAttributeRecordIsIdsThenTwoDoubles) {
  CSXGridControlStyle* style = kernel->GetStyleManager()->CreateStyle();
  auto* point = dynamic_cast<CSXGridControlStyleAttribPoint*>(
      style->GetAttribOrCreate(40, &CSXGridControlStyleAttribPoint::classID));
  point->SetValue({1.5, -2.0});
  // A record as compared here has neither the class name nor the object's own id, which precede it
  // in a whole set. It begins with the id of the owning style, then the attribute id 40: 4 + 4 + 8
  // + 8 = 24 bytes.
  const std::vector<uint8_t> expected = Bytes().i32(style->GetID()).i32(40).f64(1.5).f64(-2.0);
  EXPECT_EQ(StoreRecord(*kernel, *point), expected);
}

TEST_F(GridRecords, RowCellAndColumnRecordsMatchTheirTables) {
  grid->AddColumn(50, u"Ab");
  CSXGridControlRow* row = grid->AddRow();
  row->SetHeight(25.0);
  row->SetStyleId(-1);
  CSXGridControlCell* cell = row->GetCell(0);
  cell->SetText(u"Hi");
  cell->SetFlags(kGridCellChecked, true);
  const std::vector<uint8_t> rowBytes = Bytes()
                                            .i32(-1)
                                            .i32(1)
                                            .i32(cell->GetID())
                                            .u8(0)
                                            .f64(25.0)
                                            .u32(0)
                                            .u8(1)
                                            .f64(6.0)
                                            .f64(-1.0)
                                            .i32(-1)
                                            .i32(-1);
  EXPECT_EQ(StoreRecord(*kernel, *row), rowBytes);
  // The text is preceded by its length in bytes, not characters: "Hi" is two UTF-16 units, hence
  // 4. The flag word is the one left after kGridCellChecked was set.
  const std::vector<uint8_t> cellBytes = Bytes()
                                             .i32(row->GetID())
                                             .u32(0xC1)
                                             .u32(4)
                                             .utf16(u"Hi")
                                             .f64(0.0)
                                             .f64(0.0)
                                             .i32(0)
                                             .i32(-1)
                                             .i32(-1);
  EXPECT_EQ(StoreRecord(*kernel, *cell), cellBytes);
  CSXGridControlColumnHeader* column = grid->GetColumnHeader(0);
  const std::vector<uint8_t> columnBytes = Bytes()
                                               .i32(-1)
                                               .i32(-1)
                                               .f64(50.0)
                                               .u32(4)
                                               .utf16(u"Ab")
                                               .u8(0)
                                               .u8(0)
                                               .f64(-1.0)
                                               .f64(-1.0)
                                               .u8(1)
                                               .i32(2)
                                               .i32(0);
  EXPECT_EQ(StoreRecord(*kernel, *column), columnBytes);
  grid->SetHeaderRowFixed(true);
  // The column count is followed by the column ids, then the display order with a count of its
  // own. With one column that is 1, its id, 1, and the index 0.
  const std::vector<uint8_t> headerBytes = Bytes()
                                               .i32(-1)
                                               .i32(grid->GetHeaderRow()->GetID())
                                               .i32(1)
                                               .i32(column->GetID())
                                               .u32(1)
                                               .i32(0)
                                               .u8(1)
                                               .f64(25.0)
                                               .i32(1)
                                               .i32(0);
  EXPECT_EQ(StoreRecord(*kernel, *grid), headerBytes);
}

TEST_F(GridRecords, SaveLoadSaveGivesTheSameBytes) {
  Populate(*kernel);
  const std::vector<uint8_t> first = StoreKernel(*kernel);
  auto second = MakeKernel();
  ASSERT_TRUE(LoadKernel(*second, first));
  // Equal bytes alone could hide a value that was lost before the first store, so the contents set
  // by Populate are checked as well.
  EXPECT_EQ(StoreKernel(*second), first);
  // What was read is the same grid.
  CTestGridControl* g = second->Grid();
  ASSERT_EQ(g->rows.size(), 2u);
  EXPECT_EQ(g->GetDisplayOrder(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(g->rows[0]->GetCell(0)->GetText(), u"first");
  EXPECT_EQ(g->rows[1]->GetHeight(), 33.0);
  EXPECT_EQ(g->rows[0]->GetDataObject(), nullptr);
  EXPECT_EQ(g->GetHeaderRow()->GetCell(0)->GetText(), u"Topic");
  EXPECT_FALSE(g->GetColumnHeader(0)->HasInplaceEditor());
  EXPECT_FALSE(g->GetColumnHeader(0)->IsCheckBox());
  CSXGridControlStyle* own = g->rows[1]->GetOwnStyle();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetBase(), second->GetStyleManager()->GetDefaultStyle());
  // The loaded style chain still carries notifications down to the row.
  g->invalidatedRows.clear();
  // The visible index 2 differs from the row's position 1, so finding 2 in the list shows that the
  // row was reported by its visible index.
  g->rows[1]->SetVisibleIndex(2);
  // Attribute 1 is changed on the default style, the base of the row's own style. The notification
  // has to pass from the base to the derived style and on to the row.
  auto* line = dynamic_cast<CSXGridControlStyleAttribColor*>(
      second->GetStyleManager()->GetDefaultStyle()->GetAttrib(1));
  line->SetValue(TK_COLOR::FromARGB(0, 9, 9, 9, TKColorRGB));
  EXPECT_NE(std::find(g->invalidatedRows.begin(), g->invalidatedRows.end(), 2),
            g->invalidatedRows.end());
}

// A row keeps its owner's id in its snapshots: it is stored as a reference is, a load binds
// it to the object read for it, and a store gives the same bytes again.
TEST_F(GridRecords, ARowsOwnerIsStoredAndBoundAsAReference) {
  enum class Owner { kNone, kTheGrid, kAnotherRow };
  for (Owner kind : {Owner::kNone, Owner::kTheGrid, Owner::kAnotherRow}) {
    SCOPED_TRACE(static_cast<int>(kind));
    auto k = MakeKernel();
    CTestGridControl* g = k->Grid();
    CSXGridControlRow* first = g->AddRow();
    CSXGridControlRow* second = g->AddRow();
    if (kind == Owner::kTheGrid) second->SetOwner(g);
    if (kind == Owner::kAnotherRow) second->SetOwner(first);
    // An id of -1 stands for no owner, both in the row and in its stored record.
    const int32_t ownerId = kind == Owner::kNone      ? -1
                            : kind == Owner::kTheGrid ? g->GetID()
                                                      : first->GetID();
    EXPECT_EQ(second->GetOwnerId(), ownerId);
    // The record starts with the owner.
    EXPECT_EQ(Int32At(StoreRecord(*k, *second), 0), ownerId);
    const std::vector<uint8_t> bytes = StoreKernel(*k);
    auto loaded = MakeKernel();
    ASSERT_TRUE(LoadKernel(*loaded, bytes));
    EXPECT_EQ(StoreKernel(*loaded), bytes);
    CTestGridControl* lg = loaded->Grid();
    ASSERT_EQ(lg->rows.size(), 2u);
    // The expected owner is taken from the loaded grid. A pointer into the source kernel would be
    // wrong even though the ids agree.
    CSXGridControlObject* expected = nullptr;
    if (kind == Owner::kTheGrid) expected = lg;
    if (kind == Owner::kAnotherRow) expected = lg->rows[0];
    EXPECT_EQ(lg->rows[1]->GetOwner(), expected);
    EXPECT_EQ(lg->rows[1]->GetOwnerId(), expected ? expected->GetID() : -1);
  }
}

// Writes a version-1 set by hand: a plain header row whose one cell has the extra int32, and a
// plain current style.
std::vector<uint8_t> VersionOneSet() {
  CSXMemoryFile file(1024, 1024);
  int64_t length = 0;
  {
    // The archive lives in an inner scope, so it is gone before the file's buffer is read. The
    // length has to be taken while it still exists.
    CSXArch ar(file, false);
    // Opens an object the way a set does, with its class name and then its id. The fields written
    // next belong to that object until the following call.
    auto object = [&](const char* name, int32_t id) {
      ar.WriteString(name);
      ar.WriteLong(id);
    };
    ar.WriteLong(1);
    // Eight objects follow, with ids 0 to 7. They refer to one another by these ids, some before
    // the object itself has been written: the grid names row 1 and column 2 first.
    ar.WriteLong(8);
    object("CTestGridControl", 0);
    ar.WriteLong(-1);
    ar.WriteLong(1);  // held row
    ar.WriteLong(1);
    ar.WriteLong(2);  // columns
    ar.WriteUInt32(1);
    ar.WriteLong(0);  // display order
    ar.WriteBool(false);
    ar.WriteDouble(25.0);
    ar.WriteLong(0);
    ar.WriteLong(0);
    // The grid's header is a plain row here, as version 1 has it. The load must turn it into a
    // header row and keep its height 21 and value 7.
    object("CSXGridControlRow", 1);
    ar.WriteLong(-1);
    ar.WriteLong(1);
    ar.WriteLong(3);
    ar.WriteBool(false);
    ar.WriteDouble(21.0);
    ar.WriteUInt32(7);
    ar.WriteBool(true);
    ar.WriteDouble(6.0);
    ar.WriteDouble(-1.0);
    ar.WriteLong(-1);
    ar.WriteLong(-1);
    object("CSXGridControlColumnHeader", 2);
    ar.WriteLong(-1);
    ar.WriteLong(-1);
    ar.WriteDouble(50.0);
    ar.WriteWString(u"Topic");
    ar.WriteBool(false);
    ar.WriteBool(true);
    ar.WriteDouble(-1.0);
    ar.WriteDouble(-1.0);
    ar.WriteBool(true);
    ar.WriteLong(2);
    ar.WriteLong(0);
    object("CSXGridControlCell", 3);
    ar.WriteLong(1);
    ar.WriteUInt32(0x41);
    ar.WriteWString(u"x");
    ar.WriteDouble(0.0);
    ar.WriteDouble(0.0);
    // Were this kept as a field, everything after it would be read four bytes too early.
    ar.WriteLong(77);  // dropped by version 1 readers
    ar.WriteLong(0);
    ar.WriteLong(-1);
    ar.WriteLong(-1);
    object("CSXGridControlStyleManager", 4);
    ar.WriteLong(-1);
    ar.WriteLong(0);
    ar.WriteLong(0);
    // Names the default style 5 and the current style 6, both written further on.
    ar.WriteLong(5);
    ar.WriteLong(6);
    object("CSXGridControlDefaultStyle", 5);
    ar.WriteLong(-1);
    ar.WriteWString(u"");
    ar.WriteLong(-1);
    ar.WriteLong(1);
    ar.WriteLong(1);
    ar.WriteLong(7);
    // A plain style in the place of the current one; after the load it must be a
    // CSXGridControlCurrentStyle.
    object("CSXGridControlStyle", 6);
    ar.WriteLong(-1);
    ar.WriteWString(u"cur");
    ar.WriteLong(-1);
    ar.WriteLong(0);
    object("CSXGridControlStyleAttribColor", 7);
    ar.WriteLong(5);
    ar.WriteLong(1);
    TK_COLOR c = TK_COLOR::FromARGB(0, 10, 20, 30, TKColorRGB);
    c.Serialize(ar);
    length = ar.GetPosition();
  }
  auto* p = static_cast<const uint8_t*>(file.GetBuffer());
  // Copies only the written part, since the buffer may be larger than the set.
  return std::vector<uint8_t>(p, p + length);
}

TEST_F(GridRecords, VersionOneSetLoadsAndSavesAsVersionTwo) {
  ASSERT_TRUE(LoadKernel(*kernel, VersionOneSet()));
  CSXGridControlHeaderRow* header = grid->GetHeaderRow();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetHeight(), 21.0);
  EXPECT_EQ(header->GetValue(), 7u);
  ASSERT_EQ(header->GetCellCount(), 1);
  EXPECT_EQ(header->GetCell(0)->GetRow(), header);
  EXPECT_EQ(header->GetCell(0)->GetStoredText(), u"x");
  EXPECT_EQ(header->GetCell(0)->GetContentKind(), 0);
  EXPECT_TRUE(grid->rows.empty());
  auto* manager = kernel->GetStyleManager();
  EXPECT_TRUE(SXIsKindOf<CSXGridControlCurrentStyle>(manager->GetCurrentStyle()));
  CSXGridControlDefaultStyle* d = manager->GetDefaultStyle();
  // One attribute, not twenty: the set's default style replaces the one the fresh kernel started
  // with. Its colour was written as 10, 20, 30, so the green part is 20.
  ASSERT_EQ(d->GetOwnAttribs().size(), 1u);
  EXPECT_EQ(dynamic_cast<CSXGridControlStyleAttribColor*>(d->GetAttrib(1))->GetValue().Green(), 20);

  const std::vector<uint8_t> saved = StoreKernel(*kernel);
  EXPECT_EQ(Int32At(saved, 0), 2);
  auto again = MakeKernel();
  ASSERT_TRUE(LoadKernel(*again, saved));
  // Compared with the first version 2 save, not with the version 1 bytes, which have another
  // layout.
  EXPECT_EQ(StoreKernel(*again), saved);
}

// Edits of the stored bytes of a sound set; each must fail the load and change nothing.
struct Malformed {
  const char* what;
  std::function<void(TestGridKernel&)> build;
  // Returns false when the place to damage is not found. The test then stops, instead of loading
  // an undamaged set and blaming the loader.
  std::function<bool(std::vector<uint8_t>&)> spoil;
};

size_t Find(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle, size_t from = 0) {
  auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), needle.begin(),
                        needle.end());
  // A miss is reported as std::string::npos, which AfterName passes on to the cases.
  return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}

// The inverse of Int32At: it overwrites four bytes in place, lowest first, and leaves the size
// alone. 0x40000000 becomes 00 00 00 40.
void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
}

// The offset just after a class name in the set, where the object's id starts.
size_t AfterName(const std::vector<uint8_t>& bytes, const std::string& name, size_t from = 0) {
  // The length in front of the name is part of the search, so a longer name with the same start
  // does not match: CSXGridControlStyle is sought with 19, while CSXGridControlStyleManager
  // carries 26.
  std::vector<uint8_t> needle = Bytes().u32(static_cast<uint32_t>(name.size())).raw(name);
  const size_t at = Find(bytes, needle, from);
  return at == std::string::npos ? at : at + needle.size();
}

TEST(GridMalformed, BrokenSetsFailWithoutChange) {
  const Malformed cases[] = {
      {"huge object count", [](TestGridKernel&) {},
       [](std::vector<uint8_t>& b) {
         // Offset 4 is the object count, just after the version. The set holds far fewer objects
         // than this largest int32.
         PutInt32(b, 4, 0x7FFFFFFF);
         return true;
       }},
      {"huge cell count",
       [](TestGridKernel& k) {
         k.Grid()->AddColumn(10, u"a");
         k.Grid()->AddRow();
       },
       [](std::vector<uint8_t>& b) {
         const size_t at = AfterName(b, "CSXGridControlRow");
         if (at == std::string::npos) return false;
         PutInt32(b, at + 8, 0x40000000);  // id, owner, then the cell count
         return true;
       }},
      {"cyclic base style",
       [](TestGridKernel& k) {
         auto* m = k.GetStyleManager();
         // The second style is based on the first. Pointing the first back at the second closes
         // the loop, so a walk along the bases would never end.
         auto* a = m->CreateStyleFrom(m->GetDefaultStyle(), true);
         m->CreateStyleFrom(a, true);
       },
       [](std::vector<uint8_t>& b) {
         // Point the first plain style's base at the second one.
         const size_t first = AfterName(b, "CSXGridControlStyle");
         const size_t second = AfterName(b, "CSXGridControlStyle", first);
         if (first == std::string::npos || second == std::string::npos) return false;
         const int32_t secondId = Int32At(b, second);
         PutInt32(b, first + 4 + 4 + 4, secondId);  // id, owner, empty name, base
         return true;
       }},
      {"display order out of range", [](TestGridKernel& k) { k.Grid()->AddColumn(10, u"a"); },
       [](std::vector<uint8_t>& b) {
         // Counted from the id, the column count is at 12, the column id at 16, n at 20 and the
         // entry at 24. With one column the only valid entry is 0, so 5 is out of range.
         const size_t at = AfterName(b, "CTestGridControl");
         if (at == std::string::npos) return false;
         // id, owner, header row, column count 1 and its id, then n = 1 and the entry.
         PutInt32(b, at + 24, 5);
         return true;
       }},
      {"display order repeats a column",
       [](TestGridKernel& k) {
         k.Grid()->AddColumn(10, u"a");
         k.Grid()->AddColumn(10, u"b");
       },
       [](std::vector<uint8_t>& b) {
         const size_t at = AfterName(b, "CTestGridControl");
         if (at == std::string::npos) return false;
         // A second column moves n to 24 and the entries to 28 and 32. The order {0, 1} becomes
         // {0, 0}, in range but no longer a permutation.
         PutInt32(b, at + 32, 0);  // second entry equal to the first
         return true;
       }},
      {"row names one cell twice",
       [](TestGridKernel& k) {
         k.Grid()->AddColumn(10, u"a");
         k.Grid()->AddColumn(10, u"b");
         k.Grid()->AddRow();
       },
       [](std::vector<uint8_t>& b) {
         const size_t at = AfterName(b, "CSXGridControlRow");
         if (at == std::string::npos) return false;
         PutInt32(b, at + 16, Int32At(b, at + 12));  // id, owner, count, then the cells
         return true;
       }},
      {"row short of a cell",
       [](TestGridKernel& k) {
         k.Grid()->AddColumn(10, u"a");
         k.Grid()->AddColumn(10, u"b");
         // The defect is made in the grid itself: one cell is left for two columns. The stored
         // bytes are well formed, so there is nothing to edit afterwards.
         k.Grid()->AddRow()->RemoveCell(1);
       },
       [](std::vector<uint8_t>&) { return true; }},
      {"unknown class", [](TestGridKernel&) {},
       [](std::vector<uint8_t>& b) {
         const size_t at = AfterName(b, "CSXGridControlStyleManager");
         if (at == std::string::npos) return false;
         // Changes the last letter of the name but not its length, so the bytes after it still
         // line up and just the class lookup can fail.
         b[at - 1] = 'X';
         return true;
       }},
      {"truncated", [](TestGridKernel&) {},
       [](std::vector<uint8_t>& b) {
         b.resize(b.size() / 2);
         return true;
       }},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.what);
    auto source = MakeKernel();
    c.build(*source);
    std::vector<uint8_t> bytes = StoreKernel(*source);
    ASSERT_TRUE(c.spoil(bytes));
    auto target = MakeKernel();
    // Gives the target content of its own. A load that cleared the grid before finding the fault
    // would lose this column and show up below.
    target->Grid()->AddColumn(77, u"kept");
    const std::vector<uint8_t> before = StoreKernel(*target);
    const size_t alive = target->GetObjectManager()->GetAliveCount();
    EXPECT_FALSE(LoadKernel(*target, bytes));
    // The count reveals objects left behind by a load that broke off halfway; the bytes reveal a
    // change to the objects that were there before.
    EXPECT_EQ(target->GetObjectManager()->GetAliveCount(), alive);
    EXPECT_EQ(StoreKernel(*target), before);
  }
}

}  // namespace
