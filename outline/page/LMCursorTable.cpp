/*
 * Draws the program's mouse cursors in code and offers them to the view platform through a
 * provider function. A cursor type is a four-character code, and kTable decides which codes are
 * answered here. LMCursorFor draws a listed code on its first request and returns the stored
 * cursor afterwards. A new cursor needs both a table row and a case in Draw: without the row it is
 * never drawn, and without the case it is invisible.
 */
#include "outline/page/LMCursorTable.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <map>
#include <utility>

#include "view/platform/SXCursors.h"

namespace {
// Pairs each code with its resource id. Ids must not be 0, which LMCursorResourceId returns for an
// unknown code. If a code were listed twice, the first row would win.
constexpr std::pair<uint32_t, int32_t> kTable[] = {
    {LMCursorCode('c', 'o', 'l', 'p'), 405},
    {LMCursorCode('c', 'w', '5', '6'), 406},
    {LMCursorCode('e', 'l', 'i', 'p'), 408},
    {LMCursorCode('x', 'p', 'n', 'd'), 409},
    {LMCursorCode('f', 'l', 'a', 't'), 410},
    {LMCursorCode('f', 'r', 'e', 'e'), 411},
    {LMCursorCode('l', 'i', 'n', 'e'), 412},
    {LMCursorCode('l', 'i', 'n', 'k'), 413},
    {LMCursorCode('m', 'o', 'v', 'e'), 415},
    {LMCursorCode('r', 'g', 'l', 'f'), 416},
    {LMCursorCode('u', 'p', 'd', 'n'), 417},
    {LMCursorCode('r', 'e', 'c', 't'), 418},
    {LMCursorCode('r', 'e', 'l', 'n'), 419},
    {LMCursorCode('d', 'g', 'l', 'f'), 420},
    {LMCursorCode('d', 'g', 'r', 'g'), 421},
    {kLMCursorColumnSize, 422},
    {kLMCursorRowSize, 423},
    {LMCursorCode('s', 'c', 'r', 'l'), 424},
    {LMCursorCode('s', 'p', 'l', 'n'), 425},
    {LMCursorCode('s', 't', 'o', 'p'), 426},
    {LMCursorCode('z', 'o', 'o', 'm'), 427},
    {LMCursorCode('c', 'w', '3', '8'), 428},
    {LMCursorCode('c', 'o', 'p', 'y'), 432},
    {kLMCursorMain, 439},
};

// Every picture is 32 x 32, drawn black on white so that it shows on any background.
void Arrow(QPainter& p) {
  // The tip at (1, 1) is the hot spot that Draw starts with, so the two have to change together.
  const QPointF arrow[] = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}};
  p.drawPolygon(arrow, 7);
}

// A sizing bar with a head at each end, turned by `degrees` from upright.
void DoubleArrow(QPainter& p, double degrees) {
  p.save();
  // Moving the centre to the origin and back makes the shape turn about (16, 16). At 90 degrees
  // the upper tip (16, 4) lands on (28, 16), still inside the picture. The save and restore keep
  // the turn away from later drawing.
  p.translate(16, 16);
  p.rotate(degrees);
  p.translate(-16, -16);
  const QPointF shape[] = {{16, 4},  {21, 10}, {18, 10}, {18, 14}, {18, 18}, {18, 22}, {21, 22},
                           {16, 28}, {11, 22}, {14, 22}, {14, 18}, {14, 14}, {14, 10}, {11, 10}};
  p.drawPolygon(shape, 14);
  p.restore();
}

// Two heads pointing away from a bar in the middle: a split that moves both ways.
void SplitArrow(QPainter& p, double degrees) {
  p.save();
  p.translate(16, 16);
  p.rotate(degrees);
  p.translate(-16, -16);
  // The heads end at y 13 and y 19, which leaves a gap of two on each side of the bar from 15 to
  // 17. Turned by 90 degrees, the bar stands upright and the heads point left and right.
  const QPointF up[] = {{16, 3}, {22, 10}, {18, 10}, {18, 13}, {14, 13}, {14, 10}, {10, 10}};
  const QPointF down[] = {{16, 29}, {22, 22}, {18, 22}, {18, 19}, {14, 19}, {14, 22}, {10, 22}};
  p.drawPolygon(up, 7);
  p.drawPolygon(down, 7);
  p.drawRect(QRectF(6, 15, 20, 2));
  p.restore();
}

// The cross of a drawing tool, its centre at (8, 8).
void Cross(QPainter& p) {
  p.drawLine(QPointF(8, 1), QPointF(8, 15));
  p.drawLine(QPointF(1, 8), QPointF(15, 8));
}

