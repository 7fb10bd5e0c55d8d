// An opened map takes the text sizes its drawings were stored with once a sample of them
// measures the same here: what it then shows must be what measuring every text gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/file/CLMTopicDataManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/topic/CLMTextMeasurer.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

namespace fs = std::filesystem;

// Enough topics that the sample leaves most of them unmeasured: short and long (wrapped)
// texts, texts shared by several topics, and a rich text in a font of its own.
void Build(MapEditDoc& m) {
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ILMBranchPos* root = m.Central(page);
  for (int i = 0; i < 4 * static_cast<int>(CLMTopicDataManager::kTrustSample); ++i) {
    SXString name = SXFromUtf8("Topic " + std::to_string(i % 60));
    if (i % 7 == 0) name += u" with a text long enough to be wrapped over more than one line";
    if (i == 5) name = u"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Serif;}}\\f0\\fs28 Rich topic}";
    m.AddFinishedTopic(root, name);
  }
}

std::vector<CLMTopicDrawing*> TopicDrawings(CLMIdeoraViewController& c) {
  std::vector<CLMTopicDrawing*> out;
  for (const auto& [placement, drawing] : c.GetLinks()->topicDrawings)
    if (auto* d = dynamic_cast<CLMTopicDrawing*>(drawing)) out.push_back(d);
  return out;
}

// Every text measured now, with nothing remembered, at the width the drawing wraps at.
void ExpectMeasuredSizes(CLMTextMeasurer& measurer, CLMIdeoraViewController& c) {
  measurer.Clear();
  for (CLMTopicDrawing* d : TopicDrawings(c)) {
    const CLMTopicDrawingProp* f = d->TopicFields();
    ASSERT_NE(f, nullptr);
    SXPointD eager;
    ASSERT_TRUE(measurer.MeasureAnew(f->text, f->extras->textWidth, eager));
    EXPECT_EQ(f->textSize, eager) << SXToUtf8(f->text);
  }
}

class StoredTextSizesTest : public ::testing::Test {
 protected:
  // Saves `m` and opens the file in `loaded`.
  void SaveAndOpen(MapEditDoc& m, MapEditDoc& loaded) {
    const fs::path path = dir_.file("map.qvid");
    ASSERT_TRUE(m.doc->SaveToFile(SXFromUtf8(path.string())));
    ASSERT_TRUE(loaded.doc->LoadFromFile(SXFromUtf8(path.string())));
  }
  TempDir dir_;
};

TEST_F(StoredTextSizesTest, AnOpenedMapShowsWhatMeasuringEveryTextGives) {
  MapEditDoc m;
  Build(m);
  CLPProject* page = m.Pages().front();
  const std::string written = DumpPage(*m.Controller(page));

  MapEditDoc loaded;
  SaveAndOpen(m, loaded);
  CLPProject* opened = loaded.Pages().front();
  CLMIdeoraViewController& c = *loaded.Controller(opened);
  CLMTextMeasurer& measurer = loaded.doc->GetTopicDataManager()->GetMeasurer();
  const size_t topics = TopicDrawings(c).size();
  ASSERT_GT(topics, 3 * CLMTopicDataManager::kTrustSample);
  // The sample and the rich text were measured, not every topic.
  EXPECT_LT(measurer.GetMeasureCount(), topics / 2);
  EXPECT_EQ(DumpPage(c), written);
  ExpectMeasuredSizes(measurer, c);
  EXPECT_EQ(DumpPage(c), DumpRebuilt(*loaded.doc, opened, &c));

  // A text edited after the open is measured, not taken from what was stored; so is the text
  // the undo brings back, and the page then shows what it showed as opened.
  // The topic must not be named so already: a rename to its own text makes no undo step, and
  // the undo below would then take back the load itself.
  ILMBranchPos* first = nullptr;
  for (const auto& [placement, drawing] : c.GetLinks()->topicDrawings)
    if (!first && TopicName(placement) != "Topic 1") first = placement;
  ASSERT_NE(first, nullptr);
  loaded.RenameFinished(first, u"Topic 1");
  ExpectMeasuredSizes(measurer, c);
  loaded.Undo().Undo();
  ExpectMeasuredSizes(measurer, c);
  EXPECT_EQ(DumpPage(c), written);
}

TEST_F(StoredTextSizesTest, SizesStoredWithOtherFontsAreMeasuredAnew) {
  // As if laid out where every text, or only the text in a font of its own, came out smaller.
  for (const bool onlyOwnFont : {false, true}) {
    SCOPED_TRACE(onlyOwnFont ? "one text" : "every text");
    MapEditDoc m;
    Build(m);
    CLMIdeoraViewController& written = *m.Controller(m.Pages().front());
    const std::string shown = DumpPage(written);
    m.Undo().BeginCommand(0);
    written.GetDrawKernel()->GetContext()->BeginChange();
    for (CLMTopicDrawing* d : TopicDrawings(written)) {
      CLMTopicDrawingProp* f = d->MutableTopicFields();
      if (onlyOwnFont && f->text.find(u"DejaVu Serif") == SXString::npos) continue;
      f->textSize = {f->textSize.x - 3, f->textSize.y - 2};
    }
    written.GetDrawKernel()->GetContext()->EndChange();
    m.Undo().EndCommand();

    MapEditDoc loaded;
    SaveAndOpen(m, loaded);
    CLMIdeoraViewController& c = *loaded.Controller(loaded.Pages().front());
    ExpectMeasuredSizes(loaded.doc->GetTopicDataManager()->GetMeasurer(), c);
    EXPECT_EQ(DumpPage(c), shown);
  }
}

// Numbered topics keep a second stored text each, read beside the topic's own: the opened page
// shows what was written, and every number text stands at the size measuring it gives here.
TEST_F(StoredTextSizesTest, AnOpenedNumberedMapShowsWhatMeasuringGives) {
  MapEditDoc m;
  Build(m);
  CLMIdeoraViewController& written = *m.Controller(m.Pages().front());
  written.ToggleAutoNumeration();
  ASSERT_TRUE(written.IsAutoNumeration());
  const std::string shown = DumpPage(written);

  MapEditDoc loaded;
  SaveAndOpen(m, loaded);
  CLMIdeoraViewController& c = *loaded.Controller(loaded.Pages().front());
  CLMTopicDataManager& topics = *loaded.doc->GetTopicDataManager();
  ExpectMeasuredSizes(topics.GetMeasurer(), c);
  size_t numbered = 0;
  for (CLMTopicDrawing* d : TopicDrawings(c)) {
    CLMTopicDrawing::StoredText f;
    ASSERT_TRUE(d->ReadStoredText(f));
    if (f.extras->numberText.empty()) continue;
    ++numbered;
    SXPointD eager;
    ASSERT_TRUE(topics.MeasureTextUnwrapped(f.extras->numberText, eager));
    EXPECT_EQ(eager, f.extras->numberSize) << SXToUtf8(f.extras->numberText);
  }
  EXPECT_GT(numbered, TopicDrawings(c).size() / 2);
  EXPECT_EQ(DumpPage(c), shown);
}

}  // namespace
}  // namespace ideora::test
