/*
 * Feeds raw scan-code bytes to the keyboard and checks the three things it derives from them:
 * which keys are down, the last key pressed, and a list of strikes with their modifiers. Bytes
 * count only between install(true) and install(false), and a fresh takeover starts from an empty
 * state. Key states and the last key can be read repeatedly, whereas taking the strikes empties
 * the list.
 */
#include "kit/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// The prefix gets no special handling: 224 is 96 with the release bit 128 set, so it lets go of
// code 96 and leaves the last key alone. The byte after it is then an ordinary press.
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

// 28 + 256 = 284 comes down to 28, which is Enter. The release bit is not masked off, so 28 + 128
// = 156 remains a different code.
TEST(Keyboard, OnlyTheLowEightBitsOfTheArgumentCount) {
  Keyboard k;
  k.install(true);
  k.feed(scan::kEnter);
  EXPECT_EQ(k.key_down(scan::kEnter + 256), 1);
  EXPECT_EQ(k.key_down(scan::kEnter + 128), 0);  // 156 is no key
}

// Switching off stops the feed but keeps the state readable, which is why Esc is still the last
// key after Space is fed. Only the change from off to on clears it.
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

// A make updates the modifiers before its strike is recorded, so the strike of Shift or Ctrl
// itself already carries its own flag. A key repeating after Ctrl is let go yields strikes without
// it.
TEST(Keyboard, StrikesKeepEachMakeWithTheModifiersDownAtIt) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<Strike> strikes;
  };
  const auto rel = [](int code) { return static_cast<std::uint8_t>(code | scan::kReleaseBit); };
  const auto make = [](int code) { return static_cast<std::uint8_t>(code); };
  const auto s = [](int code, bool shift, bool ctrl) {
    return Strike{static_cast<std::uint8_t>(code), shift, ctrl};
  };
  const Case cases[] = {
      {"a typematic repeat is a strike again",
       {make(scan::kRight), make(scan::kRight), rel(scan::kRight)},
       {s(scan::kRight, false, false), s(scan::kRight, false, false)}},
      {"Shift down before the key, up after",
       {make(scan::kLeftShift), make(scan::kRight), rel(scan::kRight), rel(scan::kLeftShift)},
       {s(scan::kLeftShift, true, false), s(scan::kRight, true, false)}},
      {"the right Shift counts as Shift",
       {make(scan::kRightShift), make(scan::kUp)},
       {s(scan::kRightShift, true, false), s(scan::kUp, true, false)}},
      {"Ctrl, and a key after it is let go",
       {make(scan::kCtrl), make(scan::kDown), rel(scan::kCtrl), make(scan::kDown)},
       {s(scan::kCtrl, false, true), s(scan::kDown, false, true), s(scan::kDown, false, false)}},
      {"releases are no strikes", {rel(scan::kEnd), rel(scan::kHome)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keyboard k;
    k.install(true);
    for (const std::uint8_t b : c.bytes) k.feed(b);
    std::vector<Strike> got;
    k.take_strikes(got);
    EXPECT_EQ(got, c.strikes);
    // got still holds the first batch here, so an empty result also shows that take_strikes
    // replaces the contents of the vector instead of appending.
    k.take_strikes(got);
    EXPECT_TRUE(got.empty()) << "taken once";
  }
}

TEST(Keyboard, StrikesAreKeptUpToTheBufferAndClearedByTheTakeover) {
  Keyboard k;
  k.feed(scan::kEnd);  // before the takeover: no strike
  k.install(true);
  // Ten makes more than the buffer holds: the surplus is dropped, and the list does not grow past
  // kMaxStrikes.
  for (std::size_t i = 0; i < Keyboard::kMaxStrikes + 10; ++i) k.feed(scan::kHome);
  std::vector<Strike> got;
  k.take_strikes(got);
  EXPECT_EQ(got.size(), Keyboard::kMaxStrikes);
  // Leaves a strike waiting, so that the takeover below has something to clear.
  k.feed(scan::kEnd);
  k.install(false);
  k.install(true);
  k.take_strikes(got);
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace vorline::kit
