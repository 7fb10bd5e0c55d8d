/*
 * Drives a map branch and its position through the model that a MapFixture holds, checking values,
 * events and storage together. The fixture class builds one page with a central topic and one
 * topic under it, and the tests write to that topic's branch or to further topics they add. A
 * typical test drains the event log, writes through a setter, reads the log again, then compares
 * text dumps or stored bytes across undo, redo and a load into a second fixture. The order
 * matters: a log that was not drained would mix in events of earlier steps, and an undo takes back
 * the latest step only.
 */
#include "mapmodel/branch/CLMBranch.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "framework/io/CSXMemoryFile.h"
#include "mapmodel/events/CLMEvents.h"
#include "planning/task/CLPTask.h"
#include "tests/mapmodel/support/MapFixture.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;

namespace {

// Doubles for the values kept in floats, and whether each needs the block a float cannot
// stand for.
struct SFloatCase {
  const char* name;
  double value;
  // Expected answer of HasRareBlock once the value is set, not something read from the model.
  bool inBlock;
};

// Both statics are built on the first call and live to the end of the program, so callers may keep
// the returned reference.
const std::vector<SFloatCase>& FloatCases() {
  static const double largestFloat = std::numeric_limits<float>::max();
  // The flag follows from a cast to float and back. 118 and -59.5 are sums of a few powers of two
  // and survive it; 0.1 has no finite binary form and comes back changed; 1e-300 would end up as
  // zero and 1e300 is out of range. The nextafter case is the very next double above the largest
  // float, so it catches a check that tests the range but not exactness.
  static const std::vector<SFloatCase> cases = {
      {"whole pixels", 118.0, false},
      {"a half", -59.5, false},
      {"negative zero", -0.0, false},
      {"a tenth", 0.1, true},
      {"the largest float", largestFloat, false},
      {"just past it", std::nextafter(largestFloat, 1e300), true},
      {"far below a float", 1e-300, true},
      {"far beyond one", 1e300, true},
  };
  return cases;
}

// Tests compare these bits rather than the doubles where the sign of zero counts, since == holds
// between 0.0 and -0.0.
uint64_t Bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

class BranchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    central = m.Central(m.AddPage());
    topic = m.Add(central, 100, 0);
    branch = MapFixture::Branch(topic);
    // Drops the events raised while the topics were built, so the first Take in a test sees only
    // what the test did.
    m.Log().Take();
  }
  // Reads the list through the public index access in its stored order, so a comparison with it
  // checks positions as well as contents.
  std::vector<int32_t> Symbols() const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < branch->GetQuickSymbolCount(); ++i) {
      out.push_back(branch->GetQuickSymbol(i));
    }
    return out;
  }
  MapFixture m;
  CLMBranchPos* central = nullptr;
  CLMBranchPos* topic = nullptr;
  CLMBranch* branch = nullptr;
};

// An index of -1 appends, and an inserted symbol pushes later ones back: 3 and 5 are appended,
// then 7 at index 0 gives 7, 3, 5.
TEST_F(BranchTest, QuickSymbolsInsertOnceAtTheirIndex) {
  branch->AddQuickSymbol(3, -1);
  branch->AddQuickSymbol(5, -1);
  branch->AddQuickSymbol(7, 0);
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{7, 3, 5}));
  // Index 9 is past the end of a list of three, which appends instead of failing.
  branch->AddQuickSymbol(8, 9);
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{7, 3, 5, 8}));
  m.Log().Take();
  // The symbol 5 is already in the list, so the call neither moves it to the front nor raises an
  // event.
  branch->AddQuickSymbol(5, 0);
  EXPECT_EQ(m.Log().Take(), "");
  // Removing what is not there is silent: 42 is no member, and -1 and 4 lie just outside the valid
  // indexes 0 to 3.
  branch->RemoveQuickSymbol(42);
  branch->RemoveQuickSymbolAt(-1);
  branch->RemoveQuickSymbolAt(4);
  EXPECT_EQ(m.Log().Take(), "");
  // One removal goes by index and takes the 7, the other goes by value and takes the 5. Each
  // changes the list, hence the two events expected below.
  branch->RemoveQuickSymbolAt(0);
  branch->RemoveQuickSymbol(5);
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{3, 8}));
  EXPECT_EQ(m.Log().TakeMap(), "20103 20103");
}

