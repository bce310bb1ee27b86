/*
 * Feeds KittyPresenter's output to a decoder that plays the kitty window, then compares what the
 * window shows with the kit::Screen, pixel by pixel. Boxes are drawn by xor, so the same box drawn
 * again comes off, and a move is the old box followed by the new one. The presenter remembers its
 * last frame, so later draws are also checked for cost: images transmitted, images and placements
 * held, bytes sent. Rig pairs a presenter with a window of the same geometry; tests that resize or
 * read raw bytes hold the presenter themselves.
 */
#include "terminal/presenters/kitty_presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "support/kitty_decoder.h"
#include "support/pixel_rig.h"
#include "support/test_screens.h"

namespace vorline::terminal {
namespace {

using test::box;
using test::fill_noise;
using test::test_palette;
using Rig = test::PixelRig<KittyPresenter, test::KittyWindow>;

kit::Screen noisy_screen() { return test::noisy_screen(5, 11); }

// Every window pixel shows the screen pixel under it, exactly, and nothing is shown beside
// the picture.
::testing::AssertionResult shows_screen(const test::KittyWindow& w, const CellGeometry& g,
                                        const KittyPresenter::Layout& l, const kit::Screen& s) {
  // The palette's Rgb6 colours are widened to the form the decoded window holds, so the comparison
  // can be exact, with no tolerance.
  return test::window_shows_screen(
      w, g, {l.left, l.top, l.width, l.height}, l.scale, s, [](kit::Rgb6 c) {
        return test::KittyWindow::Rgb{kit::widen6(c.r), kit::widen6(c.g), kit::widen6(c.b)};
      });
}

::testing::AssertionResult shows_screen(const Rig& rig, const kit::Screen& s) {
  return shows_screen(rig.window, rig.geometry, rig.presenter.layout(), s);
}

// The last window is limited by its height: 4 across would want rows of 4.8, which is 960 pixels
// for 200 rows, but 45 cells of 21 give 945. No row is kept free at the bottom here.
const CellGeometry kGeometries[] = {
    {40, 20, 8, 16},   // 1 across, 1.2 down: 320 x 240 in a 320 x 320 window
    {100, 40, 8, 19},  // kitty's default font: 800 x 760, 2 across, 2.4 down
    {150, 45, 9, 21},  // 1350 x 945: 4 across, rows 4 and 5 high filling the height, off
                       // the cell grid
};

// Over noise, and over a ramp in a grey palette, whose rows go as differences (PNG's Sub
// filter) where the picture is shown once or twice across.
TEST(KittyPresenter, FirstDrawShowsThePictureAndOutlineExactly) {
  const kit::Screen pictures[] = {noisy_screen(), test::ramp_screen(test::grey_palette())};
  for (const kit::Screen& picture : pictures) {
    for (const CellGeometry& g : kGeometries) {
      SCOPED_TRACE(testing::Message()
                   << g.cols << "x" << g.rows << " cells of " << g.cell_px_w << "x" << g.cell_px_h);
      // A copy for each window, because the box is xored into the screen and would come off again
      // on the next pass.
      kit::Screen s = picture;
      box(s, 100, 60);
      Rig rig(g);
      ASSERT_TRUE(rig.draw(s));
      EXPECT_EQ(rig.window.image_count(), 2u);  // the picture and its xor twin
      EXPECT_TRUE(shows_screen(rig, s));
    }
  }
}

// The box keeps walking over one rig, so each frame depends on the one before. The first four
// moves bring it back to 100,60; the last two take it to 101,61 and then 61,86.
TEST(KittyPresenter, BoxMoveSendsPlacementsOnly) {
  struct Move {
    int dx, dy;
  };
  const Move moves[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-40, 25}};
  for (const CellGeometry& g : kGeometries) {
    kit::Screen s = noisy_screen();
    int x = 100;
    int y = 60;
    box(s, x, y);
    Rig rig(g);
    ASSERT_TRUE(rig.draw(s));
    // The window's count is a running total. Taken after the first frame, it must stay the same
    // through all the moves, which shows that no image data went out again.
    const int sent = rig.window.transmissions();
    for (const Move& m : moves) {
      SCOPED_TRACE(testing::Message()
                   << g.cols << "x" << g.rows << " move " << m.dx << "," << m.dy);
      box(s, x, y);
      x += m.dx;
      y += m.dy;
      box(s, x, y);
      ASSERT_TRUE(rig.draw(s));
      EXPECT_EQ(rig.window.transmissions(), sent);
      EXPECT_LT(rig.out.size(), 200u);
      EXPECT_TRUE(shows_screen(rig, s));
    }
    std::string out;
    rig.presenter.draw(s, out);
    EXPECT_EQ(out, "") << "nothing changed, nothing sent";
  }
}

TEST(KittyPresenter, OutlinesOfEveryShapeShowExactly) {
  // An outline as the program draws it: draw_box_xor's corners, and the colour.
  struct Drawn {
    std::int16_t min_x, max_x, min_y, max_y;
    std::uint8_t color;
  };
  struct Case {
    const char* what;
    std::vector<Drawn> outlines;
    // The picture, plus one xor twin for each outline colour: 255 and 0x0F together make 3. A
    // count of 1 means no twin is used, so the outlines have to be in the picture's own pixels.
    int expect_images;
  };
  // The overlapping pair cross at 78,20 and 40,47, where two xors of 255 cancel and the picture
  // shows through. The boxes off the corners run past the 320 x 200 screen, so just a part of each
  // outline is there to be found.
  const Case cases[] = {
      {"off the top-left corner", {{-3, 75, -2, 45, 255}}, 2},
      {"off the bottom-right corner", {{250, 328, 160, 207, 255}}, 2},
      {"two apart", {{0, 78, 0, 47, 255}, {200, 278, 100, 147, 255}}, 2},
      {"two colours", {{0, 78, 0, 47, 255}, {200, 278, 100, 147, 0x0F}}, 3},
      {"one row high", {{10, 88, 30, 30, 255}}, 2},
      {"two columns wide", {{10, 11, 30, 77, 255}}, 2},
      {"overlapping", {{0, 78, 0, 47, 255}, {40, 118, 20, 67, 255}}, 1},
      {"inside out", {{78, 0, 47, 0, 255}}, 1},
  };
  const CellGeometry g{100, 40, 8, 19};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::Screen s = noisy_screen();
    for (const Drawn& o : c.outlines) {
      s.set_color(o.color);
      s.draw_box_xor(o.min_x, o.max_x, o.min_y, o.max_y);
    }
    // The outlines are already on the screen at the first draw, so the presenter has to find them
    // with no earlier frame to compare.
    Rig rig(g);
    ASSERT_TRUE(rig.draw(s));
    EXPECT_EQ(rig.window.image_count(), static_cast<std::size_t>(c.expect_images));
    EXPECT_TRUE(shows_screen(rig, s));

    // Taking the outlines away again leaves the bare picture and its one placement.
    for (auto it = c.outlines.rbegin(); it != c.outlines.rend(); ++it) {
      // The colour is set again for each outline, since only an xor with the same value restores
      // the pixels.
      s.set_color(it->color);
      s.draw_box_xor(it->min_x, it->max_x, it->min_y, it->max_y);
    }
    ASSERT_TRUE(rig.draw(s));
    EXPECT_EQ(rig.window.placement_count(), 1u);
    EXPECT_TRUE(shows_screen(rig, s));
  }
}

