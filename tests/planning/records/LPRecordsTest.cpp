// Records of the planning objects in the kernel stream: round trips, older kernel versions
// (built by hand) and damaged data.

#include <gtest/gtest.h>

#include "framework/io/CSXArch.h"
#include "tests/planning/support/PlanningFixture.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;

namespace {

// Checks what planning objects write to a stream and what they take back from it. Most tests pass
// bytes between PlanningFixture instances: Store gives the bytes of one kernel, Load reads them
// into another, and the two are compared. Streams of older versions are put together with Bytes as
// a version, a record count and then a type, an id and the fields of each record. Where a load
// must be refused, Store is called before and after it and both results must match. RecordOf looks
// at the fields of a single object without the stream around them.
constexpr double kMon = 36528.0;
// Dates count in days, so an hour is 1/24 and kMon + 8 * H is 8:00 on that day.
constexpr double H = 1.0 / 24.0;

// The prefix counts bytes, not characters: u"Ann" is written as 6 followed by three UTF-16 units.
// An empty string is just the prefix 0. Returning b lets a caller chain the next field.
Bytes& WString(Bytes& b, const std::u16string& s) {
  return b.u32(static_cast<uint32_t>(s.size() * 2)).utf16(s);
}

// The walk does not stop at a hit, so with several live objects of type T the last one visited is
// returned, and with none the result is null. It suits streams that hold one object of the type.
template <class T>
T* Find(PlanningFixture& f) {
  T* found = nullptr;
  f.Objects().ForEachObject([&](CSXObject* o) {
    if (auto* t = dynamic_cast<T*>(o); t && t->IsAlive()) found = t;
  });
  return found;
}

TEST(LPRecords, RoundTripKeepsEveryField) {
  PlanningFixture f;
  CLPProject* page = f.AddPage();
  ILPTask* central = page->GetTreeItemOf()->ChildItem(0)->GetTask();
  auto xy = f.AddChildren(central, {"X", "Y"});
  f.AddChildren(xy[0], {"A", "B"});
  CLPTask* y = xy[1];
  y->SetNote(u"note");
  y->SetHyperlink(u"http://example.org", 7);
  y->SetStartAndDuration(kMon + 8 * H, 16 * H, 3);
  y->SetHasDeadline(true);
  y->SetDeadline(kMon + 10);
  y->SetBaseCost(12.5);
  page->SetAuthor(u"Ann");
  auto* cal = dynamic_cast<CLPCalendarMS*>(f.Calendars().CreateResourceCalendar());
  cal->SetName(u"Crew");
  cal->SetExceptedDay(kMon + 2, true);
  cal->SetWeekDayWorking(6, true);
  cal->AddWeekDayInterval(6, 0.25, 0.5);

  const std::vector<uint8_t> stored = f.Store();
  PlanningFixture g;
  ASSERT_TRUE(g.Load(stored));
  ASSERT_EQ(g.Projects().GetProjectCount(), 1);
  CLPProject* loaded = g.Projects().GetListItem(0);
  EXPECT_EQ(PlanningFixture::Tree(loaded), PlanningFixture::Tree(page));
  EXPECT_EQ(SXToUtf8(loaded->GetName()), "Page1");
  EXPECT_EQ(SXToUtf8(loaded->GetAuthor()), "Ann");
  EXPECT_EQ(g.Tasks().GetListCount(), f.Tasks().GetListCount());
  CLPTask* ly =
      PlanningFixture::Task(loaded->GetTreeItemOf()->ChildItem(0)->ChildItem(1)->GetTask());
  ASSERT_NE(ly, nullptr);
  // Compares the whole field block, so the note, hyperlink, dates, deadline and base cost set
  // above need no checks of their own.
  EXPECT_TRUE(ly->Fields()->Equals(*y->Fields()));
  EXPECT_EQ(ly->GetTreeItemOf()->GetTreeItemManager(), loaded->GetTreeItemManager());
  // The standard calendar and "Crew"; the standard one comes first, which is why index 1 is read
  // next.
  ASSERT_EQ(g.Calendars().GetListCount(), 2);
  CLPCalendarMS* lc = g.Calendars().GetListItem(1);
  EXPECT_EQ(SXToUtf8(lc->GetName()), "Crew");
  EXPECT_TRUE(lc->HasExceptedDay(kMon + 2));
  EXPECT_TRUE(lc->IsWeekDayWorking(6));
  // A week day taken from the base is stored with the base's values and becomes its own.
  EXPECT_FALSE(lc->IsWeekDayDefault(1));
  EXPECT_EQ(lc->GetBaseCalendar(), g.Calendars().GetStandardCalendar());
  EXPECT_EQ(g.Properties().GetInt(275), 2);

  // Storing again and loading once more gives the same bytes.
  const std::vector<uint8_t> again = g.Store();
  // The third kernel is compared with the second one's bytes. The first store is not part of this
  // comparison.
  PlanningFixture h;
  ASSERT_TRUE(h.Load(again));
  EXPECT_EQ(h.Store(), again);
}

// Says which optional groups a task record of a version carries: 9 has neither, 10 adds the
// schedule, 11 adds the hyperlink too. The flags steer both the bytes written and the values
// expected.
struct TaskRecordCase {
  int32_t version;
  bool hasSchedule;
  bool hasHyperlink;
};

TEST(LPRecords, OlderTaskRecordsLeaveLaterFieldsAtTheirDefaults) {
  for (const TaskRecordCase& c : {TaskRecordCase{9, false, false}, TaskRecordCase{10, true, false},
                                  TaskRecordCase{11, true, true}}) {
    Bytes b;
    b.i32(c.version).i32(1).i32(ll_LPTask).i32(40);
    b.i32(-1).u8(1).u8(0);  // tree item, has deadline, milestone
    // The order matters: the base cost 5 comes first, finish 110 stands before start 100, and
    // design finish 111 before design start 101. These values differ from each other, so a swapped
    // pair would show up in the checks below.
    for (double v : {5.0, 2.0, 110.0, 100.0, 0.5, 7.0, 120.0, 2.5, 111.0, 101.0}) b.f64(v);
    if (c.hasSchedule) {
      for (double v : {101.0, 103.0, 104.0, 106.0, 3.0, 3.0}) b.f64(v);
      b.u8(1);
    }
    WString(b, u"Old task");
    WString(b, u"Old note");
    // The first number is read back as lastChanged and the third as the duration unit.
    b.i32(2).i32(1).i32(3);
    if (c.hasHyperlink) WString(b, u"http://x").i32(12);

    PlanningFixture f(false);
    // Every date comes from the record, none from the kernel's default start.
    f.Properties().SetDouble(kPropDefaultStart, 500.0);
    ASSERT_TRUE(f.Load(b.data())) << c.version;
    CLPTask* task = Find<CLPTask>(f);
    ASSERT_NE(task, nullptr);
    const SLPTaskFields& t = *task->Fields();
    EXPECT_EQ(SXToUtf8(t.name), "Old task");
    EXPECT_EQ(SXToUtf8(t.Rare().note), "Old note");
    EXPECT_TRUE(t.Rare().hasDeadline);
    EXPECT_EQ(t.Rare().baseCost, 5.0);
    EXPECT_EQ(t.Dates().start, 100.0);
    EXPECT_EQ(t.Dates().finish, 110.0);
    EXPECT_EQ(t.Dates().designStart, 101.0);
    EXPECT_EQ(t.Dates().designFinish, 111.0);
    EXPECT_EQ(t.Dates().lastChanged, 2);
    EXPECT_EQ(t.Dates().durationUnit, 3);
    EXPECT_EQ(t.Path().earlyStart, c.hasSchedule ? 101.0 : 0.0) << c.version;
    // A record without the schedule must give the default slack of -1, not 0, which would be a
    // real slack value.
    EXPECT_EQ(t.Path().startSlack, c.hasSchedule ? 3.0 : -1.0) << c.version;
    EXPECT_EQ(t.Path().critical, c.hasSchedule) << c.version;
    // Without stored schedule values no path block may be created, yet Path() must still answer
    // with the defaults checked above.
    EXPECT_EQ(t.HasPathBlock(), c.hasSchedule) << c.version;
    EXPECT_EQ(SXToUtf8(t.Rare().hyperlink), c.hasHyperlink ? "http://x" : "") << c.version;
    EXPECT_EQ(t.Rare().hyperlinkNumber, c.hasHyperlink ? 12 : -1) << c.version;
    // Loading names nothing: the counter is untouched.
    EXPECT_EQ(f.Properties().GetProperty(273), nullptr);
  }
}

// Writes one day as an optional default flag, a working flag, an interval count and then the
// from/to pairs. Version 3 records have no default flag, so withDefault must match the version or
// all later fields shift by a byte.
void WriteDay(Bytes& b, bool withDefault, bool isDefault, bool working,
              const std::vector<SLPInterval>& intervals) {
  if (withDefault) b.u8(isDefault ? 1 : 0);
  b.u8(working ? 1 : 0).i32(static_cast<int32_t>(intervals.size()));
  for (const SLPInterval& iv : intervals) b.f64(iv.from).f64(iv.to);
}

TEST(LPRecords, CalendarsOlderThanVersion5GetTheStandardCalendarAsBase) {
  for (int32_t version : {3, 4}) {
    const bool withDefault = version >= 4;
    Bytes b;
    b.i32(version).i32(1).i32(ll_LPCalendarMS).i32(9);
    WString(b, u"Old");
    b.i32(7);
    for (int32_t day = 0; day < 7; ++day) {
      // Sunday is stored as its own working day; the rest as default days.
      WriteDay(b, withDefault, day != 0, day == 0, {{0.25, 0.5}});
    }
    b.i32(1).i32(static_cast<int32_t>(kMon));
    WriteDay(b, withDefault, true, true, {{0.5, 0.75}});
    // Version 4 does store a base calendar id, but -1 names none, so the standard calendar has to
    // be filled in here as well.
    if (version >= 4) b.i32(-1);

    PlanningFixture f(false);
    ASSERT_TRUE(f.Load(b.data())) << version;
    ASSERT_EQ(f.Calendars().GetListCount(), 2);
    CLPCalendarMS* cal = f.Calendars().GetListItem(1);
    EXPECT_EQ(SXToUtf8(cal->GetName()), "Old");
    EXPECT_EQ(cal->GetBaseCalendar(), f.Calendars().GetStandardCalendar()) << version;
    // Without default flags every week day keeps the new day's flag and follows the base.
    EXPECT_EQ(cal->IsWeekDayWorking(0), version >= 4) << version;
    EXPECT_TRUE(cal->IsWeekDayDefault(1)) << version;
    // Only one interval was stored for this day, so a count of 2 shows that the base calendar's
    // intervals are used.
    EXPECT_EQ(cal->GetWeekDayIntervalCount(1), 2) << version;
    EXPECT_TRUE(cal->IsExceptedDayWorking(kMon));
    // The excepted day keeps its stored 12:00 to 18:00, even at version 4, where it was written
    // with the default flag set.
    EXPECT_EQ(cal->GetExceptedDayInterval(kMon, 0), (SLPInterval{0.5, 0.75}));
  }
}

TEST(LPRecords, OldSchedulingSettingsMoveIntoKernelProperties) {
  Bytes b;
  b.i32(1).i32(3).i32(ll_LPOldKernelProp).i32(3);
  // The flag ends up in property 257, 30 in 259 and 15 in 260; the last number is the working
  // hours per day.
  b.u8(1).f64(30.0).f64(15.0).f64(6.0);
  // Old project and calendar managers still list their objects; the lists are dropped.
  b.i32(ll_LPProjectManager).i32(4).i32(2).i32(70).i32(71);
  b.i32(ll_LPCalendarManagerMS).i32(5).i32(1).i32(72);
  b.data();
  PlanningFixture f(false);
  ASSERT_TRUE(f.Load(b.data()));
  EXPECT_TRUE(f.Properties().GetBool(257));
  EXPECT_EQ(f.Properties().GetInt(259), 30);
  EXPECT_EQ(f.Properties().GetInt(260), 15);
  // One full day is 24 hours, and 24 / 6 gives 4 working days.
  EXPECT_NEAR(f.Calendars().DaysToUnit(1.0, 2), 4.0, 1e-12);  // 6 hours a day

  // From version 10 on the record is empty.
  Bytes newer;
  newer.i32(10).i32(1).i32(ll_LPOldKernelProp).i32(3);
  PlanningFixture g(false);
  ASSERT_TRUE(g.Load(newer.data()));
  EXPECT_FALSE(g.Properties().GetBool(257));
  EXPECT_EQ(g.Properties().GetInt(258), 8);
}

TEST(LPRecords, DamagedCalendarRecordsAreRefusedWithoutChange) {
  // Writes the head of a calendar and its first week day with the given interval count. At most
  // two intervals follow whatever the count says, so a count of 1000000 stays a small record and
  // -1 writes none.
  auto calendar = [](int32_t intervals, double from, double to) {
    Bytes b;
    b.i32(11).i32(1).i32(ll_LPCalendarMS).i32(9);
    WString(b, u"Bad");
    b.i32(7);
    b.u8(0).u8(1).i32(intervals);
    for (int32_t i = 0; i < std::min(intervals, 2); ++i) b.f64(from).f64(to);
    return b;
  };
  // The cases are a count far beyond the data, an interval that ends before it starts, the same
  // interval twice, and a negative count.
  for (const Bytes& bad : {calendar(1000000, 0.1, 0.2), calendar(1, 0.5, 0.25),
                           calendar(2, 0.1, 0.2) /* overlapping pair */, calendar(-1, 0, 0)}) {
    PlanningFixture f(false);
    const std::vector<uint8_t> before = f.Store();
    EXPECT_FALSE(f.Load(bad.data()));
    EXPECT_EQ(f.Store(), before);
    EXPECT_EQ(f.Calendars().GetListCount(), 1);
  }
}

TEST(LPRecords, TreesThatAreNotTreesAreRepairedOnLoad) {
  PlanningFixture f;
  CLPProject* page = f.AddPage();
  CLPTreeItem* central = page->GetTreeItemOf()->ChildItem(0);
  auto xy = f.AddChildren(central->GetTask(), {"X", "Y"});
  CLPTreeItem* x = xy[0]->GetTreeItemOf();
  CLPTreeItem* y = xy[1]->GetTreeItemOf();
  const std::string tree = PlanningFixture::Tree(page);
  // Damage: X also listed under Y, the central topic under X.
  f.Kernel().BeginChange();
  // Adding to the child list directly leaves the old parent's list as it was, so X now has two
  // parents. The next line closes a loop from the central topic to X and back, which a plain walk
  // down the children would never leave.
  y->Fields()->children.emplace_back(x);
  x->Fields()->children.emplace_back(central);
  f.Kernel().EndChange();
  const std::vector<uint8_t> bytes = f.Store();

  PlanningFixture g;
  ASSERT_TRUE(g.Load(bytes));
  // The places held before the damage must win: X stays under the central topic and the central
  // topic under the root.
  EXPECT_EQ(PlanningFixture::Tree(g.Projects().GetListItem(0)), tree);
}

// Returns just the fields an object writes, without the type and id that precede them in a full
// stream. An object that writes nothing gives an empty vector.
std::vector<uint8_t> RecordOf(CSXObject& object) {
  CSXArch ar(nullptr, 0, false);
  object.Serialize(ar);
  ISXBaseFile* file = ar.GetFile();
  // The position after writing is the record's length, so it has to be taken before the seek back
  // to the start.
  std::vector<uint8_t> bytes(static_cast<size_t>(file->GetPosition()));
  file->Seek(0, 0);
  file->Read(bytes.data(), bytes.size(), 0);
  return bytes;
}

TEST(LPRecords, TreeAndProjectRecordsByteForByte) {
  PlanningFixture f(false);
  CLPProject* page = f.AddPage();
  CLPTreeItem* root = page->GetTreeItemOf();
  CLPTreeItem* central = root->ChildItem(0);
  Bytes item;
  // The ids are asked from the live objects, because the kernel hands them out and fixed numbers
  // would tie the test to the order of creation.
  item.i32(page->TreeItemManager()->GetID())
      .i32(root->GetID())                                       // parent
      .i32(PlanningFixture::Task(central->GetTask())->GetID())  // item object
      .i32(-1)                                                  // main item
      .i32(0)                                                   // children
      .i32(0)                                                   // placements
      .i32(1);                                                  // tree position
  EXPECT_EQ(HexDump(RecordOf(*central)), HexDump(item.data()));

  Bytes manager;
  manager.i32(page->GetID()).i32(root->GetID());
  EXPECT_EQ(HexDump(RecordOf(*page->TreeItemManager())), HexDump(manager.data()));

  page->SetAuthor(u"A");
  Bytes project;
  project.i32(page->TreeItemManager()->GetID()).f64(100.0).f64(100.0);
  WString(project, u"A");
  WString(project, u"");
  WString(project, u"Project1");  // the copy of the root task's name
  EXPECT_EQ(HexDump(RecordOf(*page)), HexDump(project.data()));
  EXPECT_TRUE(RecordOf(f.Projects()).empty());
  EXPECT_TRUE(RecordOf(f.Calendars()).empty());
}

}  // namespace

