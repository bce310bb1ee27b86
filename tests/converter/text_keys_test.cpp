// The text-mode key decision: the order of the tests, the repeat gate and the hold-over of
// Enter from the grab.

#include "converter/text_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/keyboard.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

namespace K = kit::scan;
using C = TextCommand;

// Marks the key of `scan_code` down in its row of the table.
void press(KeySnapshot& s, int scan_code) { s.down.at(text_key_row(scan_code)) = true; }

KeySnapshot snapshot(std::initializer_list<int> down, int last_key, std::uint16_t now) {
  KeySnapshot s;
  for (const int k : down) press(s, k);
  s.last_key = last_key;
  s.now = now;
  return s;
}

// Gates as they are once every key has been seen up, so that Enter is no longer held over.
TextKeyGates settled_gates() {
  return decide_text_command(snapshot({}, 0, 0), initial_text_gates(), 8).gates;
}

struct OrderCase {
  const char* name;
  std::vector<int> down;  // scan codes
  int last_key;
  std::int16_t detail;
  TextCommand expected;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class TextOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TextOrderTest, FirstTestThatAppliesActs) {
  const OrderCase& c = GetParam();
  KeySnapshot s = snapshot({}, c.last_key, 100);
  for (const int k : c.down) press(s, k);
  EXPECT_EQ(decide_text_command(s, settled_gates(), c.detail).command, c.expected);
}

constexpr int kEsc = kit::scan::kEsc;

INSTANTIATE_TEST_SUITE_P(
    Table, TextOrderTest,
    ::testing::Values(
        OrderCase{"nothing", {}, 0, 8, C::kNone},
        OrderCase{"space_before_all",
                  {K::kSpace, K::kLeft, K::kRight, K::kN, K::kEnter},
                  kEsc,
                  5,
                  C::kReclip},
        OrderCase{"left_before_right", {K::kLeft, K::kRight, K::kUp}, 0, 5, C::kRotateLeft},
        OrderCase{"right_before_up", {K::kRight, K::kUp, K::kDown}, 0, 5, C::kRotateRight},
        OrderCase{"up_before_down", {K::kUp, K::kDown}, 0, 5, C::kDetailUp},
        OrderCase{"up_at_8_falls_through_to_down", {K::kUp, K::kDown}, 0, 8, C::kDetailDown},
        OrderCase{"up_at_8_alone", {K::kUp}, 0, 8, C::kNone},
        OrderCase{"up_at_8_then_n", {K::kUp, K::kN}, 0, 8, C::kReverse},
        OrderCase{"down_at_1_falls_through_to_esc", {K::kDown}, kEsc, 1, C::kQuit},
        OrderCase{"down_before_esc", {K::kDown}, kEsc, 2, C::kDetailDown},
        OrderCase{"esc_before_n", {K::kN, K::kEnter}, kEsc, 8, C::kQuit},
        OrderCase{"esc_need_not_be_held", {}, kEsc, 8, C::kQuit},
        OrderCase{"other_last_key_is_not_esc", {}, kit::scan::kN, 8, C::kNone},
        OrderCase{"q_quits_as_esc", {}, kit::scan::kQ, 8, C::kQuit},
        OrderCase{"q_before_n", {K::kN, K::kEnter}, kit::scan::kQ, 8, C::kQuit},
        OrderCase{"n_before_enter", {K::kN, K::kEnter}, 0, 8, C::kReverse},
        OrderCase{"enter", {K::kEnter}, 0, 8, C::kWrite}),
    test::CaseName());

// The rule behind the order, over every pair of rows of the key table: with both keys
// showing, the earlier row acts, whichever keys the table holds. Detail 5 lets Up and Down
// both apply.
TEST(TextKeyTable, EachRowActsAloneAndBeforeEveryLaterRow) {
  auto showing = [](KeySnapshot& s, const TextKey& key) {
    if (key.repeat == KeyRepeat::kLastPressed) {
      s.last_key = key.scan_code;
    } else {
      press(s, key.scan_code);
    }
  };
  for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
    KeySnapshot alone = snapshot({}, 0, 100);
    showing(alone, kTextKeys[i]);
    EXPECT_EQ(decide_text_command(alone, settled_gates(), 5).command, kTextKeys[i].command)
        << kTextKeys[i].name;
    for (std::size_t j = i + 1; j < kTextKeys.size(); ++j) {
      KeySnapshot both = alone;
      showing(both, kTextKeys[j]);
      EXPECT_EQ(decide_text_command(both, settled_gates(), 5).command, kTextKeys[i].command)
          << kTextKeys[i].name << " with " << kTextKeys[j].name;
    }
  }
}

