// Writes the seed inputs of the drawing-kernel fuzz target when asked to (IDEORA_WRITE_SEEDS
// names the folder); otherwise checks that each seed still loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/drawing/DrawingTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;

namespace {

std::vector<uint8_t> SeedPage() {
  DrawKernelFixture f;
  CSXDStyle* style = nullptr;
  f.Step([&] { style = f.styles().CreateStyleFrom(true, true); });
  CSXDConnector* a = f.NewDrawing(0, 0, 20, 10);
  CSXDConnector* b = f.NewDrawing(40, 0, 20, 10);
  f.Step([&] {
    a->ShowHandles(255);
    a->SetText(u"x");
    b->SetBaseStyleId(style->GetId());
    auto* link = SXDCast<CSXDConnector>(f.dm->CreateDrawing(&CSXDConnector::classID));
    link->SetEnds(a, b);
    b->MakeOwnStyle();
    f.dm->AddLayer();
  });
  return StoreKernel(*f.kernel);
}

TEST(FuzzSeedsTest, TheSeedPageLoads) {
  const std::vector<uint8_t> bytes = SeedPage();
  DrawKernelFixture target;
  EXPECT_TRUE(LoadKernel(*target.kernel, bytes));
  if (const char* folder = std::getenv("IDEORA_WRITE_SEEDS")) {
    std::filesystem::create_directories(folder);
    WriteWholeFile(std::filesystem::path(folder) / "page", bytes);
  }
}

}  // namespace
