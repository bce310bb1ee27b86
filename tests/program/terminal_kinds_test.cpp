// Terminals the takeover must treat apart: TERM=dumb, one without UTF-8, one that answers
// nothing.

#include <gtest/gtest.h>

#include "program/pty_program.h"

namespace vorline::test {
namespace {

// A terminal that is no screen at all is refused before a byte is sent to it.
TEST_F(PtyTest, TermDumbIsRefusedBeforeAnythingIsWritten) {
  PtyOptions o = options(false);
  o.term = "dumb";
  PtyProcess p(o);
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  const std::string out = p.output();
  EXPECT_NE(out.find("vorline: this terminal (TERM=dumb) cannot show the picture"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << testing::PrintToString(out);
  EXPECT_TRUE(same_settings(p.settings(), p.initial_settings()));
}

// In a locale without UTF-8 the bytes 0x80-0x9f are controls (0x84 moves the cursor down,
// 0x96 protects characters from erasing): the picture comes as spaces on their colours, the
// hints and the closing lines in ASCII, and nothing above 0x7f reaches the terminal.
TEST_F(PtyTest, WithoutUtf8NoByteAboveAsciiReachesTheTerminal) {
  const char* locales[] = {"LC_ALL=C", "LC_ALL=POSIX"};
  for (const char* locale : locales) {
    SCOPED_TRACE(locale);
    const fs::path out_path = dir_ / "caf\xc3\xa9.txt";
    fs::remove(out_path);
    PtyOptions o = options(false);
    o.args = {picture_path().string(), out_path.filename().string()};
    o.environment.push_back(locale);
    PtyProcess p(o);
    ASSERT_TRUE(p.wait_for("\x1b[48;5;"));  // the picture's first background
    p.send("\x1b[C");
    let_go();
    const std::size_t mark = p.output_size();
    p.send("\r");
    EXPECT_FALSE(wait_text(p, mark).empty());
    p.send("\r");
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // What the device sent; the program's own message after it (on standard error) is not
    // the terminal device's.
    const std::string all = p.output();
    const std::string out = all.substr(0, all.find("vorline: wrote"));
    const auto high = std::find_if(out.begin(), out.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_EQ(high, out.end())
        << "at byte " << (high - out.begin()) << ": "
        << testing::PrintToString(out.substr(
               static_cast<std::size_t>(std::max<long>(0, high - out.begin() - 20)), 40));
    EXPECT_NE(out.find("caf?.txt"), std::string::npos) << "the hint names the file in ASCII";
    EXPECT_EQ(read_file(out_path).size(), 1944u);
    expect_restored(p);
  }
}

// A terminal that answers nothing (not even DA1, which every terminal answers) is waited for
// once, and not asked again: it gets the text blocks, and the keys work.
TEST_F(PtyTest, ATerminalThatAnswersNothingIsAskedOnce) {
  PtyOptions o = options(false);
  o.silent = true;
  PtyProcess p(o);
  wait_capture_screen(p);
  EXPECT_EQ(p.modes().attribute_queries, 1);
  EXPECT_EQ(p.modes().kitty_graphics_queries, 0);
  p.send("\x1b");
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_restored(p);
}

}  // namespace
}  // namespace vorline::test
