// The one RAII template, with a deleter that records what it frees: each handle freed exactly
// once, by whoever holds it last, never the kind's "none" value, and the deleter's state kept.
#include "os/scoped.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<int> freed;

// Like a file descriptor: 0 is a real handle, -1 is none.
struct FreeFd {
  static constexpr int Invalid() { return -1; }
  void operator()(int h) const { freed.push_back(h); }
};
using Fd = platform::Scoped<int, FreeFd>;

// Like a window DC: freeing needs the window it came from.
struct FreeWithOwner {
  int owner = 0;
  void operator()(int h) const { freed.push_back(owner * 100 + h); }
};
using OwnedDc = platform::Scoped<int, FreeWithOwner>;

// A pointer-like kind without Invalid(): null is none.
struct FreePointer {
  void operator()(int* p) const { freed.push_back(*p); }
};

class ScopedTest : public testing::Test {
 protected:
  void SetUp() override { freed.clear(); }
};

TEST_F(ScopedTest, NoneIsTheKindsInvalidValue) {
  const Fd none;
  EXPECT_EQ(none.get(), -1);
  EXPECT_FALSE(none);
  const Fd zero(0);
  EXPECT_TRUE(zero);  // descriptor 0 is a real one
  const platform::Scoped<int*, FreePointer> null;
  EXPECT_EQ(null.get(), nullptr);
  EXPECT_FALSE(null);
}

TEST_F(ScopedTest, FreesOnceAtTheEndAndNeverNone) {
  {
    Fd zero(0);
    Fd none;
    Fd explicit_none(-1);
  }
  EXPECT_EQ(freed, (std::vector<int>{0}));
}

TEST_F(ScopedTest, MovesHandOverWithoutFreeing) {
  {
    Fd a(3);
    Fd b(std::move(a));
    EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(b.get(), 3);
    EXPECT_TRUE(freed.empty());
    Fd c(4);
    c = std::move(b);  // c's own handle goes first
    EXPECT_EQ(freed, (std::vector<int>{4}));
    EXPECT_EQ(c.get(), 3);
  }
  EXPECT_EQ(freed, (std::vector<int>{4, 3}));
}

TEST_F(ScopedTest, ReleaseGivesUpAndResetReplaces) {
  Fd fd(5);
  EXPECT_EQ(fd.release(), 5);
  EXPECT_FALSE(fd);
  fd.reset(6);
  fd.reset(7);
  fd.reset();
  EXPECT_EQ(freed, (std::vector<int>{6, 7}));
  EXPECT_FALSE(fd);
}

TEST_F(ScopedTest, TheDeletersStateTravelsWithTheHandle) {
  {
    OwnedDc first(1, FreeWithOwner{7});
    OwnedDc second(2, FreeWithOwner{8});
    second = std::move(first);  // frees 2 through window 8, then holds 1 of window 7
  }
  EXPECT_EQ(freed, (std::vector<int>{802, 701}));
}

}  // namespace
