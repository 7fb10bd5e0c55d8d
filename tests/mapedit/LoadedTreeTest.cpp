// The parents and children an opened page's pass finds in one table answer as the placements
// themselves do, on a map whose positions were added, moved and deleted, for every page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapedit/controller/CLMLoadedTree.h"
#include "tests/mapedit/MapEditFixture.h"

namespace ideora::test {
namespace {

// Every answer of the table against the placement's own, for every position of the map.
void ExpectSameAnswers(CLMLoadedTree& tree, const std::vector<CLMBranchPos*>& all) {
  ASSERT_FALSE(all.empty());
  for (CLMBranchPos* p : all) {
    SCOPED_TRACE(TopicName(p));
    EXPECT_EQ(tree.ParentOf(p), p->GetParentBranchPos());
    // Asked again, from what the table kept.
    EXPECT_EQ(tree.ParentOf(p), p->GetParentBranchPos());
    for (int32_t i = -1; i <= p->GetChildCount(); ++i)
      EXPECT_EQ(tree.ChildOf(p, i), p->GetChildBranchPos(i)) << i;
  }
}

TEST(LoadedTree, AnswersAsThePlacementsDo) {
  MapEditDoc m;
  ILMBranchPos* central = m.Central(dynamic_cast<CLPProject*>(m.doc->AddPage()));
  ASSERT_NE(central, nullptr);
  std::vector<ILMBranchPos*> mains;
  for (int i = 0; i < 4; ++i) {
    ILMBranchPos* t = m.AddTopic(central, u"M" + std::u16string(1, u'0' + i));
    mains.push_back(t);
    for (int j = 0; j < 3; ++j) {
      ILMBranchPos* s = m.AddTopic(t, u"S" + std::u16string(1, u'0' + j));
      m.AddTopic(s, u"L");
    }
  }
  // Holes among the ids, a subtree under another parent, and a second page.
  m.Command([&] { m.Branches().DeleteBranch(mains[1]); });
  m.Command([&] { mains[2]->SetParent(mains[3], 1); });
  auto* second = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(second, nullptr);
  m.AddTopic(m.AddTopic(m.Central(second), u"P"), u"Q");

  const std::vector<CLMBranchPos*> all = m.Branches().GetAllPositions();
  {
    SCOPED_TRACE("found in the table");
    CLMLoadedTree tree(&m.Branches());
    ExpectSameAnswers(tree, all);
  }
  {
    SCOPED_TRACE("asked of each placement");
    CLMLoadedTree tree(nullptr);
    ExpectSameAnswers(tree, all);
  }
  {
    SCOPED_TRACE("positions of another map answer for themselves");
    MapEditDoc other;
    ILMBranchPos* c = other.Central(dynamic_cast<CLPProject*>(other.doc->AddPage()));
    ASSERT_NE(c, nullptr);
    other.AddTopic(other.AddTopic(c, u"X"), u"Y");
    CLMLoadedTree tree(&m.Branches());
    ExpectSameAnswers(tree, other.Branches().GetAllPositions());
  }
}

// A topic added after the table was made has an id past its end: it is searched for.
TEST(LoadedTree, AnItemPastTheTableIsSearchedFor) {
  MapEditDoc m;
  ILMBranchPos* central = m.Central(dynamic_cast<CLPProject*>(m.doc->AddPage()));
  ASSERT_NE(central, nullptr);
  ILMBranchPos* a = m.AddTopic(central, u"A");
  CLMLoadedTree tree(&m.Branches());
  ILMBranchPos* late = m.AddTopic(a, u"Late");
  ASSERT_NE(late, nullptr);
  ASSERT_EQ(a->GetChildCount(), 1);
  EXPECT_EQ(tree.ChildOf(a, 0), late);
  EXPECT_EQ(tree.ParentOf(late), a);
}

}  // namespace
}  // namespace ideora::test
