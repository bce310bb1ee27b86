/*
 * Checks the chain from environment and XTVERSION reply to identity, from identity to quirks, and
 * from quirks to the query strings sent to the terminal. An identity comes from the environment
 * first and may be renamed by a reply; quirks_for maps it to flags; burst_queries reads those
 * flags, and whether the kitty keyboard answered, to choose the questions for the normal and the
 * alternate screen. The stages are tested apart, with the input of each written out in its table,
 * so a failure points at one stage. The quirk table is also checked against the source tree.
 */
#include "terminal/profile/terminal_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terminal/input/reply.h"
#include "terminal/profile/quirks.h"
#include "terminal/profile/reply_readers.h"

namespace vorline::terminal {
namespace {

TEST(TerminalIdentity, FromTheEnvironment) {
  struct Case {
    const char* what;
    Environment env;
    // Name, version, TERM and multiplexer, in that order. TERM is kept as it was set, even where
    // the name was cut out of it.
    TerminalIdentity want;
  };
  // Names are lower case and lose their suffix: iTerm.app becomes iterm and xterm-256color becomes
  // xterm, while xterm-kitty is known as kitty. TERM_PROGRAM goes before TERM, so WezTerm under an
  // xterm TERM is wezterm. STY sets the multiplexer and leaves the name to TERM, whereas
  // screen.xterm-256color sets both to screen.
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
  // The version stands in brackets after the name, as in XTerm(379), or after a space, as in tmux
  // 3.3a. A bare foot is taken too and clears the version, so an old one is not left beside a new
  // name. A body with nothing after >| is refused.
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
    // Filled with marker values, so that a refused reply can be seen to change nothing: the name
    // "before" and the version "1" must still be there.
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
    // Flags left out are expected at their defaults, so a quirk that spreads to another terminal
    // fails that terminal's row.
    Quirks want;
  };
  // A multiplexer changes what the terminal inside it gets: kitty has title_stack and clipboard,
  // but in tmux it keeps direct_colour and gains blocks_pixels. WezTerm in GNU screen has
  // direct_colour and no_direct_colour at once. quirks_for leaves that conflict standing;
  // colour_depth_for settles it, and its own test expects k256 for xterm inside GNU screen.
  const Case cases[] = {
      {"xterm",
       {"xterm", "379", "xterm-256color", ""},
       {.title_stack = true, .direct_colour = true, .sixel_keeps_under_unset = true}},
      {"Linux console",
       {"linux", "", "linux", ""},
       {.prints_unknown_strings = true, .sixteen_colours = true, .eight_backgrounds = true}},
      {"Linux console, 16 colours",
       {"linux", "", "linux-16color", ""},
       {.prints_unknown_strings = true, .sixteen_colours = true, .eight_backgrounds = true}},
      {"tmux", {"tmux", "3.3a", "tmux-256color", "tmux"}, {.blocks_pixels = true}},
      {"screen",
       {"xterm", "", "xterm", "screen"},
       {.blocks_pixels = true, .no_direct_colour = true, .mouse_holds_escape = true}},
      {"kitty",
       {"kitty", "0.26.5", "xterm-kitty", ""},
       {.title_stack = true, .direct_colour = true, .clipboard = true}},
      {"kitty by TERM alone",
       {"kitty", "", "xterm-kitty", ""},
       {.title_stack = true, .direct_colour = true, .clipboard = true}},
      {"kitty inside tmux",
       {"kitty", "0.26.5", "tmux-256color", "tmux"},
       {.blocks_pixels = true, .direct_colour = true}},
      {"foot",
       {"foot", "1.13.1", "foot", ""},
       {.title_stack = true,
        .direct_colour = true,
        .sixel_keeps_under_unset = true,
        .clipboard = true}},
      {"alacritty",
       {"alacritty", "", "alacritty", ""},
       {.title_stack = true, .direct_colour = true, .clipboard = true}},
      // TERM=xterm-256color without an XTVERSION answer: zutty, VTE or konsole as well.
      {"xterm by TERM alone", {"xterm", "", "xterm-256color", ""}, {}},
      {"urxvt", {"rxvt", "", "rxvt-unicode-256color", ""}, {.no_direct_colour = true}},
      {"st",
       {"st", "", "st-256color", ""},
       {.direct_colour = true, .ignores_private_marker = true, .font_block_glyphs = true}},
      {"iTerm2 by TERM_PROGRAM",
       {"iterm", "3.5.0", "xterm-256color", ""},
       {.direct_colour = true, .inline_images = true}},
      {"WezTerm by XTVERSION",
       {"wezterm", "20230712", "xterm-256color", ""},
       {.direct_colour = true, .inline_images = true, .clipboard = true}},
      {"Ghostty by TERM_PROGRAM",
       {"ghostty", "1.1.3", "xterm-ghostty", ""},
       {.direct_colour = true, .clipboard = true}},
      {"WezTerm inside GNU screen",
       {"wezterm", "20230712", "screen", "screen"},
       {.blocks_pixels = true,
        .direct_colour = true,
        .no_direct_colour = true,
        .mouse_holds_escape = true}},
      {"mintty", {"mintty", "3.6.4", "xterm", ""}, {.inline_images = true}},
      {"VS Code",
       {"vscode", "1.80.0", "xterm-256color", ""},
       {.direct_colour = true, .inline_images = true}},
      {"TERM=dumb", {"dumb", "", "dumb", ""}, {.cannot_show = true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quirks_for(c.id), c.want) << c.what;
  }
}

TEST(Quirks, EveryRowSaysWhoNeedsItAndWhereItIsHandled) {
  for (const QuirkRow& row : quirk_table()) {
    SCOPED_TRACE(row.what);
    EXPECT_NE(std::string(row.needed_by), "");
    // home is a path below the source root, so moving or renaming a file that the table names
    // fails here until the row is changed too. The build has to define VORLINE_SOURCE_DIR, and the
    // source tree must be present when the test runs.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(VORLINE_SOURCE_DIR) / row.home));
  }
}

TEST(TakeoverQueries, TwoBurstsEachEndedByDa1) {
  // Makes both bursts from one profile. kitty_keyboard stands for an answer to the first burst, so
  // it can change just the second: the first two rows expect the same normal string.
  const auto asked = [](const Quirks& quirks, bool kitty_keyboard = false) {
    TerminalProfile p;
    p.quirks = quirks;
    p.answers.kitty_keyboard = kitty_keyboard;
    return std::pair{burst_queries(Burst::kNormalScreen, p),
                     burst_queries(Burst::kAlternateScreen, p)};
  };
  const std::string names = std::string(kKittyKeyboardQuery) + std::string(kXtversionQuery);
  // The bursts are compared as whole strings, so the order of these groups is part of the check.
  // The st row leaves out the sixel group and keeps the other two in the same order.
  const std::string pixels = std::string(kKittyGraphicsQuery) + std::string(kSixelGeometryQueries) +
                             std::string(kCellSizeQueries);
  struct Case {
    const char* what;
    Quirks quirks;
    bool kitty_keyboard;
    std::string normal;
    std::string alternate;
  };
  // Where nothing is left to ask on the alternate screen, the burst is empty and lacks even the
  // closing CSI c, so no DA1 reply will come for it. A multiplexer with a kitty keyboard has one
  // question left, and CSI c is back behind it.
  const Case cases[] = {
      // Only questions no terminal prints go to the user's screen.
      {"any terminal", {}, false, names + "\x1b[c", pixels + "\x1b[c"},
      // After the flags are pushed, the terminal says which are really in force.
      {"a kitty keyboard", {}, true, names + "\x1b[c", pixels + "\x1b[?u\x1b[c"},
      // The Linux console is asked nothing it could print.
      {"Linux console", {.prints_unknown_strings = true}, false, "\x1b[?u\x1b[c", ""},
      // tmux and GNU screen are asked who they are, and no graphics question.
      {"multiplexer", {.blocks_pixels = true}, false, names + "\x1b[c", ""},
      {"multiplexer, kitty keyboard",
       {.blocks_pixels = true},
       true,
       names + "\x1b[c",
       "\x1b[?u\x1b[c"},
      // st would move the cursor on CSI ? u and scroll the screen on XTSMGRAPHICS.
      {"st",
       {.ignores_private_marker = true},
       false,
       std::string(kXtversionQuery) + "\x1b[c",
       std::string(kKittyGraphicsQuery) + std::string(kCellSizeQueries) + "\x1b[c"},
      // iTerm2 is asked its own cell size too.
      {"inline images",
       {.inline_images = true},
       false,
       names + "\x1b[c",
       pixels + std::string(kReportCellSizeQuery) + "\x1b[c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [normal, alternate] = asked(c.quirks, c.kitty_keyboard);
    EXPECT_EQ(normal, c.normal);
    EXPECT_EQ(alternate, c.alternate);
  }
}

}  // namespace
}  // namespace vorline::terminal
