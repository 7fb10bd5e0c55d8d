// Writes a drawing-kernel seed that holds shape drawings of every kind when asked to
// (IDEORA_WRITE_SEEDS names the folder); otherwise checks that the seed still loads and walks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "drawing/shapes/CSXDShapeDrawing.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;

namespace {

std::vector<uint8_t> SeedShapes() {
  DrawKernelFixture f;
  f.Step([&] {
    auto* d = SXDCast<CSXDShapeDrawing>(f.dm->CreateDrawing(&CSXDShapeDrawing::classID));
    d->SetOrigin({10, 10});
    d->SetSize({80, 40});
    d->AddLine(0, 0, 0.5, 0.5);
    d->AddBezier({0.5, 0.5}, {0.7, -0.2}, {0.9, 1.3}, {1, 1});
    d->AddArc(0, 0, 1, 1, 1.0, -2.0);
    d->AddRectangle(0.1, 0.1, 0.3, 0.3);
    d->AddEllipse(0.5, 0.5, 0.4, 0.4);
    d->NewFigure(true);
    SXDShapeStyleParams look;
    d->SetShapeStyle(look);
  });
  return StoreKernel(*f.kernel);
}

TEST(ShapeSeedsTest, TheShapeSeedLoadsAndWalks) {
  const std::vector<uint8_t> bytes = SeedShapes();
  DrawKernelFixture target;
  ASSERT_TRUE(LoadKernel(*target.kernel, bytes));
  EXPECT_NE(target.dm->HitTest({20, 20}), nullptr);
  if (const char* folder = std::getenv("IDEORA_WRITE_SEEDS")) {
    std::filesystem::create_directories(folder);
    WriteWholeFile(std::filesystem::path(folder) / "shapes", bytes);
  }
}

}  // namespace
