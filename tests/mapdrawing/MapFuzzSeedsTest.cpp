// Writes the seed of the map drawing-kernel fuzz target when asked to (IDEORA_WRITE_SEEDS names
// the folder); otherwise checks that the seed loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using ideora::test::TopicKernel;

// Builds one parent with two children, one above and one below it, so the stored page holds branch
// lines in both directions.
TEST(MapFuzzSeeds, APageWithTopicsLinesAPictureAndARelationLoads) {
  TopicKernel k;
  CLMTopicDrawing* parent = k.NewTopic(0, 0, 80, 30);
  CLMTopicDrawing* a = k.NewTopic(150, -60, 60, 20);
  CLMTopicDrawing* b = k.NewTopic(150, 80, 60, 20);
  k.Step([&] {
    a->SetParentDrawing(parent);
    b->SetParentDrawing(parent);
    // Runs after both parents are set, because a line's geometry is taken from the topics at its
    // two ends.
    for (auto* t : {a, b}) SXDCast<CLMTopicTail>(t->GetOwnTail())->UpdateGeometry(false);
    auto* r = SXDCast<CLMRelationDrawing>(k.dm->CreateDrawing(&CLMRelationDrawing::classID));
    r->Connect(a, b);
    // A parent without a picture drawing is accepted; only the sizing is skipped.
    if (CSXDDrawing* picture = parent->GetPictureDrawing()) picture->SetSize({10, 10});
  });
  const std::vector<uint8_t> bytes = ideora::test::StoreKernel(*k.kernel);
  // A second, fresh kernel does the loading, so the bytes alone must rebuild the page.
  TopicKernel target;
  EXPECT_TRUE(ideora::test::LoadKernel(*target.kernel, bytes));
  // With the variable unset nothing is written to disk.
  if (const char* folder = std::getenv("IDEORA_WRITE_SEEDS")) {
    std::filesystem::create_directories(folder);
    ideora::test::WriteWholeFile(std::filesystem::path(folder) / "page", bytes);
  }
}

}  // namespace
