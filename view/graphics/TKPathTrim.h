#pragma once

#include <QPainterPath>
#include <QRectF>

// The parts of a path of lines and cubic curves that can reach `area`, each piece exactly as
// it runs in the path (curves are split, never approximated), joined where they meet. A stroke
// no wider than `margin` on each side paints the same pixels inside `area` from either path.
// The rasteriser walks a stroke over its whole length whatever the clip, so a line running far
// outside the window (a parent's branch to its thousandth child) costs as much as its length.
// Closed figures and paths with other elements come back as they are.
QPainterPath TKTrimPathToArea(const QPainterPath& path, const QRectF& area, double margin);
