// Draws the pictures the map's web export copies beside its pages into "<folder>/Web Export":
// the logo of the header and the navigation buttons, on the header's green.

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "document/pictures/LMPictureFiles.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace {

// Also used as a drawing colour: the door of the home button is painted with it, so it looks cut
// out of the white wall.
const QColor kGround(0x24, 0x55, 0x29);

// Makes a w by h bitmap, fills it with the ground colour, lets paint draw on top and saves the
// result. Answers false when the bitmap can't be created or the file can't be saved.
bool Draw(const std::filesystem::path& file, int w, int h,
          const std::function<void(QPainter&)>& paint) {
  TKBMContext bitmap;
  if (!bitmap.Create(w, h)) return false;
  bitmap.Image().fill(kGround);
  {
    // The painter lives in its own block so that it has finished with the image before the bitmap
    // is saved.
    QPainter p(&bitmap.Image());
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
  }
  return SaveBitmapAsImageFile(SXFromUtf8(file.string()), &bitmap);
}

// Fills a triangle meant for a 20 x 20 button. The left one mirrors the right one about x = 10:
// the tip at 16 becomes 20 - 16 = 4, the base at 5 becomes 15.
void Arrow(QPainter& p, bool right, const QColor& colour) {
  QPainterPath path;
  if (right) {
    path.moveTo(5, 3);
    path.lineTo(16, 10);
    path.lineTo(5, 17);
  } else {
    path.moveTo(15, 3);
    path.lineTo(4, 10);
    path.lineTo(15, 17);
  }
  path.closeSubpath();
  p.fillPath(path, colour);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  GraphicsStartup();
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Web Export";
  std::filesystem::create_directories(folder);
  const QColor white(Qt::white);
  const QColor grey(0x8A, 0xA0, 0x8C);
  // Each later picture is drawn only if ok still holds, so the first failure skips the rest and
  // leads to the one message at the end.
  bool ok = Draw(folder / "IXLogo.gif", 96, 72, [&](QPainter& p) {
    // A main idea with three branches.
    p.setPen(QPen(QColor(0xB8, 0xE0, 0xB0), 3));
    // The branches come first, so that the ellipses drawn after them cover their ends.
    p.drawLine(48, 36, 14, 14);
    p.drawLine(48, 36, 84, 16);
    p.drawLine(48, 36, 80, 60);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB8, 0xE0, 0xB0));
    p.drawEllipse(QPointF(14, 14), 7, 7);
    p.drawEllipse(QPointF(84, 16), 7, 7);
    p.drawEllipse(QPointF(80, 60), 7, 7);
    p.setBrush(white);
    p.drawEllipse(QPointF(48, 36), 17, 13);
  });
  ok = ok && Draw(folder / "Home.gif", 20, 20, [&](QPainter& p) {
         QPainterPath roof;
         roof.moveTo(2, 10);
         roof.lineTo(10, 2);
         roof.lineTo(18, 10);
         roof.closeSubpath();
         p.fillPath(roof, white);
         p.fillRect(QRectF(5, 10, 10, 8), white);
         // The door ends level with the wall: 13 + 5 = 10 + 8 = 18.
         p.fillRect(QRectF(9, 13, 3, 5), kGround);
       });
  ok = ok && Draw(folder / "Next.gif", 20, 20, [&](QPainter& p) { Arrow(p, true, white); });
  ok = ok && Draw(folder / "Next_grey.gif", 20, 20, [&](QPainter& p) { Arrow(p, true, grey); });
  ok = ok && Draw(folder / "Previous.gif", 20, 20, [&](QPainter& p) { Arrow(p, false, white); });
  ok =
      ok && Draw(folder / "Previous_grey.gif", 20, 20, [&](QPainter& p) { Arrow(p, false, grey); });
  if (!ok) {
    std::fprintf(stderr, "the web export's pictures could not be written into %s\n",
                 folder.string().c_str());
    return 1;
  }
  return 0;
}