TEST(KittyPresenter, NewPictureOrPaletteSendsTheImagesAgain) {
  struct Case {
    const char* what;
    void (*change)(kit::Screen&);
  };
  const Case cases[] = {
      {"palette", [](kit::Screen& s) { s.set_palette(test_palette(40)); }},
      {"picture", [](kit::Screen& s) { fill_noise(s, 99); }},
      {"one pixel",
       [](kit::Screen& s) {
         // Flipping the lowest bit makes sure the value differs from the old one, whatever the
         // noise put there. The pixel lies well away from the box at 20,30.
         const std::uint8_t v[] = {static_cast<std::uint8_t>(s.get_pixel(300, 190) ^ 1)};
         s.put_row(300, 190, v);
       }},
  };
  const CellGeometry g{100, 40, 8, 19};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::Screen s = noisy_screen();
    box(s, 20, 30);
    Rig rig(g);
    ASSERT_TRUE(rig.draw(s));
    const int sent = rig.window.transmissions();
    c.change(s);
    ASSERT_TRUE(rig.draw(s));
    // Both the picture and its twin depend on the pixels and the palette, so even one changed
    // pixel costs two transmissions. Without the deletion the window would hold four images.
    EXPECT_EQ(rig.window.transmissions(), sent + 2);
    EXPECT_EQ(rig.window.image_count(), 2u) << "old images deleted";
    EXPECT_TRUE(shows_screen(rig, s));
  }
}

