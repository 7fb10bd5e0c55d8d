// Topic labels are drawn straight on the topic's fill: the text brings no box of its own colour
// unless the user chose a text background colour other than the automatic one.
#include <gtest/gtest.h>

#include <QColor>

#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/graphics/TKBMContext.h"

namespace ideora::test {
namespace {

// The topic as the map draws it into a picture (as printing and copying do), on a dark page.
QImage Drawn(CLMIdeoraViewController& c, ILMBranchPos* topic) {
  auto* drawing = dynamic_cast<CLMTopicDrawing*>(c.FindTopicDrawing(topic));
  if (!drawing) return {};
  CSXArch ar(nullptr, 0, false);
  TKBMContext picture;
  c.WriteTransferRecord({drawing}, ar, &picture, nullptr);
  return picture.Image().convertToFormat(QImage::Format_ARGB32);
}

int Count(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour ? 1 : 0;
  return n;
}

TEST(LabelDrawingTest, TopicTextsSitOnTheTopicsFillWithoutABoxOfTheirOwn) {
  MapEditDoc m;
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ILMBranchPos* central = m.Central(page);
  m.RenameFinished(central, u"Central topic with a long label");
  CLMIdeoraViewController& c = *m.Controller(page);
  m.doc->GetProperties()->SetInt(kPropBackgroundColour, static_cast<int32_t>(0xFF202020u));
  auto select = [&] {
    c.GetDrawManager()->DeselectAll();
    c.GetDrawManager()->Select(c.FindTopicDrawing(central)->AsDrawing());
  };
  const QRgb white = qRgb(255, 255, 255);
  const QRgb yellow = qRgb(255, 255, 0);

  // The central topic's fill is green; no pixel of it is white unless the text paints one.
  QImage image = Drawn(c, central);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(Count(image, white), 0) << "the theme's automatic text background is not painted";
  // White chosen as the text background is the automatic one.
  select();
  ASSERT_TRUE(c.SetSelectionTextBackground(0xFFFFFF));
  image = Drawn(c, central);
  EXPECT_EQ(Count(image, white), 0);
  // Any other colour is the user's highlight, drawn behind the letters.
  select();
  ASSERT_TRUE(c.SetSelectionTextBackground(0x00FFFF));
  image = Drawn(c, central);
  EXPECT_GT(Count(image, yellow), 100);
  EXPECT_EQ(Count(image, white), 0);
}

}  // namespace
}  // namespace ideora::test
