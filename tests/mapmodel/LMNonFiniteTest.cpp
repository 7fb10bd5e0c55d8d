// Numbers that are not finite never enter the mind-map model: positions, sizes and distances
// are refused by their setters, and stored records holding one fail the load.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "mapmodel/relation/CLMRelation.h"
#include "tests/mapmodel/support/MapFixture.h"

using namespace ideora::test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each test starts from one page whose central topic holds x, which holds a, with a relation from
// x to a. Both tests need the relation, because relation positions store doubles of their own.
class MapNonFiniteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    central = m.Central(m.AddPage());
    x = m.Add(central, 200, 0);
    a = m.Add(x, 300, 0);
    auto* relations = GetManagerAs<CLMRelationManager>(m.Objects(), ll_LMRelationManager);
    ASSERT_NE(relations, nullptr);
    relation = relations->AddRelation(MapFixture::Branch(x), MapFixture::Branch(a));
    ASSERT_NE(relation, nullptr);
    // A relation without a position makes at(0) throw, and a position of another class gives null,
    // which the next assertion catches.
    relationPos = dynamic_cast<CLMRelationPos*>(
        relations->GetPositionsOf(dynamic_cast<CLMRelation*>(relation)).at(0));
    ASSERT_NE(relationPos, nullptr);
  }

  MapFixture m;
  CLMBranchPos *central = nullptr, *x = nullptr, *a = nullptr;
  ILMRelation* relation = nullptr;
  CLMRelationPos* relationPos = nullptr;
};

TEST_F(MapNonFiniteTest, SettersRefuseNonFiniteNumbersAndChangeNothing) {
  CLMBranch* branch = MapFixture::Branch(x);
  struct Setter {
    const char* name;
    std::function<void(double)> set;
  };
  // Every entry reduces one call to a function of a single double. Apart from "move to", the other
  // arguments are ordinary numbers, so a refusal can only come from the bad one.
  const std::vector<Setter> setters = {
      {"position x", [&](double v) { x->SetPosition(v, 0, true, false, false); }},
      {"position y", [&](double v) { x->SetPosition(200, v, true, false, false); }},
      {"move to", [&](double v) { a->MoveTo(v, v); }},
      {"move by", [&](double v) { m.Branches().MoveBy(x, v, 1, false); }},
      {"move sub-tree", [&](double v) { m.Branches().MoveSubtreeTo(x, 1, v, false); }},
      {"position only", [&](double v) { m.Branches().SetPositionOnly(a, v, 0); }},
      {"move list",
       [&](double v) {
         m.Branches().MoveList({x, a}, 0, v, false, false, false);
       }},
      {"width", [&](double v) { branch->SetSize(v, 20); }},
      {"height", [&](double v) { branch->SetSize(20, v); }},
      {"extra real", [&](double v) { branch->SetExtraReal(v); }},
      {"distance from parent", [&](double v) { branch->SetDistanceFromParent(v); }},
      {"distance between siblings", [&](double v) { branch->SetDistanceBetweenSiblings(v); }},
      {"second pair", [&](double v) { branch->SetSecondPair(v, 1); }},
      {"completion symbol", [&](double v) { branch->SetCompleteSymbol(v); }},
      {"relation begin", [&](double v) { relationPos->SetBeginPoint(v, 0); }},
      {"relation end vector", [&](double v) { relationPos->SetEndVector(0, v); }},
  };
  const std::vector<uint8_t> before = m.Store();
  const int32_t steps = m.Undo().GetUndoCount();
  for (const Setter& s : setters) {
    for (double v : {kNaN, kInf, -kInf}) {
      s.set(v);
      // The stored bytes are compared rather than the doubles, since NaN is unequal even to
      // itself. Checking after each call names the setter that let a value through.
      EXPECT_EQ(m.Store(), before) << s.name << " " << v;
      EXPECT_EQ(m.Undo().GetUndoCount(), steps) << s.name << " " << v;
    }
  }
  for (double v : {kNaN, kInf})
    EXPECT_EQ(m.Branches().AddBranchPos(x, v, 0, false, nullptr), nullptr);
  EXPECT_EQ(m.Store(), before);
}

// Each double of a stored branch, position and relation position, found by its exact bytes.
TEST_F(MapNonFiniteTest, StoredRecordsWithNonFiniteNumbersFailTheLoad) {
  // The seven numbers differ from each other and are exact in binary, for example 55.5625 is 55 +
  // 9/16, so a byte search can tell the fields apart.
  m.Put(x, 211.125, 17.375);
  MapFixture::Branch(x)->SetSize(93.625, 41.875);
  MapFixture::Branch(x)->SetDistanceFromParent(55.5625);
  relationPos->SetBeginVector(7.8125, 3.4375);
  const std::vector<uint8_t> bytes = m.Store();
  for (double value : {211.125, 17.375, 93.625, 41.875, 55.5625, 7.8125, 3.4375}) {
    size_t hits = 0;
    // Every byte offset is tried, as a double in the record need not be aligned. The last start is
    // size - 8, which keeps the compare inside the buffer.
    for (size_t at = 0; at + 8 <= bytes.size(); ++at) {
      if (std::memcmp(bytes.data() + at, &value, 8) != 0) continue;
      ++hits;
      for (double bad : {kNaN, kInf, -kInf}) {
        // A new copy for each bad value keeps the damage to one double at a time.
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + at, &bad, 8);
        MapFixture target;
        // Taken before the load, so that a refused load can be shown to leave the target storing
        // the same bytes.
        const std::vector<uint8_t> empty = target.Store();
        EXPECT_FALSE(target.Load(damaged)) << value << " at " << at;
        EXPECT_EQ(target.Store(), empty) << value;
      }
    }
    // Without a hit the inner checks would never run, and a field that is no longer stored would
    // pass unnoticed.
    EXPECT_GT(hits, 0u) << value;
  }
}

}  // namespace
