/*
 * Keeps the current ratio and the one to return to, which SetRatio, locking and double clicks
 * exchange.
 */
#include "shell/frames/CLLSplitterRatio.h"

#include <algorithm>

double CLLSplitterRatio::ForDefaultView(int32_t defaultView) {
  switch (defaultView) {
    case 0:
      return 0.0;
    case 1:
      return kOutlineOnly;
    case 2:
      return kMapAndOutline;
    default:
      return 0.5;
  }
}

void CLLSplitterRatio::SetRatio(double ratio) {
  // The argument is a copy, so SetRatio(previous_) swaps the two values.
  previous_ = ratio_;
  ratio_ = ratio;
}

void CLLSplitterRatio::SetLocked(bool locked) {
  locked_ = locked;
  if (locked) {
    previous_ = ratio_;
    ratio_ = 0.0;
  } else {
    SetRatio(previous_);
  }
}

void CLLSplitterRatio::Track(int x, int available) {
  if (locked_ || available <= 0) return;
  const double r = static_cast<double>(x) / available;
  // Dragging bypasses SetRatio, leaving previous_ as it was.
  ratio_ = r >= 1.0 ? kOutlineOnly : std::max(0.0, r);
}

void CLLSplitterRatio::DoubleClick(bool shift) {
  // Within 5% of either edge a pane counts as hidden.
  if (ratio_ < 0.05 || ratio_ > 0.95) {
    SetRatio(previous_);
  } else {
    SetRatio(shift ? kOutlineOnly : 0.0);
  }
}

int32_t CLLSplitterRatio::FlipMapOnly() {
  if (MapOnlyShowsMap()) {
    SetRatio(0.0);
    return 0;
  }
  SetRatio(kOutlineOnly);
  return 1;
}

int CLLSplitterRatio::FirstPaneWidth(int inside, int bar) const {
  // Truncation matters: 0.99999 of 1000 pixels gives 999.
  return std::max(0, static_cast<int>(ratio_ * (inside - bar)));
}
