// Draws the program's own picture files beside the program at build time: the two quick-symbol
// sets (Icons/Modern and Icons/Classic, 100 pictures of 20 x 20 each), the seven marker pictures
// of the topic buttons (Icons/*.png, 16 x 16) and a small default clipart collection
// (Cliparts/<category>/*.png, 64 x 64). Every picture is made here with
// QPainter; none comes from elsewhere.
//
//   ideora_pictures <program folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>

namespace {

// The shapes the symbols are made of, in turn.
enum Glyph { kCircle, kSquare, kDiamond, kTriangle, kStar, kFlag, kCheck, kCross, kArrow, kPie };

QPainterPath Star(QPointF centre, double outer, double inner, int points) {
  QPainterPath path;
  for (int i = 0; i < points * 2; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = -M_PI / 2 + i * M_PI / points;
    const QPointF p(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  path.closeSubpath();
  return path;
}

// One symbol: shape by groups of ten, colour and detail by place in the group.
QImage Symbol(int symbol, bool classic) {
  QImage image(20, 20, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, !classic);
  const QColor colour =
      QColor::fromHsv((symbol * 37) % 360, classic ? 255 : 170, classic ? 200 : 235);
  const QColor edge = classic ? Qt::black : colour.darker(160);
  p.setPen(QPen(edge, classic ? 1.0 : 1.2));
  p.setBrush(colour);
  const QRectF box(2, 2, 16, 16);
  const Glyph glyph = static_cast<Glyph>((symbol / 10) % 10);
  switch (glyph) {
    case kCircle:
      p.drawEllipse(box);
      break;
    case kSquare:
      p.drawRoundedRect(box, classic ? 0 : 4, classic ? 0 : 4);
      break;
    case kDiamond:
      p.drawPolygon(QPolygonF({QPointF(10, 1), QPointF(19, 10), QPointF(10, 19), QPointF(1, 10)}));
      break;
    case kTriangle:
      p.drawPolygon(QPolygonF({QPointF(10, 2), QPointF(18, 18), QPointF(2, 18)}));
      break;
    case kStar:
      p.drawPath(Star(QPointF(10, 10.5), 9, 4, 5));
      break;
    case kFlag:
      p.drawLine(QPointF(4, 2), QPointF(4, 19));
      p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(17, 6), QPointF(4, 11)}));
      break;
    case kCheck:
      p.setPen(QPen(colour.darker(130), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(3, 10), QPointF(8, 15), QPointF(17, 4)}));
      break;
    case kCross:
      p.setPen(QPen(colour.darker(130), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(4, 4), QPointF(16, 16));
      p.drawLine(QPointF(16, 4), QPointF(4, 16));
      break;
    case kArrow: {
      p.save();
      p.translate(10, 10);
      p.rotate((symbol % 10) * 45);
      p.drawPolygon(QPolygonF({QPointF(0, -8), QPointF(7, 0), QPointF(3, 0), QPointF(3, 8),
                               QPointF(-3, 8), QPointF(-3, 0), QPointF(-7, 0)}));
      p.restore();
      break;
    }
    case kPie: {
      // Progress in eighths, as a filled part of a circle.
      p.setBrush(Qt::white);
      p.drawEllipse(box);
      p.setBrush(colour);
      p.drawPie(box, 90 * 16, -((symbol % 10) * 360 / 9) * 16);
      break;
    }
  }
  // The first groups carry their number, so that the symbols of a group tell apart.
  if (glyph <= kDiamond) {
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(glyph == kCircle || classic ? Qt::white : Qt::black);
    p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QString::number(symbol % 10));
  }
  return image;
}

// The marker pictures, by marker number: the note, task-information and hyperlink buttons above
// a topic, the expand button in both states and the two dots of the outline.
constexpr const char* kMarkerFiles[] = {"task_note.png", "task_info.png", "hyperlink.png",
                                        "plus.png",      "minus.png",     "yellow_dot.png",
                                        "green_dot.png"};
constexpr int kMarkerSide = 16;

QImage Marker(int marker) {
  QImage image(kMarkerSide, kMarkerSide, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  switch (marker) {
    case 0: {
      // A sheet with a folded corner and three lines of text.
      p.setPen(QPen(QColor(150, 120, 20), 1));
      p.setBrush(QColor(255, 240, 150));
      p.drawPolygon(QPolygonF({QPointF(2.5, 1.5), QPointF(10.5, 1.5), QPointF(13.5, 4.5),
                               QPointF(13.5, 14.5), QPointF(2.5, 14.5)}));
      p.drawPolyline(QPolygonF({QPointF(10.5, 1.5), QPointF(10.5, 4.5), QPointF(13.5, 4.5)}));
      p.setPen(QPen(QColor(120, 100, 40), 1));
      for (int y : {7, 9, 11}) p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
      break;
    }
    case 1: {
      // A blue disc with a white "i".
      p.setPen(QPen(QColor(20, 60, 150), 1));
      p.setBrush(QColor(60, 120, 220));
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(7, 3.5, 2, 2));
      p.drawRect(QRectF(7, 6.5, 2, 6));
      break;
    }
    case 2: {
      // Two links of a chain, crossing.
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(30, 90, 200), 2));
      p.save();
      p.translate(8, 8);
      p.rotate(-45);
      p.drawRoundedRect(QRectF(-7, -2.5, 8, 5), 2.5, 2.5);
      p.setPen(QPen(QColor(20, 140, 80), 2));
      p.drawRoundedRect(QRectF(-1, -2.5, 8, 5), 2.5, 2.5);
      p.restore();
      break;
    }
    case 3:
    case 4: {
      // The expand button: a framed box with a plus when collapsed, a minus when expanded.
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(QPen(QColor(90, 90, 90), 1));
      p.setBrush(QColor(250, 250, 250));
      p.drawRect(QRect(3, 3, 10, 10));
      p.setPen(QPen(Qt::black, 1));
      p.drawLine(QPoint(5, 8), QPoint(11, 8));
      if (marker == 3) p.drawLine(QPoint(8, 5), QPoint(8, 11));
      break;
    }
    default: {
      const QColor colour = marker == 5 ? QColor(250, 210, 30) : QColor(40, 180, 60);
      p.setPen(QPen(colour.darker(150), 1));
      p.setBrush(colour);
      p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
      break;
    }
  }
  return image;
}

