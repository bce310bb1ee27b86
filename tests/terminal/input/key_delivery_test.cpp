/*
 * Feeds timed key events to KeyDelivery and checks the keyboard bytes it gives out, a key going
 * down and later up. Each row of the two tables is a timeline of steps run on a fresh KeyDelivery:
 * an event goes through deliver(), then expire() runs at the same time, and both append to one
 * vector that is compared at the end. The first table sets exact keys against legacy strikes,
 * which end by time alone; the second adds Shift and Ctrl. The last test follows deadline()
 * between such calls. Times are passed in, so nothing waits.
 */
#include "terminal/input/key_delivery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/input/scan_codes.h"

namespace vorline::terminal {
namespace {

constexpr std::int64_t kMs = 1'000'000;
// Set in a byte that lets a key go: Up is 72 down and 72 | 0x80 = 200 up. Being constexpr, such an
// int result still fits the braces of a byte vector without a narrowing error.
constexpr std::uint8_t kRel = 0x80;
constexpr std::uint8_t kUpCode = 72;  // the PC's scan code for Up
constexpr std::uint8_t kLeftCode = 75;

// A key event read at a time, or (no event) only a look at what has expired by then.
struct Step {
  double at_ms;
  // Stays false in look(), so the loop skips deliver() and the empty key below is never used.
  bool event = false;
  KeyEvent key{};
};

// The two flags say that the key came as a CSI sequence and that it carried an event type. The
// second alone is enough to make it exact, whatever the kitty argument.
Step exact(double at_ms, std::uint32_t k, KeyAction action) {
  return {at_ms, true, KeyEvent{k, action, true, true}};
}
// Neither flag is set, so this is a strike held for the window even when the kitty argument is
// true.
Step legacy(double at_ms, std::uint32_t k) {
  return {at_ms, true, KeyEvent{k, KeyAction::kPress, false, false}};
}
Step look(double at_ms) { return {at_ms}; }
// A CSI key with modifiers: exact (kitty, with its event type) or a legacy strike.
Step exact_with(double at_ms, std::uint32_t k, KeyAction action, std::uint8_t mods) {
  return {at_ms, true, KeyEvent{k, action, true, true, mods}};
}
Step legacy_with(double at_ms, std::uint32_t k, std::uint8_t mods) {
  return {at_ms, true, KeyEvent{k, KeyAction::kPress, true, false, mods}};
}

TEST(KeyDelivery, PressesAndReleasesFollowTheRules) {
  struct Case {
    const char* what;
    bool kitty;
    std::vector<Step> steps;
    std::vector<std::uint8_t> bytes;  // everything given out, in order
  };
  const KeyAction press = KeyAction::kPress;
  // A repeat gives the down byte again, but the minimum hold still counts from the first press:
  // with a press at 0 and a repeat at 50, a release at 80 passes at once, being past 75.
  const KeyAction repeat = KeyAction::kRepeat;
  const KeyAction release = KeyAction::kRelease;
  // The looks sit on both sides of a limit, so move them with it. Up released at 5 gives nothing
  // more at 74 and its up byte at 75. Without repeat or release it is let go at 1000, not at 999,
  // while a repeat at 900 keeps it down at 1800. A strike's window is 120 ms, so 'a' is still down
  // at 119.
  const Case cases[] = {
      {"exact release after the minimum hold passes at once",
       true,
       {exact(0, key::kUp, press), exact(100, key::kUp, release)},
       {kUpCode, kUpCode | kRel}},
      {"exact release right after its press waits out the minimum hold",
       true,
       {exact(0, key::kUp, press), exact(5, key::kUp, release), look(74)},
       {kUpCode}},
      {"the held-back release comes once the hold has passed",
       true,
       {exact(0, key::kUp, press), exact(5, key::kUp, release), look(75)},
       {kUpCode, kUpCode | kRel}},
      {"a press again cancels the held-back release",
       true,
       {exact(0, key::kUp, press), exact(5, key::kUp, release), exact(20, key::kUp, press),
        look(200)},
       {kUpCode, kUpCode}},
      {"a repeat is a press again, and does not restart the hold",
       true,
       {exact(0, key::kUp, press), exact(50, key::kUp, repeat), exact(80, key::kUp, release)},
       {kUpCode, kUpCode, kUpCode | kRel}},
      {"two keys held together stay down together",
       true,
       {exact(0, key::kUp, press), exact(10, key::kLeft, press), look(300)},
       {kUpCode, kLeftCode}},
      {"without the kitty flags a CSI key is a legacy strike",
       false,
       {{0, true, KeyEvent{key::kUp, press, true, false}}, look(120)},
       {kUpCode, kUpCode | kRel}},
      {"an event type makes a key exact even without the kitty flags",
       false,
       {exact(0, key::kUp, press), look(500)},
       {kUpCode}},
      {"a legacy strike is held for its window", true, {legacy(0, 'a'), look(119)}, {30}},
      {"a legacy key's byte ends another's hold",
       false,
       {legacy(0, key::kUp), legacy(30, key::kLeft), look(60)},
       {kUpCode, kUpCode | kRel, kLeftCode}},
      {"a key with no scan code gives nothing", true, {exact(0, 0x2603, press)}, {}},
      {"an exact key with neither repeat nor release is let go after a second",
       true,
       {exact(0, key::kUp, press), look(999), look(1000)},
       {kUpCode, kUpCode | kRel}},
      {"a repeat keeps it down",
       true,
       {exact(0, key::kUp, press), exact(900, key::kUp, repeat), look(1800)},
       {kUpCode, kUpCode}},
      {"the release that comes after all is not given twice",
       true,
       {exact(0, key::kUp, press), look(1000), exact(1200, key::kUp, release), look(1300)},
       {kUpCode, kUpCode | kRel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDelivery d;
    std::vector<std::uint8_t> out;
    for (const Step& s : c.steps) {
      const auto t = static_cast<std::int64_t>(s.at_ms * kMs);
      if (s.event) d.deliver(s.key, c.kitty, t, out);
      // Nothing expires between steps. A case that needs a key let go before a later event has to
      // look in between, as with look(1000) ahead of the release at 1200.
      d.expire(t, out);
    }
    EXPECT_EQ(testing::PrintToString(out), testing::PrintToString(c.bytes));
  }
}

// Shift and Ctrl named in a key's modifier field become the PC's own modifier keys around it.
TEST(KeyDelivery, ModifiersOfAKeyArePutDownAroundIt) {
  constexpr std::uint8_t kShift = 42;
  constexpr std::uint8_t kCtrl = 29;
  constexpr std::uint8_t kRightCode = 77;
  constexpr std::uint8_t kHomeCode = 71;
  struct Case {
    const char* what;
    bool kitty;
    std::vector<Step> steps;
    std::vector<std::uint8_t> bytes;
  };
  const KeyAction press = KeyAction::kPress;
  const KeyAction repeat = KeyAction::kRepeat;
  const KeyAction release = KeyAction::kRelease;
  // Order matters as much as content: modifiers go down before their key and, for legacy strikes,
  // come up after it. The exception is a plain Right at 40 after Shift+Right at 0: Shift comes up
  // before the second Right, and Right itself is not let go in between. In the last case Shift's
  // own press is 1300 ms old at the final look, past the one-second limit, yet it stays down
  // because the arrow's events named it.
  const Case cases[] = {
      {"legacy Shift+Right: Shift down first, up with the key's hold",
       false,
       {legacy_with(0, key::kRight, mod::kShift), look(119), look(120)},
       {kShift, kRightCode, kRightCode | kRel, kShift | kRel}},
      {"legacy repeats keep Shift down once",
       false,
       {legacy_with(0, key::kRight, mod::kShift), legacy_with(40, key::kRight, mod::kShift),
        legacy_with(80, key::kRight, mod::kShift), look(400)},
       {kShift, kRightCode, kRightCode, kRightCode, kRightCode | kRel, kShift | kRel}},
      {"legacy Ctrl+Shift",
       false,
       {legacy_with(0, key::kUp, mod::kShift | mod::kCtrl), look(400)},
       {kShift, kCtrl, kUpCode, kUpCode | kRel, kShift | kRel, kCtrl | kRel}},
      {"legacy: a plain key after a shifted one ends both holds first",
       false,
       {legacy_with(0, key::kRight, mod::kShift), legacy(30, key::kHome), look(400)},
       {kShift, kRightCode, kRightCode | kRel, kShift | kRel, kHomeCode, kHomeCode | kRel}},
      {"legacy: Shift let go while the arrow repeats",
       false,
       {legacy_with(0, key::kRight, mod::kShift), legacy(40, key::kRight), look(400)},
       {kShift, kRightCode, kShift | kRel, kRightCode, kRightCode | kRel}},
      {"legacy: Alt is left as it came",
       false,
       {legacy_with(0, key::kRight, mod::kAlt), look(400)},
       {kRightCode, kRightCode | kRel}},
      {"legacy: a Shift key held as a key of its own is down again before the arrow",
       false,
       {legacy(0, key::kLeftShift), legacy_with(30, key::kRight, mod::kShift), look(400)},
       {kShift, kShift | kRel, kShift, kRightCode, kRightCode | kRel, kShift | kRel}},
      {"kitty: Shift reported as a key is not put down twice",
       true,
       {exact(0, key::kLeftShift, press), exact_with(10, key::kRight, press, mod::kShift),
        exact_with(200, key::kRight, release, mod::kShift),
        exact_with(300, key::kLeftShift, release, mod::kShift)},
       {kShift, kRightCode, kRightCode | kRel, kShift | kRel}},
      {"kitty: Ctrl never reported as a key is put down with the arrow",
       true,
       {exact_with(0, key::kRight, press, mod::kCtrl),
        exact_with(200, key::kRight, release, mod::kCtrl)},
       {kCtrl, kRightCode, kRightCode | kRel}},
      {"kitty: repeats naming Shift keep it from counting as stuck",
       true,
       {exact(0, key::kLeftShift, press), exact_with(600, key::kRight, press, mod::kShift),
        exact_with(1200, key::kRight, repeat, mod::kShift), look(1300)},
       {kShift, kRightCode, kRightCode}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDelivery d;
    std::vector<std::uint8_t> out;
    for (const Step& s : c.steps) {
      const auto t = static_cast<std::int64_t>(s.at_ms * kMs);
      if (s.event) d.deliver(s.key, c.kitty, t, out);
      d.expire(t, out);
    }
    EXPECT_EQ(testing::PrintToString(out), testing::PrintToString(c.bytes));
  }
}

TEST(KeyDelivery, DeadlineIsTheNextReleaseDue) {
  KeyDelivery d;
  std::vector<std::uint8_t> out;
  EXPECT_EQ(d.deadline(), kit::kNoDeadline);
  d.deliver(KeyEvent{key::kUp, KeyAction::kPress, true, true}, true, 0, out);
  d.deliver(KeyEvent{key::kUp, KeyAction::kRelease, true, true}, true, 10 * kMs, out);
  // The release came at 10 ms but is due at 75, counted from the press at 0.
  EXPECT_EQ(d.deadline(), KeyDelivery::kMinHoldNs);
  // This strike would end at 20 + 120 = 140 ms. It leaves the exact Up alone, so the earlier 75
  // stays the deadline.
  d.deliver(KeyEvent{'a', KeyAction::kPress, false, false}, true, 20 * kMs, out);
  EXPECT_EQ(d.deadline(), KeyDelivery::kMinHoldNs) << "before the legacy window ends";
  // Gives out Up's release, which leaves only the strike to wait for.
  d.expire(KeyDelivery::kMinHoldNs, out);
  EXPECT_EQ(d.deadline(), 20 * kMs + LegacyHold::kWindowNs);
}

}  // namespace
}  // namespace vorline::terminal
