/*
 * Tests directed relations between two topics, together with the position each relation has on
 * every page the topics share. The fixture places two topics under a central one, and the tests
 * change relations through the CLMRelationManager. Results are read in three places that must
 * agree: the event ids in the log, the list of relations kept for each topic, and the fields of
 * the relations themselves. The text built by Relations compares that state across undo, redo,
 * saving and loading.
 */
#include "mapmodel/relation/CLMRelation.h"

#include <gtest/gtest.h>

#include <sstream>

#include "mapmodel/events/CLMEvents.h"
#include "planning/tree/CLPTreeItem.h"
#include "tests/mapmodel/support/MapFixture.h"

using namespace ideora::test;

namespace {

class RelationTest : public ::testing::Test {
 protected:
  // The log is emptied last, so that a test does not see the events of building the page and its
  // topics.
  void SetUp() override {
    page = m.AddPage();
    central = m.Central(page);
    a = m.Add(central, 200, 0);
    b = m.Add(central, 200, 200);
    relations = GetLMRelationManager(m.Branches());
    m.Log().Take();
  }
  CLMBranch* A() { return MapFixture::Branch(a); }
  CLMBranch* B() { return MapFixture::Branch(b); }
  // Every relation as "first>second[page: begin end bvec evec flag]" by topic and page names.
  static std::string Relations(MapFixture& f) {
    std::ostringstream out;
    CLMRelationManager* rm = GetLMRelationManager(f.Branches());
    // Walks all the kernel's objects instead of asking the manager for a list, so a relation that
    // is missing from the per-topic lists still appears in the text.
    f.Objects().ForEachObject([&](CSXObject* o) {
      auto* r = dynamic_cast<CLMRelation*>(o);
      // Deleted relations can still be met in the walk, and they must not count.
      if (!r || !r->IsAlive()) return;
      auto name = [](CLMBranch* br) { return br ? SXToUtf8(br->GetTask()->GetName()) : "-"; };
      out << name(r->First()) << ">" << name(r->Second());
      for (CLMRelationPos* p : rm->GetPositionsOf(r)) {
        const auto* fp = p->Fields();
        out << "[" << SXToUtf8(p->GetPage()->GetName()) << ": " << fp->begin.x << "," << fp->begin.y
            << " " << fp->end.x << "," << fp->end.y << " " << fp->beginVector.x << ","
            << fp->beginVector.y << " " << fp->endVector.x << "," << fp->endVector.y << " "
            << fp->flag << "]";
      }
      // Two counts are written side by side: idx21 means the first topic takes part in two
      // relations and the second in one. A stale or lost list entry changes these digits.
      out << " idx" << rm->GetRelationsOf(r->First()).size()
          << rm->GetRelationsOf(r->Second()).size() << ";";
    });
    return out.str();
  }
  MapFixture m;
  CLPProject* page = nullptr;
  CLMBranchPos* central = nullptr;
  CLMBranchPos* a = nullptr;
  CLMBranchPos* b = nullptr;
  CLMRelationManager* relations = nullptr;
};

TEST_F(RelationTest, AddRelationIsDirectionalAndIdempotent) {
  ILMRelation* r = relations->AddRelation(A(), B());
  ASSERT_NE(r, nullptr);
  // One event for the relation and one for its position, since the topics share a single page.
  EXPECT_EQ(m.Log().TakeMap(), "20301 20401");
  // Adding the same pair again hands back the existing relation and raises nothing.
  EXPECT_EQ(relations->AddRelation(A(), B()), r);
  EXPECT_EQ(m.Log().Take(), "");
  EXPECT_EQ(relations->FindRelation(A(), B()), r);
  // The lookup respects direction, so B to A is a separate relation that can be added next to A to
  // B.
  EXPECT_EQ(relations->FindRelation(B(), A()), nullptr);
  ILMRelation* back = relations->AddRelation(B(), A());
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back, r);
  EXPECT_EQ(r->GetBranch1(), A());
  EXPECT_EQ(r->GetBranch2(), B());
  ASSERT_NE(r->GetRelationPos(page), nullptr);
  EXPECT_EQ(r->GetRelationPos(page)->GetRelation(), r);