TEST_F(BranchTest, ProgressSymbolsSetTheCompletionAndFlag) {
  ILPTask* task = branch->GetTask();
  // Symbol 85 stands for half done, so adding it writes 0.5 to the task behind the branch and
  // raises the progress flag, besides joining the list.
  branch->AddQuickSymbol(85, -1);
  EXPECT_DOUBLE_EQ(task->GetComplete(), 0.5);
  EXPECT_EQ(branch->GetFlags() & CLMBranch::kFlagProgress, CLMBranch::kFlagProgress);
  // Again with the symbol already there: the completion is set again, the list stays.
  task->SetComplete(0.2);
  branch->AddQuickSymbol(85, 0);
  EXPECT_DOUBLE_EQ(task->GetComplete(), 0.5);
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{85}));

  // A completion takes the symbol of the step it has reached and is not rounded up to the next
  // one: 0.09 still gives 81 while 0.1 gives 82, and 0.999 gives 88 while 1.0 gives 89.
  const struct {
    double completion;
    std::vector<int32_t> symbols;
  } cases[] = {{0.1, {12, 82}}, {0.25, {12, 83}}, {1.0, {12, 89}}, {0.999, {12, 88}},
               {0.0, {12, 81}}, {0.09, {12, 81}}, {0.65, {12, 86}}};
  for (const auto& c : cases) {
    // Each round rebuilds the list as 84, 12. As the expected lists start with 12, the old
    // progress symbol must leave the front and the new one go to the end, not take over the old
    // place.
    branch->RemoveProgressSymbol();
    branch->RemoveQuickSymbol(12);
    branch->AddQuickSymbol(12, -1);
    branch->AddQuickSymbol(84, 0);
    branch->SetCompleteSymbol(c.completion);
    EXPECT_EQ(Symbols(), c.symbols) << c.completion;
  }
  m.Log().Take();
  // Completions outside 0 to 1 are ignored without an event, so the 86 that the last case, 0.65,
  // put there stays.
  branch->SetCompleteSymbol(1.5);
  branch->SetCompleteSymbol(-0.1);
  EXPECT_EQ(m.Log().Take(), "");
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{12, 86}));
}

// The progress flag and the progress symbol go together. Clearing the flags must take 84 out from
// between the two ordinary symbols and leave those alone.
TEST_F(BranchTest, ClearingTheFlagsRemovesTheProgressSymbol) {
  branch->AddQuickSymbol(12, -1);
  branch->AddQuickSymbol(84, -1);
  branch->AddQuickSymbol(30, -1);
  // The flag that symbol 84 raised is still set beside the 4 after this call.
  branch->SetFlags(4, true);
  EXPECT_EQ(branch->GetFlags(), CLMBranch::kFlagProgress | 4);
  m.Log().Take();
  branch->SetFlags(0, true);
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{12, 30}));
  EXPECT_EQ(branch->GetFlags(), 0);
  const std::string log = m.Log().Take();
  // One task update from taking flag 16 away, one from clearing the flags.
  size_t updates = 0;
  // Searching on from one character past each hit counts the occurrences of the event number in
  // the log text.
  for (size_t at = log.find("10408"); at != std::string::npos; at = log.find("10408", at + 1)) {
    ++updates;
  }
  EXPECT_EQ(updates, 2u) << log;
  // A single undo brings back the flags and the symbol at its old index, so the two changes made
  // by SetFlags belong to one step.
  m.Undo().Undo();
  EXPECT_EQ(branch->GetFlags(), CLMBranch::kFlagProgress | 4);
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{12, 84, 30}));
}

// Each setter is first given the value the branch already has, which must log nothing, and then a
// different one, which must log a single map event.
TEST_F(BranchTest, SettersCompareExactlyAndRaiseOneEventEach) {
  struct Case {
    const char* name;
    std::function<void()> same;
    std::function<void()> change;
  };
  // The first action of a case repeats the current value of a fixture topic, such as a gap of 20,
  // a spacing of 17 or a picture id of -1. If the fixture starts topics with other values, these
  // must follow. The 1e-12 for the extra real shows that the comparison has no tolerance: a
  // difference that small is still a change.
  const std::vector<Case> cases = {
      {"flagged", [&] { branch->SetFlagged(3, false); }, [&] { branch->SetFlagged(3, true); }},
      {"unnumbered", [&] { branch->SetUnnumbered(false); }, [&] { branch->SetUnnumbered(true); }},
      {"extra real", [&] { branch->SetExtraReal(0); }, [&] { branch->SetExtraReal(1e-12); }},
      {"extra integer", [&] { branch->SetExtraInteger(0); }, [&] { branch->SetExtraInteger(5); }},
      {"gap", [&] { branch->SetDistanceFromParent(20); },
       [&] { branch->SetDistanceFromParent(20.5); }},
      {"spacing", [&] { branch->SetDistanceBetweenSiblings(17); },
       [&] { branch->SetDistanceBetweenSiblings(3); }},
      {"ordering", [&] { branch->SetTopicOrdering(0); }, [&] { branch->SetTopicOrdering(4); }},
      {"picture", [&] { branch->SetPictureId(-1); }, [&] { branch->SetPictureId(9); }},
      {"pair", [&] { branch->SetSecondPair(0, 0); }, [&] { branch->SetSecondPair(0, 2); }},
  };
  for (const Case& c : cases) {
    c.same();
    EXPECT_EQ(m.Log().Take(), "") << c.name;
    c.change();
    EXPECT_EQ(m.Log().TakeMap(), "20103") << c.name;
  }
  EXPECT_TRUE(branch->IsFlagged(3));
  // The handler runs while the event is raised. At that moment the event must carry the old size
  // and the branch must already answer with the new one. The checks inside run only if the event
  // arrives, which the log comparison after the call makes sure of.
  m.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (auto* size = dynamic_cast<CLMEventBranchUpdateSize*>(&e)) {
      EXPECT_EQ(size->GetPrevWidth(), 50);
      EXPECT_EQ(size->GetPrevHeight(), 50);
      EXPECT_EQ(branch->GetSize(), (SLMSize{60, 50}));
    }
  };
  // 50 by 50 is the size a fixture topic starts with, so this sets nothing new.
  branch->SetSize(50, 50);
  EXPECT_EQ(m.Log().Take(), "");
  branch->SetSize(60, 50);
  EXPECT_EQ(m.Log().TakeMap(), "20104");
}