// Feeds a sequence of passes, one snapshot each, and collects the commands.
std::vector<TextCommand> run_passes(const std::vector<KeySnapshot>& passes, std::int16_t detail,
                                    TextKeyGates gates) {
  std::vector<TextCommand> out;
  for (const KeySnapshot& s : passes) {
    const TextDecision d = decide_text_command(s, gates, detail);
    out.push_back(d.command);
    gates = d.gates;
  }
  return out;
}

TEST(TextRepeatGate, HeldKeyActsOnceThenRepeatsAfterTheDelay) {
  // Left held from tick 10: acts at once, waits out ticks 11..16, acts on every pass from
  // tick 17 (7 ticks after it was first seen).
  std::vector<KeySnapshot> passes;
  for (std::uint16_t t = 10; t <= 19; ++t) passes.push_back(snapshot({K::kLeft}, 0, t));
  const std::vector<TextCommand> expected = {
      C::kRotateLeft, C::kNone, C::kNone,       C::kNone,       C::kNone,
      C::kNone,       C::kNone, C::kRotateLeft, C::kRotateLeft, C::kRotateLeft};
  EXPECT_EQ(run_passes(passes, 8, settled_gates()), expected);
}

TEST(TextRepeatGate, SeveralPassesInOneTickActOnce) {
  std::vector<KeySnapshot> passes(5, snapshot({K::kN}, 0, 40));
  const auto got = run_passes(passes, 8, settled_gates());
  EXPECT_EQ(got.front(), C::kReverse);
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i], C::kNone) << "pass " << i;
}

TEST(TextRepeatGate, ReleaseAndPressAgainActsAtOnce) {
  const std::vector<KeySnapshot> passes = {snapshot({K::kRight}, 0, 5), snapshot({}, 0, 6),
                                           snapshot({K::kRight}, 0, 6)};
  const std::vector<TextCommand> expected = {C::kRotateRight, C::kNone, C::kRotateRight};
  EXPECT_EQ(run_passes(passes, 8, settled_gates()), expected);
}

TEST(TextRepeatGate, KeyWaitingOutItsDelayLetsLaterTestsAct) {
  // Left is held and waiting; N pressed meanwhile acts at its first pass.
  const std::vector<KeySnapshot> passes = {snapshot({K::kLeft}, 0, 0),
                                           snapshot({K::kLeft, K::kN}, 0, 2),
                                           snapshot({K::kLeft, K::kN}, 0, 3)};
  const std::vector<TextCommand> expected = {C::kRotateLeft, C::kReverse, C::kNone};
  EXPECT_EQ(run_passes(passes, 8, settled_gates()), expected);
}

TEST(TextRepeatGate, KeyPassedOverKeepsItsFirstAction) {
  // N goes down while Left acts on every pass; when Left is let go N acts at once, however
  // short the time since it went down.
  const std::vector<KeySnapshot> passes = {snapshot({K::kLeft}, 0, 0), snapshot({K::kLeft}, 0, 7),
                                           snapshot({K::kLeft, K::kN}, 0, 8),
                                           snapshot({K::kN}, 0, 9)};
  const std::vector<TextCommand> expected = {C::kRotateLeft, C::kRotateLeft, C::kRotateLeft,
                                             C::kReverse};
  EXPECT_EQ(run_passes(passes, 8, settled_gates()), expected);
}

TEST(TextRepeatGate, UpHeldAtTheTopActsOnceDetailAllowsIt) {
  // Up at detail 8 does not apply and is not spent: after Down lowers the detail, the still
  // held Up acts at once.
  TextKeyGates gates = settled_gates();
  TextDecision d = decide_text_command(snapshot({K::kUp}, 0, 0), gates, 8);
  EXPECT_EQ(d.command, C::kNone);
  d = decide_text_command(snapshot({K::kUp}, 0, 1), d.gates, 7);
  EXPECT_EQ(d.command, C::kDetailUp);
}

