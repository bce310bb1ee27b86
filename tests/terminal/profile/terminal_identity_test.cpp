#include "terminal/profile/terminal_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terminal/device/terminal_device.h"
#include "terminal/input/reply.h"
#include "terminal/profile/graphics_probe.h"
#include "terminal/profile/quirks.h"

namespace vorline::terminal {
namespace {

TEST(TerminalIdentity, FromTheEnvironment) {
  struct Case {
    const char* what;
    Environment env;
    TerminalIdentity want;
  };
  const Case cases[] = {
      {"xterm", {.term = "xterm-256color"}, {"xterm", "", "xterm-256color", ""}},
      {"kitty's own TERM", {.term = "xterm-kitty"}, {"kitty", "", "xterm-kitty", ""}},
      {"TERM_PROGRAM before TERM",
       {.term = "xterm-256color", .term_program = "WezTerm", .term_program_version = "20230712"},
       {"wezterm", "20230712", "xterm-256color", ""}},
      {"macOS program name", {.term_program = "iTerm.app"}, {"iterm", "", "", ""}},
      {"tmux",
       {.term = "tmux-256color",
        .term_program = "tmux",
        .term_program_version = "3.3a",
        .tmux = "/tmp/tmux-0/default,1,0"},
       {"tmux", "3.3a", "tmux-256color", "tmux"}},
      {"screen by STY",
       {.term = "xterm", .sty = "12.pts-0.host"},
       {"xterm", "", "xterm", "screen"}},
      {"screen by TERM",
       {.term = "screen.xterm-256color"},
       {"screen", "", "screen.xterm-256color", "screen"}},
      {"Linux console", {.term = "linux"}, {"linux", "", "linux", ""}},
      {"nothing set", {}, {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(identity_from_environment(c.env), c.want) << c.what;
  }
}

TEST(TerminalIdentity, XtversionNamesTheTerminal) {
  struct Case {
    std::string bytes;
    bool taken;
    const char* name;
    const char* version;
    const char* multiplexer;
  };
  const Case cases[] = {
      {"\x1bP>|XTerm(379)\x1b\\", true, "xterm", "379", ""},
      {"\x1bP>|kitty(0.26.5)\x1b\\", true, "kitty", "0.26.5", ""},
      {"\x1bP>|WezTerm 20230712-072601-f4abf8fd\x1b\\", true, "wezterm", "20230712-072601-f4abf8fd",
       ""},
      {"\x1bP>|tmux 3.3a\x1b\\", true, "tmux", "3.3a", "tmux"},
      {"\x1bP>|foot\x1b\\", true, "foot", "", ""},
      {"\x1bP>|\x1b\\", false, "before", "1", ""},
      {"\x1bP1$r0m\x1b\\", false, "before", "1", ""},
      {"\x1b_Gi=31;OK\x1b\\", false, "before", "1", ""},
  };
  for (const Case& c : cases) {
    TerminalIdentity id{"before", "1", "xterm-256color", ""};
    EXPECT_EQ(take_xtversion(parse_reply(c.bytes), id), c.taken) << c.bytes.substr(1);
    EXPECT_EQ(id.name, c.name);
    EXPECT_EQ(id.version, c.version);
    EXPECT_EQ(id.multiplexer, c.multiplexer);
  }
}

TEST(Quirks, EachTerminalGetsItsRows) {
  struct Case {
    const char* what;
    TerminalIdentity id;
    Quirks want;
  };
  const Case cases[] = {
      {"xterm", {"xterm", "379", "xterm-256color", ""}, {}},
      {"Linux console",
       {"linux", "", "linux", ""},
       {.prints_unknown_strings = true, .no_title_stack = true, .eight_backgrounds = true}},
      {"Linux console, 16 colours",
       {"linux", "", "linux-16color", ""},
       {.prints_unknown_strings = true, .no_title_stack = true, .eight_backgrounds = true}},
      {"tmux",
       {"tmux", "3.3a", "tmux-256color", "tmux"},
       {.blocks_pixels = true, .no_title_stack = true}},
      {"screen",
       {"xterm", "", "xterm", "screen"},
       {.blocks_pixels = true, .no_title_stack = true, .no_direct_colour = true}},
      {"kitty", {"kitty", "0.26.5", "xterm-kitty", ""}, {}},
      {"kitty by TERM alone", {"kitty", "", "xterm-kitty", ""}, {}},
      {"foot", {"foot", "1.13.1", "foot", ""}, {}},
      {"alacritty", {"alacritty", "", "alacritty", ""}, {}},
      // TERM=xterm-256color without an XTVERSION answer: zutty, VTE or konsole as well.
      {"xterm by TERM alone", {"xterm", "", "xterm-256color", ""}, {.no_title_stack = true}},
      {"urxvt",
       {"rxvt", "", "rxvt-unicode-256color", ""},
       {.no_title_stack = true, .no_direct_colour = true}},
      {"st",
       {"st", "", "st-256color", ""},
       {.no_title_stack = true, .ignores_private_marker = true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quirks_for(c.id), c.want) << c.what;
  }
}

TEST(Quirks, EveryRowSaysWhoNeedsItAndWhereItIsHandled) {
  for (const QuirkRow& row : quirk_table()) {
    SCOPED_TRACE(row.what);
    EXPECT_NE(std::string(row.needed_by), "");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(VORLINE_SOURCE_DIR) / row.home));
  }
}

TEST(TakeoverQueries, OneBurstEndedByDa1) {
  const std::string full = takeover_queries(Quirks{});
  const std::string linux_console = takeover_queries(Quirks{.prints_unknown_strings = true});
  const std::string multiplexer = takeover_queries(Quirks{.blocks_pixels = true});
  EXPECT_TRUE(full.starts_with("\x1b[?u\x1b_Gi=31,"));
  EXPECT_TRUE(full.ends_with(std::string(kXtversionQuery) + "\x1b[c"));
  // The Linux console is asked nothing it could print.
  EXPECT_EQ(linux_console, "\x1b[?u\x1b[c");
  // tmux and GNU screen are asked who they are, and no graphics question.
  EXPECT_EQ(multiplexer, "\x1b[?u" + std::string(kXtversionQuery) + "\x1b[c");
  // st would move the cursor on CSI ? u and scroll the user's screen on XTSMGRAPHICS: it
  // gets every question but those.
  const std::string st = takeover_queries(Quirks{.ignores_private_marker = true});
  EXPECT_NE(full.find(kSixelGeometryQueries), std::string::npos);
  EXPECT_EQ(st, std::string(kKittyGraphicsQuery) + std::string(kCellSizeQueries) +
                    std::string(kXtversionQuery) + "\x1b[c");
}

}  // namespace
}  // namespace vorline::terminal