// A number joins the places among siblings on the way down from the central topic: the third child
// of its first topic is 1.3. The central topic itself has none.
TEST_F(BranchTest, OutlineNumbers) {
  CLMBranchPos* second = m.Add(central, 100, 100);
  m.Add(topic, 200, 0);
  m.Add(topic, 200, 50);
  CLMBranchPos* third = m.Add(topic, 200, 100);
  EXPECT_EQ(SXToUtf8(m.Branches().GetNumber(third)), "1.3");
  EXPECT_EQ(SXToUtf8(m.Branches().GetNumber(second)), "2");
  EXPECT_EQ(SXToUtf8(m.Branches().GetNumber(central)), "");
  // Asking for the number also leaves it in the branch's fields, where it is read here directly.
  EXPECT_EQ(SXToUtf8(MapFixture::Branch(third)->Fields()->Number()), "1.3");
  // An unnumbered branch shows an empty number, yet UpdateNumber still works out its place, 1.3.
  MapFixture::Branch(third)->SetUnnumbered(true);
  EXPECT_EQ(SXToUtf8(m.Branches().GetNumber(third)), "");
  EXPECT_EQ(SXToUtf8(MapFixture::Branch(third)->UpdateNumber()), "1.3");
}

// Symbols and flagged ids are given out of numeric order, so a load that sorted them would be
// noticed in the symbol list at the end.
TEST_F(BranchTest, RecordRoundTripsTheSnapshot) {
  branch->AddQuickSymbol(30, -1);
  branch->AddQuickSymbol(12, -1);
  branch->AddQuickSymbol(20, 0);
  branch->SetFlagged(9, true);
  branch->SetFlagged(2, true);
  branch->SetSecondPair(1.5, -2.25);
  branch->SetExtraReal(3.125);
  branch->SetExtraInteger(-7);
  branch->SetPictureId(44);
  branch->SetTopicOrdering(3);
  branch->SetUnnumbered(true);
  // Fills in the number field before the snapshot is taken, so the round trip covers it too.
  m.Branches().GetNumber(topic);
  // A copy by value, which the load into the same branch further down cannot alter.
  const SLMBranchFields before = *branch->Fields();

  CSXMemoryFile file(256, 256);
  {
    // The second argument gives the direction: false stores, true loads. This archive goes out of
    // scope before the file is rewound for reading.
    CSXArch ar(file, false);
    branch->Serialize(ar);
  }
  file.Seek(0, 0);
  // Loading overwrites the fields of a live branch, so it is done inside an open change, as other
  // writes to the fields are.
  m.Kernel().BeginChange();
  {
    CSXArch ar(file, true);
    branch->Serialize(ar);
    EXPECT_FALSE(ar.HasError());
  }
  m.Kernel().EndChange();
  EXPECT_TRUE(branch->Fields()->Equals(before));
  EXPECT_EQ(branch->Fields()->Rare().symbols, (std::vector<int32_t>{20, 30, 12}));
}