TEST(TextRepeatGate, DelayCountsModulo65536) {
  const std::vector<KeySnapshot> passes = {
      snapshot({K::kRight}, 0, 65533), snapshot({K::kRight}, 0, 65535), snapshot({K::kRight}, 0, 3),
      snapshot({K::kRight}, 0, 4)};
  const std::vector<TextCommand> expected = {C::kRotateRight, C::kNone, C::kNone, C::kRotateRight};
  EXPECT_EQ(run_passes(passes, 8, settled_gates()), expected);
}

TEST(TextRepeatGate, RepeatingKeyKeepsRepeatingAcrossACounterWrap) {
  // Held for 65536 ticks the modular count reads small again; the repeat must not pause.
  TextKeyGates gates = settled_gates();
  TextDecision d = decide_text_command(snapshot({K::kRight}, 0, 100), gates, 8);
  d = decide_text_command(snapshot({K::kRight}, 0, 107), d.gates, 8);
  ASSERT_EQ(d.command, C::kRotateRight);
  d = decide_text_command(snapshot({K::kRight}, 0, 101), d.gates, 8);  // 65537 ticks later
  EXPECT_EQ(d.command, C::kRotateRight);
}

// c copies once a press and never repeats; seen first with Ctrl down it is Ctrl-C, and that
// press stays spent when Ctrl is let go before it.
TEST(TextPlainPress, CopiesOncePerPressAndNeverWithCtrl) {
  struct Pass {
    bool c;
    bool ctrl;
    std::uint16_t now;
    TextCommand want;
  };
  struct Case {
    const char* name;
    std::vector<Pass> passes;
  };
  const Case cases[] = {
      {"held past the repeat delay",
       {{true, false, 0, C::kCopy},
        {true, false, 3, C::kNone},
        {true, false, 7, C::kNone},
        {true, false, 30, C::kNone}}},
      {"pressed again",
       {{true, false, 0, C::kCopy}, {false, false, 1, C::kNone}, {true, false, 2, C::kCopy}}},
      {"ctrl_c, then Ctrl let go first",
       {{true, true, 0, C::kNone}, {true, false, 1, C::kNone}, {true, false, 9, C::kNone}}},
      {"ctrl_c, then c alone",
       {{true, true, 0, C::kNone}, {false, false, 1, C::kNone}, {true, false, 2, C::kCopy}}},
      {"Ctrl let go, then c", {{false, true, 0, C::kNone}, {true, false, 1, C::kCopy}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextKeyGates gates = settled_gates();
    for (const Pass& pass : c.passes) {
      KeySnapshot s = snapshot(
          pass.c ? std::initializer_list<int>{K::kC} : std::initializer_list<int>{}, 0, pass.now);
      s.ctrl = pass.ctrl;
      const TextDecision d = decide_text_command(s, gates, 8);
      EXPECT_EQ(d.command, pass.want) << "tick " << pass.now;
      gates = d.gates;
    }
  }
}

TEST(TextEnterHoldOver, EnterDownWhenTextModeBeginsWaitsForAFreshPress) {
  std::vector<KeySnapshot> passes;
  for (std::uint16_t t = 0; t < 20; ++t) passes.push_back(snapshot({K::kEnter}, 0, t));
  passes.push_back(snapshot({}, 0, 20));
  passes.push_back(snapshot({K::kEnter}, 0, 21));
  const auto got = run_passes(passes, 8, initial_text_gates());
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(got[i], C::kNone) << "pass " << i;
  EXPECT_EQ(got[20], C::kNone);
  EXPECT_EQ(got[21], C::kWrite);
}

TEST(TextEnterHoldOver, EnterUpWhenTextModeBeginsWritesOnItsFirstPress) {
  const std::vector<KeySnapshot> passes = {snapshot({}, 0, 0), snapshot({K::kEnter}, 0, 1)};
  const std::vector<TextCommand> expected = {C::kNone, C::kWrite};
  EXPECT_EQ(run_passes(passes, 8, initial_text_gates()), expected);
}

TEST(TextEnterHoldOver, OtherKeysHeldWhenTextModeBeginsActAtOnce) {
  // An arrow still held from capture mode acts in text mode, as designed.
  const auto got = run_passes({snapshot({K::kRight, K::kEnter}, 0, 0)}, 8, initial_text_gates());
  EXPECT_EQ(got.front(), C::kRotateRight);
}

}  // namespace
}  // namespace vorline::converter
