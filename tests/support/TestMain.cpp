/*
 * Runs all registered tests after redirecting HOME to a private folder.
 */
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
  ideora::test::IsolateEnvironment();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
