// Entry point of the all-in-one test executable (the Windows run, where each process start
// under Wine is costly).
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
