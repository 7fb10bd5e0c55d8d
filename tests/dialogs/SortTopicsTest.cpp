/*
 * Follows a topic sort from the dialog's choices to the reordered tree. LMSortArguments turns key,
 * depth, level and order into the kind, level count and direction that SortTopics takes. One test
 * checks that mapping on plain data, one checks that the window keeps the level in range and hands
 * its choices to the data, and the last sorts a real map and compares its shape as text.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>

#include "dialogs/platform/CLMDlgSort.h"
#include "dialogs/sort/CLMSortDlgController.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"

namespace ideora::test {
namespace {

TEST(SortArguments, KeyDepthAndOrderMapToTheBranchManagersSort) {
  struct Case {
    int32_t key, depth, level, order;
    SLMSortArguments expected;
  };
  // The kind is 6 plus the key. Depth 0 means one level and depth 1 means -1, the whole subtree;
  // both ignore the level of 7. Depth 2 takes the level itself, limited to 1000, so 5000 becomes
  // 1000 while 0 stays 0.
  const Case cases[] = {
      {0, 0, 7, 0, {6, 1, false}}, {1, 1, 7, 1, {7, -1, true}},       {2, 2, 3, 0, {8, 3, false}},
      {3, 2, 0, 1, {9, 0, true}},  {3, 2, 5000, 0, {9, 1000, false}},
  };
  for (const Case& c : cases) {
    CLMSortDlgData data;
    data.key.SetValue(c.key);
    data.depth.SetValue(c.depth);
    data.level.SetValue(c.level);
    data.order.SetValue(c.order);
    EXPECT_EQ(LMSortArguments(data), c.expected) << c.key << " " << c.depth;
  }
}

TEST(SortWindow, LevelStaysInItsRangeAndIsEditableOnlyUntilALevel) {
  CLMSortDlgController controller;
  controller.InitData();
  CLMDlgSort window;
  controller.SetDialog(&window);
  window.UpdateFromController();
  EXPECT_TRUE(window.KeyButton(0)->isChecked());
  EXPECT_FALSE(window.Level()->isEnabled());
  window.DepthButton(2)->click();
  EXPECT_TRUE(window.Level()->isEnabled());
  window.Level()->setText(QStringLiteral("2000"));
  // Typed text may lie outside the range until it is settled; 2000 then becomes 1000.
  window.SettleLevel();
  EXPECT_EQ(window.Level()->text(), QStringLiteral("1000"));
  window.StepLevel(10);
  EXPECT_EQ(window.Level()->text(), QStringLiteral("1000"));
  window.Level()->setText(QStringLiteral("3"));
  // 3 - 10 would be negative, so the step ends at 0; the next step of 1 gives the level expected
  // below.
  window.StepLevel(-10);
  EXPECT_EQ(window.Level()->text(), QStringLiteral("0"));
  window.StepLevel(1);
  window.KeyButton(3)->setChecked(true);
  window.OrderButton(1)->setChecked(true);
  ASSERT_TRUE(window.ApplyToData());
  EXPECT_EQ(LMSortArguments(*controller.Data()), (SLMSortArguments{9, 1, true}));
  // The next opening shows the last choices.
  window.UpdateFromController();
  EXPECT_TRUE(window.DepthButton(2)->isChecked());
  EXPECT_EQ(window.Level()->text(), QStringLiteral("1"));
  // The window is destroyed before the controller declared above it, so it is detached first.
  controller.SetDialog(nullptr);
}

// The names are added out of order on three levels: c, a, b, then z before y, then 2 before 1. Any
// level that a sort reaches or leaves alone can therefore be told from the resulting shape.
class SortTopicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    ASSERT_NE(c, nullptr);
    central = m.Central(page);
    m.Command([&] { central->GetBranch()->GetTask()->SetName(u"M"); });
    for (const char16_t* name : {u"c", u"a", u"b"}) {
      ILMBranchPos* topic = m.AddTopic(central, name);
      for (const char16_t* sub : {u"z", u"y"}) {
        ILMBranchPos* child = m.AddTopic(topic, SXString(name) + sub);
        m.AddTopic(child, SXString(name) + sub + u"2");
        m.AddTopic(child, SXString(name) + sub + u"1");
      }
    }
    m.Undo().ClearHistory();
  }
  // Sorts the way the dialog would, keeps the resulting shape and undoes the sort, so that several
  // sorts in one test start from the same tree. The undo must succeed, so use it only for sorts
  // that change the order.
  std::string SortedBy(int32_t depth, int32_t level, int32_t order, int32_t key = 0) {
    CLMSortDlgData data;
    data.key.SetValue(key);
    data.depth.SetValue(depth);
    data.level.SetValue(level);
    data.order.SetValue(order);
    const SLMSortArguments args = LMSortArguments(data);
    c->SortTopics(args.kind, args.levels, args.backwards);
    std::string shape = TopicShape(central);
    EXPECT_TRUE(m.Undo().Undo());
    return shape;
  }
  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
};

TEST_F(SortTopicsTest, EachDepthSortsItsLevelsAndUndoRestoresTheOrder) {
  const std::string before = TopicShape(central);
  EXPECT_EQ(before,
            "M(c(cz(cz2,cz1),cy(cy2,cy1)),a(az(az2,az1),ay(ay2,ay1)),b(bz(bz2,bz1),by(by2,by1)))");
  // Subtopics only: the main topic's children alone.
  EXPECT_EQ(SortedBy(0, 0, 0),
            "M(a(az(az2,az1),ay(ay2,ay1)),b(bz(bz2,bz1),by(by2,by1)),c(cz(cz2,cz1),cy(cy2,cy1)))");
  EXPECT_EQ(TopicShape(central), before);
  // Until level 2: children and grandchildren.
  EXPECT_EQ(SortedBy(2, 2, 0),
            "M(a(ay(ay2,ay1),az(az2,az1)),b(by(by2,by1),bz(bz2,bz1)),c(cy(cy2,cy1),cz(cz2,cz1)))");
  // Whole subtree, backwards, alphabetic only (alphanumeric turns only numbers round).
  EXPECT_EQ(SortedBy(1, 0, 1, 1),
            "M(c(cz(cz2,cz1),cy(cy2,cy1)),b(bz(bz2,bz1),by(by2,by1)),a(az(az2,az1),ay(ay2,ay1)))");
  // With key 0 the direction makes no difference to these names, not even to cz1 and cz2, which
  // differ only in their last digit.
  EXPECT_EQ(SortedBy(1, 0, 1), SortedBy(1, 0, 0));
  EXPECT_EQ(SortedBy(1, 0, 0),
            "M(a(ay(ay1,ay2),az(az1,az2)),b(by(by1,by2),bz(bz1,bz2)),c(cy(cy1,cy2),cz(cz1,cz2)))");
  EXPECT_EQ(TopicShape(central), before);
}

}  // namespace
}  // namespace ideora::test
