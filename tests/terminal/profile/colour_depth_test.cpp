/*
 * Checks how a colour depth is settled from the environment and the terminal's XTVERSION reply,
 * and that depth names survive a round trip through the parser. The table test turns the
 * environment into an identity, lets a reply rewrite it, and hands the resulting quirks to
 * colour_depth_for. The environment is used twice on that path: to name the terminal, and for the
 * variables that speak of colour directly.
 */
#include "terminal/profile/colour_depth.h"

#include <gtest/gtest.h>

#include "terminal/input/reply.h"
#include "terminal/profile/quirks.h"
#include "terminal/profile/terminal_identity.h"

namespace vorline::terminal {
namespace {

constexpr ColourDepth k16 = ColourDepth::k16;
constexpr ColourDepth k256 = ColourDepth::k256;
constexpr ColourDepth kDirect = ColourDepth::kDirect;

TEST(ColourDepth, FromTheEnvironmentAndTheTerminalsAnswer) {
  struct Case {
    const char* what;
    Environment env;
    const char* xtversion;  // the XTVERSION reply body, "" when there was none
    ColourDepth want;
  };
  // Rows that share inputs show which source wins. COLORTERM=truecolor lifts xterm and tmux to
  // kDirect, but urxvt and GNU screen stay at k256 and the Linux console at k16. VORLINE_COLOURS
  // goes above these: 24bit on the Linux console gives kDirect, and 16 on kitty gives k16 despite
  // COLORTERM. A value that is no depth, such as "lots", is passed over.
  const Case cases[] = {
      {"COLORTERM truecolor", {.term = "xterm-256color", .colorterm = "truecolor"}, "", kDirect},
      {"COLORTERM 24bit", {.term = "xterm", .colorterm = "24bit"}, "", kDirect},
      {"COLORTERM of another kind", {.term = "xterm", .colorterm = "rxvt-xpm"}, "", k16},
      {"xterm naming itself", {.term = "xterm"}, ">|XTerm(379)", kDirect},
      {"TERM=xterm alone (claimed by many)", {.term = "xterm"}, "", k16},
      {"TERM=xterm-256color alone", {.term = "xterm-256color"}, "", k256},
      {"kitty by TERM", {.term = "xterm-kitty"}, "", kDirect},
      {"foot by XTVERSION", {.term = "xterm-256color"}, ">|foot(1.13.1)", kDirect},
      {"WezTerm by TERM_PROGRAM",
       {.term = "xterm-256color", .term_program = "WezTerm"},
       "",
       kDirect},
      {"st by TERM", {.term = "st-256color"}, "", kDirect},
      {"alacritty by TERM", {.term = "alacritty"}, "", kDirect},
      {"a -direct terminfo entry", {.term = "xterm-direct"}, "", kDirect},
      {"urxvt", {.term = "rxvt-unicode-256color", .colorterm = "rxvt-xpm"}, "", k256},
      {"urxvt with COLORTERM set by a profile",
       {.term = "rxvt-unicode-256color", .colorterm = "truecolor"},
       "",
       k256},
      {"GNU screen by STY, COLORTERM inherited from xterm",
       {.term = "screen", .sty = "12.pts-0.host", .colorterm = "truecolor"},
       "",
       k256},
      {"GNU screen by TERM", {.term = "screen.xterm-256color"}, "", k256},
      {"GNU screen passing XTVERSION to xterm",
       {.term = "screen", .sty = "12.pts-0.host"},
       ">|XTerm(379)",
       k256},
      {"Apple's Terminal", {.term = "xterm-256color", .term_program = "Apple_Terminal"}, "", k256},
      {"tmux with COLORTERM from outside",
       {.term = "tmux-256color", .tmux = "/tmp/tmux-0/default,1,0", .colorterm = "truecolor"},
       ">|tmux 3.3a",
       kDirect},
      {"tmux alone",
       {.term = "tmux-256color", .tmux = "/tmp/tmux-0/default,1,0"},
       ">|tmux 3.3a",
       k256},
      {"Linux console", {.term = "linux"}, "", k16},
      {"Linux console, COLORTERM carried in", {.term = "linux", .colorterm = "truecolor"}, "", k16},
      {"vt100", {.term = "vt100"}, "", k16},
      {"nothing set", {}, "", k16},
      {"VORLINE_COLOURS=16 over kitty",
       {.term = "xterm-kitty", .colorterm = "truecolor", .vorline_colours = "16"},
       "",
       k16},
      {"VORLINE_COLOURS=24bit over the Linux console",
       {.term = "linux", .vorline_colours = "24bit"},
       "",
       kDirect},
      {"VORLINE_COLOURS=256 over GNU screen",
       {.term = "screen", .sty = "1.x", .vorline_colours = "256"},
       "",
       k256},
      {"VORLINE_COLOURS not a depth",
       {.term = "xterm-kitty", .vorline_colours = "lots"},
       "",
       kDirect},
  };
  for (const Case& c : cases) {
    // Not const, because the reply below is written into it before quirks_for reads it:
    // xterm-256color alone gives k256, and with a foot reply kDirect.
    TerminalIdentity id = identity_from_environment(c.env);
    if (*c.xtversion != '\0') {
      ASSERT_TRUE(take_xtversion(parse_reply(std::string("\x1bP") + c.xtversion + "\x1b\\"), id))
          << c.what;
    }
    EXPECT_EQ(colour_depth_for(c.env, quirks_for(id)), c.want) << c.what;
  }
}

TEST(ColourDepth, NamesReadBack) {
  // A name the parser refused would come back as an empty optional, which is unequal to a depth,
  // so that fails here too. A new depth has to be added to this list by hand.
  for (const ColourDepth d : {k16, k256, kDirect}) {
    EXPECT_EQ(parse_colour_depth(colour_depth_name(d)), d);
  }
  // The match is exact: spaces around "16" are not trimmed, and neither the start of a name ("24")
  // nor a name with more behind it ("256color") is taken.
  for (const char* bad : {"", "24", "true", "256color", " 16", "16 "}) {
    EXPECT_EQ(parse_colour_depth(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace vorline::terminal
