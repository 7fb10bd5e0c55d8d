// Runs under a real X server (xvfb-run, platform xcb); skipped under the offscreen platform.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "tests/view/platform/HostTestSupport.h"
#include "view/graphics/CTKFont.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKPen.h"

namespace {

// A small map-like scene: a background, boxes with frames, a curve, an ellipse and a check box.
class SceneView : public CSXView {
 public:
  // The background fills just the rectangle asked for, in the view's own units, so that rectangle
  // has to cover the whole visible part.
  void Draw(ITKGraphics* g, const SXRectD& r) override {
    auto solid = [](int red, int green, int blue) {
      const TK_COLOR c = TK_COLOR::FromARGB(255, red, green, blue, TKColorRGB);
      return CTKBrush(TKBrushSolid, c, c);
    };
    g->BeginPath();
    SXRectD all = r;
    g->AddRectangle(all);
    g->FillPath(solid(250, 248, 240));
    TK_PEN pen;
    pen.InitWith(TK_COLOR::FromARGB(255, 20, 40, 90, TKColorRGB), 2.0, TKPenSolid);
    const int colours[3][3] = {{180, 200, 238}, {238, 200, 180}, {190, 230, 190}};
    for (int i = 0; i < 3; ++i) {
      g->BeginPath();
      g->AddRectangle(40 + i * 70, 40 + i * 30, 60, 30);
      g->FillStrokePath(pen, solid(colours[i][0], colours[i][1], colours[i][2]));
    }
    g->BeginPath();
    g->AddBezier(70, 70, 90, 140, 150, 40, 180, 130);
    g->StrokePath(pen);
    g->BeginPath();
    g->AddEllipse(60, 130, 80, 40);
    g->FillStrokePath(pen, solid(250, 220, 120));
    // The button and the frame are drawn by the host's service. A view without a host leaves them
    // out, which would make two renderings differ.
    if (ISXViewService* service = GetService()) {
      service->DrawExpandButton(g, SXRectD(230, 40, 250, 60), false);
      service->DrawGreyFrame(g, SXRectD(20, 20, 270, 190));
    }
  }
};

// Maps a view point p to p * scale - scroll, as the host on screen does. With scroll 30 and scale
// 1.5, view x 20 lands on pixel 0, and 30 / 1.5 = 20 is also the left edge passed to Draw.
QImage RenderOffscreen(SceneView& view, QSize size, SXPointD scroll, double scale) {
  TKBMContext image;
  image.Create(size.width(), size.height());
  {
    // The inner block ends the drawing object's life before the image is read.
    CTKGdiPlusDraw g(image);
    g.SetAntialias(true);
    g.Translate(-scroll.x, -scroll.y);
    g.Scale(scale, scale);
    view.Draw(&g, SXRectD(scroll.x / scale, scroll.y / scale, (scroll.x + size.width()) / scale,
                          (scroll.y + size.height()) / scale));
  }
  // The grabbed picture is converted to the same format, so both sides are compared without alpha.
  return image.Image().convertToFormat(QImage::Format_RGB32);
}

// Pixels whose channels differ by more than `tolerance`.
int DifferentPixels(const QImage& a, const QImage& b, int tolerance) {
  // Reads b at each position of a, so both images must have the same size. A pixel counts once,
  // even if all three channels are off.
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
          std::abs(p.blue() - q.blue()) > tolerance)
        ++n;
    }
  return n;
}

TEST(ViewHostScreenshot, AHostOnScreenShowsWhatAnOffscreenRenderDraws) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server (Xvfb)";
  CWSXViewWin win;
  win.setWindowFlag(Qt::FramelessWindowHint);
  win.resize(320, 240);
  win.move(0, 0);
  SceneView scene;
  scene.GetZoomRecord()->scaleX = 1.5;
  scene.GetZoomRecord()->scaleY = 1.5;
  scene.SetScrollFlags(false, false);
  win.GetHostView()->AddListener(&scene);
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
  win.GetHostView()->SetExtent(SXRectD(0, 0, 600, 400));
  win.GetHostView()->ScrollTo(30, 20);
  win.viewport()->repaint();

  const QSize size = win.viewport()->size();
  ASSERT_EQ(size, QSize(320, 240));  // no bars: their flags are off
  // The same view drawn into an image, with a host that is never shown for its drawing services.
  CWSXViewWin services;
  // Its own zoom record is left alone, because RenderOffscreen is given the scale 1.5 directly.
  SceneView alone;
  services.GetHostView()->AddListener(&alone);
  const QImage expected = RenderOffscreen(alone, size, SXPointD(30, 20), 1.5);
  services.GetHostView()->RemoveListener(&alone);
  // Integer division: 320 * 240 / 1000 gives 76, so at most 75 pixels may differ.
  const int allowed = size.width() * size.height() / 1000;
  QImage shot;
  // -1 means that no shot of the right size has been compared yet. It stays so if the wait runs
  // out first, and the check for >= 0 then fails.
  int differing = -1;
  // The X server shows the window once its paint is flushed; wait for that, not a fixed time.
  (void)QTest::qWaitFor(
      [&] {
        shot = win.screen()
                   ->grabWindow(win.winId(), 0, 0, size.width(), size.height())
                   .toImage()
                   .convertToFormat(QImage::Format_RGB32);
        differing = shot.size() == size ? DifferentPixels(shot, expected, 2) : -1;
        return differing >= 0 && differing < allowed;
      },
      3000);
  // Saved before the assertions on the shot, so a failed comparison leaves its two images behind
  // too.
  if (const char* dir = std::getenv("IDEORA_SCREENSHOT_DIR")) {
    QDir().mkpath(dir);
    shot.save(QString(dir) + "/host-xvfb.png");
    expected.save(QString(dir) + "/host-offscreen.png");
  }
  RecordProperty("differing_pixels", differing);
  ASSERT_EQ(shot.size(), size);
  EXPECT_GE(differing, 0);
  EXPECT_LT(differing, allowed);
  // The scene is declared after the window and so destroyed before it; the host must not keep a
  // pointer to it.
  win.GetHostView()->RemoveListener(&scene);
}

}  // namespace