namespace {

// Every prefix and a run of bit flips of a stored planning kernel: the load either succeeds
// or fails leaving the kernel as it was; nothing crashes or hangs.
TEST(LPRecords, TruncatedAndFlippedStreamsNeverBreakTheKernel) {
  PlanningFixture f;
  CLPProject* page = f.AddPage();
  ILPTask* central = page->GetTreeItemOf()->ChildItem(0)->GetTask();
  auto xy = f.AddChildren(central, {"X", "Y"});
  f.AddChildren(xy[0], {"A"});
  auto* cal = dynamic_cast<CLPCalendarMS*>(f.Calendars().CreateResourceCalendar());
  cal->SetExceptedDay(kMon, true);
  const std::vector<uint8_t> good = f.Store();

  // Each attempt gets a fresh kernel, so the result of one damaged stream cannot influence the
  // next.
  auto tryLoad = [](const std::vector<uint8_t>& bytes) {
    PlanningFixture g;
    const std::vector<uint8_t> before = g.Store();
    if (!g.Load(bytes)) {
      EXPECT_EQ(g.Store(), before);
      return;
    }
    // A load that succeeds leaves walkable trees.
    for (int32_t i = 0; i < g.Projects().GetListCount(); ++i) {
      CLPProject* p = g.Projects().GetListItem(i);
      // The text is dropped; the call is made for the walk itself, which would not come back from
      // a loop in the tree. Damage may also leave an empty list entry or a project without a tree
      // item manager, and these are passed over.
      if (p && p->TreeItemManager()) PlanningFixture::Tree(p);
    }
  };
  // Cuts at 0, 7, 14 and so on, starting with an empty stream. The complete stream is never among
  // them.
  for (size_t n = 0; n < good.size(); n += 7) {
    tryLoad(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
  }
  // A fixed seed gives the same flips on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bad = good;
    // The multiplication is meant to wrap; for uint32_t that is defined as modulo 2^32. The low
    // bits of such a generator repeat after few steps, and the shifts below leave the lowest ones
    // out.
    seed = seed * 1103515245u + 12345u;
    const size_t at = (seed >> 8) % bad.size();
    // Flips exactly one bit of a new copy, so every round differs from the good stream and damage
    // does not add up over the rounds.
    bad[at] ^= static_cast<uint8_t>(1u << ((seed >> 4) % 8));
    tryLoad(bad);
  }
}

}  // namespace
