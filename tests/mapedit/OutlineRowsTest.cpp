// The table of a page's outline rows on its own: placements of a real page bound to nodes of a
// separate outline, found both ways while the table grows, rebinds, unbinds and meets data
// objects that are not its records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mapedit/controller/CLMOutlineRows.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/outline/page/OutlineTestSupport.h"

namespace ideora::test {
namespace {

// Topics of a real page and rows of the base fixture's outline are made in pairs that share an
// index, but nothing is bound until a test calls Bind. The tests then look a pair up from either
// side, and also through the data object that binding leaves on the node's row.
class OutlineRowsTest : public OutlineFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use page without
    // checking it.
    ASSERT_NE(page, nullptr);
    // Enough placements that the table grows several times over.
    for (int i = 0; i < 70; ++i) {
      // Names repeat every ten topics: 3 and 13 are both "T3". The tests therefore compare
      // pointers, not texts.
      topics.push_back(m.AddTopic(m.Central(page), u"T" + std::u16string(1, u'0' + i % 10)));
      nodes.push_back(Add(Root(), u"row"));
    }
  }
  // The pointer comes back untyped. Cast it to CSXInplaceEditBaseData first and then down to the
  // record, as the growth test does; a direct cast to the record would miss any offset between the
  // two.
  void* DataOf(CSXGridControlNode* node) { return RowOf(node)->GetDataObject(); }
  std::vector<std::pair<ILMBranchPos*, CSXGridControlNode*>> Bound() const {
    std::vector<std::pair<ILMBranchPos*, CSXGridControlNode*>> out;
    rows.ForEach([&](ILMBranchPos* p, CSXGridControlNode* n) { out.emplace_back(p, n); });
    return out;
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  std::vector<ILMBranchPos*> topics;
  std::vector<CSXGridControlNode*> nodes;
  // Declared last, so it is destroyed first, while the document and the base fixture still exist.
  CLMOutlineRows rows;
};

TEST_F(OutlineRowsTest, EveryBindingIsFoundBothWaysAsTheTableGrows) {
  for (size_t i = 0; i < topics.size(); ++i) {
    ASSERT_TRUE(rows.Bind(topics[i], nodes[i]));
    // Those bound before stay found after each growth.
    for (size_t j = 0; j <= i; ++j) {
      ASSERT_EQ(rows.FindNode(topics[j]), nodes[j]) << i << " " << j;
      ASSERT_EQ(rows.FindPlacement(nodes[j]), topics[j]) << i << " " << j;
    }
    // The topic to be bound next must still miss; the last one, 69, has no successor to ask for.
    if (i + 1 < topics.size()) {
      ASSERT_EQ(rows.FindNode(topics[i + 1]), nullptr) << i;
    }
  }
  EXPECT_EQ(rows.size(), topics.size());
  // The record handed to the row edits its topic.
  auto* record =
      static_cast<CLMOutlineRowData*>(static_cast<CSXInplaceEditBaseData*>(DataOf(nodes[3])));
  EXPECT_EQ(record->GetEditText(), u"T3");
}

TEST_F(OutlineRowsTest, RebindUnbindAndBindAgainKeepOneRecordPerPlacement) {
  for (size_t i = 0; i < 4; ++i) rows.Bind(topics[i], nodes[i]);
  // Taken while topic 1 is on row 1. The address must name no placement while topic 1 is unbound,
  // and name it again after the next Bind.
  void* record = DataOf(nodes[1]);
  struct Step {
    const char* what;
    std::function<void()> act;
    CSXGridControlNode* nodeOfTopic1;
    ILMBranchPos* topicOfNode1;
    ILMBranchPos* topicOfNode9;
    ILMBranchPos* topicOfRecord;
    size_t bound;
  };
  // The steps share one table and each starts from the state the one before left, so their order
  // matters. Four are bound at first: a move keeps 4, unbinding gives 3, and a second unbinding
  // changes nothing.
  const std::vector<Step> steps = {
      {"moved to another row", [&] { rows.Bind(topics[1], nodes[9]); }, nodes[9], nullptr,
       topics[1], topics[1], 4},
      {"unbound", [&] { rows.Unbind(topics[1]); }, nullptr, nullptr, nullptr, nullptr, 3},
      {"unbound twice", [&] { rows.Unbind(topics[1]); }, nullptr, nullptr, nullptr, nullptr, 3},
      {"bound again", [&] { rows.Bind(topics[1], nodes[1]); }, nodes[1], topics[1], nullptr,
       topics[1], 4},
      {"all unbound", [&] { rows.UnbindAll(); }, nullptr, nullptr, nullptr, nullptr, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(rows.FindNode(topics[1]), step.nodeOfTopic1);
    EXPECT_EQ(rows.FindPlacement(nodes[1]), step.topicOfNode1);
    EXPECT_EQ(rows.FindPlacement(nodes[9]), step.topicOfNode9);
    EXPECT_EQ(rows.FindByData(record), step.topicOfRecord);
    EXPECT_EQ(rows.size(), step.bound);
    // Whichever row the placement had, it had the same record.
    if (step.nodeOfTopic1) {
      EXPECT_EQ(DataOf(step.nodeOfTopic1), record);
    }
  }
}

TEST_F(OutlineRowsTest, BoundPlacementsComeInTheOrderTheyFirstHadRows) {
  for (size_t i : {5u, 2u, 7u, 0u}) rows.Bind(topics[i], nodes[i]);
  rows.Unbind(topics[2]);
  rows.Bind(topics[5], nodes[8]);
  // Topic 5 keeps its first place although it moved to row 8 last; topic 2 drops out, so 5, 2, 7,
  // 0 becomes 5, 7, 0.
  const std::vector<std::pair<ILMBranchPos*, CSXGridControlNode*>> expected = {
      {topics[5], nodes[8]}, {topics[7], nodes[7]}, {topics[0], nodes[0]}};
  EXPECT_EQ(Bound(), expected);
}

TEST_F(OutlineRowsTest, DataObjectsThatAreNotItsRecordsNameNoPlacement) {
  rows.Bind(topics[0], nodes[0]);
  CLMOutlineRows other;
  // This record has the same type as those of the table under test, so the type alone cannot tell
  // them apart.
  other.Bind(topics[1], nodes[1]);
  CSXInplaceEditBaseData plain;
  {
    SXGridUpdateScope scope(*grid);
    RowOf(nodes[2])->SetDataObject(&plain);
  }
  struct Case {
    const char* what;
    CSXGridControlNode* node;
    ILMBranchPos* expected;
  };
  const std::vector<Case> cases = {
      {"its own record", nodes[0], topics[0]},
      {"another table's record", nodes[1], nullptr},
      {"a plain data object", nodes[2], nullptr},
      {"no data object", nodes[3], nullptr},
      {"no node", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rows.FindPlacement(c.node), c.expected);
    // DataOf needs a node to reach a row, so the case without one is checked through FindPlacement
    // only.
    if (c.node) {
      EXPECT_EQ(rows.FindByData(DataOf(c.node)), c.expected);
    }
  }
  // A placement that never had a row, and none.
  EXPECT_EQ(rows.FindNode(topics[4]), nullptr);
  EXPECT_EQ(rows.FindNode(nullptr), nullptr);
  // A missing placement is refused through the result, where a real pair gives true.
  EXPECT_FALSE(rows.Bind(nullptr, nodes[5]));
}

}  // namespace
}  // namespace ideora::test
