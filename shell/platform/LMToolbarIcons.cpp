/*
 * Draws a toolbar picture from a command id with vector calls, so that one set of coordinates
 * serves each pixel size. LMToolbarIcon scales a painter and hands it to Paint, whose switch picks
 * the drawing; the small helpers above it draw the shapes that several pictures share. The helpers
 * pass pen, brush and font on through the painter and do not restore them, so the order of calls
 * within a case matters. An id without a case draws nothing, and LMHasToolbarIcon finds out by
 * looking at the pixels instead of keeping a second list of ids.
 */
#include "shell/platform/LMToolbarIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"

// The program's own toolbar pictures, drawn at 24 x 24 with simple strokes and fills.
namespace {
using namespace lmcmd;

const QColor kInk(40, 48, 64);
const QColor kBlue(52, 101, 164);
const QColor kGreen(78, 154, 6);
const QColor kRed(204, 0, 0);
const QColor kPaper(250, 250, 246);
const QColor kYellow(252, 233, 79);

// A sheet with its top right corner cut 5 units in and the fold drawn as two short lines, so the
// rectangle must be wider and taller than 5. The outline takes the caller's pen; the paper brush
// stays set afterwards.
void Page(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 5, r.top());
  path.lineTo(r.right(), r.top() + 5);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setBrush(kPaper);
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - 5, r.top()), QPointF(r.right() - 5, r.top() + 5));
  p.drawLine(QPointF(r.right() - 5, r.top() + 5), QPointF(r.right(), r.top() + 5));
}

// The pixel size is in the painter's units, so the letters grow with its scale like the shapes do.
// The text takes the colour of the current pen, and nothing is drawn while that pen is Qt::NoPen.
void Text(QPainter& p, const QRectF& r, const QString& text, int px, bool bold = true,
          bool italic = false, bool underline = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(px);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  p.setFont(f);
  p.drawText(r, Qt::AlignCenter, text);
}

// An empty sign leaves the lens bare, "+" draws both strokes, and other text draws the level
// stroke alone, which makes the minus. The strokes cross at 9.5, 9.5, the middle of the lens (3 +
// 13 / 2). The rim is drawn with the caller's pen, but the handle and sign set their own.
void Magnifier(QPainter& p, const QString& sign) {
  p.setBrush(QColor(220, 235, 250));
  p.drawEllipse(QRectF(3, 3, 13, 13));
  p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(15, 15), QPointF(21, 21));
  p.setPen(QPen(kInk, 1.6));
  if (!sign.isEmpty()) {
    p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
    if (sign == QLatin1String("+")) p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
  }
}

// The head is built from the unit vector u along the line and n across it: 5 units long and 7
// wide, with its tip on `to`. From (3, 8) to (21, 8), u is (1, 0) and n is (0, 1), so the head's
// corners are (21, 8), (16, 11.5) and (16, 4.5). The head is filled in the pen's colour, and that
// brush stays set.
void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  const QPointF d = to - from;
  const double len = std::hypot(d.x(), d.y());
  // Two equal points have no direction, and the division below would be by zero.
  if (len <= 0) return;
  const QPointF u(d.x() / len, d.y() / len);
  const QPointF n(-u.y(), u.x());
  QPolygonF head;
  head << to << to - u * 5 + n * 3.5 << to - u * 5 - n * 3.5;
  p.setBrush(p.pen().color());
  p.drawPolygon(head);
}

void Lines(QPainter& p, int align) {
  const int widths[] = {16, 10, 16, 12};
  for (int i = 0; i < 4; ++i) {
    const double y = 5.5 + i * 4.5;
    double x = 4;
    if (align == 1) x = 4 + (16 - widths[i]) / 2.0;
    if (align == 2) x = 20 - widths[i];
    p.drawLine(QPointF(x, y), QPointF(x + widths[i], y));
  }
}

// Leaves the painter without a pen, so it comes last in a picture or a new pen must be set before
// more strokes.
void ColorBar(QPainter& p, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRect(QRectF(3, 19, 18, 4));
}

// Sets its own pen and brush, whatever the caller had, and leaves the blue pen behind for strokes
// that follow.
void Topic(QPainter& p, QRectF r, const QColor& fill, Qt::PenStyle style = Qt::SolidLine) {
  p.setPen(QPen(kBlue, 1.4, style));
  p.setBrush(fill);
  p.drawRoundedRect(r, 3, 3);
}

