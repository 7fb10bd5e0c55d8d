// An opened page's links answer for the topic data's bindings of topics to drawings until the
// first change to one of them: every binding must be what binding the links one by one gives,
// after the open and after each edit, undo and redo, and a save right after the open must write
// the bytes the file holds. The topics' data objects (what the in-place editor edits) are made
// only when asked for: each drawing must still find its topic's, the same one every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "document/file/CLMTopicDataManager.h"
#include "framework/rtti/SXCachedCast.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/task/CLPTask.h"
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

// Each page topic's drawing edits its topic's own data, which reads the topic's name; the first
// ask makes it, and a drawing that once had one finds that one again.
void ExpectEditDataOfTopics(MapEditDoc& m, CLMIdeoraViewController& c,
                            std::map<ILMBranch*, CSXInplaceEditBaseData*>& seen,
                            const std::string& when) {
  SCOPED_TRACE(when);
  CLMTopicDataManager* data = m.doc->GetTopicDataManager();
  for (const auto& [placement, drawing] : c.GetLinks()->topicDrawings) {
    auto* td = SXCachedCast<CLMTopicDrawing>(drawing);
    ASSERT_NE(td, nullptr);
    ILMBranch* topic = placement->GetBranch();
    CSXInplaceEditBaseData* peeked = td->PeekEditData();
    auto* edited = dynamic_cast<CLLMTopicData*>(td->GetEditData());
    ASSERT_NE(edited, nullptr) << TopicName(placement);
    if (peeked) {
      EXPECT_EQ(peeked, edited) << TopicName(placement);
    }
    EXPECT_EQ(td->PeekEditData(), edited) << TopicName(placement);
    EXPECT_EQ(data->FindTopicData(topic), edited) << TopicName(placement);
    EXPECT_EQ(edited->GetTopic(), topic) << TopicName(placement);
    EXPECT_EQ(edited->GetInplaceText(), topic->GetTask()->GetName());
    auto [at, added] = seen.emplace(topic, edited);
    if (!added) {
      EXPECT_EQ(at->second, edited) << TopicName(placement);
    }
  }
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
    std::map<ILMBranch*, CSXInplaceEditBaseData*> seen;
    ExpectEditDataOfTopics(opened, c, seen, "edited");
    EXPECT_EQ(DumpPage(c), DumpRebuilt(*opened.doc, p, &c));
    const int32_t made = opened.Undo().GetUndoCount() - steps;
    for (int32_t i = 0; i < made; ++i) ASSERT_TRUE(opened.Undo().Undo());
    ExpectBoundAsLinked(opened, c, {}, "undone");
    ExpectEditDataOfTopics(opened, c, seen, "undone");
    EXPECT_EQ(DumpPage(c), shown);
    for (int32_t i = 0; i < made; ++i) ASSERT_TRUE(opened.Undo().Redo());
    ExpectBoundAsLinked(opened, c, gone, "redone");
    ExpectEditDataOfTopics(opened, c, seen, "redone");
    EXPECT_EQ(DumpPage(c), DumpRebuilt(*opened.doc, p, &c));
    for (ILMBranchPos* g : gone)
      EXPECT_EQ(opened.doc->GetTopicDataManager()->FindTopicData(g->GetBranch()), nullptr);
  }
}

// A delete drops the bindings of the topics it took away by looking at those, not at every
// binding of the map: on a large map the walk cost more than the delete.
TEST(OpenedBindingsTest, ADeleteLooksOnlyAtTheTopicsItTookAway) {
  MapEditDoc m;
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(page, nullptr);
  ILMBranchPos* root = m.Central(page);
  m.Command([&] {
    for (int i = 0; i < 40; ++i) {
      ILMBranchPos* main = m.AddTopic(root, SXFromUtf8("Main " + std::to_string(i)));
      for (int k = 0; k < 5; ++k) m.AddTopic(main, SXFromUtf8("Sub " + std::to_string(k)));
    }
  });
  CLMIdeoraViewController& c = *m.Controller(page);
  CLMTopicDataManager* data = m.doc->GetTopicDataManager();
  ILMBranchPos* leaf = root->GetChildBranchPos(7)->GetChildBranchPos(2);
  ILMBranchPos* branch = root->GetChildBranchPos(20);
  const std::vector<ILMBranchPos*> gone{leaf,
                                        branch,
                                        branch->GetChildBranchPos(0),
                                        branch->GetChildBranchPos(1),
                                        branch->GetChildBranchPos(2),
                                        branch->GetChildBranchPos(3),
                                        branch->GetChildBranchPos(4)};
  for (ILMBranchPos* p : gone) ASSERT_NE(data->FindTopicDrawing(p), nullptr);
  const int64_t before = data->PositionsLookedAt();
  m.Command([&] { m.Branches().DeleteBranch(leaf); });
  m.Command([&] { m.Branches().DeleteBranch(branch); });
  EXPECT_LE(data->PositionsLookedAt() - before, 2 * static_cast<int64_t>(gone.size()));
  ExpectBoundAsLinked(m, c, gone, "deleted");
}

