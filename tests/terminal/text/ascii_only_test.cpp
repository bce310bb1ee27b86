#include "terminal/text/ascii_only.h"

#include <gtest/gtest.h>

#include <string>

namespace vorline::terminal {
namespace {

TEST(AsciiOnly, EachCharacterOutsideAsciiIsOneQuestionMark) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"Enter writes out.txt", "Enter writes out.txt"},
      {"caf\xc3\xa9.txt", "caf?.txt"},     // two bytes
      {"\xe2\x96\x80\xe2\x96\x84", "??"},  // the half blocks
      {"\xf0\x9f\x98\x80!", "?!"},         // four bytes
      {"\xe9t\xe9", "?t?"},                // Latin-1 bytes, no UTF-8
      {"\xc3", "?"},                       // cut short at the end
      {"\xe2\x96"
       "A",
       "?A"},              // cut short before ASCII
      {"\x80\x80", "??"},  // stray continuation bytes
      {"\\033 stays", "\\033 stays"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii_only(c.text), c.want) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace vorline::terminal
