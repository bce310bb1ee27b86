/*
 * Feeds terminal replies through the key decoder and checks the TerminalProfile that build_profile
 * makes of them, then the presenter and the cell size chosen from a profile. probe() collects the
 * replies of the whole run before it builds, so a DA1 in the middle does not end the reading and a
 * second burst counts too. On the way, each reply is also tried on a throwaway profile to learn
 * whether a reader takes it. Tests that need a multiplexer set quirks.blocks_pixels by hand before
 * choose_presenter reads the profile.
 */
#include "terminal/profile/reply_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/input/key_decoder.h"
#include "terminal/presenters/presenter_table.h"
#include "terminal/profile/terminal_profile.h"

namespace vorline::terminal {
namespace {

// What terminals answered to the burst (the DA1 strings and the other answers as measured
// or documented for each), and what that must make of them.
struct Answers {
  const char* terminal;
  std::string bytes;
  TerminalAnswers caps;
  // Not something probe() finds out: the test copies it into the quirks, since the tmux row's
  // reply is a bare DA1 that names nobody.
  bool multiplexer;
  CellGeometry window;  // as TIOCGWINSZ gave it
  PresenterKind kind;
};

std::vector<Answers> answers() {
  const TerminalAnswers vt340{.attributes = true,
                              .sixel = true,
                              .colour_registers = 1024,
                              .sixel_max_w = 1000,
                              .sixel_max_h = 1000};
  // Status 3 in both geometry replies marks them as failed, so their 0 is not stored, and without
  // a 4 in DA1 there is no sixel either. What is left is that DA1 came.
  const TerminalAnswers plain{.attributes = true};
  const TerminalAnswers mlterm{.attributes = true,
                               .sixel = true,
                               .cell_px_w = 10,
                               .cell_px_h = 22,
                               .text_px_w = 1000,
                               .text_px_h = 880};
  // kitty_graphics comes from the OK under id 31; the DA1 list of kitty holds no 4, so sixel stays
  // off. The sizes agree with each other: 800 / 100 columns = 8 and 760 / 40 rows = 19.
  const TerminalAnswers kitty{.attributes = true,
                              .kitty_graphics = true,
                              .cell_px_w = 8,
                              .cell_px_h = 19,
                              .text_px_w = 800,
                              .text_px_h = 760};
  const TerminalAnswers tmux{.attributes = true};

  return {
      {"xterm -ti vt340",
       "\x1b[?1;0;1024S\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c",
       vt340,
       false,
       {100, 40, 6, 13},
       PresenterKind::kSixel},
      {"plain xterm",
       "\x1b[?1;3;0S\x1b[?2;3;0S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       plain,
       false,
       {100, 40, 6, 13},
       PresenterKind::kBlocks},
      {"mlterm",
       "\x1b[6;22;10t\x1b[4;880;1000t\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
       mlterm,
       false,
       {100, 40, 10, 22},
       PresenterKind::kSixel},
      {"kitty",
       "\x1b_Gi=31;OK\x1b\\\x1b[6;19;8t\x1b[4;760;800t\x1b[?62;c",
       kitty,
       false,
       {100, 40, 8, 19},
       PresenterKind::kKitty},
      {"tmux in kitty", "\x1b[?1;2c", tmux, true, {100, 40, 8, 19}, PresenterKind::kBlocks},
  };
}

// What the device does with the terminal's bytes during the takeover: the key decoder frames
// them, `step` bytes at a time, and the replies make the profile.
struct Probed {
  TerminalAnswers caps;
  TerminalProfile profile;
  bool done = false;
  std::vector<KeyEvent> keys;
  std::vector<std::string> ignored;  // replies that answered nothing
};

// With the default env the profile rests on the replies alone. The replies are gathered over the
// whole loop, so the result must not depend on step, which sets just how the bytes are cut up.
Probed probe(std::string_view bytes, std::size_t step, const Environment& env = {}) {
  Probed out;
  KeyDecoder decoder;
  Decoded got;
  std::vector<Reply> replies;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    got.clear();
    decoder.feed(bytes.substr(at, step), 0, got);
    for (const Reply& r : got.replies) {
      // Fresh for each reply, so whether it is taken cannot depend on those before it. What the
      // reader writes here is dropped; the values under test come from build_profile below.
      TerminalProfile scratch;
      if (!read_reply(r, scratch)) out.ignored.push_back(r.bytes);
      // Kept even when no reader took it, so that build_profile gets the full run in order of
      // arrival and has to pass over the strays itself.
      replies.push_back(r);
    }
    out.keys.insert(out.keys.end(), got.keys.begin(), got.keys.end());
  }
  out.profile = build_profile(env, replies);
  out.caps = out.profile.answers;
  // attributes is set by DA1 and not by DA2, so this tells whether the closing reply of a burst
  // came. It does not stop the loop above.
  out.done = out.caps.attributes;
  return out;
}

TEST(ReplyReaders, RealRepliesGiveTheirCapabilitiesAndPresenter) {
  for (const Answers& r : answers()) {
    SCOPED_TRACE(r.terminal);
    // Whole, and a few bytes at a time, as a terminal may deliver them.
    for (std::size_t step : {r.bytes.size(), std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
      const Probed got = probe(r.bytes, step);
      EXPECT_TRUE(got.done);
      EXPECT_EQ(got.caps, r.caps) << "in pieces of " << step;
      EXPECT_TRUE(got.ignored.empty());
      EXPECT_TRUE(got.keys.empty());
      // A copy, because got is const and the row's multiplexer flag has to go into the quirks. It
      // is written for false as well, so the row alone decides.
      TerminalProfile profile = got.profile;
      profile.quirks.blocks_pixels = r.multiplexer;
      EXPECT_EQ(choose_presenter(profile, r.window), r.kind);
    }
  }
}

TEST(ReplyReaders, RepliesThatAnswerNothingChangeNothing) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> ignored;
    bool done;
  };
  // A kitty keyboard answer such as ?1u has no row here because a reader takes it; the test of
  // both bursts depends on that.
  const Case cases[] = {
      {"other graphics answer", "\x1b_Gi=7;OK\x1b\\\x1b[?62;c", {"\x1b_Gi=7;OK\x1b\\"}, true},
      {"DA2 is not DA1", "\x1b[>1;4000;29c", {"\x1b[>1;4000;29c"}, false},
      {"DCS answer", "\x1bP1$r0m\x1b\\\x1b[?62;c", {"\x1bP1$r0m\x1b\\"}, true},
      {"window title report", "\x1b[8;40;100t\x1b[?62;c", {"\x1b[8;40;100t"}, true},
      {"not plain numbers", "\x1b[6;2>;1t\x1b[?62;c", {"\x1b[6;2>;1t"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Probed got = probe(c.bytes, c.bytes.size());
    EXPECT_EQ(got.done, c.done);
    EXPECT_EQ(got.ignored, c.ignored);
    // 6;2>;1t begins like a cell size and would give a width of 1 if its "2>" were read as 2.
    EXPECT_EQ(got.caps.cell_px_w, 0);
  }
}

// The second burst, on the alternate screen, is read as the first: its figures count, and
// the kitty flags it reports after the push say whether releases come.
TEST(ReplyReaders, BothBurstsAreRead) {
  struct Case {
    const char* what;
    std::string bytes;
    // 10 where the run holds 6;20;10t, which comes after the first DA1, and 0 where no cell size
    // was told.
    int cell_w;
    KeyboardProtocol keyboard;
  };
  // The value 2 within the flags stands for event types, which releases need: 11 = 8 + 2 + 1 has
  // it, 9 = 8 + 1 has not. The early ?0u shows that the terminal knows the protocol, so with no
  // second flags reply the result is kKittyNoReleases and not kLegacy.
  const Case cases[] = {
      {"no kitty keyboard", "\x1b[?62;c\x1b[6;20;10t\x1b[?62;c", 10, KeyboardProtocol::kLegacy},
      {"flags 11 in force after the push", "\x1b[?0u\x1b[?62;c\x1b[6;20;10t\x1b[?11u\x1b[?62;c", 10,
       KeyboardProtocol::kKittyReleases},
      {"flags 9: the push taken without event types", "\x1b[?0u\x1b[?62;c\x1b[?9u\x1b[?62;c", 0,
       KeyboardProtocol::kKittyNoReleases},
      {"no answer after the push", "\x1b[?0u\x1b[?62;c\x1b[?62;c", 0,
       KeyboardProtocol::kKittyNoReleases},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Probed got = probe(c.bytes, 3);
    EXPECT_TRUE(got.ignored.empty());
    EXPECT_EQ(got.caps.cell_px_w, c.cell_w);
    EXPECT_EQ(got.profile.keyboard, c.keyboard);
  }
}

// iTerm2's cell size, in points times the points-to-pixels scale.
TEST(ReplyReaders, ItermReportCellSize) {
  struct Case {
    const char* body;
    // The reply body has the height first, the reverse of these two fields.
    int w;
    int h;
  };
  // 17.0;8.0;2.0 gives 8 x 2 = 16 wide and 17 x 2 = 34 high. Fractions go to the nearest pixel:
  // 7.5 becomes 8, 16.6 becomes 17. A zero scale, a negative or huge number, or text that is no
  // number costs both figures, even when the other one is good.
  const Case cases[] = {
      {"1337;ReportCellSize=17.0;8.0;2.0", 16, 34},
      {"1337;ReportCellSize=16;7.5", 8, 16},  // before iTerm2 3.2: no scale, points are pixels
      {"1337;ReportCellSize=16.6;7.8;1", 8, 17},
      {"1337;ReportCellSize=17;8;0", 0, 0},
      {"1337;ReportCellSize=-17;8;1", 0, 0},
      {"1337;ReportCellSize=1e9;8;1", 0, 0},
      {"1337;ReportCellSize=nan;8;1", 0, 0},
      {"1337;ReportCellSize=x;8;1", 0, 0},
      {"1337;ReportCellSize=", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Probed got = probe(std::string("\x1b]") + c.body + "\x1b\\\x1b[?62;c", 100);
    // Unusable figures still make an answer: a reader takes the reply, and the size stays at 0.
    EXPECT_TRUE(got.ignored.empty());
    EXPECT_EQ(got.caps.cell_px_w, c.w);
    EXPECT_EQ(got.caps.cell_px_h, c.h);
  }
}

TEST(ReplyReaders, KeysTypedDuringTheWaitStayKeys) {
  const Probed got = probe("a\x1b[A\x1b_Gi=31;OK\x1b\\b\x1b[?62;c", 64);
  EXPECT_TRUE(got.done);
  EXPECT_TRUE(got.caps.kitty_graphics);
  // The graphics reply and the DA1 must not add keys of their own, nor swallow the b typed between
  // them. ASSERT guards the indexing below.
  ASSERT_EQ(got.keys.size(), 3u);
  EXPECT_EQ(got.keys[0].key, std::uint32_t{'a'});
  EXPECT_EQ(got.keys[2].key, std::uint32_t{'b'});
}

TEST(ReplyReaders, KittyErrorMeansNoKittyGraphics) {
  const Probed got = probe("\x1b_Gi=31;ENOTSUPPORTED:no such format\x1b\\\x1b[?62;c", 100);
  // An error under id 31 is still the answer to the question, so the reply is taken and not listed
  // as ignored, but the capability stays off.
  EXPECT_FALSE(got.caps.kitty_graphics);
  EXPECT_TRUE(got.ignored.empty());
}

// A figure out of sane bounds is one the terminal did not tell: cells of 1 ... 512 pixels,
// 1 ... 65536 colour registers, sixel images of 1 ... 65535 pixels each way.
TEST(ReplyReaders, FiguresOutOfBoundsAreNotTold) {
  struct Case {
    const char* reply;
    TerminalAnswers want;
  };
  // The rows sit on both sides of the bounds: 65536 registers are kept and 65537 dropped, a cell
  // height of 512 is kept and 513 dropped. In a pair, one bad number drops both, as with
  // 70000;1000 and 1000;0.
  const Case cases[] = {
      {"\x1b[?1;0;99999999999999999999S", {}},  // overlong: no overflow either
      {"\x1b[?1;0;65536S", {.colour_registers = 65536}},
      {"\x1b[?1;0;65537S", {}},
      {"\x1b[?1;0;0S", {}},
      {"\x1b[?2;0;4096;4096S", {.sixel_max_w = 4096, .sixel_max_h = 4096}},
      {"\x1b[?2;0;70000;1000S", {}},
      {"\x1b[?2;0;1000;0S", {}},
      {"\x1b[6;400;400t", {.cell_px_w = 400, .cell_px_h = 400}},
      {"\x1b[6;512;1t", {.cell_px_w = 1, .cell_px_h = 512}},
      {"\x1b[6;513;10t", {}},
      {"\x1b[6;20;0t", {}},
      {"\x1b[6;1000000;1000000t", {}},
  };
  for (const Case& c : cases) {
    // PrintToString writes the ESC byte as an escape, so a failure message does not send the
    // sequence itself to the terminal running the test.
    SCOPED_TRACE(testing::PrintToString(std::string(c.reply)));
    const Probed got = probe(std::string(c.reply) + "\x1b[?62;c", 100);
    EXPECT_TRUE(got.done);
    TerminalAnswers want = c.want;
    want.attributes = true;
    EXPECT_EQ(got.caps, want);
  }
}

TEST(ChoosePresenter, FallsBackWhenPixelsCannotBeShown) {
  TerminalAnswers both;
  both.attributes = true;
  both.kitty_graphics = true;
  both.sixel = true;
  TerminalAnswers sixel16 = both;
  sixel16.kitty_graphics = false;
  // 16 registers rule sixel out, whereas the 1024 of the vt340 row and the untold count of mlterm
  // do not.
  sixel16.colour_registers = 16;
  TerminalAnswers sixel_small = both;
  sixel_small.kitty_graphics = false;
  // A limit of 300 x 300 stands against a window of 100 x 8 = 800 by 40 x 19 = 760 pixels. The
  // vt340 row passes with 1000 x 1000 for a window of 600 x 520.
  sixel_small.sixel_max_w = 300;
  sixel_small.sixel_max_h = 300;
  TerminalAnswers sixel_only = both;
  sixel_only.kitty_graphics = false;

  struct Case {
    const char* what;
    TerminalAnswers caps;
    bool multiplexer;
    CellGeometry window;
    PresenterKind kind;
  };
  const Case cases[] = {
      {"kitty wins over sixel", both, false, {100, 40, 8, 19}, PresenterKind::kKitty},
      {"multiplexer", both, true, {100, 40, 8, 19}, PresenterKind::kBlocks},
      {"cell size unknown", both, false, {100, 40, 0, 0}, PresenterKind::kBlocks},
      {"window too small", both, false, {30, 10, 8, 16}, PresenterKind::kBlocks},
      {"16 colour registers", sixel16, false, {100, 40, 8, 19}, PresenterKind::kBlocks},
      {"sixel images too small", sixel_small, false, {100, 40, 8, 19}, PresenterKind::kBlocks},
      {"sixel needs the last row free", sixel_only, false, {40, 13, 8, 16}, PresenterKind::kBlocks},
      {"kitty can use the last row", both, false, {40, 13, 8, 16}, PresenterKind::kKitty},
  };
  for (const Case& c : cases) {
    // Put together by hand, with no decoder or reader involved, so a failure here points at
    // choose_presenter. Fields other than these two keep their defaults.
    TerminalProfile profile;
    profile.answers = c.caps;
    profile.quirks.blocks_pixels = c.multiplexer;
    EXPECT_EQ(choose_presenter(profile, c.window), c.kind) << c.what;
  }
}

TEST(CellPixels, KernelFirstThenTheAnswers) {
  // The text area would work out at 999 / 100 = 9 by 999 / 40 = 24, so the expected 10 x 22 shows
  // that a told cell size goes before one found by division.
  const TerminalAnswers with16{
      .cell_px_w = 10, .cell_px_h = 22, .text_px_w = 999, .text_px_h = 999};
  // With no cell size told, it is divided out of the text area: 900 / 100 columns = 9 wide, 840 /
  // 40 rows = 21 high.
  const TerminalAnswers with14{.text_px_w = 900, .text_px_h = 840};

  struct Case {
    CellGeometry kernel;
    TerminalAnswers caps;
    CellGeometry want;
  };
  const Case cases[] = {
      {{100, 40, 6, 13}, with16, {100, 40, 6, 13}},  // the kernel said (xterm: 604 x 524)
      {{100, 40, 0, 0}, with16, {100, 40, 10, 22}},
      {{100, 40, 0, 0}, with14, {100, 40, 9, 21}},
      // A text area whose cells would be larger than any font's is no answer.
      {{100, 40, 0, 0}, {.text_px_w = 1'000'000, .text_px_h = 1'000'000}, {100, 40, 0, 0}},
      {{100, 40, 0, 0}, {.text_px_w = 51'300, .text_px_h = 800}, {100, 40, 0, 0}},
      {{100, 40, 0, 0}, TerminalAnswers{}, {100, 40, 0, 0}},
  };
  for (const Case& c : cases) {
    TerminalProfile profile;
    profile.answers = c.caps;
    EXPECT_EQ(with_cell_pixels(c.kernel, profile), c.want);
  }
}

}  // namespace
}  // namespace vorline::terminal
