// Terminals that draw pixels (sixel, kitty, iTerm2) and what each colour depth and window
// gives the text blocks.

#include <gtest/gtest.h>

#include "program/pty_program.h"
#include "terminal/geometry/preview_layout.h"

namespace vorline::test {
namespace {

// ---- Terminals that draw pixels ----

// What a pixel decoder reads of the program's output, in order: cursor positions
// (CSI row ; col H, one-step moves CSI A ... D), CSI 2 J if asked for, sixel images, kitty
// graphics commands other than the probe's query, and inline images. Everything else (modes, the
// title, text) is left out, and so is all from a cursor save (ESC 7) to its restore (ESC 8): the
// hint line below the picture, which leaves the cursor where it was.
std::string pixel_stream(std::string_view out, bool with_erase) {
  std::string s;
  std::size_t i = 0;
  while ((i = out.find('\x1b', i)) != std::string_view::npos && i + 1 < out.size()) {
    const char kind = out[i + 1];
    if (kind == '7') {
      const std::size_t restore = out.find(
          "\x1b"
          "8",
          i + 2);
      if (restore == std::string_view::npos) {
        break;
      }
      i = restore + 2;
      continue;
    }
    if (kind == '[') {
      std::size_t j = i + 2;
      while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x3F) {
        ++j;
      }
      if (j == out.size()) {
        break;
      }
      const std::string_view params = out.substr(i + 2, j - i - 2);
      const bool position = (out[j] == 'H' && params.find(';') != std::string_view::npos) ||
                            (out[j] >= 'A' && out[j] <= 'D' && params.empty());
      const bool erase = with_erase && out[j] == 'J' && params == "2";
      if (position || erase) {
        s += out.substr(i, j + 1 - i);
      }
      i = j + 1;
      continue;
    }
    if (kind == 'P' || kind == '_' || kind == ']') {
      std::size_t end = out.find("\x1b\\", i + 2);
      std::size_t len = 2;
      if (kind == ']') {
        const std::size_t bel = out.find('\a', i + 2);
        if (bel < end) {
          end = bel;
          len = 1;
        }
      }
      if (end == std::string_view::npos) {
        break;
      }
      const std::string_view seq = out.substr(i, end + len - i);
      if (kind == 'P' || (kind == '_' && seq.find("a=q") == std::string_view::npos) ||
          seq.starts_with("\x1b]1337;File=")) {
        s += seq;
      }
      i = end + len;
      continue;
    }
    i += 1;
  }
  return s;
}

// The graphics screen as capture mode shows it with the box at (x, 0).
kit::Screen capture_screen(int box_x) {
  kit::Screen s;
  s.set_mode(kit::kGraphicsMode);
  kit::Palette palette{};
  const auto grey = kit::grey_palette();
  for (std::size_t i = 0; i < 256; ++i) {
    palette[i] = {static_cast<std::uint8_t>(grey[i].r / 4),
                  static_cast<std::uint8_t>(grey[i].g / 4),
                  static_cast<std::uint8_t>(grey[i].b / 4)};
  }
  s.set_palette(palette);
  std::vector<std::uint8_t> row(kit::kScreenWidth);
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    for (int x = 0; x < kit::kScreenWidth; ++x) {
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(picture_index(x, y));
    }
    s.put_row(0, y, row);
  }
  box(s, box_x, 0);
  return s;
}

// A decoded window against the screen: each picture pixel's rectangle of window pixels (as
// the scale maps it, from (left, top)) shows its colour; `every` checks every window pixel,
// else only the top-left pixel of each rectangle.
template <typename Window, typename Colour>
bool window_shows(const Window& w, int left, int top, terminal::PixelScale scale,
                  const kit::Screen& s, Colour (*as_shown)(kit::Rgb6), bool every) {
  // The outlines in their own colours, as every pixel presenter shows them.
  std::vector<std::uint8_t> shown(kit::kScreenWidth * kit::kScreenHeight);
  terminal::show_outlines_in_palette(s, shown);
  for (int py = 0; py < kit::kScreenHeight; ++py) {
    for (int px = 0; px < kit::kScreenWidth; ++px) {
      const Colour want =
          as_shown(s.palette()[shown[static_cast<std::size_t>(py * kit::kScreenWidth + px)]]);
      const int height = every ? scale.row_height(py) : 1;
      for (int dy = 0; dy < height; ++dy) {
        for (int dx = 0; dx < (every ? scale.sx : 1); ++dx) {
          const auto got = w.at(left + scale.left(px) + dx, top + scale.top(py) + dy);
          if (!got || !(*got == want)) {
            return false;
          }
        }
      }
    }
  }
  return true;
}