// Expects a fresh painter with no brush, scaled so that the picture spans 24 units. `swatch` is
// used by the four colour buttons alone: text, text background, line and fill. The ink pen set
// here is the starting point of each case; cases that need another set it themselves.
void Paint(QPainter& p, int32_t id, const QColor& swatch) {
  p.setPen(QPen(kInk, 1.4));
  switch (id) {
    case kFileNew:
      Page(p, QRectF(5, 2.5, 14, 19));
      break;
    case kFileOpen:
      p.setBrush(QColor(233, 185, 110));
      p.drawRect(QRectF(2.5, 6.5, 19, 13));
      p.setBrush(QColor(252, 175, 62));
      p.drawPolygon(
          QPolygonF({QPointF(5, 10), QPointF(22, 10), QPointF(19.5, 19.5), QPointF(2.5, 19.5)}));
      break;
    case kFileSave:
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
      p.setBrush(kPaper);
      p.drawRect(QRectF(7, 3.5, 10, 6));
      p.drawRect(QRectF(6.5, 13, 11, 7.5));
      break;
    case kFilePrint:
      p.setBrush(kPaper);
      p.drawRect(QRectF(7, 3, 10, 7));
      p.setBrush(QColor(186, 189, 182));
      p.drawRoundedRect(QRectF(3, 9, 18, 9), 2, 2);
      p.setBrush(kPaper);
      p.drawRect(QRectF(7, 15, 10, 6));
      break;
    case kFilePrintPreview:
      Page(p, QRectF(3, 2.5, 13, 18));
      p.setBrush(QColor(220, 235, 250));
      p.drawEllipse(QRectF(10, 10, 8, 8));
      p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(17, 17), QPointF(21, 21));
      break;
    case kEditUndo:
    case kEditRedo: {
      p.setPen(QPen(kBlue, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // Redo is undo mirrored about the middle, each x becoming 24 - x: the curve starts at 6 or
      // 18, and the arrow's tip stands at 2 or 22. Change both sides of a pair together.
      const bool undo = id == kEditUndo;
      QPainterPath path;
      path.moveTo(undo ? 6 : 18, 10);
      path.cubicTo(undo ? 14 : 10, 4, undo ? 24 : 0, 10, undo ? 16 : 8, 19);
      p.drawPath(path);
      p.setBrush(kBlue);
      p.setPen(Qt::NoPen);
      p.drawPolygon(undo ? QPolygonF({QPointF(2, 10), QPointF(9, 5), QPointF(9, 14)})
                         : QPolygonF({QPointF(22, 10), QPointF(15, 5), QPointF(15, 14)}));
      break;
    }
    case kEditCut:
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(3, 14, 6, 6));
      p.drawEllipse(QRectF(15, 14, 6, 6));
      p.drawLine(QPointF(8, 15), QPointF(17, 3));
      p.drawLine(QPointF(16, 15), QPointF(7, 3));
      break;
    case kEditCopy:
      Page(p, QRectF(3, 2.5, 12, 15));
      Page(p, QRectF(9, 6.5, 12, 15));
      break;
    case kEditPaste:
      p.setBrush(QColor(193, 125, 17));
      p.drawRoundedRect(QRectF(3.5, 4.5, 15, 17), 2, 2);
      p.setBrush(QColor(186, 189, 182));
      p.drawRect(QRectF(7, 2.5, 8, 4));
      Page(p, QRectF(10, 9.5, 11, 12));
      break;
    case kEditDelete:
      p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case kEditFind:
      Magnifier(p, QString());
      break;
    case kZoomIn:
      Magnifier(p, QStringLiteral("+"));
      break;
    case kZoomOut:
      Magnifier(p, QStringLiteral("-"));
      break;
    case kToolZoomBox:
      p.setPen(QPen(kInk, 1, Qt::DashLine));
      p.drawRect(QRectF(2.5, 2.5, 19, 14));
      // Back to a solid pen, as the lens takes its rim from the current one and would come out
      // dashed.
      p.setPen(QPen(kInk, 1.4));
      Magnifier(p, QStringLiteral("+"));
      break;
    case kToolHandScroll:
      p.setPen(QPen(kInk, 1.8));
      Arrow(p, QPointF(12, 12), QPointF(12, 2));
      Arrow(p, QPointF(12, 12), QPointF(12, 22));
      Arrow(p, QPointF(12, 12), QPointF(2, 12));
      Arrow(p, QPointF(12, 12), QPointF(22, 12));
      break;
    case kPaneNote:
      p.setBrush(kYellow);
      p.drawRect(QRectF(3.5, 3.5, 17, 17));
      for (int y = 8; y <= 16; y += 4) p.drawLine(QPointF(6, y), QPointF(18, y));
      break;
    case kPaneTaskInfo:
      p.setBrush(kPaper);
      p.drawRect(QRectF(3.5, 5.5, 17, 15));
      p.setBrush(kRed);
      p.drawRect(QRectF(3.5, 5.5, 17, 4));
      for (int x = 7; x <= 17; x += 5) p.drawPoint(QPointF(x, 14));
      break;
    case kFontLarger:
      Text(p, QRectF(0, 2, 16, 20), QStringLiteral("A"), 17);
      Text(p, QRectF(13, 0, 11, 12), QStringLiteral("+"), 12);
      break;
    case kFontSmaller:
      Text(p, QRectF(0, 5, 16, 17), QStringLiteral("A"), 12);
      Text(p, QRectF(13, 0, 11, 12), QStringLiteral("-"), 13);
      break;
    case kBold:
      Text(p, QRectF(0, 0, 24, 24), QStringLiteral("B"), 18);
      break;
    case kItalic:
      Text(p, QRectF(0, 0, 24, 24), QStringLiteral("I"), 18, false, true);
      break;
    case kUnderline:
      Text(p, QRectF(0, 0, 24, 22), QStringLiteral("U"), 17, false, false, true);
      break;
    case kAlignLeft:
      Lines(p, 0);
      break;
    case kAlignCenter:
      Lines(p, 1);
      break;
    case kAlignRight:
      Lines(p, 2);
      break;
    case kTextColor:
      Text(p, QRectF(0, 0, 24, 19), QStringLiteral("A"), 16);
      ColorBar(p, swatch);
      break;
    case kTextBackColor:
      p.setBrush(swatch);
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(3, 4, 18, 13));
      // The swatch was filled without a pen, and text needs one to show.
      p.setPen(QPen(kInk, 1.4));
      Text(p, QRectF(0, 1, 24, 19), QStringLiteral("ab"), 12);
      ColorBar(p, swatch);
      break;
    case kLineColor:
      p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(5, 15), QPointF(18, 3));
      ColorBar(p, swatch);
      break;
    case kFillColor:
      p.setBrush(QColor(186, 189, 182));
      p.drawPolygon(QPolygonF({QPointF(10, 2), QPointF(19, 10), QPointF(11, 17), QPointF(3, 9)}));
      ColorBar(p, swatch);
      break;
    case kLineWeightButton:
      for (int i = 0; i < 4; ++i) {
        // Widths 1 to 4, at heights 4, 9, 14 and 19.
        p.setPen(QPen(kInk, i + 1));
        p.drawLine(QPointF(3, 4 + i * 5.0), QPointF(21, 4 + i * 5.0));
      }
      break;
    case kLineStyleButton: {
      const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
      for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(kInk, 1.5, styles[i]));
        p.drawLine(QPointF(3, 5 + i * 5.0), QPointF(21, 5 + i * 5.0));
      }
      break;
    }
    case kLineEndsButton:
      p.setPen(QPen(kInk, 1.6));
      Arrow(p, QPointF(3, 8), QPointF(21, 8));
      Arrow(p, QPointF(21, 16), QPointF(3, 16));
      break;
    case kFillPatternButton:
      p.setBrush(QBrush(kInk, Qt::BDiagPattern));
      p.drawRect(QRectF(3.5, 3.5, 17, 17));
      break;
    case kTimerStart:
      p.setBrush(kPaper);
      p.drawEllipse(QRectF(4, 5, 16, 16));
      p.drawRect(QRectF(10, 1.5, 4, 3));
      p.setPen(QPen(kRed, 1.8));
      p.drawLine(QPointF(12, 13), QPointF(12, 7.5));
      p.drawLine(QPointF(12, 13), QPointF(16, 15));
      break;
    case kTopicAdd:
      Topic(p, QRectF(2.5, 6.5, 19, 11), QColor(220, 235, 250));
      p.setPen(QPen(kGreen, 2.2));
      p.drawLine(QPointF(12, 8.5), QPointF(12, 15.5));
      p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
      break;
    case kTopicAddSub:
      Topic(p, QRectF(1.5, 2.5, 12, 8), QColor(220, 235, 250));
      // The elbow uses the blue pen that Topic left. It starts at the parent box's lower edge (2.5
      // + 8 = 10.5) and stops just short of the child's left edge.
      p.drawLine(QPointF(7, 10.5), QPointF(7, 17));
      p.drawLine(QPointF(7, 17), QPointF(10, 17));
      Topic(p, QRectF(10.5, 13.5, 12, 8), QColor(235, 250, 220));
      break;
    case kTopicOutdent:
    case kTopicIndent:
      p.setPen(QPen(kInk, 1.4));
      for (int y = 5; y <= 19; y += 7) p.drawLine(QPointF(11, y), QPointF(21, y));
      p.setPen(QPen(kBlue, 2));
      if (id == kTopicIndent) {
        Arrow(p, QPointF(2, 12), QPointF(9, 12));
      } else {
        Arrow(p, QPointF(9, 12), QPointF(2, 12));
      }
      break;
    case kTopicMovePrevious:
      p.setPen(QPen(kBlue, 2.2));
      Arrow(p, QPointF(12, 21), QPointF(12, 3));
      break;
    case kTopicMoveNext:
      p.setPen(QPen(kBlue, 2.2));
      Arrow(p, QPointF(12, 3), QPointF(12, 21));
      break;
    case kToolFloatingTopic:
      Topic(p, QRectF(2.5, 6.5, 19, 11), QColor(250, 245, 220), Qt::DashLine);
      break;
    case kInsertCallout: {
      p.setPen(QPen(kBlue, 1.4));
      p.setBrush(QColor(255, 250, 220));
      QPainterPath path;
      path.addRoundedRect(QRectF(2.5, 3.5, 19, 12), 3, 3);
      QPainterPath tail;
      tail.addPolygon(QPolygonF({QPointF(6, 14), QPointF(5, 21), QPointF(12, 14)}));
      // Joined into one outline, so that no line crosses where the tail, starting at 14, runs into
      // the box, which ends at 15.5.
      p.drawPath(path.united(tail));
      break;
    }
    case kInsertRelationship: {
      p.setBrush(kBlue);
      p.drawEllipse(QRectF(2, 15, 5, 5));
      p.drawEllipse(QRectF(17, 15, 5, 5));
      // An open path is filled as if it were closed, so the blue brush of the two dots has to go
      // before the curve is drawn.
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(kRed, 1.6, Qt::DashLine));
      QPainterPath path;
      path.moveTo(4.5, 15);
      path.cubicTo(6, 2, 18, 2, 19.5, 14);
      p.drawPath(path);
      break;
    }
    case kInsertHyperlink:
      p.setPen(QPen(kBlue, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(2, 8, 11, 7), 3.5, 3.5);
      p.drawRoundedRect(QRectF(11, 9, 11, 7), 3.5, 3.5);
      break;
    case kToolFreehandTopic:
      p.setBrush(kYellow);
      p.drawPolygon(QPolygonF(
          {QPointF(4, 20), QPointF(5, 15), QPointF(17, 3), QPointF(21, 7), QPointF(9, 19)}));
      break;
    case kFormatTopics:
      Topic(p, QRectF(2.5, 3.5, 19, 10), QColor(173, 127, 168));
      p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 14), QPointF(12, 21));
      break;
    case kBrainstorming:
      p.setBrush(kYellow);
      p.drawEllipse(QRectF(5, 2, 14, 14));
      p.setBrush(QColor(186, 189, 182));
      p.drawRect(QRectF(9, 15.5, 6, 5));
      break;
    case kShowLevelsButton:
      p.drawLine(QPointF(6, 5), QPointF(6, 19));
      p.drawLine(QPointF(6, 12), QPointF(12, 12));
      p.drawLine(QPointF(6, 19), QPointF(12, 19));
      // The boxes come after the lines, to cover their ends.
      p.setBrush(kBlue);
      p.drawRect(QRectF(3, 2.5, 6, 5));
      p.setBrush(kGreen);
      p.drawRect(QRectF(12, 9.5, 8, 5));
      p.drawRect(QRectF(12, 16.5, 8, 5));
      break;
    case kArrangeButton:
      p.drawLine(QPointF(12, 12), QPointF(3, 4));
      p.drawLine(QPointF(12, 12), QPointF(21, 4));
      p.drawLine(QPointF(12, 12), QPointF(3, 20));
      p.drawLine(QPointF(12, 12), QPointF(21, 20));
      // Drawn last, so that the box, centred on 12, 12, hides the point where the four lines meet.
      Topic(p, QRectF(7.5, 9, 9, 6), kYellow);
      break;
    case kOrderingButton:
      Text(p, QRectF(0, 0, 12, 12), QStringLiteral("1"), 10);
      Text(p, QRectF(12, 0, 12, 12), QStringLiteral("2"), 10);
      Text(p, QRectF(12, 12, 12, 12), QStringLiteral("3"), 10);
      p.setPen(QPen(kBlue, 1.6));
      Arrow(p, QPointF(5, 13), QPointF(5, 21));
      break;
    case kSortTopics:
      Text(p, QRectF(0, 0, 14, 12), QStringLiteral("A"), 10);
      Text(p, QRectF(0, 12, 14, 12), QStringLiteral("Z"), 10);
      p.setPen(QPen(kBlue, 1.8));
      Arrow(p, QPointF(18, 3), QPointF(18, 21));
      break;
    case kAutoNumeration:
      Text(p, QRectF(0, 0, 24, 24), QStringLiteral("1.2"), 10);
      break;
    case kNextMapTheme:
      p.setBrush(QColor(233, 185, 110));
      p.drawEllipse(QRectF(2.5, 3.5, 19, 17));
      // The paint spots have no outline; the palette beneath them keeps the ink one.
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      p.drawEllipse(QRectF(6, 6, 4, 4));
      p.setBrush(kBlue);
      p.drawEllipse(QRectF(12, 6, 4, 4));
      p.setBrush(kGreen);
      p.drawEllipse(QRectF(15, 11, 4, 4));
      break;
    case kToolSelect:
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygonF({QPointF(6, 2), QPointF(6, 19), QPointF(10, 15), QPointF(13, 21),
                               QPointF(15.5, 20), QPointF(12.5, 14), QPointF(18, 14)}));
      break;
    case kToolRectangle:
      p.setBrush(QColor(220, 235, 250));
      p.drawRect(QRectF(3.5, 5.5, 17, 13));
      break;
    case kToolEllipse:
      p.setBrush(QColor(220, 235, 250));
      p.drawEllipse(QRectF(2.5, 5.5, 19, 13));
      break;
    case kToolLine:
      p.setPen(QPen(kInk, 2));
      p.drawLine(QPointF(4, 20), QPointF(20, 4));
      break;
    case kToolSpline: {
      p.setPen(QPen(kInk, 2));
      p.setBrush(Qt::NoBrush);
      QPainterPath path;
      path.moveTo(3, 19);
      path.cubicTo(8, 0, 16, 24, 21, 5);
      p.drawPath(path);
      break;
    }
    default:
      break;
  }
}
}  // namespace

// Paints the picture on a clear pixmap and tells whether a mark was left, so a new case in Paint
// is recognised here without further change. Each call does the whole drawing; the colour of the
// swatch only has to be visible.
bool LMHasToolbarIcon(int32_t id) {
  QPixmap probe(24, 24);
  probe.fill(Qt::transparent);
  {
    QPainter p(&probe);
    Paint(p, id, Qt::black);
  }
  // The painter's block has ended by now, so the pixmap is complete. Images compare by format as
  // well as by pixels, hence the premultiplied format of the blank one.
  return probe.toImage() != [] {
    QImage empty(24, 24, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
  }();
}

// Holds the picture at normal and at double size, the larger one drawn anew at scale 2 and not
// stretched, so that it stays sharp on dense screens. An id without a picture still gives an icon,
// with two clear pixmaps in it; ask LMHasToolbarIcon first where that matters.
QIcon LMToolbarIcon(int32_t id, const QColor& swatch) {
  QIcon icon;
  for (int size : {24, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    Paint(p, id, swatch);
    // Painting must end before the pixmap is handed to the icon, as the painter would otherwise
    // still be active on it.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