void Box(QPainter& p, bool plus) {
  // The badge covers 17 to 29 both ways. The arrow reaches no further than x 12 and y 20, so the
  // two do not touch.
  p.drawRect(QRectF(17, 17, 12, 12));
  p.drawLine(QPointF(19.5, 23), QPointF(26.5, 23));
  if (plus) p.drawLine(QPointF(23, 19.5), QPointF(23, 26.5));
}

void Circle(QPainter& p, bool plus) {
  p.drawEllipse(QRectF(17, 17, 12, 12));
  p.drawLine(QPointF(19.5, 23), QPointF(26.5, 23));
  // The upright stroke is all that tells the expand picture from the collapse picture.
  if (plus) p.drawLine(QPointF(23, 19.5), QPointF(23, 26.5));
}

// A picture and its hot spot, the pixel that counts as the mouse position.
struct Drawn {
  QPixmap pixmap;
  int hotX = 0;
  int hotY = 0;
};

Drawn Draw(uint32_t type) {
  // The hot spot starts at the arrow's tip; tool moves it to the cross's centre and centred to the
  // middle of the picture.
  Drawn d{QPixmap(32, 32), 1, 1};
  d.pixmap.fill(Qt::transparent);
  QPainter p(&d.pixmap);
  // Crisp pixels: a cursor is small, and grey edges blur it on any background.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 1.0));
  p.setBrush(Qt::white);
  // The arrow is drawn before the badge, so a badge may change the brush without affecting it.
  auto arrowWith = [&](auto&& badge) {
    Arrow(p);
    badge();
  };
  auto tool = [&](auto&& shape) {
    d.hotX = d.hotY = 8;
    Cross(p);
    // Without a brush the tool shapes are outlines only, and an open curve is not filled as if it
    // were closed.
    p.setBrush(Qt::NoBrush);
    shape();
  };
  auto centred = [&] { d.hotX = d.hotY = 16; };
  switch (type) {
    case kLMCursorMain:
      Arrow(p);
      break;
    case LMCursorCode('c', 'o', 'p', 'y'):
      arrowWith([&] { Box(p, true); });
      break;
    case LMCursorCode('x', 'p', 'n', 'd'):
      arrowWith([&] { Circle(p, true); });
      break;
    case LMCursorCode('c', 'o', 'l', 'p'):
      arrowWith([&] { Circle(p, false); });
      break;
    case LMCursorCode('m', 'o', 'v', 'e'):
      arrowWith([&] {
        p.drawRect(QRectF(17, 17, 12, 12));
        p.drawLine(QPointF(23, 19), QPointF(23, 27));
        p.drawLine(QPointF(19, 23), QPointF(27, 23));
      });
      break;
    case LMCursorCode('l', 'i', 'n', 'k'):
      arrowWith([&] {
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(14, 19, 10, 6), 3, 3);
        p.drawRoundedRect(QRectF(20, 23, 10, 6), 3, 3);
      });
      break;
    case LMCursorCode('r', 'e', 'l', 'n'):
      arrowWith([&] {
        QPainterPath curve(QPointF(15, 28));
        curve.cubicTo(QPointF(17, 18), QPointF(26, 30), QPointF(29, 19));
        // drawPath would fill the open curve with the white brush. The black brush set afterwards
        // makes the two end dots solid.
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(15, 28), 1.5, 1.5);
        p.drawEllipse(QPointF(29, 19), 1.5, 1.5);
      });
      break;
    case LMCursorCode('c', 'w', '5', '6'):
      arrowWith([&] {
        const QPointF diamond[] = {{23, 16}, {30, 23}, {23, 30}, {16, 23}};
        p.drawPolygon(diamond, 4);
      });
      break;
    case LMCursorCode('c', 'w', '3', '8'):
      arrowWith([&] {
        const QPointF triangle[] = {{23, 16}, {30, 29}, {16, 29}};
        p.drawPolygon(triangle, 3);
      });
      break;
    case LMCursorCode('e', 'l', 'i', 'p'):
      tool([&] { p.drawEllipse(QRectF(14, 17, 16, 11)); });
      break;
    case LMCursorCode('r', 'e', 'c', 't'):
      tool([&] { p.drawRect(QRectF(14, 17, 16, 11)); });
      break;
    case LMCursorCode('f', 'l', 'a', 't'):
      tool([&] {
        p.drawRoundedRect(QRectF(14, 18, 16, 10), 4, 4);
        p.drawLine(QPointF(17, 23), QPointF(27, 23));
      });
      break;
    case LMCursorCode('l', 'i', 'n', 'e'):
      tool([&] { p.drawLine(QPointF(14, 29), QPointF(30, 16)); });
      break;
    case LMCursorCode('s', 'p', 'l', 'n'):
      tool([&] {
        QPainterPath curve(QPointF(14, 29));
        curve.cubicTo(QPointF(16, 12), QPointF(28, 33), QPointF(30, 16));
        p.drawPath(curve);
      });
      break;
    case LMCursorCode('f', 'r', 'e', 'e'):
      tool([&] {
        QPainterPath wave(QPointF(14, 24));
        // Each step adds an arc four wide, bending above and below y 24 in turn. The ends fall at
        // x 18, 22, 26 and 30, with control points at y 18, 30, 18 and 30.
        for (int i = 0; i < 4; ++i)
          wave.quadTo(QPointF(16 + 4 * i, i % 2 ? 30 : 18), QPointF(18 + 4 * i, 24));
        p.drawPath(wave);
      });
      break;
    case kLMCursorRowSize:
      centred();
      DoubleArrow(p, 0);
      break;
    case kLMCursorColumnSize:
      centred();
      // The upright arrow turned on its side, since a column's width changes left and right.
      DoubleArrow(p, 90);
      break;
    case LMCursorCode('d', 'g', 'l', 'f'):
      centred();
      // A negative angle turns the upper head to the top left, so this arrow runs from top left to
      // bottom right. The next case is its mirror image.
      DoubleArrow(p, -45);
      break;
    case LMCursorCode('d', 'g', 'r', 'g'):
      centred();
      DoubleArrow(p, 45);
      break;
    case LMCursorCode('u', 'p', 'd', 'n'):
      centred();
      SplitArrow(p, 0);
      break;
    case LMCursorCode('r', 'g', 'l', 'f'):
      centred();
      SplitArrow(p, 90);
      break;
    case LMCursorCode('s', 'c', 'r', 'l'): {
      centred();
      // An open hand: palm and four fingers, the thumb to the left.
      p.drawRoundedRect(QRectF(9, 14, 15, 14), 4, 4);
      // The fingers start at x 9.5, 13.1, 16.7 and 20.3, and the last ends at 23.7, within the
      // palm's 9 to 24. They reach down to y 16, two past the palm's upper edge, so no gap shows.
      for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(9.5 + 3.6 * i, 4, 3.4, 12), 1.7, 1.7);
      p.drawRoundedRect(QRectF(3, 15, 8, 3.4), 1.7, 1.7);
      break;
    }
    case LMCursorCode('z', 'o', 'o', 'm'):
      // The hot spot is the centre of the lens. The handle starts at (17, 17), about 8.5 from that
      // centre and so just outside the radius of 8.
      d.hotX = d.hotY = 11;
      p.setPen(QPen(Qt::black, 2.0));
      p.drawLine(QPointF(17, 17), QPointF(28, 28));
      p.setPen(QPen(Qt::black, 1.0));
      p.drawEllipse(QPointF(11, 11), 8, 8);
      p.drawLine(QPointF(7, 11), QPointF(15, 11));
      p.drawLine(QPointF(11, 7), QPointF(11, 15));
      break;
    case LMCursorCode('s', 't', 'o', 'p'):
      centred();
      p.setPen(QPen(Qt::black, 3.0));
      // The ring stays open so that what lies under the cursor can be seen. The slash ends about
      // 10.6 from the centre, meeting the ring of radius 11.
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(16, 16), 11, 11);
      p.drawLine(QPointF(8.5, 8.5), QPointF(23.5, 23.5));
      break;
    default:
      // The picture stays fully transparent for a code without a case.
      break;
  }
  return d;
}
}  // namespace