kit::Rgb6 as_sixel(kit::Rgb6 c) { return c; }
test::KittyWindow::Rgb as_kitty(kit::Rgb6 c) {
  return {kit::widen6(c.r), kit::widen6(c.g), kit::widen6(c.b)};
}

struct PixelCase {
  const char* name;
  PtyGraphics graphics;
  bool kitty_keys;
  bool window_pixels;  // TIOCGWINSZ gives the pixel size; else only CSI 16 t does
  const char* xtversion;
  const char* title;           // "": a terminal not known to keep a title stack gets none
  const char* first_frame;     // what the first frame's image begins with
  std::size_t max_move_bytes;  // what one one-pixel box move may cost at most
};

const PixelCase kPixelCases[] = {
    {"sixel", PtyGraphics::kSixel, false, true, "XTerm(379)", "vorline - sixel", "\x1bP", 40'000},
    {"kitty", PtyGraphics::kKitty, true, false, "kitty(0.26.5)", "vorline - kitty graphics",
     "\x1b_Ga=t", 300},
    {"iterm", PtyGraphics::kInlineImages, false, true, "iTerm2 3.5.0", "",
     "\x1b]1337;File=", 15'000},
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class PixelTerminal : public PtyTest, public testing::WithParamInterface<PixelCase> {
 protected:
  static constexpr int kCols = 100;
  static constexpr int kRows = 40;
  static constexpr int kCellW = 10;
  static constexpr int kCellH = 20;

  PtyOptions pixel_options() const {
    const PixelCase& c = GetParam();
    PtyOptions o = options(c.kitty_keys);
    o.cols = kCols;
    o.rows = kRows;
    o.graphics = c.graphics;
    o.cell_w = kCellW;
    o.cell_h = kCellH;
    o.xtversion = c.xtversion;
    if (c.window_pixels) {
      o.xpixel = kCols * kCellW;
      o.ypixel = kRows * kCellH;
    }
    return o;
  }

  // Waits until the program has sent nothing for `quiet`.
  static void settle(PtyProcess& p, milliseconds quiet = milliseconds(250)) {
    std::size_t size = p.output_size();
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(quiet);
      const std::size_t now = p.output_size();
      if (now == size) {
        return;
      }
      size = now;
    }
  }

  // Decodes what the capture screen shows from `from` (the alternate screen entered) on and
  // returns where the box is, searching x = 0 ... max_x on the top edge.
  std::optional<int> box_shown(const std::string& out, std::size_t from, int max_x) const {
    const bool sixel = GetParam().graphics == PtyGraphics::kSixel;
    const bool iterm = GetParam().graphics == PtyGraphics::kInlineImages;
    const std::string stream = pixel_stream(std::string_view(out).substr(from), sixel || iterm);
    // The picture is fitted above the rows kept for the hints.
    const terminal::CellGeometry g = terminal::picture_area({kCols, kRows, kCellW, kCellH});
    if (iterm) {
      test::ItermWindow w(kCols, kRows, kCellW, kCellH);
      EXPECT_TRUE(w.feed(stream)) << w.error();
      const auto l = terminal::ItermPresenter::layout_for(g);
      for (int x = 0; x <= max_x; ++x) {
        const kit::Screen s = capture_screen(x);
        if (window_shows(w, l.left, l.top, l.scale, s, as_kitty, false) &&
            window_shows(w, l.left, l.top, l.scale, s, as_kitty, true)) {
          return x;
        }
      }
      return std::nullopt;
    }
    if (sixel) {
      test::SixelWindow w(kCols, kRows, kCellW, kCellH);
      EXPECT_TRUE(w.feed(stream)) << w.error();
      EXPECT_FALSE(w.scrolled());
      const auto l = terminal::SixelPresenter::layout_for(g, kCols * kCellW, kRows * kCellH);
      for (int x = 0; x <= max_x; ++x) {
        const kit::Screen s = capture_screen(x);
        if (window_shows(w, l.left, l.top, l.scale, s, as_sixel, false) &&
            window_shows(w, l.left, l.top, l.scale, s, as_sixel, true)) {
          return x;
        }
      }
      return std::nullopt;
    }
    test::KittyWindow w(kCols, kRows, kCellW, kCellH);
    EXPECT_TRUE(w.feed(stream)) << w.error();
    const auto l = terminal::KittyPresenter::layout_for(g);
    for (int x = 0; x <= max_x; ++x) {
      const kit::Screen s = capture_screen(x);
      if (window_shows(w, l.left, l.top, l.scale, s, as_kitty, false) &&
          window_shows(w, l.left, l.top, l.scale, s, as_kitty, true)) {
        return x;
      }
    }
    return std::nullopt;
  }

  void hold_right(PtyProcess& p) const {
    PtyTest::hold_right(p, GetParam().kitty_keys, milliseconds(300), 8);
  }
};

TEST_P(PixelTerminal, ShowsTheScreenExactlyAndABoxMoveCostsLittle) {
  const PixelCase& c = GetParam();
  PtyProcess p(pixel_options());
  const auto entered = p.wait_for(kEnterAlternate);
  ASSERT_TRUE(entered);
  settle(p);
  // The questions went out once, in two bursts each ended by DA1 (on the normal screen, then
  // on the alternate screen), and the answers chose the presenter the title names.
  EXPECT_EQ(p.modes().attribute_queries, 2);
  EXPECT_EQ(p.modes().kitty_graphics_queries, 1);
  EXPECT_EQ(p.modes().strings_on_normal_screen, 0);
  EXPECT_EQ(p.modes().title, c.title);
  EXPECT_EQ(p.modes().title_depth, *c.title != '\0' ? 1 : 0);
  std::string out = p.output();
  EXPECT_EQ(out.find("\xe2\x96", *entered), std::string::npos) << "blocks drawn";
  EXPECT_EQ(box_shown(out, *entered, 0), 0) << "first frame";

  const std::size_t before = out.size();
  hold_right(p);
  settle(p);
  out = p.output();
  const auto x = box_shown(out, *entered, 40);
  ASSERT_TRUE(x) << "the window after the moves is not the screen with the box on top";
  ASSERT_GT(*x, 0);
  EXPECT_LE((out.size() - before) / static_cast<std::size_t>(*x), c.max_move_bytes)
      << (out.size() - before) << " bytes for " << *x << " moves";

  p.send(c.kitty_keys ? "\x1b[27u\x1b[27;1:3u" : "\x1b");
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_restored(p);
  EXPECT_EQ(p.modes().images_left_on_leaving, 0);
  EXPECT_EQ(p.modes().title_depth, 0);
}

// Every way out of capture mode takes the images away before the alternate screen goes.
TEST_P(PixelTerminal, NoImageStaysBehindOnAnyWayOut) {
  const PixelCase& c = GetParam();
  struct Way {
    const char* name;
    int signal;
    bool grab;
  };
  const Way ways[] = {{"grab", 0, true}, {"sigterm", SIGTERM, false}, {"sighup", SIGHUP, false}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    PtyProcess p(pixel_options());
    ASSERT_TRUE(p.wait_for(kEnterAlternate));
    settle(p, milliseconds(100));
    if (c.graphics == PtyGraphics::kKitty) {
      EXPECT_FALSE(p.modes().kitty_images.empty());
    }
    if (way.grab) {
      const std::size_t mark = p.output_size();
      p.send(c.kitty_keys ? kKittyEnter : "\r");
      // The text screen takes the images' place on the alternate screen.
      EXPECT_FALSE(wait_text(p, mark).empty());
      EXPECT_TRUE(p.modes().kitty_images.empty());
      EXPECT_FALSE(p.modes().sixels_up);
      EXPECT_EQ(p.modes().title_depth, 0);
      let_go();
      p.send(c.kitty_keys ? "\x1b[27u\x1b[27;1:3u" : "\x1b");
    } else {
      p.signal(way.signal);
    }
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    expect_restored(p);
    EXPECT_EQ(p.modes().images_left_on_leaving, 0);
    EXPECT_TRUE(p.modes().kitty_images.empty());
    EXPECT_EQ(p.modes().title_depth, 0);
  }
}

// A window too small for the picture at one terminal pixel per pixel gets the blocks, and
// the pixels come back when it grows again.
TEST_P(PixelTerminal, ResizeChangesPresenterWhenThePictureNoLongerFits) {
  const PixelCase& c = GetParam();
  PtyProcess p(pixel_options());
  ASSERT_TRUE(p.wait_for(kEnterAlternate));
  settle(p, milliseconds(100));
  std::size_t mark = p.output_size();
  p.resize(30, 10, c.window_pixels ? 30 * kCellW : 0, c.window_pixels ? 10 * kCellH : 0);
  ASSERT_TRUE(p.wait_for("\xe2\x96", mark)) << "no blocks in the small window";
  settle(p, milliseconds(100));
  EXPECT_EQ(p.modes().title, *c.title != '\0' ? "vorline - text blocks" : "");
  EXPECT_TRUE(p.modes().kitty_images.empty());

  mark = p.output_size();
  p.resize(kCols, kRows, c.window_pixels ? kCols * kCellW : 0,
           c.window_pixels ? kRows * kCellH : 0);
  ASSERT_TRUE(p.wait_for(c.first_frame, mark));
  settle(p, milliseconds(100));
  EXPECT_EQ(p.modes().title, c.title);
  const std::string out = p.output();
  EXPECT_EQ(box_shown(out, out.rfind("\x1b[2J", out.find(c.first_frame, mark)), 0), 0);

  p.signal(SIGTERM);
  ASSERT_TRUE(p.wait_exit());
  expect_restored(p);
  EXPECT_EQ(p.modes().images_left_on_leaving, 0);
}

// The width and height of every kitty image sent as PNG, from the IHDR chunk that follows the
// signature at the start of its first command's payload.
std::vector<std::pair<int, int>> kitty_image_sizes(const std::string& out) {
  auto sextet = [](char ch) -> std::uint32_t {
    if (ch >= 'A' && ch <= 'Z') return static_cast<std::uint32_t>(ch - 'A');
    if (ch >= 'a' && ch <= 'z') return static_cast<std::uint32_t>(ch - 'a' + 26);
    if (ch >= '0' && ch <= '9') return static_cast<std::uint32_t>(ch - '0' + 52);
    return ch == '+' ? 62u : 63u;
  };
  std::vector<std::pair<int, int>> sizes;
  for (std::size_t at = out.find("\x1b_Ga=t,"); at != std::string::npos;
       at = out.find("\x1b_Ga=t,", at + 1)) {
    const std::size_t payload = out.find(';', at);
    if (payload == std::string::npos || payload + 33 > out.size()) break;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = payload + 1; i < payload + 33; i += 4) {
      const std::uint32_t v = sextet(out[i]) << 18 | sextet(out[i + 1]) << 12 |
                              sextet(out[i + 2]) << 6 | sextet(out[i + 3]);
      bytes.push_back(static_cast<std::uint8_t>(v >> 16));
      bytes.push_back(static_cast<std::uint8_t>(v >> 8));
      bytes.push_back(static_cast<std::uint8_t>(v));
    }
    auto be32 = [&](std::size_t i) {
      return static_cast<int>(bytes[i] << 24 | bytes[i + 1] << 16 | bytes[i + 2] << 8 |
                              bytes[i + 3]);
    };
    sizes.emplace_back(be32(16), be32(20));
  }
  return sizes;
}

// Terminals that report figures no font or screen has, and windows far larger than any
// screen: the picture is drawn at once (at most 4096 pixels each way, or in blocks where a
// figure is out of bounds and so not told), and the keys work.
TEST_F(PtyTest, AbsurdCellsAndHugeWindowsDrawPromptlyAndTheKeysWork) {
  struct Case {
    const char* name;
    PtyGraphics graphics;
    int cols, rows;
    int cell_w, cell_h;  // as CSI 16 t answers
    const char* title;
    int xpixel = 0;  // the window in pixels as TIOCGWINSZ gives it (0: not given)
    int ypixel = 0;
    int image_w = 0;  // the kitty image's width, where the case decides it (0: any up to 4096)
  };
  const Case cases[] = {
      {"sixel, 400 px cells", PtyGraphics::kSixel, 100, 40, 400, 400, "vorline - sixel"},
      {"kitty, 400 px cells", PtyGraphics::kKitty, 100, 40, 400, 400, "vorline - kitty graphics"},
      {"kitty, 10^6 px cells", PtyGraphics::kKitty, 100, 40, 1'000'000, 1'000'000,
       "vorline - text blocks"},
      {"kitty, 1000 x 1000 cells", PtyGraphics::kKitty, 1000, 1000, 10, 20,
       "vorline - kitty graphics"},
      {"kitty, 65535 x 65535 cells", PtyGraphics::kKitty, 65535, 65535, 10, 20,
       "vorline - kitty graphics"},
      {"sixel, 65535 x 65535 cells", PtyGraphics::kSixel, 65535, 65535, 10, 20, "vorline - sixel"},
      {"blocks, 65535 x 65535 cells", PtyGraphics::kBlocks, 65535, 65535, 10, 20,
       "vorline - text blocks"},
      // Cells of 655 x 1638 pixels by the kernel's count: not told, so CSI 16 t's count.
      {"kitty, TIOCGWINSZ of 65535 x 65535 px", PtyGraphics::kKitty, 100, 40, 10, 20,
       "vorline - kitty graphics", 65535, 65535, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool kitty = c.graphics == PtyGraphics::kKitty;
    PtyOptions o = options(kitty);
    o.graphics = c.graphics;
    o.cols = c.cols;
    o.rows = c.rows;
    o.cell_w = c.cell_w;
    o.cell_h = c.cell_h;
    o.xpixel = c.xpixel;
    o.ypixel = c.ypixel;
    // Terminals that name themselves and keep a title stack, so the title tells the presenter.
    o.xtversion = kitty ? "kitty(0.26.5)" : "XTerm(379)";
    PtyProcess p(o);
    const auto entered = p.wait_for(kEnterAlternate);
    ASSERT_TRUE(entered);
    const char* drawn = std::string_view(c.title) == "vorline - sixel"            ? "\x1bP"
                        : std::string_view(c.title) == "vorline - kitty graphics" ? "\x1b_Ga=t"
                                                                                  : "\xe2\x96";
    ASSERT_TRUE(p.wait_for(drawn, *entered)) << "nothing drawn";
    EXPECT_EQ(p.modes().title, c.title);
    // Kitty images no larger than 4096 pixels each way.
    const auto sizes = kitty_image_sizes(p.output());
    EXPECT_EQ(sizes.empty(), std::string_view(drawn) != "\x1b_Ga=t");
    for (const auto& [w, h] : sizes) {
      EXPECT_LE(w, terminal::kMaxDrawnPx);
      EXPECT_LE(h, terminal::kMaxDrawnPx);
      if (c.image_w != 0) {
        EXPECT_EQ(w, c.image_w);
      }
    }

    // Right moves the box, Enter grabs, Enter writes the text file and ends.
    hold_right(p, kitty, milliseconds(200), 6);
    let_go();
    const std::size_t mark = p.output_size();
    p.send(kitty ? kKittyEnter : "\r");
    ASSERT_TRUE(p.wait_for("\x1b[23;0t", mark)) << "no grab: the capture screen's title stays";
    let_go();
    p.send(kitty ? kKittyEnter : "\r");
    const auto status = p.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    const auto box = find_box(read_file(text_path()), 8, false, 0);
    ASSERT_TRUE(box) << "no text picture written";
    EXPECT_GT(box->x, 0);
    expect_restored(p);
    EXPECT_TRUE(p.modes().kitty_images.empty());
  }
}

// Where images cannot get through, or the terminal would print the queries, a terminal that
// answers as kitty still gets the blocks. None of these keeps a title stack: no title.
TEST_F(PtyTest, InsideAMultiplexerOrOnTheLinuxConsoleTheBlocksAreUsed) {
  struct Case {
    const char* term;
    const char* environment = "";  // NAME=value, or none
  };
  const Case cases[] = {{"tmux-256color"},
                        {"xterm-256color", "TMUX=/tmp/tmux-0/default,1,0"},
                        {"screen"},
                        {"xterm-256color", "STY=1.pts-0.host"},
                        {"linux"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.environment);
    PtyOptions o = options(true);
    o.graphics = PtyGraphics::kKitty;
    o.term = c.term;
    if (*c.environment != '\0') {
      o.environment.push_back(c.environment);
    }
    PtyProcess p(o);
    wait_capture_screen(p);
    const TerminalModes m = p.modes();
    // A multiplexer would show a graphics query or take it for the pane's title: none is
    // sent, and no APC string at all.
    EXPECT_EQ(m.kitty_graphics_queries, 0);
    EXPECT_EQ(p.output().find("\x1b_"), std::string::npos);
    EXPECT_EQ(m.kitty_transmissions, 0);
    EXPECT_EQ(m.title, "");
    p.send("\x1b[27u\x1b[27;1:3u");
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
    EXPECT_EQ(p.output().find("\x1b]"), std::string::npos) << "a window title";
    EXPECT_EQ(p.modes().title_depth, 0);
  }
}

// The box outline stands out from the picture under it and from the black margin in every
// colour depth, on the real program's first frame: the test card with the box at its
// top-left corner, whose top edge and left column lie next to the margin, in the window
// sizes where it once looked open on two sides. Every outline sub-pixel (those that differ
// from the picture drawn alone at that depth) differs in lightness by at least the least
// contrast from the picture there and from black.
TEST_F(PtyTest, TheOutlineStandsOutInEveryColourDepth) {
  kit::SimDevice sim;
  kit::Kit offline(sim);
  offline.set_video_mode(kit::kGraphicsMode);
  const std::string card = std::string(VORLINE_SOURCE_DIR) + "/samples/test_card.pcx";
  ASSERT_EQ(offline.show_pcx(card, 0), kit::PcxDraw::kDrawn);
  const kit::Screen plain = offline.screen();
  struct Case {
    const char* colours;
    terminal::ColourDepth depth;
    int cols;
    int rows;
  };
  const Case cases[] = {
      {"24bit", terminal::ColourDepth::kDirect, 200, 60},
      {"256", terminal::ColourDepth::k256, 200, 60},
      {"16", terminal::ColourDepth::k16, 200, 60},
      {"24bit", terminal::ColourDepth::kDirect, 80, 24},
      {"256", terminal::ColourDepth::k256, 80, 24},
      {"16", terminal::ColourDepth::k16, 80, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colours << " in " << c.cols << "x" << c.rows);
    PtyOptions o = options(false);
    o.args[0] = card;
    o.cols = c.cols;
    o.rows = c.rows;
    o.environment.push_back(std::string("VORLINE_COLOURS=") + c.colours);
    PtyProcess p(o);
    wait_capture_screen(p);
    std::size_t size = 0;
    while (p.output_size() != size) {
      size = p.output_size();
      std::this_thread::sleep_for(milliseconds(150));
    }
    const AnsiGrid grid = screen_of(p, c.cols, c.rows);
    // The picture alone, at this depth and in 24-bit colour, as the program fits it (beside
    // the preview where the window has room for both).
    const terminal::CellGeometry area = terminal::picture_area(
        terminal::preview_layout({c.cols, c.rows, 0, 0}, true, false).picture);
    terminal::BlockPresenter alone(area, c.depth);
    terminal::BlockPresenter truth(area, terminal::ColourDepth::kDirect);
    std::string bytes;
    alone.draw(plain, bytes);
    truth.draw(plain, bytes);
    int outline = 0;
    double least = 100;
    // Down to the hint row, which follows the picture where the window is wider than tall.
    const int rows = std::min(area.rows, alone.picture_rows());
    for (int y = 0; y < 2 * rows; ++y) {
      for (int x = 0; x < area.cols; ++x) {
        const AnsiCell& cell = grid.at(x, y / 2);
        const auto half = y % 2 == 0 ? cell.top() : cell.bottom();
        ASSERT_TRUE(half && *half) << x << "," << y << " shows no colour";
        const auto k = static_cast<std::size_t>(y * area.cols + x);
        const std::uint32_t expected = c.depth == terminal::ColourDepth::kDirect
                                           ? alone.shown()[k]
                                           : palette_colour(static_cast<int>(alone.shown()[k]));
        if (**half == expected) continue;
        ++outline;
        const double l = terminal::lightness(**half);
        least = std::min({least, std::abs(l - terminal::lightness(truth.shown()[k])), l});
      }
    }
    // The whole frame: its four sides as they come out at this scale, corners shared.
    const kit::Rect fit = alone.picture_rect();
    EXPECT_GE(outline, 2.0 * (79.0 * fit.width / 320 + 48.0 * fit.height / 200) - 4.0);
    EXPECT_GE(least, terminal::kLeastOutlineContrast);
    p.send("\x1b");
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
  }
}

// The text blocks and then the text screen in each terminal's colours, through the real
// takeover: the colour depth from TERM, COLORTERM, the XTVERSION answer and VORLINE_COLOURS,
// and on the Linux console nothing but its 16 colours (read as the console reads them), of
// which the picture's greys show at least three.
TEST_F(PtyTest, TheTextBlocksComeInTheTerminalsColours) {
  struct Case {
    const char* term;
    const char* environment;  // NAME=value, or none
    const char* xtversion;
    unsigned forms;  // the ways the capture screen sets its colours
  };
  const Case cases[] = {
      {"linux", "", "", AnsiGrid::kBasicForm},
      {"xterm-256color", "", "", AnsiGrid::kIndexedForm},
      {"xterm-256color", "COLORTERM=truecolor", "", AnsiGrid::kDirectForm},
      {"xterm", "", "XTerm(379)", AnsiGrid::kDirectForm},
      {"rxvt-unicode-256color", "COLORTERM=truecolor", "", AnsiGrid::kIndexedForm},
      {"xterm-256color", "VORLINE_COLOURS=16", "", AnsiGrid::kBasicForm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.environment + " " + c.xtversion);
    PtyOptions o = options(true);
    o.term = c.term;
    o.xtversion = c.xtversion;
    if (*c.environment != '\0') {
      o.environment.push_back(c.environment);
    }
    PtyProcess p(o);
    const std::size_t drawn = wait_capture_screen(p);
    // The whole first frame: until nothing more comes for a moment.
    std::size_t size = 0;
    while (p.output_size() != size) {
      size = p.output_size();
      std::this_thread::sleep_for(milliseconds(150));
    }
    const std::string out = p.output();
    const std::size_t frame = out.rfind("\x1b[2J", drawn);
    ASSERT_NE(frame, std::string::npos);
    // The Linux console's own way with bright colours: a cell sent for any other terminal
    // would show wrongly there.
    AnsiGrid grid(o.cols, o.rows, std::string_view(c.term) == "linux");
    grid.feed(std::string_view(out).substr(frame));
    EXPECT_EQ(grid.colour_forms(), c.forms);
    if (c.forms == AnsiGrid::kBasicForm) {
      std::set<std::uint32_t> colours;
      for (int r = 0; r < o.rows; ++r) {
        for (int col = 0; col < o.cols; ++col) {
          for (const auto& half : {grid.at(col, r).top(), grid.at(col, r).bottom()}) {
            if (half && *half) colours.insert(**half);
          }
        }
      }
      for (const std::uint32_t colour : colours) {
        bool standard = false;
        for (int i = 0; i < 16; ++i) standard = standard || colour == palette_colour(i);
        EXPECT_TRUE(standard) << std::hex << colour;
      }
      EXPECT_GE(colours.size(), 3u);
    }
    // The grab: the text screen, light grey on black in the same depth (no 24-bit colour
    // on the console, which shows none, nor in GNU screen or urxvt, which show it wrongly).
    let_go();
    const std::size_t mark = p.output_size();
    p.send(kKittyEnter);
    EXPECT_NE(wait_text(p, mark, o.cols, o.rows), "");
    AnsiGrid text(o.cols, o.rows, std::string_view(c.term) == "linux");
    text.feed(std::string_view(p.output()).substr(mark));
    EXPECT_EQ(text.colour_forms(), c.forms);
    const AnsiCell& corner = text.at(0, 0);
    ASSERT_TRUE(corner.fg && corner.bg);
    for (const int shift : {16, 8, 0}) {  // 0xAAAAAA, or the 256 colours' nearest
      EXPECT_NEAR(static_cast<int>(*corner.fg >> shift & 0xFF), 0xAA, 4) << std::hex << *corner.fg;
    }
    EXPECT_EQ(*corner.bg, 0u) << std::hex << *corner.bg;
    p.send("\x1b[27u\x1b[27;1:3u");
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
  }
}

// A VORLINE_COLOURS the program cannot take ends it with a message before the terminal is
// touched.
TEST_F(PtyTest, AnUnknownColourDepthIsRefused) {
  PtyOptions o = options(false);
  o.environment.push_back("VORLINE_COLOURS=truecolor");
  PtyProcess p(o);
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  const std::string out = p.output();
  EXPECT_NE(out.find("vorline: VORLINE_COLOURS is \"truecolor\": it takes 24bit, 256 or 16"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(kEnterAlternate), std::string::npos);
  EXPECT_EQ(p.modes().attribute_queries, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PixelTerminal, testing::ValuesIn(kPixelCases),
                         [](const testing::TestParamInfo<PixelCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vorline::test
