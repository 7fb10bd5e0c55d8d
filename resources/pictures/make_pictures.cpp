// Draws the program's own picture files beside the program at build time: the two quick-symbol
// sets (Icons/Modern and Icons/Classic, 100 pictures of 20 x 20 each) and a small default
// clipart collection (Cliparts/<category>/*.png, 64 x 64). Every picture is made here with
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
