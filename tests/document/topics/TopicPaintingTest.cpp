// Topic drawings painted into 32-bit images: the frames of hover, selection and the marked
// drawing, the drop areas, and every box shape against a stored reference picture.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "document/CLMDocument.h"
#include "drawing/drawings/CSXDConnector.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "tests/document/DocumentFixture.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace {

using namespace ideora::test;

const char* const kReference = IDEORA_TEST_DATA "/mapdrawing/topic-shapes.png";

class TopicPainting : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphicsStartup();
    doc_ = NewDocument();
    kernel_ = doc_->GetDrawKernel();
    dm_ = kernel_->GetMapDrawManager();
    dm_->SetPictureSources(&doc_->GetShapeTable(), doc_->GetCustomPictures(),
                           doc_->GetDocumentPictures());
  }
  template <class F>
  void Step(F f) {
    kernel_->GetContext()->BeginChange();
    f();
    kernel_->GetContext()->EndChange();
  }
  CLMTopicDrawing* Topic(double x, double y, double w, double h, int32_t shape) {
    CLMTopicDrawing* t = nullptr;
    Step([&] {
      t = SXDCast<CLMTopicDrawing>(dm_->CreateDrawing(&CLMTopicDrawing::classID));
      t->SetOriginXY(x, y);
      t->CSXDDrawing::SetSize({w, h});
      CSXDStyle* own = t->MakeOwnStyle();
      auto set = [&](int32_t id, auto&& write) {
        CSXDStyleAttrib* a = own->GetAttrib(id, true, true);
        ASSERT_NE(a, nullptr) << id;
        write(a);
      };
      set(kLMTopicShape, [&](auto* a) { dynamic_cast<ISXStyleAttribVariant*>(a)->SetLong(shape); });
      set(SXDFillStyle, [](auto* a) { dynamic_cast<ISXStyleAttribVariant*>(a)->SetLong(1); });
      set(SXDFillColor, [](auto* a) {
        dynamic_cast<ISXStyleAttribColor*>(a)->SetColor(TK_COLOR::FromARGB(255, 180, 210, 250));
      });
      set(SXDLineColor, [](auto* a) {
        dynamic_cast<ISXStyleAttribColor*>(a)->SetColor(TK_COLOR::FromARGB(255, 20, 40, 120));
      });
    });
    return t;
  }
  void Link(CLMTopicDrawing* parent, CLMTopicDrawing* child) {
    Step([&] {
      if (!child->GetOwnTail()) {
        auto* line = SXDCast<CSXDConnector>(dm_->CreateDrawing(&CSXDConnector::classID));
        line->SetSource(child);
        child->MutableTopicFields()->branchLine.Set(line);
      }
      child->SetParentDrawing(parent);
    });
  }
  static void Paint(CTKGdiPlusDraw& g, CLMTopicDrawing* t) {
    g.PushTransform();
    const SXPointD o = t->GetOrigin();
    g.Translate(o.x, o.y);
    t->DrawContent(g);
    g.PopTransform();
  }
  static std::unique_ptr<TKBMContext> White(int w, int h) {
    auto image = std::make_unique<TKBMContext>();
    image->Create(w, h);
    image->Image().fill(Qt::white);
    return image;
  }

  std::unique_ptr<CLMDocument> doc_;
  CLMIdeoraDrawKernel* kernel_ = nullptr;
  CLMIdeoraDrawManager* dm_ = nullptr;
};

// The colour a fill of `c` at `alpha` gives over white.
QColor OverWhite(int r, int g, int b, int alpha) {
  auto mix = [&](int v) { return 255 + (v - 255) * alpha / 255; };
  return QColor(mix(r), mix(g), mix(b));
}

void ExpectColour(const QImage& image, int x, int y, const QColor& want, const char* what) {
  const QColor got = image.pixelColor(x, y);
  EXPECT_NEAR(got.red(), want.red(), 2) << what << " at " << x << "," << y;
  EXPECT_NEAR(got.green(), want.green(), 2) << what << " at " << x << "," << y;
  EXPECT_NEAR(got.blue(), want.blue(), 2) << what << " at " << x << "," << y;
}

