/*
 * Gaps of 5e-7 must come back as zero while 2e-6 survives; the last check compares exactly, since
 * EXPECT_NEAR would forgive a tiny remainder.
 */
#include "framework/core/SXDouble.h"

#include <gtest/gtest.h>

TEST(SXDouble, DifferenceWithinToleranceIsExactlyZero) {
  struct Case {
    double a, b, expected;
  };
  const Case cases[] = {
      {1.0, 1.0, 0.0}, {1.0000005, 1.0, 0.0}, {1.0, 1.0000005, 0.0},
      {2.5, 1.0, 1.5}, {1.0, 2.5, -1.5},      {36526.000002, 36526.0, 0.000002},
  };
  for (const auto& c : cases) EXPECT_NEAR(DoubleDifferenceOrZero(c.a, c.b), c.expected, 1e-12);
  EXPECT_EQ(DoubleDifferenceOrZero(0.5000001, 0.5), 0.0);
}
