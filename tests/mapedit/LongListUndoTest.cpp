// A map of thousands of topics: its managers' lists and its page's drawing list run over many
// chunks and many pages of chunks, and the drawing list keeps a position table. Edits anywhere,
// each a command as the keyboard makes it, must undo to the document they started from and redo
// to the one they made, however those lists shared their storage with the undo history.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "document/CLMDocument.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/drawings/CSXDDrawingStorage.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

class LongListUndo : public ::testing::Test {
 protected:
  // The central topic, 20 main topics and the rest five to a topic below them, laid out in one
  // change before the page views exist, as a large file opens.
  void SetUp() override {
    doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    page = dynamic_cast<CLPProject*>(doc->AddPage());
    ASSERT_NE(page, nullptr);
    branches =
        GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager);
    ILMBranchPos* central = branches->GetRootBranchPos(page);
    std::vector<ILPTask*> tasks{central->GetBranch()->GetTask()};
    doc->GetKernel()->BeginChange();
    for (int i = 1; i < kTopics; ++i) {
      ILPTask* task = tasks[static_cast<size_t>(i < 21 ? 0 : (i - 1) / 5)]->AddSubtask(-1);
      task->SetName(u"A topic of the map");
      tasks.push_back(task);
    }
    branches->ArrangeMap(central, 0, 0);
    doc->GetKernel()->EndChange();
    for (size_t i = tasks.size() / 5 + 1; i < tasks.size(); ++i) {
      leaves.push_back(branches->FindBranchPosByTreeItem(tasks[i]->GetTreeItem()));
    }
    doc->GetUndoManager()->ClearHistory();
    views = CLMViewManager::Install(*doc);
    c = views->GetController(-1);
    ASSERT_NE(c, nullptr);
  }

  std::vector<uint8_t> Saved() {
    const std::filesystem::path path = dir.file("long.qvid");
    EXPECT_TRUE(doc->SaveToFile(SXFromUtf8(path.string())));
    return ReadWholeFile(path);
  }
  CSXStateUndoManager& Undo() { return *doc->GetStateUndoManager(); }

  // Every topic drawing's place in the list that holds it, as the list's look-up answers it,
  // against a walk over the list.
  void ExpectTruePositions() {
    size_t asked = 0;
    for (const auto& [placement, drawing] : c->GetLinks()->topicDrawings) {
      (void)placement;
      CSXDDrawing* d = drawing ? drawing->AsDrawing() : nullptr;
      CSXDDrawingStorage* storage = d ? d->GetParentStorage() : nullptr;
      if (!storage) continue;
      // The walks over a long list cost: a sample of the drawings, each list walked once.
      if (++asked % 97 != 0) continue;
      int32_t walked = -1;
      int32_t at = 0;
      for (const auto& ref : storage->Children()) {
        if (ref.Get() == d) {
          walked = at;
          break;
        }
        ++at;
      }
      ASSERT_EQ(storage->IndexOf(d), walked);
    }
    EXPECT_GT(asked, static_cast<size_t>(kTopics / 2));
  }

  // Enough topics that the lists of one entry per topic fill more than one page of chunks.
  static constexpr int kTopics = 9000;
  TempDir dir;
  std::unique_ptr<CLMDocument> doc;
  CLPProject* page = nullptr;
  CLMBranchManager* branches = nullptr;
  CLMViewManager* views = nullptr;
  CLMIdeoraViewController* c = nullptr;
  std::vector<ILMBranchPos*> leaves;
};

// Sub-topics added under leaves all over the map and leaves deleted, then every step undone
// and made again: the saved bytes before and after the edits come back each time.
TEST_F(LongListUndo, AddsAndDeletesAnywhereUndoAndRedoToTheSameBytes) {
  const std::vector<uint8_t> before = Saved();
  // The last leaf is left alone by the edits, for an edit after some are undone.
  ILMBranchPos* untouched = leaves.back();
  std::mt19937 rng(54);
  int32_t steps = 0;
  for (int k = 0; k < 48; ++k) {
    const size_t at = rng() % (leaves.size() - 1);
    ILMBranchPos* topic = leaves[at];
    const int32_t count = Undo().GetUndoCount();
    if (k % 3 == 2) {
      c->GetDrawManager()->DeselectAll();
      ILMTopicDrawing* d = c->FindTopicDrawing(topic);
      ASSERT_NE(d, nullptr);
      c->GetDrawManager()->Select(d->AsDrawing());
      c->DeleteSelection();
      leaves.erase(leaves.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      ILMBranchPos* added = nullptr;
      Undo().BeginCommand(0);
      doc->GetKernel()->BeginChange();
      added = branches->AddBranchPos(topic, 0, 0, true, nullptr);
      doc->GetKernel()->EndChange();
      Undo().EndCommand();
      ASSERT_NE(added, nullptr);
      // The topic it went under is a leaf no more.
      leaves[at] = added;
    }
    ASSERT_EQ(Undo().GetUndoCount(), count + 1) << "edit " << k;
    ++steps;
  }
  ExpectTruePositions();
  const std::vector<uint8_t> after = Saved();
  ASSERT_NE(after, before);

  for (int32_t i = 0; i < steps; ++i) ASSERT_TRUE(Undo().Undo()) << i;
  ExpectTruePositions();
  EXPECT_TRUE(Saved() == before) << "all undone";
  for (int32_t i = 0; i < steps; ++i) ASSERT_TRUE(Undo().Redo()) << i;
  ExpectTruePositions();
  EXPECT_TRUE(Saved() == after) << "all redone";
  // Half undone and an edit made on top: the redo side goes, the history before stays true.
  for (int32_t i = 0; i < steps / 2; ++i) ASSERT_TRUE(Undo().Undo()) << i;
  Undo().BeginCommand(0);
  doc->GetKernel()->BeginChange();
  ASSERT_NE(branches->AddBranchPos(untouched, 0, 0, true, nullptr), nullptr);
  doc->GetKernel()->EndChange();
  Undo().EndCommand();
  for (int32_t i = 0; i <= steps / 2; ++i) ASSERT_TRUE(Undo().Undo()) << i;
  ExpectTruePositions();
  EXPECT_TRUE(Saved() == before) << "undone after a new edit";
}

}  // namespace
}  // namespace ideora::test
