/*
 * Checks the ratio that divides a window between two panes, without any window. The ratio is the
 * first pane's share: 0.0 hides that pane, and 0.99999 is the upper end, which leaves it
 * practically everything.
 */
#include <gtest/gtest.h>

#include "shell/frames/CLLSplitterRatio.h"

TEST(SplitterRatio, DefaultViewPicksTheStartingSplit) {
  // View 3 and the unknown view -1 both start with an even split.
  const struct {
    int view;
    double ratio;
  } cases[] = {{0, 0.0}, {1, 0.99999}, {2, 0.4}, {3, 0.5}, {-1, 0.5}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(CLLSplitterRatio::ForDefaultView(c.view), c.ratio) << c.view;
  }
}

TEST(SplitterRatio, DraggingPastTheEndIsCappedAndLockingIgnoresDrags) {
  CLLSplitterRatio r;
  r.Track(300, 600);
  EXPECT_DOUBLE_EQ(r.GetRatio(), 0.5);
  r.Track(600, 600);
  EXPECT_DOUBLE_EQ(r.GetRatio(), 0.99999);
  r.Track(900, 600);
  EXPECT_DOUBLE_EQ(r.GetRatio(), 0.99999);
  r.SetRatio(0.3);
  // Locking reports 0.0 but keeps the 0.3 underneath. The locked drag to 120 of 600 would give
  // 0.2, and the value after unlocking shows that it was dropped.
  r.SetLocked(true);
  EXPECT_DOUBLE_EQ(r.GetRatio(), 0.0);
  r.Track(120, 600);
  EXPECT_DOUBLE_EQ(r.GetRatio(), 0.0);
  r.SetLocked(false);
  EXPECT_DOUBLE_EQ(r.GetRatio(), 0.3);
}

TEST(SplitterRatio, DoubleClickHidesOnePaneOrBringsTheHiddenOneBack) {
  const struct {
    double start;
    bool shift;
    double after;
  } cases[] = {
      {0.5, false, 0.0},      // map only
      {0.5, true, 0.99999},   // outline only
      {0.05, false, 0.0},     // 0.05 is not below the threshold
      {0.95, true, 0.99999},  // 0.95 is not above it
      {0.04, false, 0.7},     // hidden outline comes back to the previous split
      {0.96, true, 0.7},
  };
  for (const auto& c : cases) {
    CLLSplitterRatio r;
    // Set first so that 0.7 is the previous split, which the last two rows return to.
    r.SetRatio(0.7);
    r.SetRatio(c.start);
    r.DoubleClick(c.shift);
    EXPECT_DOUBLE_EQ(r.GetRatio(), c.after) << c.start << " shift " << c.shift;
  }
}

TEST(SplitterRatio, MapOnlyFlipsAtSixTenths) {
  const struct {
    double start;
    int arrangement;
    double after;
  } cases[] = {{0.6, 0, 0.0}, {0.59, 1, 0.99999}, {0.0, 1, 0.99999}, {0.99999, 0, 0.0}};
  for (const auto& c : cases) {
    CLLSplitterRatio r;
    r.SetRatio(c.start);
    // Has to be asked before FlipMapOnly, which changes the ratio it depends on.
    EXPECT_EQ(r.MapOnlyShowsMap(), c.arrangement == 0);
    EXPECT_EQ(r.FlipMapOnly(), c.arrangement) << c.start;
    EXPECT_DOUBLE_EQ(r.GetRatio(), c.after);
  }
}

TEST(SplitterRatio, FirstPaneWidthExcludesTheBar) {
  CLLSplitterRatio r;
  r.SetRatio(0.5);
  EXPECT_EQ(r.FirstPaneWidth(606, 6), 300);
  r.SetRatio(0.0);
  EXPECT_EQ(r.FirstPaneWidth(606, 6), 0);
  r.SetRatio(0.99999);
  // 606 less the bar of 6 leaves 600, and 600 * 0.99999 = 599.994 is cut to 599.
  EXPECT_EQ(r.FirstPaneWidth(606, 6), 599);
  // A window narrower than its bar gives 0, not a negative width.
  EXPECT_EQ(r.FirstPaneWidth(3, 6), 0);
}
