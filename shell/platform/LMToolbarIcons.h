#pragma once
// The toolbar pictures of the program's commands, drawn by the program itself.

#include <QColor>
#include <QIcon>
#include <cstdint>

// The picture of a command (24 and 48 pixels); the colour buttons show `swatch` in their bar.
// An empty picture for a command without one.
QIcon LMToolbarIcon(int32_t id, const QColor& swatch = Qt::black);
bool LMHasToolbarIcon(int32_t id);