  EXPECT_EQ(relations->AddRelation(nullptr, B()), nullptr);
  EXPECT_EQ(relations->AddRelation(A(), A()), nullptr);
  // Topics on different pages share no page: nothing is made.
  CLMBranchPos* elsewhere = m.Central(m.AddPage());
  // Building the extra page raised events of its own, which are dropped before the refusal is
  // checked.
  m.Log().Take();
  EXPECT_EQ(relations->AddRelation(A(), MapFixture::Branch(elsewhere)), nullptr);
  EXPECT_EQ(m.Log().TakeMap(), "");
}

TEST_F(RelationTest, TopicsPlacedTogetherOnTwoPagesGetOnePositionPerPage) {
  // A second page shown inside the first: its topics stand on both pages.
  CLPProject* second = m.AddPage();
  CLMBranchPos* central2 = m.Central(second);
  CLMBranch* x = MapFixture::Branch(m.Add(central2, 200, 0));
  CLMBranch* y = MapFixture::Branch(m.Add(central2, 200, 200));
  m.Kernel().BeginChange();
  // Puts the second page's tree item under topic A. From then on x and y, made on the second page,
  // have a placement on both pages.
  ASSERT_NE(A()->GetTask()->InsertPlacement(0, second->GetTreeItemOf()), nullptr);
  m.Kernel().EndChange();
  m.Log().Take();
  auto* r = dynamic_cast<CLMRelation*>(relations->AddRelation(x, y));
  ASSERT_NE(r, nullptr);
  // One relation, but a position for each of the two shared pages.
  EXPECT_EQ(m.Log().TakeMap(), "20301 20401 20401");
  EXPECT_EQ(relations->GetPositionsOf(r).size(), 2u);
  ASSERT_NE(r->GetRelationPos(second), nullptr);
  ASSERT_NE(r->GetRelationPos(page), nullptr);
  EXPECT_NE(r->GetRelationPos(page), r->GetRelationPos(second));
  // Each placement of the topic has its own position on its page.
  EXPECT_NE(x->GetBranchPos(page), nullptr);
  EXPECT_NE(x->GetBranchPos(page), x->GetBranchPos(second));
}

TEST_F(RelationTest, PointSettersCompareAndCarryThePreviousValue) {
  auto* r = relations->AddRelation(A(), B());
  ILMRelationPos* p = r->GetRelationPos(page);
  m.Log().Take();
  // A new position starts at (0, 0). Setting the same value again reports no change and raises
  // nothing.
  EXPECT_FALSE(p->SetBeginPoint(0, 0));
  EXPECT_EQ(m.Log().Take(), "");
  // This change happens before the handler is installed, so the handler meets the next one and
  // finds (3, 4) as the previous point.
  ASSERT_TRUE(p->SetBeginPoint(3, 4));
  m.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (auto* ev = dynamic_cast<CLMEventRelationPosUpdatePos*>(&e)) {
      EXPECT_EQ(ev->GetPrevX(), 3);
      EXPECT_EQ(ev->GetPrevY(), 4);
      // The events tell the ends apart by number: 1 for the begin and 0 for the end, as the vector
      // event below shows.
      EXPECT_EQ(ev->GetEnd(), 1);
    }
    if (auto* ev = dynamic_cast<CLMEventRelationPosUpdateVector*>(&e)) {
      EXPECT_EQ(ev->GetEnd(), 0);
    }
  };
  EXPECT_TRUE(p->SetBeginPoint(5, 6));
  EXPECT_TRUE(p->SetEndVector(1, 1));
  // Lists the events since the last emptying, including the first move to (3, 4), and so confirms
  // that the handler was reached.
  EXPECT_EQ(m.Log().TakeMap(), "20404 20404 20405");
  // The flag compares like the other setters, but changing it raises no event.
  EXPECT_TRUE(p->SetFlag(true));
  EXPECT_FALSE(p->SetFlag(true));
  EXPECT_EQ(m.Log().Take(), "");
  EXPECT_EQ(p->GetBeginPoint(), (SLMPoint{5, 6}));
  EXPECT_EQ(p->GetEndVector(), (SLMPoint{1, 1}));
  EXPECT_TRUE(p->GetFlag());
}

