/*
 * Checks that text converted between SXString and QString keeps its UTF-16 units, surrogate pairs
 * and empty strings included.
 */
#include "view/platform/QtStrings.h"

#include <gtest/gtest.h>

TEST(QtStrings, RoundTripKeepsEveryUnit) {
  const SXString text = u"Main Idea \u20ac \U0001F600 \u0416";
  const QString q = ToQString(text);
  EXPECT_EQ(q.size(), static_cast<qsizetype>(text.size()));
  EXPECT_EQ(FromQString(q), text);
  EXPECT_TRUE(FromQString(QString()).empty());
}
