/*
 * Runs a table of environments, some with an XTVERSION reply, through the steps that end in a
 * clipboard route. A row's environment first becomes a TerminalIdentity; the reply, if the row has
 * one, then corrects that identity in place; the quirks are looked up from the result, and
 * clipboard_route decides from the environment, the identity and the quirks together. The order
 * matters, since quirks looked up before the reply would describe the terminal TERM suggested and
 * not the one that answered.
 */
#include "terminal/profile/clipboard_route.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/input/reply.h"
#include "terminal/profile/terminal_identity.h"

namespace vorline::terminal {
namespace {

constexpr ClipboardRoute kNone = ClipboardRoute::kNone;
constexpr ClipboardRoute kDirect = ClipboardRoute::kDirect;
constexpr ClipboardRoute kTmux = ClipboardRoute::kTmux;
constexpr ClipboardRoute kScreen = ClipboardRoute::kScreen;

// Where text mode's c sends the clipboard sequence: terminals known to take it, the ones
// that drop it without a word (no copy, so the hint never says "copied" of nothing), tmux
// and GNU screen, in front of a terminal not known, and VORLINE_CLIPBOARD either way.
TEST(ClipboardRoute, FromTheEnvironmentAndTheTerminalsAnswer) {
  struct Case {
    const char* what;
    // Designated initialisers must follow the order in which Environment declares its members, so
    // a variable added to a row goes where the struct has it.
    Environment env;
    const char* xtversion;  // the XTVERSION reply body, "" when there was none
    ClipboardRoute want;
  };
  // Many rows differ from another in one input. TERM=xterm-256color with no reply gives kNone, but
  // with a kitty or foot reply kDirect. VORLINE_CLIPBOARD "1" turns the kNone of xterm or tmux
  // into a route and "0" turns kitty's kDirect into kNone, while "yes" changes neither outcome.
  // TERM=dumb stays at kNone even with "1".
  const Case cases[] = {
      {"kitty by TERM", {.term = "xterm-kitty"}, "", kDirect},
      {"kitty by XTVERSION", {.term = "xterm-256color"}, ">|kitty(0.26.5)", kDirect},
      {"alacritty by TERM", {.term = "alacritty"}, "", kDirect},
      {"foot by XTVERSION", {.term = "xterm-256color"}, ">|foot(1.13.1)", kDirect},
      {"WezTerm by TERM_PROGRAM",
       {.term = "xterm-256color", .term_program = "WezTerm"},
       "",
       kDirect},
      {"Ghostty by TERM_PROGRAM",
       {.term = "xterm-ghostty", .term_program = "ghostty"},
       "",
       kDirect},
      {"xterm naming itself (OSC 52 off by default)", {.term = "xterm"}, ">|XTerm(379)", kNone},
      {"iTerm2 (asks for a setting first)",
       {.term = "xterm-256color", .term_program = "iTerm.app"},
       "",
       kNone},
      {"VTE (drops it)", {.term = "xterm-256color"}, ">|VTE(7600)", kNone},
      {"TERM=xterm-256color alone", {.term = "xterm-256color"}, "", kNone},
      {"the Linux console", {.term = "linux"}, "", kNone},
      {"nothing set", {}, "", kNone},
      {"VORLINE_CLIPBOARD=1 over xterm", {.term = "xterm", .vorline_clipboard = "1"}, "", kDirect},
      {"VORLINE_CLIPBOARD=1 over an unknown terminal",
       {.term = "xterm-256color", .vorline_clipboard = "1"},
       "",
       kDirect},
      {"VORLINE_CLIPBOARD=0 over kitty",
       {.term = "xterm-kitty", .vorline_clipboard = "0"},
       "",
       kNone},
      {"VORLINE_CLIPBOARD of another value over kitty",
       {.term = "xterm-kitty", .vorline_clipboard = "yes"},
       "",
       kDirect},
      {"VORLINE_CLIPBOARD of another value elsewhere",
       {.term = "xterm-256color", .vorline_clipboard = "yes"},
       "",
       kNone},
      {"tmux by TMUX, kitty outside",
       {.term = "tmux-256color", .term_program = "tmux", .tmux = "/tmp/tmux-0/default,1,0"},
       ">|tmux 3.3a",
       kNone},
      {"tmux by XTVERSION alone", {.term = "xterm-kitty"}, ">|tmux 3.3a", kNone},
      {"tmux, VORLINE_CLIPBOARD=1",
       {.term = "tmux-256color", .tmux = "/tmp/tmux-0/default,1,0", .vorline_clipboard = "1"},
       ">|tmux 3.3a",
       kTmux},
      {"tmux by TERM alone, VORLINE_CLIPBOARD=1",
       {.term = "screen-256color", .tmux = "/tmp/tmux-0/default,1,0", .vorline_clipboard = "1"},
       "",
       kTmux},
      {"GNU screen over kitty",
       {.term = "screen", .sty = "12.pts-0.host"},
       ">|kitty(0.26.5)",
       kNone},
      {"GNU screen by STY, VORLINE_CLIPBOARD=1",
       {.term = "screen", .sty = "12.pts-0.host", .vorline_clipboard = "1"},
       "",
       kScreen},
      {"TERM=dumb, VORLINE_CLIPBOARD=1", {.term = "dumb", .vorline_clipboard = "1"}, "", kNone},
  };
  for (const Case& c : cases) {
    TerminalIdentity id = identity_from_environment(c.env);
    // An empty body means there was no reply, so id keeps what the environment gave. ASSERT ends
    // the test at a refused reply, because a route worked out from an identity that was not
    // updated would prove nothing.
    if (*c.xtversion != '\0') {
      ASSERT_TRUE(take_xtversion(parse_reply(std::string("\x1bP") + c.xtversion + "\x1b\\"), id))
          << c.what;
    }
    EXPECT_EQ(clipboard_route(c.env, id, quirks_for(id)), c.want) << c.what;
  }
}

}  // namespace
}  // namespace vorline::terminal