// Flag marks, quick symbols, the picture, ordering and the rest of what topics rarely set take a
// block of their own only while one of them holds something other than its default: each setter
// makes it, setting the value back gives it up, undo and a store and a load keep it where it was
// and every byte as it was.
TEST_F(BranchTest, RarelySetFieldsTakeABlockOnlyWhileSet) {
  // Goes through the const Fields, so that asking the question is a read and not a write to the
  // branch.
  auto hasBlock = [](CLMBranch* b) { return std::as_const(*b).Fields()->HasRareBlock(); };
  struct Case {
    const char* name;
    std::function<void(CLMBranch*)> set;
    std::function<void(CLMBranch*)> reset;
  };
  // The second action puts back the default, which is not zero for each field: a branch without a
  // picture has the id -1.
  const std::vector<Case> cases = {
      {"flag mark", [](CLMBranch* b) { b->SetFlagged(4, true); },
       [](CLMBranch* b) { b->SetFlagged(4, false); }},
      {"quick symbol", [](CLMBranch* b) { b->AddQuickSymbol(12, -1); },
       [](CLMBranch* b) { b->RemoveQuickSymbol(12); }},
      {"second pair", [](CLMBranch* b) { b->SetSecondPair(0, 2.5); },
       [](CLMBranch* b) { b->SetSecondPair(0, 0); }},
      {"extra real", [](CLMBranch* b) { b->SetExtraReal(-1.5); },
       [](CLMBranch* b) { b->SetExtraReal(0); }},
      {"extra integer", [](CLMBranch* b) { b->SetExtraInteger(9); },
       [](CLMBranch* b) { b->SetExtraInteger(0); }},
      {"picture", [](CLMBranch* b) { b->SetPictureId(7); },
       [](CLMBranch* b) { b->SetPictureId(-1); }},
      {"ordering", [](CLMBranch* b) { b->SetTopicOrdering(2); },
       [](CLMBranch* b) { b->SetTopicOrdering(0); }},
      {"unnumbered", [](CLMBranch* b) { b->SetUnnumbered(true); },
       [](CLMBranch* b) { b->SetUnnumbered(false); }},
  };
  // A sibling that is never written to. It must still have no block when the others have been
  // through all cases.
  CLMBranch* plain = MapFixture::Branch(m.Add(central, 100, 50));
  EXPECT_FALSE(hasBlock(branch));
  for (const Case& c : cases) {
    const std::string before = m.Dump();
    c.set(branch);
    EXPECT_TRUE(hasBlock(branch)) << c.name;
    // Proves that the dump shows the field at all; otherwise the equal dumps after undo and reset
    // would say nothing.
    EXPECT_NE(m.Dump(), before) << c.name;
    ASSERT_TRUE(m.Undo().Undo()) << c.name;
    EXPECT_EQ(m.Dump(), before) << c.name;
    ASSERT_TRUE(m.Undo().Redo()) << c.name;
    EXPECT_TRUE(hasBlock(branch)) << c.name;
    // The reset follows the redo, so it has to free a block that the redo brought back. It also
    // returns the branch to its defaults, which the next case relies on.
    c.reset(branch);
    EXPECT_FALSE(hasBlock(branch)) << c.name;
    EXPECT_EQ(m.Dump(), before) << c.name;
  }

  // Two rare fields set together share the one block, so the loaded map must hold exactly one
  // branch with a block, and that must be the branch with this picture and symbol.
  branch->SetPictureId(5);
  branch->AddQuickSymbol(30, -1);
  const std::vector<uint8_t> stored = m.Store();
  MapFixture loaded;
  ASSERT_TRUE(loaded.Load(stored));
  EXPECT_EQ(loaded.Store(), stored);
  int withBlock = 0;
  int marked = 0;
  loaded.Objects().ForEachObject([&](CSXObject* o) {
    auto* b = dynamic_cast<CLMBranch*>(o);
    // The walk can meet objects of other classes and ones no longer alive; neither may count.
    if (!b || !o->IsAlive()) return;
    withBlock += hasBlock(b) ? 1 : 0;
    if (b->GetPictureId() == 5 && b->GetQuickSymbolCount() == 1) ++marked;
  });
  EXPECT_EQ(withBlock, 1);
  EXPECT_EQ(marked, 1);
  EXPECT_FALSE(hasBlock(plain));

  // Snapshots with and without a block of defaults are equal; a negative zero is no default,
  // so that it comes back from a file as it went in.
  CLMBranchProp a, b;
  // Asking to write makes the block even when nothing is changed in it, which gives a snapshot
  // with a block full of defaults.
  b.v.WriteRare();
  EXPECT_TRUE(a.IsEqual(b));
  b.v.WriteRare().ordering = 1;
  EXPECT_FALSE(a.IsEqual(b));
  SLMBranchRareFields r;
  r.extraReal = -0.0;
  EXPECT_FALSE(r.IsDefault());
  EXPECT_TRUE(SLMBranchRareFields().IsDefault());
}

