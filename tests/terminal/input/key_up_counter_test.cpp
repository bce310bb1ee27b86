/*
 * Feeds terminal input to KeyUpCounter read by read and checks how many key presses and releases
 * it counted, leaving out repeats, terminal replies and plain bytes.
 */
#include "terminal/input/key_up_counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorline::terminal {
namespace {

TEST(KeyUpCounter, CountsPressesAndReleasesOfKeysOnly) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;  // the bytes as they came, read by read
    int presses;
    int releases;
  };
  // The number after the colon decides: none or 1 is a press, 2 a repeat, 3 a release. So the
  // arrow case has two presses, ESC [ C and 1:1D, and one release, 1:3C.
  const Case cases[] = {
      {"Enter pressed and released", {"\x1b[13u\x1b[13;1:3u"}, 1, 1},
      {"an arrow without and with its event type", {"\x1b[C", "\x1b[1;1:1D\x1b[1;1:3C"}, 2, 1},
      {"repeats are neither", {"\x1b[1;1:2C\x1b[97;1:2u"}, 0, 0},
      {"shift held over Escape", {"\x1b[57441;2u\x1b[27;2u\x1b[27;2:3u\x1b[57441;2:3u"}, 2, 2},
      {"F5 and Page Down", {"\x1b[15;1:3~\x1b[6;5:3~"}, 0, 2},
      {"a release split between reads", {"\x1b[1", "3;1:", "3u"}, 0, 1},
      {"replies count as nothing", {"\x1b[?11u\x1b[?62;c\x1b[6;20;10t\x1b[1;1R"}, 0, 0},
      {"plain bytes and an ESC that starts nothing", {"abc\r\x1bx\x1b"}, 0, 0},
      {"a sequence cut short by another", {"\x1b[13;1\x1b[27;1:3u"}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyUpCounter counter;
    // One counter takes all reads of a case, so a sequence may end in a later read than it began.
    for (const std::string& r : c.reads) counter.feed(r.data(), r.size());
    EXPECT_EQ(counter.presses(), c.presses);
    EXPECT_EQ(counter.releases(), c.releases);
  }
}

}  // namespace
}  // namespace vorline::terminal