TEST_F(RelationTest, EndPointsFollowAMovedTopicToItsBorder) {
  auto* r = relations->AddRelation(A(), B());
  ILMRelationPos* p = r->GetRelationPos(page);
  A()->SetSize(100, 50);
  const struct {
    SLMPoint vector;
    SLMPoint expected;
  } cases[] = {
      {{1, 0}, {100, 25}}, {{0, -1}, {50, 0}}, {{-3, 1}, {0, 25 + 50.0 / 3}}, {{0, 0}, {100, 25}}};
  for (const auto& c : cases) {
    // Moves the topic away first, so that MoveTo(0, 0) is a real move in each round and the begin
    // point is worked out again from the new vector.
    m.Put(a, 500, 500);
    p->SetBeginVector(c.vector.x, c.vector.y);
    a->MoveTo(0, 0);
    EXPECT_NEAR(p->GetBeginPoint().x, c.expected.x, 1e-9) << c.vector.x << "," << c.vector.y;
    EXPECT_NEAR(p->GetBeginPoint().y, c.expected.y, 1e-9) << c.vector.x << "," << c.vector.y;
  }
  // The second topic moves the end point.
  p->SetEndVector(0, 1);
  b->MoveTo(200, 300);
  // The vector (0, 1) points straight down, so the end sits in the middle of B's lower edge. With
  // B at (200, 300) that gives (225, 350), which corresponds to a box of 50 by 50.
  EXPECT_EQ(p->GetEndPoint(), (SLMPoint{225, 350}));
}

TEST_F(RelationTest, DeletingRelationsOfATopicLeavesNoIndexEntry) {
  CLMBranchPos* c = m.Add(central, 200, 400);
  CLMBranch* C = MapFixture::Branch(c);
  auto* ab = dynamic_cast<CLMRelation*>(relations->AddRelation(A(), B()));
  auto* ca = dynamic_cast<CLMRelation*>(relations->AddRelation(C, A()));
  auto* bc = dynamic_cast<CLMRelation*>(relations->AddRelation(B(), C));
  // Fetched before the deletion, because a dead relation no longer lists its positions.
  CLMRelationPos* abPos = relations->GetPositionsOf(ab).front();
  m.Log().Take();
  relations->DeleteRelationsOfBranch(A());
  // Each relation goes after its position. Both are found from topic A, whether it is the first
  // end or the second.
  EXPECT_EQ(m.Log().TakeMap(), "20402 20302 20402 20302");
  EXPECT_TRUE(relations->GetRelationsOf(A()).empty());
  // The topics at the far ends must lose their entries too, leaving just the relation that does
  // not touch A.
  EXPECT_EQ(relations->GetRelationsOf(B()), std::vector<CLMRelation*>{bc});
  EXPECT_EQ(relations->GetRelationsOf(C), std::vector<CLMRelation*>{bc});
  EXPECT_FALSE(ab->IsAlive());
  EXPECT_FALSE(ca->IsAlive());
  EXPECT_FALSE(abPos->IsAlive());
  EXPECT_TRUE(relations->GetPositionsOf(ab).empty());
  m.Log().Take();
  relations->DeleteRelationsOfBranch(A());
  EXPECT_EQ(m.Log().Take(), "");
}

TEST_F(RelationTest, DeleteRelationRemovesOneRelationWhole) {
  auto* ab = dynamic_cast<CLMRelation*>(relations->AddRelation(A(), B()));
  auto* ba = dynamic_cast<CLMRelation*>(relations->AddRelation(B(), A()));
  // With a relation in each direction, the test leaves open which of them goes. It demands that
  // exactly one does, and that the lists of both topics agree on the survivor.
  relations->DeleteRelation(B(), A());
  // One of the two went with both of its entries; the other keeps both of its own.
  const bool abAlive = ab->IsAlive();
  EXPECT_NE(abAlive, ba->IsAlive());
  CLMRelation* kept = abAlive ? ab : ba;
  EXPECT_EQ(relations->GetRelationsOf(A()), std::vector<CLMRelation*>{kept});
  EXPECT_EQ(relations->GetRelationsOf(B()), std::vector<CLMRelation*>{kept});
  relations->DeleteRelation(kept);
  EXPECT_FALSE(kept->IsAlive());
  EXPECT_TRUE(relations->GetRelationsOf(A()).empty());
  EXPECT_TRUE(relations->GetRelationsOf(B()).empty());
}