// An opened map's branches rest with their task and their look in their own room, and the
// branches that look alike share one look. Every read answers from there, a store writes every
// byte as it was read, and a write wakes its branch alone: the branches that shared its look keep
// theirs, undo gives back the stored bytes and redo the written value.
TEST_F(BranchTest, OpenedBranchesThatLookAlikeShareOneLook) {
  branch->SetSize(120, 30);
  MapFixture::Branch(m.Add(central, 100, 50))->SetSize(120, 30);
  CLMBranch* marked = MapFixture::Branch(m.Add(central, 100, 100));
  marked->SetSize(120, 30);
  marked->AddQuickSymbol(12, -1);
  MapFixture::Branch(m.Add(central, 100, 150))->SetSize(80.25, 30);
  // A width of 0.0 and one of -0.0, which a file may hold: the same to a layout, not to a store.
  MapFixture::Branch(m.Add(central, 100, 200))->SetSize(0, 30);
  CLMBranch* negative = MapFixture::Branch(m.Add(central, 100, 250));
  // The width is written straight into the fields here rather than through SetSize, so the change
  // has to be opened and closed by hand.
  m.Kernel().BeginChange();
  negative->Fields()->SetMeasure(ELMBranchMeasure::kWidth, -0.0);
  negative->Fields()->SetMeasure(ELMBranchMeasure::kHeight, 30);
  m.Kernel().EndChange();
  // Without a negative zero in the model, the later check that the two zero widths do not share a
  // look would prove nothing.
  ASSERT_TRUE(std::signbit(negative->GetSize().width));
  const std::vector<uint8_t> stored = m.Store();
  const std::string dump = m.Dump();

  MapFixture g;
  g.Kernel().BeginChange();
  g.Undo().MakeStepBaseline();
  ASSERT_TRUE(g.Load(stored));
  g.Kernel().EndChange();
  // By what each holds: two plain ones of 120 x 30, the marked one, the narrow one.
  std::vector<CLMBranch*> plain, other;
  g.Objects().ForEachObject([&](CSXObject* o) {
    auto* b = dynamic_cast<CLMBranch*>(o);
    // Leaves out the branch of the root task. The central topic's branch is not left out and lands
    // among the others.
    if (!b || !b->IsAlive() || b->GetTaskObject()->IsRootTask()) return;
    EXPECT_TRUE(b->IsResting());
    EXPECT_EQ(b->GetStateCount(), 0u);
    // The marked branch has the same size as the plain ones and differs only by its symbol, so the
    // width alone would not tell them apart.
    const bool wide = b->GetSize().width == 120 && b->GetQuickSymbolCount() == 0;
    (wide ? plain : other).push_back(b);
  });
  // Returns a reference to the block holder itself, since sharing is a matter of the same block
  // and not of equal contents. The const access keeps a look from waking the branch.
  auto look = [](CLMBranch* b) -> const TLPSharedBlockRef<SLMBranchLook>& {
    return std::as_const(*b).Fields()->look;
  };
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_GE(other.size(), 4u);  // and the central topic's
  EXPECT_TRUE(look(plain[0]).SharesBlockWith(look(plain[1])));
  for (CLMBranch* b : other) EXPECT_FALSE(look(plain[0]).SharesBlockWith(look(b)));
  // Both zero widths satisfy == 0, so the sign bit picks the one wanted. The cast on the null
  // result gives both returns the same type, which the deduced return type needs.
  auto find = [&](bool signbit) {
    for (CLMBranch* b : other) {
      const SLMSize size = b->GetSize();
      if (size.width == 0 && size.height == 30 && std::signbit(size.width) == signbit) return b;
    }
    return static_cast<CLMBranch*>(nullptr);
  };
  ASSERT_TRUE(find(true) && find(false));
  EXPECT_FALSE(look(find(true)).SharesBlockWith(look(find(false))));
  EXPECT_EQ(g.Dump(), dump);
  EXPECT_EQ(g.Store(), stored);
  // Reading sizes, dumping and storing the whole map have all happened by now, and none of it may
  // have woken these branches.
  for (CLMBranch* b : plain) EXPECT_TRUE(b->IsResting());

  struct Case {
    const char* name;
    std::function<void(CLMBranch*)> write;
    std::function<bool(CLMBranch*)> written;
  };
  // The written check must be false for an untouched branch, because it is also asked of the
  // second plain branch to show that the write did not reach it through the shared look.
  const std::vector<Case> cases = {
      {"size", [](CLMBranch* b) { b->SetSize(121, 30); },
       [](CLMBranch* b) { return b->GetSize().width == 121; }},
      {"side", [](CLMBranch* b) { b->SetSide(2); }, [](CLMBranch* b) { return b->GetSide() == 2; }},
      {"flags", [](CLMBranch* b) { b->SetFlags(4, true); },
       [](CLMBranch* b) { return b->GetFlags() == 4; }},
      {"rare", [](CLMBranch* b) { b->SetExtraInteger(5); },
       [](CLMBranch* b) { return b->GetExtraInteger() == 5; }},
  };
  for (const Case& c : cases) {
    // With the history emptied, the one undo below can only take back this case's write and lands
    // on the loaded state, whose bytes are known.
    g.Undo().ClearHistory();
    c.write(plain[0]);
    EXPECT_TRUE(c.written(plain[0])) << c.name;
    EXPECT_FALSE(c.written(plain[1])) << c.name;
    // The written branch must have left the shared look for one of its own; if it wrote in place,
    // the other plain branch would change with it.
    EXPECT_FALSE(look(plain[0]).SharesBlockWith(look(plain[1]))) << c.name;
    EXPECT_EQ(plain[1]->GetSize().width, 120) << c.name;
    EXPECT_NE(g.Store(), stored) << c.name;
    ASSERT_TRUE(g.Undo().Undo()) << c.name;
    EXPECT_EQ(g.Store(), stored) << c.name;
    EXPECT_EQ(g.Dump(), dump) << c.name;
    ASSERT_TRUE(g.Undo().Redo()) << c.name;
    EXPECT_TRUE(c.written(plain[0])) << c.name;
    EXPECT_FALSE(c.written(plain[1])) << c.name;
    // Takes back the redone write, so the next case again starts from the loaded map.
    ASSERT_TRUE(g.Undo().Undo()) << c.name;
  }
}