// Zero means that the code is not in the table, and LMCursorFor relies on this to decline it.
int32_t LMCursorResourceId(uint32_t type) {
  for (const auto& [code, id] : kTable)
    if (code == type) return id;
  return 0;
}

std::vector<uint32_t> LMCursorCodes() {
  std::vector<uint32_t> codes;
  // The codes come out in table order.
  for (const auto& row : kTable) codes.push_back(row.first);
  return codes;
}

std::optional<QCursor> LMCursorFor(uint32_t type) {
  // System types and unknown values are the view host's to answer.
  if (LMCursorResourceId(type) == 0) return std::nullopt;
  // Drawn once: the view asks again whenever the wanted cursor changes.
  static std::map<uint32_t, QCursor> drawn;
  // Drawing waits for the first request because a QPixmap needs a running QGuiApplication. Calls
  // must therefore come after the application object exists.
  auto it = drawn.find(type);
  if (it == drawn.end()) {
    const Drawn d = Draw(type);
    it = drawn.emplace(type, QCursor(d.pixmap, d.hotX, d.hotY)).first;
  }
  return it->second;
}

void LMInstallCursorTable() {
  // The provider receives the code as a signed number; the cast restores the unsigned form that
  // the table uses. The lambda captures nothing, so calling this for each new widget passes on the
  // same behaviour.
  SXSetCursorProvider([](int32_t type) { return LMCursorFor(static_cast<uint32_t>(type)); });
}