QImage Clipart(const QString& category, int n) {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour = QColor::fromHsv((n * 53 + 20) % 360, 180, 230);
  p.setPen(QPen(colour.darker(170), 2));
  p.setBrush(colour);
  if (category == QLatin1String("Shapes")) {
    switch (n % 4) {
      case 0:
        p.drawEllipse(QRectF(8, 8, 48, 48));
        break;
      case 1:
        p.drawRoundedRect(QRectF(8, 12, 48, 40), 8, 8);
        break;
      case 2:
        p.drawPolygon(QPolygonF({QPointF(32, 6), QPointF(58, 56), QPointF(6, 56)}));
        break;
      default:
        p.drawPath(Star(QPointF(32, 34), 28, 12, 5 + n % 3));
        break;
    }
  } else if (category == QLatin1String("Arrows")) {
    p.translate(32, 32);
    p.rotate(n * 45);
    p.drawPolygon(QPolygonF({QPointF(0, -28), QPointF(22, -4), QPointF(9, -4), QPointF(9, 26),
                             QPointF(-9, 26), QPointF(-9, -4), QPointF(-22, -4)}));
  } else {
    // Weather: a sun, a cloud, rain and snow in turn.
    const int kind = n % 4;
    if (kind == 0 || kind == 1) {
      p.setBrush(QColor(255, 200, 40));
      p.setPen(QPen(QColor(230, 150, 0), 2));
      p.drawEllipse(QRectF(kind == 0 ? 16 : 8, kind == 0 ? 16 : 8, 32, 32));
    }
    if (kind != 0) {
      p.setBrush(QColor(235, 240, 250));
      p.setPen(QPen(QColor(120, 130, 160), 2));
      QPainterPath cloud;
      cloud.addEllipse(QRectF(10, 26, 24, 20));
      cloud.addEllipse(QRectF(22, 18, 28, 26));
      cloud.addEllipse(QRectF(36, 28, 20, 18));
      p.drawPath(cloud.simplified());
    }
    p.setPen(QPen(kind == 2 ? QColor(40, 90, 220) : QColor(150, 170, 200), 2));
    for (int i = 0; kind >= 2 && i < 4; ++i) {
      const double x = 16 + i * 10;
      if (kind == 2) {
        p.drawLine(QPointF(x, 50), QPointF(x - 3, 60));
      } else {
        p.drawText(QRectF(x - 5, 48, 10, 12), Qt::AlignCenter, QStringLiteral("*"));
      }
    }
  }
  return image;
}

bool Save(const QImage& image, const QString& path) {
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "ideora_pictures: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ideora_pictures <program folder>\n");
    return 2;
  }
  // Fonts need a platform; no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir root(QString::fromLocal8Bit(argv[1]));
  bool ok = true;
  for (const char* set : {"Modern", "Classic"}) {
    const QString folder = root.filePath(QStringLiteral("Icons/%1").arg(QLatin1String(set)));
    ok = QDir().mkpath(folder) && ok;
    for (int symbol = 0; symbol < 100; ++symbol) {
      ok = Save(Symbol(symbol, std::string_view(set) == "Classic"),
                QStringLiteral("%1/%2.png").arg(folder).arg(symbol + 1, 3, 10, QLatin1Char('0'))) &&
           ok;
    }
  }
  for (int marker = 0; marker < 7; ++marker) {
    ok = Save(Marker(marker),
              root.filePath(QStringLiteral("Icons/%1").arg(QLatin1String(kMarkerFiles[marker])))) &&
         ok;
  }
  const struct {
    const char* name;
    int count;
  } categories[] = {{"Arrows", 8}, {"Shapes", 16}, {"Weather", 8}};
  for (const auto& c : categories) {
    const QString category = QLatin1String(c.name);
    const QString folder = root.filePath(QStringLiteral("Cliparts/") + category);
    ok = QDir().mkpath(folder) && ok;
    for (int n = 0; n < c.count; ++n) {
      ok = Save(Clipart(category, n), QStringLiteral("%1/%2%3.png")
                                          .arg(folder, category.toLower())
                                          .arg(n + 1, 2, 10, QLatin1Char('0'))) &&
           ok;
    }
  }
  return ok ? 0 : 1;
}