// The first thing asked of an opened map's topic data may be an edit of a topic's text, or of
// one that was deleted and brought back; the edit renames the topic in one undo step, and the
// save writes what the same session without the edit writes.
TEST(OpenedBindingsTest, AnOpenedTopicIsEditedThroughTheDataItsDrawingFinds) {
  MapEditDoc m;
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(page, nullptr);
  ILMBranchPos* root = m.Central(page);
  for (int i = 0; i < 3; ++i) m.AddFinishedTopic(root, SXFromUtf8("Main " + std::to_string(i)));
  TempDir dir;
  // Saved over itself: the file names its own path.
  const fs::path path = dir.file("map.qvid");
  const SXString file = SXFromUtf8(path.string());
  ASSERT_TRUE(m.doc->SaveToFile(file));
  const std::vector<char> written = ReadBytes(path);
  auto topicOf = [](MapEditDoc& d) { return d.Central(d.Pages().front())->GetChildBranchPos(1); };
  auto deleteAndUndo = [&](MapEditDoc& d) {
    ILMBranchPos* topic = topicOf(d);
    d.Command([&] { d.Branches().DeleteBranch(topic); });
    EXPECT_EQ(d.doc->GetTopicDataManager()->FindTopicData(topic->GetBranch()), nullptr);
    ASSERT_TRUE(d.Undo().Undo());
  };

  for (const bool deleteFirst : {false, true}) {
    SCOPED_TRACE(deleteFirst ? "deleted and brought back first" : "edited first");
    // The same session but for the edit, for the bytes it saves.
    MapEditDoc plain;
    MapEditDoc opened;
    ASSERT_TRUE(plain.doc->LoadFromFile(file));
    ASSERT_TRUE(opened.doc->LoadFromFile(file));
    CLMIdeoraViewController& c = *opened.Controller(opened.Pages().front());
    ILMBranchPos* topic = topicOf(opened);
    ASSERT_NE(topic, nullptr);
    auto* td = SXCachedCast<CLMTopicDrawing>(c.FindTopicDrawing(topic));
    ASSERT_NE(td, nullptr);
    // Nothing has asked for it yet.
    EXPECT_EQ(td->PeekEditData(), nullptr);
    if (deleteFirst) {
      deleteAndUndo(plain);
      deleteAndUndo(opened);
      td = SXCachedCast<CLMTopicDrawing>(c.FindTopicDrawing(topic));
      ASSERT_NE(td, nullptr);
    }
    auto* data = dynamic_cast<CLLMTopicData*>(td->GetEditData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetTopic(), topic->GetBranch());
    EXPECT_EQ(data->GetInplaceText(), topic->GetBranch()->GetTask()->GetName());
    const int32_t steps = opened.Undo().GetUndoCount();
    opened.Command([&] { data->SetInplaceText(u"Edited"); });
    EXPECT_EQ(opened.Undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(TopicName(topic), "Edited");
    ASSERT_TRUE(opened.Undo().Undo());
    EXPECT_EQ(TopicName(topic), "Main 1");
    EXPECT_EQ(td->GetEditData(), data);
    ASSERT_TRUE(opened.Undo().Redo());
    EXPECT_EQ(TopicName(topic), "Edited");
    EXPECT_EQ(td->GetEditData(), data);
    ASSERT_TRUE(opened.Undo().Undo());
    ASSERT_TRUE(plain.doc->SaveToFile(file));
    const std::vector<char> expected = ReadBytes(path);
    if (!deleteFirst) {
      EXPECT_EQ(expected, written);
    }
    ASSERT_TRUE(opened.doc->SaveToFile(file));
    EXPECT_EQ(ReadBytes(path), expected);
    // The next session opens the map as it was.
    ASSERT_TRUE(m.doc->SaveToFile(file));
  }
}

}  // namespace
}  // namespace ideora::test
