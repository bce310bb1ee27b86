/*
 * Checks what build_profile() makes of a terminal's environment, replies and window size, row by
 * row against tables of expected results. The first test reads a recorded byte stream, appends
 * further answers, has a KeyDecoder frame the whole into replies, and compares the resulting
 * presenter, colours, keyboard and quirks. The second passes no replies, so its results rest on
 * the environment. Rows share nothing: each has its own profile, and its own decoder where bytes
 * are framed.
 */
#include "terminal/profile/terminal_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "terminal/input/key_decoder.h"
#include "terminal/presenters/presenter_table.h"

namespace vorline::terminal {
namespace {

// The replies as the device gets them: framed by the key decoder from the bytes read.
std::vector<Reply> framed(std::string_view bytes) {
  KeyDecoder decoder;
  Decoded got;
  decoder.feed(bytes, 0, got);
  // The bytes were fed at time 0, so naming the timeout as the current time lets the decoder
  // settle a string left open at the end, without a real wait.
  decoder.expire(KeyDecoder::kStringTimeoutNs, got);
  // A reply misread as typing would turn up among the keys, so it is caught here instead of as an
  // answer missing from the profile. The check does not stop the test: the replies are returned
  // either way.
  EXPECT_TRUE(got.keys.empty());
  return got.replies;
}

std::string recorded(const char* file) {
  const std::filesystem::path path =
      std::filesystem::path(VORLINE_SOURCE_DIR) / "fuzz/corpus/replies" / file;
  // Binary mode keeps control bytes and line ends as they were recorded.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  // istreambuf_iterator hands over raw characters; istream_iterator would skip whitespace and so
  // alter the recording. If the file did not open, this gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr ColourDepth k16 = ColourDepth::k16;
constexpr ColourDepth k256 = ColourDepth::k256;
constexpr ColourDepth kDirect = ColourDepth::kDirect;
constexpr KeyboardProtocol kLegacy = KeyboardProtocol::kLegacy;
constexpr KeyboardProtocol kReleases = KeyboardProtocol::kKittyReleases;

// Every terminal whose answers to the takeover's questions were recorded (Debian 12's
// packages, in a window of 100 x 40), in the environment it sets by default, with the cell
// size its kernel window size gave (0: none), and what the profile makes of it. Where the
// terminal speaks the kitty keyboard protocol, its answer after the push (flags 11 in force)
// follows the recording.
TEST(TerminalProfile, EveryRecordedTerminal) {
  struct Case {
    // Two rows may name the same file: tmux_3_3a.txt is read under a tmux and under a screen
    // environment, and the expected quirks differ though the bytes do not.
    const char* file;
    Environment env;
    CellGeometry window;
    // Appended to the recording, or empty where the recording is enough. In the XTVERSION rows it
    // supplies just the DA1 answer, such as "\x1b[?62;c", which the check on attributes needs.
    const char* after_push;
    PresenterKind presenter;
    ColourDepth colours;
    KeyboardProtocol keyboard;
    // Compared as a whole, so a row has to name each flag it expects to be set; {} accepts no
    // departure from the defaults.
    Quirks quirks;
  };
  // The first two rows have the same environment and window, yet expect blocks and sixel: only the
  // recorded replies can tell them apart. TERM alone does not settle the colours either:
  // xterm-256color ends as direct colour in the konsole row, which also sets COLORTERM, and as 256
  // colours in the zutty row.
  const Case cases[] = {
      {"xterm_379.txt",
       {.term = "xterm"},
       {100, 40, 6, 13},
       "",
       PresenterKind::kBlocks,
       k16,
       kLegacy,
       {}},
      {"xterm_ti_vt340.txt",
       {.term = "xterm"},
       {100, 40, 6, 13},
       "",
       PresenterKind::kSixel,
       k16,
       kLegacy,
       {}},
      {"mlterm_3_9.txt",
       {.term = "xterm"},
       {100, 40, 10, 22},
       "",
       PresenterKind::kSixel,
       k16,
       kLegacy,
       {}},
      {"kitty_0_26.txt",
       {.term = "xterm-kitty"},
       {100, 40, 8, 19},
       "\x1b[?11u\x1b[?62;c",
       PresenterKind::kKitty,
       kDirect,
       kReleases,
       {.title_stack = true, .direct_colour = true, .clipboard = true}},
      {"foot_1_13.txt",
       {.term = "foot"},
       {100, 40, 0, 0},
       "\x1b[?11u\x1b[?62;4;22c",
       PresenterKind::kSixel,
       kDirect,
       kReleases,
       {.title_stack = true,
        .direct_colour = true,
        .sixel_keeps_under_unset = true,
        .clipboard = true}},
      {"konsole_22_12.txt",
       {.term = "xterm-256color", .colorterm = "truecolor"},
       {100, 40, 0, 0},
       "",
       PresenterKind::kKitty,
       kDirect,
       kLegacy,
       {}},
      {"gnome_terminal_3_46.txt",
       {.term = "xterm-256color", .colorterm = "truecolor"},
       {100, 40, 0, 0},
       "",
       PresenterKind::kBlocks,
       kDirect,
       kLegacy,
       {}},
      {"alacritty_0_11.txt",
       {.term = "alacritty"},
       {100, 40, 9, 21},
       "",
       PresenterKind::kBlocks,
       kDirect,
       kLegacy,
       {.title_stack = true, .direct_colour = true, .clipboard = true}},
      {"urxvt_9_30.txt",
       {.term = "rxvt-unicode-256color"},
       {100, 40, 0, 0},
       "",
       PresenterKind::kBlocks,
       k256,
       kLegacy,
       {.no_direct_colour = true}},
      {"st_0_9.txt",
       {.term = "st-256color"},
       {100, 40, 0, 0},
       "",
       PresenterKind::kBlocks,
       kDirect,
       kLegacy,
       {.direct_colour = true, .ignores_private_marker = true, .font_block_glyphs = true}},
      {"zutty_0_14.txt",
       {.term = "xterm-256color"},
       {100, 40, 0, 0},
       "",
       PresenterKind::kBlocks,
       k256,
       kLegacy,
       {}},
      {"tmux_3_3a.txt",
       {.term = "tmux-256color", .tmux = "/tmp/tmux-1000/default,1,0"},
       {100, 40, 8, 19},
       "",
       PresenterKind::kBlocks,
       k256,
       kLegacy,
       {.blocks_pixels = true}},
      {"tmux_3_3a.txt",
       {.term = "screen", .sty = "12.pts-0.host"},
       {100, 40, 6, 13},
       "",
       PresenterKind::kBlocks,
       k256,
       kLegacy,
       {.blocks_pixels = true, .no_direct_colour = true, .mouse_holds_escape = true}},
      // The XTVERSION answers: the name they give beats TERM.
      {"xtversion_xterm.txt",
       {.term = "xterm"},
       {100, 40, 6, 13},
       "\x1b[?64;1;2;6;22c",
       PresenterKind::kBlocks,
       kDirect,
       kLegacy,
       {.title_stack = true, .direct_colour = true, .sixel_keeps_under_unset = true}},
      {"xtversion_kitty.txt",
       {.term = "xterm-256color"},
       {100, 40, 8, 19},
       "\x1b[?62;c",
       PresenterKind::kBlocks,
       kDirect,
       kLegacy,
       {.title_stack = true, .direct_colour = true, .clipboard = true}},
      {"xtversion_tmux.txt",
       {.term = "xterm-256color"},
       {100, 40, 8, 19},
       "\x1b[?1;2c",
       PresenterKind::kBlocks,
       k256,
       kLegacy,
       {.blocks_pixels = true}},
      {"xtversion_wezterm.txt",
       {.term = "xterm-256color"},
       {100, 40, 8, 16},
       "\x1b[?65;4;6;18;22c",
       PresenterKind::kInlineImages,
       kDirect,
       kLegacy,
       {.direct_colour = true, .inline_images = true, .clipboard = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Joined before framing, so one decoder sees the answers in the order a terminal would send
    // them. For kitty, "\x1b[?11u" has to follow the recorded replies because it reports the flags
    // after the push: 11 is 1 + 2 + 8, and the 2 stands for event types, which include key
    // releases.
    const std::string bytes = recorded(c.file) + c.after_push;
    const TerminalProfile p = build_profile(c.env, framed(bytes), c.window);
    EXPECT_TRUE(p.answers.attributes);
    // The presenter is not stored in the profile but chosen from it and the same window. Comparing
    // names makes a failure readable, and the std::string on one side makes it a comparison of
    // text, not of pointers.
    EXPECT_EQ(presenter_row(choose_presenter(p, c.window)).name,
              std::string(presenter_row(c.presenter).name));
    EXPECT_EQ(colour_depth_name(p.colours), std::string(colour_depth_name(c.colours)));
    EXPECT_EQ(static_cast<int>(p.keyboard), static_cast<int>(c.keyboard));
    EXPECT_EQ(p.quirks, c.quirks);
  }
}

// The profile from the environment alone, as the takeover begins: what decides the first
// questions and whether the program starts at all.
TEST(TerminalProfile, FromTheEnvironmentAlone) {
  struct Case {
    const char* what;
    Environment env;
    bool cannot_show;
    CharacterSet charset;
  };
  // The dumb row leaves the codeset at its default and still expects UTF-8, so a codeset that was
  // not given must not count as a narrow one. ANSI_X3.4-1968 is glibc's name for the C locale's
  // codeset; Latin-1 falls back to ASCII as well.
  const Case cases[] = {
      {"xterm in a UTF-8 locale",
       {.term = "xterm", .codeset = "UTF-8"},
       false,
       CharacterSet::kUtf8},
      {"TERM=dumb", {.term = "dumb"}, true, CharacterSet::kUtf8},
      {"the C locale", {.term = "xterm", .codeset = "ANSI_X3.4-1968"}, false, CharacterSet::kAscii},
      {"Latin-1", {.term = "xterm", .codeset = "ISO-8859-1"}, false, CharacterSet::kAscii},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty list stands for no replies yet, and the window is left to its default argument.
    const TerminalProfile p = build_profile(c.env, {});
    EXPECT_EQ(p.quirks.cannot_show, c.cannot_show);
    EXPECT_EQ(p.charset, c.charset);
    // Without a reply nothing shows that the kitty protocol is spoken, so each row has to start
    // from legacy keys, with the attributes still unanswered.
    EXPECT_EQ(p.keyboard, KeyboardProtocol::kLegacy);
    EXPECT_FALSE(p.answers.attributes);
  }
}

}  // namespace
}  // namespace vorline::terminal
