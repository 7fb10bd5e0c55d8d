// Every map command of a page's controller, undone, leaves the document saving the bytes it
// saved before the command, and redone, the bytes it saved after it: nothing the command made
// (a branch line, a listener, a style) survives its undo, and nothing it needs is lost to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/symbols/CLMQSymbolLibrary.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace ideora::test {
namespace {

// The commands of the map's command table, by the controller operation each runs; the ids of
// the option, ordering and arrangement ranges are the menu command ids.
std::vector<std::pair<std::string, std::function<void(CLMIdeoraViewController&)>>> Commands() {
  using C = CLMIdeoraViewController;
  std::vector<std::pair<std::string, std::function<void(C&)>>> out = {
      {"Delete",
       [](C& c) {
         if (c.CanDelete()) c.DeleteSelection();
       }},
      {"Add Topic", [](C& c) { c.AddTopic(false); }},
      {"Add Subtopic", [](C& c) { c.AddTopic(true); }},
      {"Indent", [](C& c) { c.IndentTopics(); }},
      {"Outdent", [](C& c) { c.OutdentTopics(); }},
      {"Move Next", [](C& c) { c.MoveTopicsToNext(); }},
      {"Move Previous", [](C& c) { c.MoveTopicsToPrevious(); }},
      {"Expand or Collapse",
       [](C& c) {
         if (c.CanExpand()) {
           c.ExpandTopics();
         } else if (c.CanCollapse()) {
           c.CollapseTopics();
         }
       }},
      {"Selection Forward", [](C& c) { c.StepSelectionForward(); }},
      {"Selection Back", [](C& c) { c.StepSelectionBack(); }},
      {"Auto Numeration", [](C& c) { c.ToggleAutoNumeration(); }},
      {"Insert Callout", [](C& c) { c.AddCalloutTopic(); }},
      {"Insert Floating Topic", [](C& c) { c.AddFloatingTopic(nullptr); }},
      {"Detach Connected Object", [](C& c) { c.DetachConnectedObject(); }},
      {"Detach Topic",
       [](C& c) {
         if (c.CanDetachTopic()) c.DetachTopic();
       }},
      {"Remove Symbols", [](C& c) { c.RemoveSymbols(); }},
      {"Remove Picture", [](C& c) { c.RemovePicture(); }},
      {"Delete Text Note", [](C& c) { c.DeleteTextNote(); }},
      {"Collapse", [](C& c) { c.CollapseTopics(); }},
      {"Expand", [](C& c) { c.ExpandTopics(); }},
      {"Show All", [](C& c) { c.ShowAllTopics(); }},
      {"Reset Level", [](C& c) { c.ResetLevelToThemeDefault(); }},
      {"Level Style From Topic", [](C& c) { c.SetLevelStyleFromTopic(); }},
  };
  for (int32_t level = 1; level <= 3; ++level)
    out.emplace_back("Level " + std::to_string(level), [level](C& c) { c.ShowLevel(level); });
  for (int32_t id = 33111; id <= 33119; ++id)
    out.emplace_back("Topic Option " + std::to_string(id),
                     [id](C& c) { c.SetTopicOptionByCommand(id); });
  for (int32_t id = 32899; id <= 32904; ++id)
    out.emplace_back("Ordering " + std::to_string(id), [id](C& c) { c.SetTopicOrdering(id); });
  for (int32_t id = 32875; id <= 32879; ++id)
    out.emplace_back("Arrange " + std::to_string(id), [id](C& c) { c.ArrangeMap(id); });
  return out;
}

class CommandUndoBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    central = m.Central(page);
    // M: A (A1, A2 (A2a)), B, C; A2 carries a symbol, a note and a picture, and a relation
    // joins it to B.
    a = m.AddFinishedTopic(central, u"A");
    a1 = m.AddFinishedTopic(a, u"A1");
    a2 = m.AddFinishedTopic(a, u"A2");
    m.AddFinishedTopic(a2, u"A2a");
    b = m.AddFinishedTopic(central, u"B");
    m.AddFinishedTopic(central, u"C");
    const CLMQSymbolLibrary symbols;
    m.Command([&] {
      symbols.ToggleSymbol(a2->GetBranch(), 3);
      a2->GetBranch()->GetTask()->SetNote(u"{\\rtf1 note}");
    });
    TKBMContext picture;
    picture.Create(12, 8);
    picture.Image().fill(0xff3366aa);
    c->InsertPicture(&picture, nullptr, c->FindTopicDrawing(a2), true, false);
    ASSERT_GE(a2->GetBranch()->GetPictureId(), 0);
    m.Command([&] { m.Relations().AddRelation(a2->GetBranch(), b->GetBranch()); });
  }
  void Select(const std::vector<ILMBranchPos*>& topics) {
    c->GetDrawManager()->DeselectAll();
    for (ILMBranchPos* t : topics) c->GetDrawManager()->Select(c->FindTopicDrawing(t)->AsDrawing());
  }
  std::vector<uint8_t> Saved() {
    const std::filesystem::path path = dir.file("walk.qvid");
    EXPECT_TRUE(m.doc->SaveToFile(SXFromUtf8(path.string())));
    return ReadWholeFile(path);
  }

  TempDir dir;
  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos *central = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
};

// save, command, undo, save: the first bytes; redo, save: the bytes after the command. On a
// sub-topic with everything a topic can carry, on two main topics and on the central topic.
TEST_F(CommandUndoBytes, EveryCommandUndoesAndRedoesToTheSameBytes) {
  const std::vector<std::pair<std::string, std::vector<ILMBranchPos*>>> selections = {
      {"a sub-topic", {a2}},
      {"two main topics", {b, a}},
      {"the central topic", {central}},
  };
  int32_t walked = 0;
  for (const auto& [what, topics] : selections) {
    for (const auto& [name, command] : Commands()) {
      SCOPED_TRACE(name + " on " + what);
      Select(topics);
      const std::vector<uint8_t> before = Saved();
      const int32_t steps = m.Undo().GetUndoCount();
      command(*c);
      if (m.Undo().GetUndoCount() == steps) continue;
      ASSERT_EQ(m.Undo().GetUndoCount(), steps + 1) << "one command, one step";
      ++walked;
      const std::vector<uint8_t> after = Saved();
      ASSERT_TRUE(m.Undo().Undo());
      EXPECT_EQ(Saved(), before) << "undone";
      ASSERT_TRUE(m.Undo().Redo());
      EXPECT_EQ(Saved(), after) << "redone";
      ASSERT_TRUE(m.Undo().Undo());
      EXPECT_EQ(Saved(), before) << "undone again";
    }
  }
  EXPECT_GT(walked, 40);
}

}  // namespace
}  // namespace ideora::test
