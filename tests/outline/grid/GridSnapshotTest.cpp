// Grid objects share one field block between their base and working snapshot; the first write
// in a step gives the working snapshot a block of its own, so undo and redo still see each
// step's values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/undo/UndoTestObjects.h"
#include "tests/outline/grid/GridTestSupport.h"

using namespace ideora::test;

namespace {

class GridSnapshots : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel = MakeKernel();
    grid = kernel->Grid();
    grid->AddColumn(40, u"A");
    {
      SXGridUpdateScope step(*grid);
      row = grid->AddRow();
    }
    cell = row->GetCell(0);
    ASSERT_NE(cell, nullptr);
  }
  CSXStateUndoManager& Undo() { return *kernel->GetUndoManager(); }

  std::unique_ptr<TestGridKernel> kernel;
  CTestGridControl* grid = nullptr;
  CSXGridControlRow* row = nullptr;
  CSXGridControlCell* cell = nullptr;
};

TEST_F(GridSnapshots, AStepLeavesOneBlockThatTheNextWriteCopiesOnce) {
  {
    SXGridUpdateScope step(*cell);
    cell->SetText(u"first");
  }
  const void* shared = SharedBlockOf(cell->GetBaseState());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(SharedBlockOf(cell->PeekCurrentState()), shared);
  // Reading keeps the block shared.
  EXPECT_EQ(cell->GetStoredText(), u"first");
  EXPECT_EQ(SharedBlockOf(cell->PeekCurrentState()), shared);
  {
    SXGridUpdateScope step(*cell);
    cell->SetText(u"second");
    const void* own = SharedBlockOf(cell->PeekCurrentState());
    EXPECT_NE(own, shared);
    cell->SetTextExtent(3.0, 4.0);
    EXPECT_EQ(SharedBlockOf(cell->PeekCurrentState()), own);
    EXPECT_EQ(SharedBlockOf(cell->GetBaseState()), shared);
  }
  EXPECT_EQ(cell->GetStoredText(), u"second");
  Undo().Undo();
  EXPECT_EQ(cell->GetStoredText(), u"first");
  EXPECT_EQ(cell->GetTextExtent().x, 0.0);
  Undo().Redo();
  EXPECT_EQ(cell->GetStoredText(), u"second");
  EXPECT_EQ(cell->GetTextExtent().y, 4.0);
}

// Steps over a row, its cell and the tree: after every step, undo and redo, each object shows
// the values of the step it stands at, and a stored set of each state reads back the same.
TEST_F(GridSnapshots, UndoAndRedoOverManyStepsShowEachStepsValues) {
  struct State {
    std::u16string text;
    double height = 0.0;
    std::vector<uint8_t> stored;
  };
  auto now = [&] { return State{cell->GetStoredText(), row->GetHeight(), StoreKernel(*kernel)}; };
  std::vector<State> states{now()};
  for (int i = 1; i <= 12; ++i) {
    {
      SXGridUpdateScope step(*row);
      // The text, the height or both: every step changes something.
      if (i % 3 != 0) cell->SetText(u"text " + std::u16string(static_cast<size_t>(i), u'x'));
      if (i % 3 != 1) row->SetHeight(20.0 + i);
    }
    states.push_back(now());
  }
  auto expectAt = [&](size_t index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(cell->GetStoredText(), states[index].text);
    EXPECT_EQ(row->GetHeight(), states[index].height);
    EXPECT_EQ(StoreKernel(*kernel), states[index].stored);
  };
  for (size_t i = states.size() - 1; i > 0; --i) {
    Undo().Undo();
    expectAt(i - 1);
  }
  for (size_t i = 1; i < states.size(); ++i) {
    Undo().Redo();
    expectAt(i);
  }
  // A write after undoing half the steps starts a new branch from that state.
  for (int i = 0; i < 6; ++i) Undo().Undo();
  {
    SXGridUpdateScope step(*cell);
    cell->SetText(u"branch");
  }
  Undo().Undo();
  expectAt(states.size() - 7);
}

}  // namespace
