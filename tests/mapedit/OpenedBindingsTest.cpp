// An opened page's links answer for the topic data's bindings of topics to drawings until the
// first change to one of them: every binding must be what binding the links one by one gives,
// after the open and after each edit, undo and redo, and a save right after the open must write
// the bytes the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "document/file/CLMTopicDataManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

namespace fs = std::filesystem;

// Each page link is bound both ways, and no topic that left the page keeps its drawing.
void ExpectBoundAsLinked(MapEditDoc& m, CLMIdeoraViewController& c,
                         const std::vector<ILMBranchPos*>& gone, const std::string& when) {
  SCOPED_TRACE(when);
  CLMTopicDataManager* data = m.doc->GetTopicDataManager();
  size_t links = 0;
  for (const auto& [placement, drawing] : c.GetLinks()->topicDrawings) {
    ASSERT_EQ(data->FindTopicDrawing(placement), drawing) << TopicName(placement);
    ASSERT_EQ(data->FindBranchPos(drawing), placement) << TopicName(placement);
    ++links;
  }
  EXPECT_GT(links, 4u);
  for (ILMBranchPos* p : gone) EXPECT_EQ(data->FindTopicDrawing(p), nullptr);
}

std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST(OpenedBindingsTest, BindingsFollowTheLinksThroughEditsUndoRedoAndSaves) {
  MapEditDoc m;
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(page, nullptr);
  ILMBranchPos* root = m.Central(page);
  for (int i = 0; i < 4; ++i) {
    ILMBranchPos* main = m.AddFinishedTopic(root, SXFromUtf8("Main " + std::to_string(i)));
    for (int k = 0; k < 2; ++k)
      m.AddFinishedTopic(main, SXFromUtf8("Sub " + std::to_string(i * 2 + k)));
  }
  TempDir dir;
  // Saved over itself: the file names its own path.
  const fs::path path = dir.file("map.qvid");
  ASSERT_TRUE(m.doc->SaveToFile(SXFromUtf8(path.string())));
  const std::vector<char> written = ReadBytes(path);

  struct Edit {
    const char* name;
    // What the edit takes off the page.
    std::function<std::vector<ILMBranchPos*>(MapEditDoc&, ILMBranchPos* root)> apply;
  };
  const Edit edits[] = {
      {"nothing", [](MapEditDoc&, ILMBranchPos*) { return std::vector<ILMBranchPos*>{}; }},
      {"a topic added",
       [](MapEditDoc& d, ILMBranchPos* r) {
         d.AddFinishedTopic(r->GetChildBranchPos(1), u"Added");
         return std::vector<ILMBranchPos*>{};
       }},
      {"a topic renamed",
       [](MapEditDoc& d, ILMBranchPos* r) {
         d.RenameFinished(r->GetChildBranchPos(0), u"Renamed");
         return std::vector<ILMBranchPos*>{};
       }},
      {"a branch deleted",
       [](MapEditDoc& d, ILMBranchPos* r) {
         ILMBranchPos* main = r->GetChildBranchPos(2);
         std::vector<ILMBranchPos*> gone{main, main->GetChildBranchPos(0),
                                         main->GetChildBranchPos(1)};
         d.Command([&] { d.Branches().DeleteBranch(main); });
         return gone;
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    MapEditDoc opened;
    ASSERT_TRUE(opened.doc->LoadFromFile(SXFromUtf8(path.string())));
    CLPProject* p = opened.Pages().front();
    CLMIdeoraViewController& c = *opened.Controller(p);
    ILMBranchPos* r = opened.Central(p);
    ExpectBoundAsLinked(opened, c, {}, "opened");
    // Saved from the links as they were read: the bytes it was read from.
    ASSERT_TRUE(opened.doc->SaveToFile(SXFromUtf8(path.string())));
    EXPECT_EQ(ReadBytes(path), written);
    const std::string shown = DumpPage(c);
    const int32_t steps = opened.Undo().GetUndoCount();
    const std::vector<ILMBranchPos*> gone = edit.apply(opened, r);
    ExpectBoundAsLinked(opened, c, gone, "edited");
    EXPECT_EQ(DumpPage(c), DumpRebuilt(*opened.doc, p, &c));
    const int32_t made = opened.Undo().GetUndoCount() - steps;
    for (int32_t i = 0; i < made; ++i) ASSERT_TRUE(opened.Undo().Undo());
    ExpectBoundAsLinked(opened, c, {}, "undone");
    EXPECT_EQ(DumpPage(c), shown);
    for (int32_t i = 0; i < made; ++i) ASSERT_TRUE(opened.Undo().Redo());
    ExpectBoundAsLinked(opened, c, gone, "redone");
    EXPECT_EQ(DumpPage(c), DumpRebuilt(*opened.doc, p, &c));
  }
}

}  // namespace
}  // namespace ideora::test
