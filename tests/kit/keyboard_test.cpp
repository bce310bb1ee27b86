#include "kit/keyboard.h"

#include <gtest/gtest.h>

namespace vorline::kit {
namespace {

TEST(Keyboard, PressesAndReleasesSetKeyStatesAndTheLastKey) {
  Keyboard k;
  k.install(true);
  k.feed(scan::kLeft);
  k.feed(scan::kUp);
  EXPECT_EQ(k.key_down(scan::kLeft), 1);
  EXPECT_EQ(k.key_down(scan::kUp), 1);
  EXPECT_EQ(k.last_key(), scan::kUp);
  k.feed(scan::kUp | scan::kReleaseBit);
  EXPECT_EQ(k.key_down(scan::kUp), 0);
  EXPECT_EQ(k.last_key(), scan::kUp) << "a release does not change the last key";
  EXPECT_EQ(k.key_down(scan::kLeft), 1) << "asking changes nothing";
}

TEST(Keyboard, CursorBlockPrefixIsAReleaseOfCode96) {
  Keyboard k;
  k.install(true);
  k.feed(96);
  EXPECT_EQ(k.key_down(96), 1);
  k.feed(224);  // prefix of the separate cursor block
  k.feed(scan::kRight);
  EXPECT_EQ(k.key_down(96), 0);
  EXPECT_EQ(k.key_down(scan::kRight), 1);
  EXPECT_EQ(k.last_key(), scan::kRight);
}

TEST(Keyboard, OnlyTheLowEightBitsOfTheArgumentCount) {
  Keyboard k;
  k.install(true);
  k.feed(scan::kEnter);
  EXPECT_EQ(k.key_down(scan::kEnter + 256), 1);
  EXPECT_EQ(k.key_down(scan::kEnter + 128), 0);  // 156 is no key
}

TEST(Keyboard, InstallClearsStateOnceAndIgnoresRepeatsAndStrayOffs) {
  Keyboard k;
  k.feed(scan::kN);  // before the takeover: not seen
  EXPECT_EQ(k.key_down(scan::kN), 0);
  k.install(false);  // off without on
  k.install(true);
  k.feed(scan::kEsc);
  k.install(true);  // a second on changes nothing
  EXPECT_EQ(k.last_key(), scan::kEsc);
  k.install(false);
  k.feed(scan::kSpace);
  EXPECT_EQ(k.last_key(), scan::kEsc);
  k.install(true);
  EXPECT_EQ(k.last_key(), 0);
  EXPECT_EQ(k.key_down(scan::kEsc), 0);
}

}  // namespace
}  // namespace vorline::kit
