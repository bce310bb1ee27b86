// SGR mouse reports as the terminal sends them: framed by the key decoder as replies, never
// keys, and read into events.

#include "terminal/input/mouse_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "terminal/input/key_decoder.h"

namespace vorline::terminal {
namespace {

using E = MouseEvent;

MouseReport at(E event, int button, int col, int row) {
  MouseReport m;
  m.event = event;
  m.button = button;
  m.col = col;
  m.row = row;
  return m;
}
// Up is y -1, down y 1 and right x 1. The button stays 0, since a wheel report names a direction
// instead.
MouseReport wheel(int x, int y, int col, int row, bool shift = false) {
  MouseReport m = at(E::kWheel, 0, col, row);
  m.wheel_x = x;
  m.wheel_y = y;
  m.shift = shift;
  return m;
}
MouseReport with_mods(MouseReport m, bool shift, bool alt, bool ctrl) {
  m.shift = shift;
  m.alt = alt;
  m.ctrl = ctrl;
  return m;
}

TEST(MouseReport, EachReportIsOneReplyAndReadsAsThisEvent) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<MouseReport> report;
  };
  // The first number is a sum: 4 for Shift, 8 for Alt, 16 for Ctrl, 32 for motion, and 64 and up
  // for the wheel. So 69 = 64 + 1 + 4 is Shift with wheel down, and 28 = 4 + 8 + 16 is the left
  // button with all three. The final M or m tells press from release.
  const Case cases[] = {
      {"left press", "\x1b[<0;10;5M", at(E::kPress, 0, 10, 5)},
      {"left release", "\x1b[<0;10;5m", at(E::kRelease, 0, 10, 5)},
      {"right press", "\x1b[<2;1;1M", at(E::kPress, 2, 1, 1)},
      {"drag with the left button (mode 1002)", "\x1b[<32;200;60M", at(E::kMotion, 0, 200, 60)},
      {"wheel up", "\x1b[<64;3;4M", wheel(0, -1, 3, 4)},
      {"wheel down", "\x1b[<65;3;4M", wheel(0, 1, 3, 4)},
      {"Shift+wheel down", "\x1b[<69;3;4M", wheel(0, 1, 3, 4, true)},
      {"wheel right", "\x1b[<67;3;4M", wheel(1, 0, 3, 4)},
      {"Shift, Alt and Ctrl with a press", "\x1b[<28;7;8M",
       with_mods(at(E::kPress, 0, 7, 8), true, true, true)},
      {"a large window's cell", "\x1b[<0;1000;500M", at(E::kPress, 0, 1000, 500)},
      // Replies that are not mouse reports, and reports that say nothing usable.
      {"column 0", "\x1b[<0;0;5M", std::nullopt},
      {"two numbers", "\x1b[<0;5M", std::nullopt},
      {"no marker: a cursor key's form", "\x1b[0;10;5M", std::nullopt},
      {"a wheel release", "\x1b[<64;3;4m", std::nullopt},
      {"no button pressed", "\x1b[<3;3;4M", std::nullopt},
      {"an extra button", "\x1b[<128;3;4M", std::nullopt},
      {"a kitty flags reply", "\x1b[?11u", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder d;
    Decoded out;
    d.feed(c.bytes, 0, out);
    // Moves past the timeout before looking, so that keys given out late would be seen too.
    d.expire(KeyDecoder::kStringTimeoutNs, out);
    EXPECT_TRUE(out.keys.empty()) << out.keys.size() << " keys";
    // Has to stop the test on failure, because replies[0] is read next. The rejected rows must
    // also arrive as one reply; only reading them gives nullopt.
    ASSERT_EQ(out.replies.size(), 1U);
    EXPECT_EQ(read_mouse_report(out.replies[0]), c.report);
  }
}

// A report cut by a read, one broken off, and reports among keys: never a key of their own.
TEST(MouseReport, CutAndMixedReportsAreNeverKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;  // 1 ms apart
    int reports;
    std::vector<std::uint32_t> keys;
  };
  // In the second case a lone ESC ends the first read, and it must not turn into an Escape key
  // when the rest comes 1 ms later.
  const Case cases[] = {
      {"cut in two reads", {"\x1b[<0;1", "0;5M"}, 1, {}},
      {"cut after the ESC", {"\x1b", "[<32;11;5M"}, 1, {}},
      {"two reports in one read", {"\x1b[<0;10;5M\x1b[<0;10;5m"}, 2, {}},
      {"between keys", {"a\x1b[<65;3;4Mb"}, 1, {'a', 'b'}},
      {"the rest never comes", {"\x1b[<0;10;"}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder d;
    Decoded out;
    std::int64_t t = 0;
    for (const std::string& r : c.reads) {
      d.feed(r, t, out);
      t += 1'000'000;
    }
    // After the loop t is already 1 ms past the last read, so the full timeout has run out even
    // for a sequence begun in that read.
    d.expire(t + KeyDecoder::kStringTimeoutNs, out);
    std::vector<std::uint32_t> keys;
    for (const KeyEvent& k : out.keys) keys.push_back(k.key);
    EXPECT_EQ(keys, c.keys);
    int reports = 0;
    // Only replies that read as mouse reports count, so the broken-off case asks for no report and
    // no keys but leaves open whether some other reply was given.
    for (const Reply& r : out.replies) reports += read_mouse_report(r) ? 1 : 0;
    EXPECT_EQ(reports, c.reports);
  }
}

}  // namespace
}  // namespace vorline::terminal
