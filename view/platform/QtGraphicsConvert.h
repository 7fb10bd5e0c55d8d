#pragma once
// Graphics values turned into Qt's, made for one fill or stroke.

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <optional>

#include "view/graphics/CTKBrush.h"
#include "view/graphics/TKColor.h"
#include "view/graphics/TKPen.h"

// Kind 2 keeps its alpha; every other kind is opaque, its last three value bytes red, green, blue.
QColor ToNativeColor(const TK_COLOR& c);

// Nothing for brush kinds that fill nothing.
std::optional<QBrush> CreateNativeBrush(const CTKBrush& brush);

// Nothing for a pen of width 0.0 (or not a number): such a pen strokes nothing.
std::optional<QPen> CreateNativePen(const TK_PEN& pen);

// The 8 x 8 tile of a two-colour pattern: 0 bits foreground, 1 bits background.
QImage PatternTile(const uint32_t* rows, const QColor& foreground, const QColor& background);

// The 8 x 8 tile of hatch density `index` (0-11: 5 % to 90 %, 6 and others 50 %).
QImage HatchTile(int index, const QColor& foreground, const QColor& background);
// Foreground pixels out of 64 of a hatch density.
int HatchForegroundPixels(int index);

// Adds the arc of the ellipse in the box, angles in radians clockwise on screen measured as seen
// on the page; joined to the open figure by a line when `joinFigure`, else starting a new one.
void AppendArc(QPainterPath& path, const QRectF& box, double start, double sweep, bool joinFigure);
