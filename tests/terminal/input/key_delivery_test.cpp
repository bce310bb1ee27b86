#include "terminal/input/key_delivery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/input/scan_codes.h"

namespace vorline::terminal {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::uint8_t kRel = 0x80;
constexpr std::uint8_t kUpCode = 72;  // the PC's scan code for Up
constexpr std::uint8_t kLeftCode = 75;

// A key event read at a time, or (no event) only a look at what has expired by then.
struct Step {
  double at_ms;
  bool event = false;
  KeyEvent key{};
};

Step exact(double at_ms, std::uint32_t k, KeyAction action) {
  return {at_ms, true, KeyEvent{k, action, true, true}};
}
Step legacy(double at_ms, std::uint32_t k) {
  return {at_ms, true, KeyEvent{k, KeyAction::kPress, false, false}};
}
Step look(double at_ms) { return {at_ms}; }

TEST(KeyDelivery, PressesAndReleasesFollowTheRules) {
  struct Case {
    const char* what;
    bool kitty;
    std::vector<Step> steps;
    std::vector<std::uint8_t> bytes;  // everything given out, in order
  };
  const KeyAction press = KeyAction::kPress;
  const KeyAction repeat = KeyAction::kRepeat;
  const KeyAction release = KeyAction::kRelease;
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
  EXPECT_EQ(d.deadline(), KeyDelivery::kMinHoldNs);
  d.deliver(KeyEvent{'a', KeyAction::kPress, false, false}, true, 20 * kMs, out);
  EXPECT_EQ(d.deadline(), KeyDelivery::kMinHoldNs) << "before the legacy window ends";
  d.expire(KeyDelivery::kMinHoldNs, out);
  EXPECT_EQ(d.deadline(), 20 * kMs + LegacyHold::kWindowNs);
}

}  // namespace
}  // namespace vorline::terminal