TEST(KittyPresenter, ResizeSendsForTheNewWindow) {
  kit::Screen s = noisy_screen();
  box(s, 20, 30);
  KittyPresenter p;
  p.resize({100, 40, 8, 19});
  std::string out;
  p.draw(s, out);
  const CellGeometry g{150, 45, 9, 21};
  // This window never sees the first frame's bytes, so the second draw must carry all it needs by
  // itself.
  test::KittyWindow w(g.cols, g.rows, g.cell_px_w, g.cell_px_h);
  p.resize(g);
  std::string again;
  p.draw(s, again);
  ASSERT_TRUE(w.feed(again)) << w.error();
  EXPECT_TRUE(shows_screen(w, g, p.layout(), s));
}

TEST(KittyPresenter, LeaveDeletesEveryImage) {
  const CellGeometry g{100, 40, 8, 19};
  kit::Screen s = noisy_screen();
  box(s, 20, 30);
  s.set_color(7);
  s.draw_box_xor(200, 278, 100, 147);
  Rig rig(g);
  ASSERT_TRUE(rig.draw(s));
  // The box and the outline in colour 7 each need a twin beside the picture, so leaving has more
  // than one twin to delete.
  ASSERT_EQ(rig.window.image_count(), 3u);
  ASSERT_TRUE(rig.leave());
  EXPECT_EQ(rig.window.image_count(), 0u);
  EXPECT_EQ(rig.window.placement_count(), 0u);

  // Back in the graphics mode the next draw starts over.
  ASSERT_TRUE(rig.draw(s));
  EXPECT_TRUE(shows_screen(rig, s));
}

TEST(KittyPresenter, BigImagesGoInChunks) {
  kit::Screen s = noisy_screen();
  KittyPresenter p;
  p.resize({100, 40, 8, 19});
  std::string out;
  p.draw(s, out);
  // The decoder holds every chunk to 4096 bytes and m=1 on all but the last; this picture
  // needs many of them.
  std::size_t chunks = 0;
  for (std::size_t at = out.find("m=1"); at != std::string::npos; at = out.find("m=1", at + 1)) {
    ++chunks;
  }
  EXPECT_GT(chunks, 10u);
  test::KittyWindow w(100, 40, 8, 19);
  EXPECT_TRUE(w.feed(out)) << w.error();
}

TEST(KittyPresenter, DrawsNothingWithoutRoomOrCellSize) {
  // The first window is 240 x 160 pixels, too small for the 320 x 200 screen even at one pixel
  // each; the second has no known cell size.
  const CellGeometry cases[] = {{30, 10, 8, 16}, {100, 40, 0, 0}};
  const kit::Screen s = noisy_screen();
  for (const CellGeometry& g : cases) {
    KittyPresenter p;
    p.resize(g);
    std::string out;
    p.draw(s, out);
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace vorline::terminal
