#pragma once
// Work a window's first paint does not need, run right after that paint: the window shows and
// is painted as soon as it can be, and the work is still done before the user can act on it.

#include <functional>

class QWidget;

// Runs `work` once, on the event loop's turn after the widget's first paint (the whole window is
// painted in that one turn); never when the widget goes first.
void LMAfterFirstPaint(QWidget* widget, std::function<void()> work);