// A branch keeps its size and gaps in floats where a float gives each back bit for bit, and any
// other value in the rare block: every value reads, compares, undoes, stores and loads exactly as
// it was set, and the block is there only while a value needs it.
TEST_F(BranchTest, SizesAndGapsComeBackBitForBitWhereverTheyAreKept) {
  auto hasBlock = [](CLMBranch* b) { return std::as_const(*b).Fields()->HasRareBlock(); };
  const std::vector<SFloatCase>& values = FloatCases();
  struct Measure {
    ELMBranchMeasure which;
    std::function<void(CLMBranch*, double)> set;
  };
  // SetSize takes both sides at once, so each entry holds the other side at its starting value, 40
  // or 30, and only the measure under test changes.
  const std::vector<Measure> measures = {
      {ELMBranchMeasure::kWidth, [](CLMBranch* b, double v) { b->SetSize(v, 30); }},
      {ELMBranchMeasure::kHeight, [](CLMBranch* b, double v) { b->SetSize(40, v); }},
      {ELMBranchMeasure::kDistanceFromParent,
       [](CLMBranch* b, double v) { b->SetDistanceFromParent(v); }},
      {ELMBranchMeasure::kBetweenSiblings,
       [](CLMBranch* b, double v) { b->SetDistanceBetweenSiblings(v); }},
  };
  auto read = [](CLMBranch* b, ELMBranchMeasure which) {
    return std::as_const(*b).Fields()->Measure(which);
  };
  for (const Measure& measure : measures) {
    for (const SFloatCase& v : values) {
      const std::string name =
          std::to_string(static_cast<int>(measure.which)) + " " + std::string(v.name);
      // These starting values all fit a float, so no block is left over from the round before.
      // None of them equals a tested value either, so the write below is a real step and the undo
      // takes back that step and not one of these.
      branch->SetSize(40, 30);
      branch->SetDistanceFromParent(20);
      branch->SetDistanceBetweenSiblings(10);
      ASSERT_FALSE(hasBlock(branch)) << name;
      const std::string before = m.Dump();
      measure.set(branch, v.value);
      EXPECT_EQ(Bits(read(branch, measure.which)), Bits(v.value)) << name;
      EXPECT_EQ(hasBlock(branch), v.inBlock) << name;

      const std::vector<uint8_t> stored = m.Store();
      MapFixture loaded;
      ASSERT_TRUE(loaded.Load(stored)) << name;
      EXPECT_EQ(loaded.Store(), stored) << name;
      int found = 0;
      loaded.Objects().ForEachObject([&](CSXObject* o) {
        auto* b = dynamic_cast<CLMBranch*>(o);
        // Ids survive a store and a load, which lets the same branch be found in the second map.
        if (b && o->GetID() == branch->GetID()) {
          // Counts only a bit for bit match, so a total of one shows both that the branch was
          // found and that its value is right.
          found += Bits(read(b, measure.which)) == Bits(v.value) ? 1 : 0;
          EXPECT_TRUE(std::as_const(*b).Fields()->Equals(*std::as_const(*branch).Fields()));
        }
      });
      EXPECT_EQ(found, 1) << name;

      ASSERT_TRUE(m.Undo().Undo()) << name;
      EXPECT_EQ(m.Dump(), before) << name;
      EXPECT_FALSE(hasBlock(branch)) << name;
      ASSERT_TRUE(m.Undo().Redo()) << name;
      EXPECT_EQ(Bits(read(branch, measure.which)), Bits(v.value)) << name;
      EXPECT_EQ(hasBlock(branch), v.inBlock) << name;
    }
  }

  // A new branch's spacing of 1.4 is no float, yet takes no block; writing it back frees one.
  CLMBranchProp fresh, written;
  EXPECT_EQ(fresh.v.DistanceBetweenSiblings(), 1.4);
  EXPECT_EQ(fresh.v.DistanceFromParent(), 2.0);
  EXPECT_FALSE(fresh.v.HasRareBlock());
  // 0.1 fits no float and is not the default, so it needs the block. The default 1.4 needs none,
  // which means a measure has two ways to stay out of it: being exact as a float or being equal to
  // the default.
  written.v.SetMeasure(ELMBranchMeasure::kBetweenSiblings, 0.1);
  EXPECT_TRUE(written.v.HasRareBlock());
  EXPECT_FALSE(fresh.IsEqual(written));
  written.v.SetMeasure(ELMBranchMeasure::kBetweenSiblings, 1.4);
  EXPECT_FALSE(written.v.HasRareBlock());
  EXPECT_TRUE(fresh.IsEqual(written));
}