TEST_F(TopicPainting, HoverSelectionAndMarkedFrames) {
  // Shape 9: a box without a visible border and no fill style, so the frames show on white.
  CLMTopicDrawing* t = Topic(20, 20, 100, 50, 9);
  Step([&] {
    CSXDStyle* own = t->GetStyle(true);
    dynamic_cast<ISXStyleAttribVariant*>(own->GetAttrib(SXDFillStyle, true, true))->SetLong(0);
  });
  struct Case {
    bool hover;
    bool selected;
    bool marked;
    QColor edge;  // the frame's outline, 2 (or 4) units out
    QColor fill;  // between the outline and the box
    int out;
  };
  const Case cases[] = {
      {true, false, false, QColor(252, 187, 11), OverWhite(252, 187, 11, 48), 2},
      {false, true, false, QColor(0, 255, 0), OverWhite(0, 128, 0, 48), 2},
      {false, false, true, QColor(0, 0, 255), OverWhite(0, 0, 128, 48), 4},
      {false, true, true, QColor(0, 0, 255), OverWhite(0, 0, 128, 48), 4},
  };
  for (const Case& c : cases) {
    t->SetHover(c.hover);
    t->SetSelectedFlag(c.selected);
    dm_->SetHotDrawing(c.marked ? t : nullptr);
    auto image = White(160, 110);
    {
      CTKGdiPlusDraw g(*image);
      Paint(g, t);
    }
    const QImage& im = image->Image();
    ExpectColour(im, 20 - c.out, 45, c.edge, "outline");
    ExpectColour(im, 20 - c.out + 1, 45, c.fill, "frame fill");
    ExpectColour(im, 70, 45, c.fill, "inside the box");
    ExpectColour(im, 20 - c.out - 2, 45, Qt::white, "outside");
  }
  // Nothing when not hovered, selected or marked; and no hover or selection frame in bitmaps.
  t->SetHover(false);
  t->SetSelectedFlag(false);
  dm_->SetHotDrawing(nullptr);
  auto plain = White(160, 110);
  {
    CTKGdiPlusDraw g(*plain);
    Paint(g, t);
  }
  ExpectColour(plain->Image(), 18, 45, Qt::white, "no frame");
  t->SetHover(true);
  t->SetSelectedFlag(true);
  dm_->SetRenderingToBitmap(true);
  auto rendered = White(160, 110);
  {
    CTKGdiPlusDraw g(*rendered);
    Paint(g, t);
  }
  dm_->SetRenderingToBitmap(false);
  ExpectColour(rendered->Image(), 18, 45, Qt::white, "no frame in a bitmap");
}

TEST_F(TopicPainting, DropAreasFillTheAreaUnderThePointer) {
  CLMTopicDrawing* t = Topic(0, 0, 100, 50, 9);
  Step([&] {
    dynamic_cast<ISXStyleAttribVariant*>(t->GetStyle(true)->GetAttrib(SXDFillStyle, true, true))
        ->SetLong(0);
  });
  t->SetHover(true);
  // A point well inside each area; the fill of the area under it is amber at alpha 80 over the
  // hover fill.
  const SXPointD inside[] = {{0, 0}, {3, 25}, {20, 25}, {80, 25}, {50, 12}, {50, 38}};
  for (int32_t area = 1; area <= 5; ++area) {
    t->SetDropArea(area);
    auto image = White(100, 50);
    {
      CTKGdiPlusDraw g(*image);
      Paint(g, t);
    }
    for (int32_t probe = 1; probe <= 5; ++probe) {
      const SXPointD p = inside[probe];
      EXPECT_EQ(t->HitTestDropArea(p), probe);
      const QColor c = image->Image().pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
      // The drop fill pulls the blue channel well below the hover fill's 209.
      EXPECT_EQ(c.blue() < 180, probe == area) << "area " << area << " probe " << probe;
    }
  }
}

// Every box shape in one picture; the stored reference was drawn by this code and checked by
// eye. IDEORA_UPDATE_REFERENCES=1 writes it anew.
TEST_F(TopicPainting, EveryShapeMatchesTheReferencePicture) {
  auto* shapePicture = new TKBMContext();
  shapePicture->Create(8, 8);
  shapePicture->Image().fill(QColor(250, 160, 60));
  const int32_t shapeId = doc_->GetCustomPictures()->GetOrAddId(shapePicture);
  CLMTopicDrawing* parent = Topic(280, 460, 80, 36, 2);
  std::vector<CLMTopicDrawing*> topics{parent};
  for (int32_t shape = 0; shape <= 17; ++shape) {
    const double x = 20 + (shape % 6) * 105;
    const double y = 20 + (shape / 6) * 130;
    CLMTopicDrawing* t = Topic(x, y, 84, 44, shape);
    Link(parent, t);
    if (shape == 8 || shape == 17) Step([&] { t->SetShapePictureId(shapeId); });
    if (shape == 10) Step([&] { t->SetTopicOptionA(1); });
    topics.push_back(t);
  }
  // The callout of shape 11 once more as a drag copy: the plain box, in ghost colours.
  CLMTopicDrawing* ghost = Topic(20 + 5 * 105, 460, 84, 44, 11);
  Link(parent, ghost);
  ghost->SetDragging(true);
  topics.push_back(ghost);

  auto image = White(660, 520);
  {
    CTKGdiPlusDraw g(*image);
    for (CLMTopicDrawing* t : topics) Paint(g, t);
  }
  const QImage got = image->Image().convertToFormat(QImage::Format_ARGB32);
  if (std::getenv("IDEORA_UPDATE_REFERENCES")) {
    std::filesystem::create_directories(std::filesystem::path(kReference).parent_path());
    ASSERT_TRUE(got.save(kReference));
  }
  const QImage want = QImage(kReference).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(want.isNull()) << "missing reference " << kReference;
  ASSERT_EQ(want.size(), got.size());
  int differing = 0;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      const QColor a = got.pixelColor(x, y);
      const QColor b = want.pixelColor(x, y);
      const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
      if (d > 24) ++differing;
    }
  }
  // Anti-aliased edges may differ a little between Qt builds.
  EXPECT_LT(differing, got.width() * got.height() / 500) << differing << " pixels differ";
}

}  // namespace
