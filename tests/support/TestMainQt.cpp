#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
  ideora::test::IsolateEnvironment();
  // Listing tests must work without a display, so the offscreen platform is the default.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