// A position's coordinates, floats or not, read back bit for bit; where a topic stands, a store
// and a load, undo and redo come out as they were.
TEST_F(BranchTest, PlacesComeBackBitForBitWhereverTheyAreKept) {
  const std::vector<SFloatCase>& values = FloatCases();
  for (int c = 0; c < kLMPosCoordinates; ++c) {
    const auto which = static_cast<ELMPosCoordinate>(c);
    for (const SFloatCase& v : values) {
      const std::string name = std::to_string(c) + " " + v.name;
      SLMBranchPosFields f;
      f.SetCoordinate(which, v.value);
      EXPECT_EQ(Bits(f.Coordinate(which)), Bits(v.value)) << name;
      // Copying must carry over a value that is kept outside the floats as well.
      const SLMBranchPosFields copy = f;
      EXPECT_EQ(Bits(copy.Coordinate(which)), Bits(v.value)) << name;
      EXPECT_TRUE(copy.Equals(f)) << name;
      // Positions compare by value: -0.0 equals the untouched 0 here, unlike in the rare fields,
      // where a negative zero is no default.
      EXPECT_EQ(f.Equals(SLMBranchPosFields()), v.value == 0) << name;
      f.SetCoordinate(which, 0);
      EXPECT_TRUE(f.Equals(SLMBranchPosFields())) << name;
    }
  }

  // Added under the central topic's own parent, so it floats beside the central topic and serves
  // as the anchor of the child.
  CLMBranchPos* floating = m.Add(central->GetParentPos(), 0, 400);
  CLMBranchPos* child = m.Add(floating, 100, 400);
  ASSERT_EQ(child->GetAnchor(), floating);
  for (const SFloatCase& v : values) {
    if (v.value == 0) continue;  // a move to -0.0 from 0 is none
    // Both topics go back to their starting places, as the round before ended with the floating
    // one moved by the redo.
    floating->SetPosition(0, 400, false, false, true);
    child->SetPosition(100, 400, false, false, true);
    const std::string before = m.Dump();
    floating->SetPosition(v.value, 400, false, false, true);
    // The stored place and the place answered by GetPosition are read separately: the first is
    // compared after undo and redo, the second with the value written and with the loaded map.
    const double stored = floating->GetStoredPosition().x;
    const double at = floating->GetPosition().x;
    EXPECT_EQ(at, v.value) << v.name;

    const std::vector<uint8_t> bytes = m.Store();
    MapFixture loaded;
    ASSERT_TRUE(loaded.Load(bytes)) << v.name;
    EXPECT_EQ(loaded.Store(), bytes) << v.name;
    int found = 0;
    loaded.Objects().ForEachObject([&](CSXObject* o) {
      auto* p = dynamic_cast<CLMBranchPos*>(o);
      if (p && o->GetID() == floating->GetID())
        found += Bits(p->GetPosition().x) == Bits(at) ? 1 : 0;
    });
    EXPECT_EQ(found, 1) << v.name;

    ASSERT_TRUE(m.Undo().Undo()) << v.name;
    EXPECT_EQ(m.Dump(), before) << v.name;
    // All bits zero means a positive zero, so an undo that left -0.0 would fail although it
    // compares equal.
    EXPECT_EQ(Bits(floating->GetStoredPosition().x), 0u) << v.name;
    ASSERT_TRUE(m.Undo().Redo()) << v.name;
    EXPECT_EQ(Bits(floating->GetStoredPosition().x), Bits(stored)) << v.name;
  }

  // A child written against an anchor that stands where no float can keeps that place, and
  // stands where it was written.
  floating->SetPosition(0, 400, false, false, true);
  // A third is not exact in a float. The child must still stand at exactly 101, and the base kept
  // with it must match the anchor's x to the last bit, so rounding either one shows up here.
  floating->SetPosition(1.0 / 3, 400, false, false, true);
  child->SetPosition(101, 400, false, false, true);
  EXPECT_EQ(child->GetPosition().x, 101.0);
  EXPECT_EQ(Bits(std::as_const(*child).Fields()->BaseX()), Bits(floating->GetPosition().x));
}

// A position finds its branch again through a delete, its undo and its redo, and never answers
// a branch that is gone or belongs to another task.
TEST_F(BranchTest, PositionsFindTheirTasksLiveBranch) {
  CLMBranchPos* other = m.Add(central, 100, 50);
  CLMBranch* otherBranch = other->GetBranchObject();
  ASSERT_NE(otherBranch, nullptr);
  ASSERT_NE(otherBranch, branch);
  EXPECT_EQ(topic->GetBranchObject(), branch);
  // Asked a second time on purpose: a repeated lookup must give the same branch as the first.
  EXPECT_EQ(topic->GetBranchObject(), branch);
  ASSERT_TRUE(m.Branches().DeleteBranch(other));
  // After the delete the position may answer with no branch or with one that is not alive; both
  // pass.
  EXPECT_EQ(other->GetBranchObject() != nullptr && other->GetBranchObject()->IsAlive(), false);
  EXPECT_EQ(topic->GetBranchObject(), branch);
  ASSERT_TRUE(m.Undo().Undo());
  // Undo must bring back the very same object, not an equal new one, since the pointers are
  // compared.
  EXPECT_EQ(other->GetBranchObject(), otherBranch);
  EXPECT_TRUE(otherBranch->IsAlive());
  ASSERT_TRUE(m.Undo().Redo());
  EXPECT_EQ(other->GetBranchObject() != nullptr && other->GetBranchObject()->IsAlive(), false);
  EXPECT_EQ(topic->GetBranchObject(), branch);
}

