/*
 * Feeds terminal replies through the key decoder into a GraphicsProbe and checks the capabilities
 * it gathers, then what those capabilities lead to. probe() is the shared path: the decoder splits
 * the bytes into keys and replies, the probe takes the replies that answer its questions, and the
 * others are set aside. DA1 ends the probe, so it comes last in a burst and replies after it are
 * not taken. The caps then go to choose_presenter with the window, or to with_cell_pixels, which
 * fills in a cell size the kernel left at zero.
 */
#include "terminal/profile/graphics_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/input/key_decoder.h"
#include "terminal/presenters/presenter_table.h"

namespace vorline::terminal {
namespace {

// What terminals answered to the burst (the DA1 strings and the other answers as measured
// or documented for each), and what that must make of them.
struct Answers {
  const char* terminal;
  std::string bytes;
  // A field left out keeps its default, which stands for something the terminal did not tell.
  GraphicsCaps caps;
  bool multiplexer;
  CellGeometry window;  // as TIOCGWINSZ gave it
  PresenterKind kind;
};

std::vector<Answers> answers() {
  // The register count comes from the reply ?1;0;1024S and the largest image from ?2;0;1000;1000S,
  // where the 0 is the status for success. sixel comes from the 4 among the DA1 numbers.
  const GraphicsCaps vt340{.answered = true,
                           .sixel = true,
                           .colour_registers = 1024,
                           .sixel_max_w = 1000,
                           .sixel_max_h = 1000};
  // This xterm answers both geometry questions with status 3, an error, so the 0 behind it is no
  // figure, and its DA1 list has no 4.
  const GraphicsCaps plain{.answered = true};
  // Size replies give the height before the width: 6;22;10t is a cell 10 wide and 22 high. mlterm
  // tells no register count and no largest image and still gets sixel, so an untold limit does not
  // rule it out.
  const GraphicsCaps mlterm{.answered = true,
                            .sixel = true,
                            .cell_px_w = 10,
                            .cell_px_h = 22,
                            .text_px_w = 1000,
                            .text_px_h = 880};
  const GraphicsCaps kitty{.answered = true,
                           .kitty_graphics = true,
                           .cell_px_w = 8,
                           .cell_px_h = 19,
                           .text_px_w = 800,
                           .text_px_h = 760};
  const GraphicsCaps tmux{.answered = true};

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
// them, `step` bytes at a time, and every reply goes to the probe until it is done.
struct Probed {
  GraphicsCaps caps;
  bool done = false;
  std::vector<KeyEvent> keys;
  std::vector<std::string> ignored;  // replies that answered nothing
};

// step must be at least 1, or the loop would not advance. substr cuts the last piece short, so the
// seven bytes of a ?62;c reply at step 5 go in as 5 and then 2.
Probed probe(std::string_view bytes, std::size_t step) {
  Probed out;
  // Lives across the loop because a sequence cut between two pieces has to be carried over: at
  // step 1 even ESC and the bracket after it arrive apart.
  KeyDecoder decoder;
  GraphicsProbe p;
  Decoded got;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    got.clear();
    decoder.feed(bytes.substr(at, step), 0, got);
    for (const Reply& r : got.replies) {
      if (!p.take(r)) out.ignored.push_back(r.bytes);
    }
    out.keys.insert(out.keys.end(), got.keys.begin(), got.keys.end());
  }
  out.caps = p.caps();
  out.done = p.done();
  return out;
}

TEST(GraphicsProbe, RealRepliesGiveTheirCapabilitiesAndPresenter) {
  for (const Answers& r : answers()) {
    SCOPED_TRACE(r.terminal);
    // Whole, and a few bytes at a time, as a terminal may deliver them.
    for (std::size_t step : {r.bytes.size(), std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
      const Probed got = probe(r.bytes, step);
      EXPECT_TRUE(got.done);
      EXPECT_EQ(got.caps, r.caps) << "in pieces of " << step;
      EXPECT_TRUE(got.ignored.empty());
      EXPECT_TRUE(got.keys.empty());
      // The second argument is the opposite of the row's flag: true when no multiplexer stands in
      // between.
      EXPECT_EQ(choose_presenter(got.caps, !r.multiplexer, r.window), r.kind);
    }
  }
}

TEST(GraphicsProbe, RepliesThatAnswerNothingChangeNothing) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> ignored;
    bool done;
  };
  // A refused reply must neither count as DA1, which is why the DA2 row is not done, nor keep the
  // DA1 behind it from being read. The 8 row differs from the size replies 4 and 6 in its first
  // number, and "2>" must not be cut down to 2.
  const Case cases[] = {
      {"kitty keyboard answer", "\x1b[?1u\x1b[?62;c", {"\x1b[?1u"}, true},
      {"other graphics answer", "\x1b_Gi=7;OK\x1b\\\x1b[?62;c", {"\x1b_Gi=7;OK\x1b\\"}, true},
      {"DA2 is not DA1", "\x1b[>1;4000;29c", {"\x1b[>1;4000;29c"}, false},
      {"replies after DA1", "\x1b[?62;c\x1b[6;20;10t", {"\x1b[6;20;10t"}, true},
      {"DCS answer", "\x1bP1$r0m\x1b\\\x1b[?62;c", {"\x1bP1$r0m\x1b\\"}, true},
      {"window title report", "\x1b[8;40;100t\x1b[?62;c", {"\x1b[8;40;100t"}, true},
      {"not plain numbers", "\x1b[6;2>;1t\x1b[?62;c", {"\x1b[6;2>;1t"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Probed got = probe(c.bytes, c.bytes.size());
    EXPECT_EQ(got.done, c.done);
    EXPECT_EQ(got.ignored, c.ignored);
    // In the row with a reply after DA1, 6;20;10t would make this 10 if the probe were still
    // listening.
    EXPECT_EQ(got.caps.cell_px_w, 0);
  }
}

TEST(GraphicsProbe, KeysTypedDuringTheWaitStayKeys) {
  const Probed got = probe("a\x1b[A\x1b_Gi=31;OK\x1b\\b\x1b[?62;c", 64);
  EXPECT_TRUE(got.done);
  EXPECT_TRUE(got.caps.kitty_graphics);
  // ASSERT, because the lines below index into keys. The three are a, the Up arrow from CSI A, and
  // b, with the graphics reply between them going to the probe.
  ASSERT_EQ(got.keys.size(), 3u);
  EXPECT_EQ(got.keys[0].key, std::uint32_t{'a'});
  EXPECT_EQ(got.keys[2].key, std::uint32_t{'b'});
}

TEST(GraphicsProbe, KittyErrorMeansNoKittyGraphics) {
  const Probed got = probe("\x1b_Gi=31;ENOTSUPPORTED:no such format\x1b\\\x1b[?62;c", 100);
  EXPECT_FALSE(got.caps.kitty_graphics);
  EXPECT_TRUE(got.ignored.empty());
}

// A figure out of sane bounds is one the terminal did not tell: cells of 1 ... 512 pixels,
// 1 ... 65536 colour registers, sixel images of 1 ... 65535 pixels each way.
TEST(GraphicsProbe, FiguresOutOfBoundsAreNotTold) {
  struct Case {
    const char* reply;
    GraphicsCaps want;
  };
  // A pair is kept or dropped as a whole: in 6;513;10t the width 10 is in range, but the height is
  // over 512 and neither is kept.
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
    SCOPED_TRACE(testing::PrintToString(std::string(c.reply)));
    const Probed got = probe(std::string(c.reply) + "\x1b[?62;c", 100);
    EXPECT_TRUE(got.done);
    GraphicsCaps want = c.want;
    // The DA1 added behind the row's reply sets this, so the rows need not list it.
    want.answered = true;
    EXPECT_EQ(got.caps, want);
  }
}

TEST(ChoosePresenter, FallsBackWhenPixelsCannotBeShown) {
  GraphicsCaps both;
  both.answered = true;
  both.kitty_graphics = true;
  both.sixel = true;
  // The sixel variants are copies with kitty_graphics off, because kitty is preferred and would
  // hide the sixel limit being tested.
  GraphicsCaps sixel16 = both;
  sixel16.kitty_graphics = false;
  sixel16.colour_registers = 16;
  GraphicsCaps sixel_small = both;
  sixel_small.kitty_graphics = false;
  sixel_small.sixel_max_w = 300;
  sixel_small.sixel_max_h = 300;
  GraphicsCaps sixel_only = both;
  sixel_only.kitty_graphics = false;

  struct Case {
    const char* what;
    GraphicsCaps caps;
    bool multiplexer;
    CellGeometry window;
    PresenterKind kind;
  };
  // The last two rows share a window of 40 x 13 cells of 8 x 16 pixels, which is 320 x 208.
  // Leaving the last row free gives sixel 12 x 16 = 192 pixels of height and it falls back to
  // blocks, while kitty has the full 208.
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
    EXPECT_EQ(choose_presenter(c.caps, !c.multiplexer, c.window), c.kind) << c.what;
  }
}

TEST(CellPixels, KernelFirstThenTheAnswers) {
  const GraphicsCaps with16{.cell_px_w = 10, .cell_px_h = 22, .text_px_w = 999, .text_px_h = 999};
  const GraphicsCaps with14{.text_px_w = 900, .text_px_h = 840};

  struct Case {
    CellGeometry kernel;
    GraphicsCaps caps;
    CellGeometry want;
  };
  // In the row with 51'300, the width works out at 51300 / 100 = 513, one over the bound of 512.
  // The height, 800 / 40 = 20, would pass, but both stay at 0.
  const Case cases[] = {
      {{100, 40, 6, 13}, with16, {100, 40, 6, 13}},  // the kernel said (xterm: 604 x 524)
      {{100, 40, 0, 0}, with16, {100, 40, 10, 22}},
      {{100, 40, 0, 0}, with14, {100, 40, 9, 21}},
      // A text area whose cells would be larger than any font's is no answer.
      {{100, 40, 0, 0}, {.text_px_w = 1'000'000, .text_px_h = 1'000'000}, {100, 40, 0, 0}},
      {{100, 40, 0, 0}, {.text_px_w = 51'300, .text_px_h = 800}, {100, 40, 0, 0}},
      {{100, 40, 0, 0}, GraphicsCaps{}, {100, 40, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(with_cell_pixels(c.kernel, c.caps), c.want);
}

}  // namespace
}  // namespace vorline::terminal
