// A page thumbnail: drawings too small to be seen at its scale are summed into where they lie,
// the others painted.
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <string>
#include <vector>

#include "drawing/manager/SXDThumbnail.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"

namespace {

using ideora::test::DrawKernelFixture;

// Tells the drawings painted by the origins they are moved to.
class OriginRecorder : public RecordingGraphics {
 public:
  std::vector<std::pair<double, double>> origins;
  void Translate(double dx, double dy) override { origins.emplace_back(dx, dy); }
};

const TK_COLOR kRed = TK_COLOR::FromARGB(255, 200, 0, 0);

bool Red(CSXDDrawing&, TK_COLOR& colour) {
  colour = kRed;
  return true;
}

// A page of 20,000 x 10,000 units with 2,000 drawings of 40 x 10 in two bands and one of
// 4,000 x 4,000; drawn into 200 x 100 pixels (a hundredth of a pixel per unit) the small ones
// are far below a pixel, the big one 40 pixels across.
struct Page : DrawKernelFixture {
  Page() {
    Step([&] {
      for (int i = 0; i < 1000; ++i) {
        for (double y : {1000.0, 8000.0}) {
          CSXDDrawing* d = dm->CreateDrawing(&CSXDConnector::classID);
          d->SetOrigin({i * 20.0, y});
          d->SetSize({40.0, 10.0});
        }
      }
      big = dm->CreateDrawing(&CSXDConnector::classID);
      big->SetOrigin({16000.0, 6000.0});
      big->SetSize({4000.0, 4000.0});
      // The page's extent.
      CSXDDrawing* corner = dm->CreateDrawing(&CSXDConnector::classID);
      corner->SetOrigin({0.0, 0.0});
      corner->SetSize({1.0, 1.0});
    });
    bitmap.Create(200, 100);
    bitmap.Image().fill(Qt::transparent);
  }
  QColor At(int x, int y) const { return QColor::fromRgba(bitmap.Image().pixel(x, y)); }