TEST_F(BranchTest, CollapsingHidesTheSubTreeDeepestFirst) {
  CLMBranchPos* child = m.Add(topic, 200, 0);
  CLMBranchPos* grandchild = m.Add(child, 300, 0);
  m.Log().Take();
  child->SetSubBranchesVisible(false);
  EXPECT_FALSE(grandchild->IsVisible());
  EXPECT_EQ(m.Log().TakeMap(), "20205 20206");
  // The grandchild is hidden already, so only the child changes and the log is as short as for the
  // first collapse.
  topic->SetSubBranchesVisible(false);
  EXPECT_FALSE(child->IsVisible());
  EXPECT_EQ(m.Log().TakeMap(), "20205 20206");
  topic->SetSubBranchesVisible(false);
  EXPECT_EQ(m.Log().Take(), "");

  // Expanding the topic shows its child but not the grandchild, because the child keeps its own
  // collapsed state until it is expanded itself.
  topic->SetSubBranchesVisible(true);
  EXPECT_TRUE(child->IsVisible());
  EXPECT_FALSE(grandchild->IsVisible());
  child->SetSubBranchesVisible(true);
  EXPECT_TRUE(grandchild->IsVisible());

  // Collapsing a parent whose child is expanded: events of the deepest first.
  m.Log().Take();
  std::vector<ILMBranchPos*> order;
  // Collects the positions in the order their events arrive, which the log text alone would not
  // show.
  m.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (auto* v = dynamic_cast<CLMEventBranchPosUpdateVisible*>(&e)) {
      EXPECT_FALSE(v->IsVisible());
      order.push_back(v->GetObject());
    }
  };
  topic->SetSubBranchesVisible(false);
  EXPECT_EQ(order, (std::vector<ILMBranchPos*>{grandchild, child}));
  const std::string collapsed = m.Dump();
  // One undo shows the grandchild again, so hiding a whole subtree is a single step.
  m.Undo().Undo();
  EXPECT_TRUE(grandchild->IsVisible());
  m.Undo().Redo();
  EXPECT_EQ(m.Dump(), collapsed);
}

TEST_F(BranchTest, PositionQueries) {
  // An index below zero or past the last child answers null rather than failing, also when there
  // are no children at all.
  EXPECT_EQ(topic->GetChildBranchPos(-1), nullptr);
  EXPECT_EQ(topic->GetChildBranchPos(0), nullptr);
  CLMBranchPos* child = m.Add(topic, 200, 0);
  EXPECT_EQ(topic->GetChildBranchPos(1), nullptr);
  EXPECT_EQ(topic->GetChildBranchPos(0), child);
  // The child sits two levels below the central topic, so the query has to climb further than the
  // direct parent, and it must not hold the other way round.
  EXPECT_TRUE(child->IsDescendantOf(central));
  EXPECT_FALSE(central->IsDescendantOf(child));
  // Having the same parent as the central topic does not make a topic central.
  CLMBranchPos* floating = m.Add(central->GetParentPos(), 0, 400);
  EXPECT_FALSE(floating->IsCentralTopic());
  EXPECT_FALSE(child->IsCentralTopic());
  EXPECT_EQ(branch->GetBranchPos(dynamic_cast<CLPTreeItem*>(topic->GetItem())->GetProject()),
            topic);
}

}  // namespace

namespace {

TEST_F(BranchTest, RecordsWithImpossibleCountsAreRefused) {
  // The first two records are cut off right after a count that cannot be right: 0x7fffffff flagged
  // ids with no bytes behind it, and -5 symbols after an empty list of flagged ids. The third ends
  // before any count is reached.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"flagged ids", Bytes().f64(1).f64(2).f64(0).f64(0).i32(-1).i32(0).i32(0x7fffffff).data()},
      {"symbols", Bytes().f64(1).f64(2).f64(0).f64(0).i32(-1).i32(0).i32(0).i32(-5).data()},
      {"short", Bytes().f64(1).f64(2).data()},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    CSXArch ar(bytes.data(), bytes.size(), true);
    m.Kernel().BeginChange();
    branch->Serialize(ar);
    EXPECT_TRUE(ar.HasError()) << c.name;
    // Cancelling drops whatever was read before the error, which is why the branch still has its
    // old size at the end.
    m.Kernel().CancelChange();
  }
  // The branch manager's and relation manager's records check their counts the same way.
  for (CSXObject* manager :
       {static_cast<CSXObject*>(&m.Branches()),
        dynamic_cast<CSXObject*>(m.Objects().GetManager(ll_LMRelationManager)),
        dynamic_cast<CSXObject*>(m.Objects().GetManager(ll_LMAttachedObjectManager))}) {
    // Twelve bytes in all: a count of 0x40000000, over a billion entries, with only two integers
    // after it. The load must report an error rather than trust the count.
    std::vector<uint8_t> bytes = Bytes().i32(0x40000000).i32(1).i32(2).data();
    CSXArch ar(bytes.data(), bytes.size(), true);
    m.Kernel().BeginChange();
    manager->Serialize(ar);
    EXPECT_TRUE(ar.HasError()) << std::hex << manager->GetClassID();
    m.Kernel().CancelChange();
  }
  // After all the refused loads the topic still finds the same branch with its starting size.
  EXPECT_EQ(MapFixture::Branch(topic), branch);
  EXPECT_EQ(branch->GetSize(), (SLMSize{50, 50}));
}

}  // namespace
