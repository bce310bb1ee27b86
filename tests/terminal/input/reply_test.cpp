/*
 * Runs a table of terminal replies, escape byte included, through parse_reply and compares the
 * result field by field. The table mixes control sequences, which yield parameters, with string
 * replies, which yield a body.
 */
#include "terminal/input/reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorline::terminal {
namespace {

TEST(Reply, ParsedOnceIntoItsFields) {
  struct Case {
    std::string bytes;
    char introducer;
    char marker;
    std::string intermediates;
    char final_byte;
    // False, with numbers left empty, when a parameter is malformed, as in "6;2>;1", and for
    // replies without a parameter list.
    bool numeric;
    // An empty parameter reads as 0, so "?62;" gives {62, 0}; "2:3" keeps only the 2; an oversized
    // value stops at kNumberLimit.
    std::vector<int> numbers;
    // Excludes the terminator, be it ESC backslash or BEL.
    std::string body;
  };
  const Case cases[] = {
      {"\x1b[?64;1;2;6c", '[', '?', "", 'c', true, {64, 1, 2, 6}, ""},
      {"\x1b[?62;c", '[', '?', "", 'c', true, {62, 0}, ""},
      {"\x1b[6;19;8t", '[', 0, "", 't', true, {6, 19, 8}, ""},
      {"\x1b[?1049;2$y", '[', '?', "$", 'y', true, {1049, 2}, ""},
      {"\x1b[1;2:3u", '[', 0, "", 'u', true, {1, 2}, ""},
      {"\x1b[6;2>;1t", '[', 0, "", 't', false, {}, ""},
      {"\x1b[?1;0;99999999999999S", '[', '?', "", 'S', true, {1, 0, kNumberLimit}, ""},
      {"\x1b_Gi=31;OK\x1b\\", '_', 0, "", 0, false, {}, "Gi=31;OK"},
      {"\x1b]11;rgb:0000/0000/0000\x07", ']', 0, "", 0, false, {}, "11;rgb:0000/0000/0000"},
      {"\x1bP>|kitty(0.26.5)\x1b\\", 'P', 0, "", 0, false, {}, ">|kitty(0.26.5)"},
      {"\x1bOx", 'O', 0, "", 'x', false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(1));
    const Reply r = parse_reply(c.bytes);
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_EQ(r.introducer, c.introducer);
    EXPECT_EQ(r.marker, c.marker);
    EXPECT_EQ(r.intermediates, c.intermediates);
    EXPECT_EQ(r.final_byte, c.final_byte);
    EXPECT_EQ(r.numeric, c.numeric);
    EXPECT_EQ(r.numbers, c.numbers);
    EXPECT_EQ(r.body, c.body);
  }
}

}  // namespace
}  // namespace vorline::terminal