TEST_F(RelationTest, ChangingAnEndRaisesThePreviousBranch) {
  CLMBranchPos* c = m.Add(central, 200, 400);
  CLMBranch* C = MapFixture::Branch(c);
  auto* r = dynamic_cast<CLMRelation*>(relations->AddRelation(A(), B()));
  m.Log().Take();
  m.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (auto* ev = dynamic_cast<CLMEventRelationUpdateBranch*>(&e)) {
      EXPECT_EQ(ev->GetPrevBranch(), B());
      EXPECT_EQ(ev->GetEnd(), 0);
      // When the event is delivered the relation already names the new topic, so a listener has to
      // take the old one from the event.
      EXPECT_EQ(r->GetBranch2(), C);
    }
  };
  // Changing the end and updating the topic lists belong together. In one bracket they raise a
  // single 20304, and afterwards the relation is listed under C and no longer under B.
  m.Kernel().BeginChange();
  r->SetBranch2(C);
  relations->ReplaceRelationBranch(r, C, B());
  m.Kernel().EndChange();
  EXPECT_EQ(m.Log().TakeMap(), "20304");
  EXPECT_TRUE(relations->GetRelationsOf(B()).empty());
  EXPECT_EQ(relations->GetRelationsOf(C), std::vector<CLMRelation*>{r});
  // Setting the topic that is already there raises nothing.
  r->SetBranch2(C);
  EXPECT_EQ(m.Log().Take(), "");
}

TEST_F(RelationTest, DeletingATopicDeletesItsRelationsInTheSameStep) {
  CLMBranchPos* child = m.Add(a, 300, 0);
  relations->AddRelation(A(), B());
  // This relation hangs on a child of A, so it can go only if deletion follows the whole subtree.
  relations->AddRelation(B(), MapFixture::Branch(child));
  CLMBranch* doomedChild = MapFixture::Branch(child);
  const std::string before = m.Dump();
  const std::string relationsBefore = Relations(m);
  const int32_t steps = m.Undo().GetUndoCount();
  m.Branches().DeleteBranch(a);
  // The topic, its child and both relations must come back with one undo, so they may not be
  // spread over several steps.
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
  // No alive relation or index entry names a dead topic.
  m.Objects().ForEachObject([&](CSXObject* o) {
    auto* r = dynamic_cast<CLMRelation*>(o);
    if (r && r->IsAlive()) {
      EXPECT_TRUE(r->First()->IsAlive());
      EXPECT_TRUE(r->Second()->IsAlive());
    }
  });
  EXPECT_TRUE(relations->GetRelationsOf(A()).empty());
  EXPECT_TRUE(relations->GetRelationsOf(doomedChild).empty());
  EXPECT_TRUE(relations->GetRelationsOf(B()).empty());
  EXPECT_EQ(Relations(m), "");
  const std::string after = m.Dump();
  m.Undo().Undo();
  EXPECT_EQ(m.Dump(), before);
  // Checked beside the dump because it also covers points and list sizes, which the dump does not
  // print.
  EXPECT_EQ(Relations(m), relationsBefore);
  m.Undo().Redo();
  EXPECT_EQ(m.Dump(), after);
  EXPECT_EQ(Relations(m), "");
}

TEST_F(RelationTest, RelationsSurviveSavingAndLoading) {
  CLMBranchPos* c = m.Add(central, 200, 400);
  auto* ab = relations->AddRelation(A(), B());
  relations->AddRelation(MapFixture::Branch(c), A());
  ILMRelationPos* p = ab->GetRelationPos(page);
  p->SetBeginPoint(1.5, 2.5);
  p->SetEndPoint(3.25, -4);
  p->SetBeginVector(5, 6);
  p->SetEndVector(-7, 8.125);
  p->SetFlag(true);
  // The coordinates all differ and have exact binary values, so a swapped field shows and the text
  // can be compared literally. The flag was set to true but reads 0 after loading, so it does not
  // survive saving. Both topics have the same name; idx21 and idx12 tell the relations apart,
  // since A takes part in two and the others in one.
  const std::string expected =
      "Main Topic>Main Topic[Page1: 1.5,2.5 3.25,-4 5,6 -7,8.125 0] idx21;"
      "Main Topic>Main Topic[Page1: 0,0 0,0 0,0 0,0 0] idx12;";
  MapFixture loaded;
  ASSERT_TRUE(loaded.Load(m.Store()));
  EXPECT_EQ(Relations(loaded), expected);
  // Saving the loaded kernel again gives the same records.
  MapFixture again;
  ASSERT_TRUE(again.Load(loaded.Store()));
  EXPECT_EQ(Relations(again), expected);
}

}  // namespace
