// The main of every test program: GoogleTest's own, with the check that a
// case using the foreground holds its lock (foreground_check.h).
#include <gtest/gtest.h>

#include "tests/support/foreground_check.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(NewForegroundCheck());
  return RUN_ALL_TESTS();
}
