// Numbers that are not finite never enter the planning model: every setter refuses them and
// leaves the model unchanged, and a stored record holding one fails the load.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/kernel/CSXKernelProperty.h"
#include "planning/calendar/LPWorkingTime.h"
#include "planning/links/LPLinkTypes.h"
#include "planning/project/CLPProject.h"
#include "tests/planning/links/LPSchedFixture.h"

using namespace ideora::test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class NonFiniteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = f.AddPage();
    central = page->GetTreeItemOf()->ChildItem(0)->GetTask();
    auto xy = f.AddChildren(central, {"X", "Y"});
    x = xy[0];
    y = xy[1];
    f.Kernel().BeginChange();
    resource = f.Resources().AddResource(0, true);
    assignment = f.Assignments().AddAssignment(resource, y, 1.0);
    f.Kernel().EndChange();
    ASSERT_EQ(f.Links().AddLink(x, y, 1, 1.0, 0, false), 0);
    link = f.Links().GetListItem(0);
    ASSERT_TRUE(resource && assignment && link);
  }

  lptest::SchedFixture f{true};
  CLPProject* page = nullptr;
  ILPTask* central = nullptr;
  CLPTask *x = nullptr, *y = nullptr;
  ILPResource* resource = nullptr;
  ILPAssignment* assignment = nullptr;
  CLPLink* link = nullptr;
};

TEST_F(NonFiniteTest, SettersRefuseNonFiniteNumbersAndChangeNothing) {
  struct Setter {
    const char* name;
    std::function<void(double)> set;
  };
  const std::vector<Setter> setters = {
      {"start", [&](double v) { x->SetStartDate(v); }},
      {"finish", [&](double v) { x->SetFinishDate(v); }},
      {"duration", [&](double v) { x->SetDuration(v, 0); }},
      {"duration in units", [&](double v) { x->SetDurationInUnits(v, 2); }},
      {"start of start and duration", [&](double v) { x->SetStartAndDuration(v, 2, 0); }},
      {"duration of start and duration",
       [&](double v) { x->SetStartAndDuration(x->GetStartDate(), v, 0); }},
      {"start of start and finish",
       [&](double v) { x->SetStartAndFinish(v, x->GetFinishDate() + 3); }},
      {"finish of start and finish", [&](double v) { x->SetStartAndFinish(x->GetStartDate(), v); }},
      {"shift", [&](double v) { x->ShiftDesign(v); }},
      {"base cost", [&](double v) { x->SetBaseCost(v); }},
      {"completion", [&](double v) { x->SetComplete(v); }},
      {"completion date", [&](double v) { x->SetCompleteAtDate(v); }},
      {"deadline", [&](double v) { x->SetDeadline(v); }},
      {"page start", [&](double v) { page->SetStartDate(v); }},
      {"page finish", [&](double v) { page->SetFinishDate(v); }},
      {"standard cost", [&](double v) { resource->SetStdCost(v); }},
      {"use", [&](double v) { assignment->SetUse(v); }},
      {"man-hours", [&](double v) { assignment->SetManHours(v, 0); }},
      {"lag", [&](double v) { link->SetLag(v, 0); }},
      {"lag in unit", [&](double v) { link->SetLagInUnit(v, 2); }},
      {"default start property", [&](double v) { f.Properties().SetDouble(278, v); }},
  };
  const std::vector<uint8_t> before = f.Store();
  const int32_t steps = f.Undo().GetUndoCount();
  for (const Setter& s : setters) {
    for (double v : {kNaN, kInf, -kInf}) {
      s.set(v);
      EXPECT_EQ(f.Store(), before) << s.name << " " << v;
      EXPECT_EQ(f.Undo().GetUndoCount(), steps) << s.name << " " << v;
    }
  }
  // The model still works afterwards.
  x->SetStartDate(x->GetStartDate() + 1);
  EXPECT_NE(f.Store(), before);
}

TEST_F(NonFiniteTest, AddingWithNonFiniteNumbersIsRefused) {
  const std::vector<uint8_t> before = f.Store();
  for (double v : {kNaN, kInf, -kInf}) {
    EXPECT_EQ(f.Assignments().AddAssignment(resource, x, v), nullptr);
    EXPECT_EQ(f.Links().AddLink(y, x, 1, v, 0, false), LPLinkBadLag);
  }
  EXPECT_EQ(f.Store(), before);
}

// A lag the scheduler could not walk from the predecessor is refused with its own code, and no
// link is made; a lag it can walk is taken.
TEST_F(NonFiniteTest, LagsThatCannotBeWalkedAreRefused) {
  CLPTask* z = f.AddChildren(central, {"Z"})[0];
  const int32_t links = f.Links().GetListCount();
  EXPECT_EQ(f.Links().AddLink(y, x, LPFinishToStart, 4.0e6, 0, false), LPLinkBadLag);
  EXPECT_EQ(f.Links().AddLink(y, x, LPStartToStart, -4.0e6, 0, false), LPLinkBadLag);
  // Near the last supported day even a year of lag leaves the range.
  y->SetStartAndFinish(kLPLastDay - 30, kLPLastDay - 20);
  const std::vector<uint8_t> late = f.Store();
  EXPECT_EQ(f.Links().AddLink(y, z, LPFinishToStart, 365.0, 0, false), LPLinkBadLag);
  EXPECT_EQ(f.Links().GetListCount(), links);
  EXPECT_EQ(f.Store(), late);
  link->SetLag(1.0e7, 0);
  EXPECT_EQ(link->GetLag(), 1.0);
  EXPECT_EQ(f.Links().AddLink(y, z, LPFinishToStart, 2.0, 0, false), LPLinkAccepted);
  EXPECT_EQ(f.Links().GetListCount(), links + 1);
}

// A record whose double holds NaN or an infinity fails the load. The doubles are found by
// their exact bytes in the stored form, so every stored copy of a value is a case.
TEST_F(NonFiniteTest, StoredRecordsWithNonFiniteNumbersFailTheLoad) {
  // Distinct values, so that each occurs in one field only.
  x->SetStartAndFinish(46001.25, 46004.75);
  x->SetBaseCost(123.5);
  link->SetLag(0.625, 0);
  const std::vector<uint8_t> bytes = f.Store();
  struct Field {
    const char* name;
    double value;
  };
  const std::vector<Field> fields = {
      {"start", 46001.25}, {"finish", 46004.75}, {"base cost", 123.5}, {"lag", 0.625}};
  for (const Field& field : fields) {
    size_t hits = 0;
    for (size_t at = 0; at + 8 <= bytes.size(); ++at) {
      if (std::memcmp(bytes.data() + at, &field.value, 8) != 0) continue;
      ++hits;
      for (double bad : {kNaN, kInf, -kInf}) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + at, &bad, 8);
        lptest::SchedFixture target(true);
        const std::vector<uint8_t> empty = target.Store();
        EXPECT_FALSE(target.Load(damaged)) << field.name << " at " << at << " " << bad;
        EXPECT_EQ(target.Store(), empty) << field.name;
      }
    }
    EXPECT_GT(hits, 0u) << field.name;
  }
}

}  // namespace
