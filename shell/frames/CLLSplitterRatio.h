#pragma once
// The split between a document window's outline and map: the share of the splitter's inside
// width, bar excluded, that the outline gets. 0 shows the map only; 0.99999 the outline only.

#include <cstdint>

class CLLSplitterRatio {
 public:
  static constexpr double kOutlineOnly = 0.99999;
  static constexpr double kMapAndOutline = 0.4;

  // The ratio a new window starts with for the DefaultView preference.
  static double ForDefaultView(int32_t defaultView);

  double GetRatio() const { return ratio_; }
  double GetPreviousRatio() const { return previous_; }
  bool IsLocked() const { return locked_; }
  void SetRatio(double ratio);
  // Locking collapses the outline and keeps the ratio to come back to.
  void SetLocked(bool locked);
  // The user dragged the bar to x of `available` pixels (inside width less the bar).
  void Track(int x, int available);
  // A double click on the bar: a hidden pane comes back, else one pane takes all.
  void DoubleClick(bool shift);
  // View > Map Only flips: the answer is the arrangement it chose (0 map only, 1 outline only).
  int32_t FlipMapOnly();
  // Whether Map Only would show the map only (the menu text follows).
  bool MapOnlyShowsMap() const { return ratio_ >= 0.6; }
  // Width of the outline pane for a splitter of `inside` pixels with a bar of `bar` pixels.
  int FirstPaneWidth(int inside, int bar) const;

 private:
  double ratio_ = 0.5;
  double previous_ = 0.5;
  bool locked_ = false;
};
