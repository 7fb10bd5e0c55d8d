#include "outline/page/LMCursorTable.h"

#include <QPainter>
#include <QPixmap>
#include <utility>

#include "view/platform/SXCursors.h"

namespace {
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

// A 32 x 32 picture drawn with a black outline on white: the arrow of the map, or a sizing
// bar with two arrow heads.
QCursor DrawnCursor(uint32_t type) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.0));
  p.setBrush(Qt::white);
  if (type == kLMCursorMain) {
    const QPointF arrow[] = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}};
    p.drawPolygon(arrow, 7);
    return QCursor(pixmap, 1, 1);
  }
  const bool rows = type == kLMCursorRowSize;
  p.save();
  if (!rows) {
    p.translate(16, 16);
    p.rotate(90);
    p.translate(-16, -16);
  }
  const QPointF shape[] = {{16, 4},  {21, 10}, {18, 10}, {18, 14}, {25, 14}, {25, 18},
                           {18, 18}, {18, 22}, {21, 22}, {16, 28}, {11, 22}, {14, 22},
                           {14, 18}, {7, 18},  {7, 14},  {14, 14}, {14, 10}, {11, 10}};
  p.drawPolygon(shape, 18);
  p.restore();
  return QCursor(pixmap, 16, 16);
}
}  // namespace

int32_t LMCursorResourceId(uint32_t type) {
  for (const auto& [code, id] : kTable)
    if (code == type) return id;
  return 0;
}

std::optional<QCursor> LMCursorFor(uint32_t type) {
  // The standard shapes are the view host's own answer when the provider gives none.
  if (type == kLMCursorMain || type == kLMCursorRowSize || type == kLMCursorColumnSize)
    return DrawnCursor(type);
  return std::nullopt;
}

void LMInstallCursorTable() {
  SXSetCursorProvider([](int32_t type) { return LMCursorFor(static_cast<uint32_t>(type)); });
}