  CSXDDrawing* big = nullptr;
  TKBMContext bitmap;
  const SXRectD target{0, 0, 200, 100};
};

TEST(Thumbnail, DrawingsBelowTheDetailAreSummedWhereTheyLieAndOnlyTheOthersPainted) {
  Page page;
  CTKGdiPlusDraw g(page.bitmap);
  SXDThumbnailCounts counts;
  ASSERT_TRUE(SXDRenderThumbnail(*page.dm, g, page.target, SXRectD(), 3.0, &Red, &counts));
  EXPECT_EQ(counts.painted, 1u);
  EXPECT_EQ(counts.summed, 2001u);
  EXPECT_FALSE(page.dm->IsRenderingToBitmap());
  // The bands (rows 10 and 80, x 0 to 200) are drawn in full: a drawing 0.4 x 0.1 pixels
  // counts as one pixel, and its neighbours overlap it.
  for (int x : {0, 50, 100, 199}) {
    for (int y : {10, 80}) {
      EXPECT_EQ(page.At(x, y), QColor(200, 0, 0)) << x << "," << y;
    }
  }
  // Between the bands nothing was drawn.
  EXPECT_EQ(page.At(50, 45).alpha(), 0);
  EXPECT_EQ(page.At(150, 30).alpha(), 0);
}

TEST(Thumbnail, PaintsExactlyTheDrawingsAtLeastTheDetailAcrossAndLeavesOutUncolouredOnes) {
  Page page;
  struct Case {
    double detail;
    SXDThumbnailColour colour;
    size_t painted;
    size_t summed;
  };
  const Case cases[] = {
      {3.0, &Red, 1, 2001},
      {50.0, &Red, 0, 2002},  // the big drawing is 40 pixels across
      {0.05, &Red, 2001, 1},  // each small one is 0.4 x 0.1 pixels
      {3.0, SXDThumbnailColour(), 1, 0},
      {3.0, &SXDLineColourOf, 1, 2001},
  };
  for (const Case& c : cases) {
    OriginRecorder g;
    SXDThumbnailCounts counts;
    ASSERT_TRUE(
        SXDRenderThumbnail(*page.dm, g, page.target, SXRectD(), c.detail, c.colour, &counts));
    EXPECT_EQ(counts.painted, c.painted) << c.detail;
    EXPECT_EQ(counts.summed, c.summed) << c.detail;
    // The fit moves to the page's origin once, then each painted drawing to its own.
    EXPECT_EQ(g.origins.size(), c.painted == 0 ? 0u : c.painted + 1) << c.detail;
    if (c.painted == 1) {
      EXPECT_EQ(g.origins.back(), std::make_pair(16000.0, 6000.0));
    }
  }
  // Without a colour for them the small drawings leave the picture as it was.
  CTKGdiPlusDraw g(page.bitmap);
  ASSERT_TRUE(
      SXDRenderThumbnail(*page.dm, g, page.target, SXRectD(), 3.0, SXDThumbnailColour(), nullptr));
  EXPECT_EQ(page.At(50, 10).alpha(), 0);
}

TEST(Thumbnail, DrawingsPiledOnOneSpotArePaintedNoMoreThanThePictureCanShow) {
  Page page;
  // 1,000 drawings of 4 x 4 pixels on one spot, as the topics of a map never arranged lie.
  page.Step([&] {
    for (int i = 0; i < 1000; ++i) {
      CSXDDrawing* d = page.dm->CreateDrawing(&CSXDConnector::classID);
      d->SetOrigin({2000.0, 3000.0});
      d->SetSize({400.0, 400.0});
    }
  });
  // The big drawing painted last, after the pile.
  page.Step([&] { page.big->BringToFront(); });
  OriginRecorder g;
  SXDThumbnailCounts counts;
  ASSERT_TRUE(SXDRenderThumbnail(*page.dm, g, page.target, SXRectD(), 3.0, &Red, &counts));
  // 200 x 100 pixels hold 2,222 squares of 3 pixels; a quarter of them is painted, the biggest
  // drawing among them, and the rest summed.
  EXPECT_EQ(counts.painted, 555u);
  EXPECT_EQ(counts.painted + counts.summed, 3002u);
  EXPECT_NE(std::find(g.origins.begin(), g.origins.end(), std::make_pair(16000.0, 6000.0)),
            g.origins.end());
}

// 40 clusters of 100 drawings each, every one placed against its cluster's first, on a page of
// 20,000 x 10,000 units drawn into 200 x 100 pixels: each cluster, 60 units across, is summed as
// one without a look at its drawings, and still shows where it lies.
TEST(Thumbnail, ASubtreeOfPlacementBelowAPixelIsSummedWholeWhereItLies) {
  DrawKernelFixture f;
  std::vector<SXRectD> clusters;
  f.Step([&] {
    CSXDDrawing* corner = f.dm->CreateDrawing(&CSXDConnector::classID);
    corner->SetOrigin({0.0, 0.0});
    corner->SetSize({1.0, 1.0});
    CSXDDrawing* far = f.dm->CreateDrawing(&CSXDConnector::classID);
    far->SetOrigin({19999.0, 9999.0});
    far->SetSize({1.0, 1.0});
    for (int c = 0; c < 40; ++c) {
      const double x = 1000.0 + (c % 8) * 2300.0;
      const double y = 1000.0 + (c / 8) * 1900.0;
      CSXDDrawing* root = f.dm->CreateDrawing(&CSXDConnector::classID);
      root->SetOrigin({x, y});
      root->SetSize({20.0, 10.0});
      for (int i = 1; i < 100; ++i) {
        CSXDDrawing* d = f.dm->CreateDrawing(&CSXDConnector::classID);
        d->SetOrigin({x + (i % 10) * 4.0, y + (i / 10) * 5.0});
        d->SetSize({20.0, 10.0});
        d->PlaceAgainst(i % 3 == 0 ? root : f.dm->GetAt(f.dm->GetCount() - 2));
      }
      clusters.emplace_back(x, y, x + 56.0, y + 55.0);
    }
  });
  ASSERT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false));
  TKBMContext bitmap;
  bitmap.Create(200, 100);
  bitmap.Image().fill(Qt::transparent);
  SXDThumbnailCounts counts;
  {
    CTKGdiPlusDraw g(bitmap);
    ASSERT_TRUE(
        SXDRenderThumbnail(*f.dm, g, SXRectD(0, 0, 200, 100), SXRectD(), 3.0, &Red, &counts));
  }
  EXPECT_EQ(counts.subtrees, 40u);
  EXPECT_EQ(counts.painted, 0u);
  EXPECT_EQ(counts.summed, 2u);  // the two corners
  const auto at = [&](double x, double y) {
    return QColor::fromRgba(
        bitmap.Image().pixel(static_cast<int>(x / 100.0), static_cast<int>(y / 100.0)));
  };
  // Half a pixel each way, a cluster covers about half of the pixel its middle lies in.
  const auto shown = [&](double x, double y) {
    const QColor colour = at(x, y);
    return colour.alpha() > 64 && colour.red() == 200 && colour.green() == 0;
  };
  for (const SXRectD& c : clusters) {
    EXPECT_TRUE(shown((c.left + c.right) / 2, (c.top + c.bottom) / 2)) << c.left << "," << c.top;
    // Between the clusters nothing was drawn.
    EXPECT_EQ(at(c.left + 1100.0, c.top + 900.0).alpha(), 0) << c.left << "," << c.top;
  }
  // A cluster moved is summed where it lies now.
  f.Step([&] { f.dm->GetAt(2)->SetOrigin({700.0, 8500.0}); });
  bitmap.Image().fill(Qt::transparent);
  {
    CTKGdiPlusDraw g(bitmap);
    ASSERT_TRUE(
        SXDRenderThumbnail(*f.dm, g, SXRectD(0, 0, 200, 100), SXRectD(), 3.0, &Red, &counts));
  }
  EXPECT_TRUE(shown(728.0, 8528.0));
  EXPECT_EQ(at(1020.0, 1020.0).alpha(), 0);
}

TEST(Thumbnail, AnEmptyPageOrTargetDrawsNothing) {
  DrawKernelFixture empty;
  TKBMContext bitmap;
  bitmap.Create(20, 10);
  bitmap.Image().fill(Qt::transparent);
  {
    CTKGdiPlusDraw g(bitmap);
    EXPECT_FALSE(
        SXDRenderThumbnail(*empty.dm, g, SXRectD(0, 0, 20, 10), SXRectD(), 3.0, &Red, nullptr));
  }
  EXPECT_EQ(QColor::fromRgba(bitmap.Image().pixel(10, 5)).alpha(), 0);
  Page page;
  OriginRecorder g;
  SXDThumbnailCounts counts;
  EXPECT_FALSE(SXDRenderThumbnail(*page.dm, g, SXRectD(), SXRectD(), 3.0, &Red, &counts));
  // Margins that leave no room.
  EXPECT_FALSE(
      SXDRenderThumbnail(*page.dm, g, page.target, SXRectD(100, 50, 100, 50), 3.0, &Red, &counts));
  EXPECT_EQ(counts.painted + counts.summed, 0u);
  EXPECT_TRUE(g.origins.empty());
}

}  // namespace
