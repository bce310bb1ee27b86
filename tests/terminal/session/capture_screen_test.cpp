// What the capture screen holds: a preview takes room from the picture only where the
// picture is drawn the same way in what is left; elsewhere the preview waits for Tab and
// then goes over the picture.

#include "terminal/session/capture_screen.h"

#include <gtest/gtest.h>

#include "terminal/geometry/hint_rows.h"

namespace vorline::terminal {
namespace {

TerminalProfile answering(bool sixel, bool kitty, int cell_w, int cell_h) {
  TerminalProfile p;
  p.answers.attributes = true;
  p.answers.sixel = sixel;
  p.answers.kitty_graphics = kitty;
  p.answers.cell_px_w = cell_w;
  p.answers.cell_px_h = cell_h;
  return p;
}

TEST(CaptureScreen, ThePreviewNeverCostsThePictureItsPixels) {
  const TerminalProfile blocks = answering(false, false, 0, 0);
  const TerminalProfile sixel = answering(true, false, 10, 20);
  const TerminalProfile narrow_sixel = answering(true, false, 3, 8);  // 80 cells: 240 pixels
  const TerminalProfile kitty = answering(false, true, 10, 20);
  struct Case {
    const char* what;
    TerminalProfile profile;
    CellGeometry window;
    bool toggled;
    PreviewSide side;
    PresenterKind kind;
  };
  const Case cases[] = {
      {"blocks, 200 x 60", blocks, {200, 60}, false, PreviewSide::kBeside, PresenterKind::kBlocks},
      {"blocks, 200 x 60, turned round",
       blocks,
       {200, 60},
       true,
       PreviewSide::kNone,
       PresenterKind::kBlocks},
      {"blocks, 80 x 24", blocks, {80, 24}, false, PreviewSide::kNone, PresenterKind::kBlocks},
      {"blocks, 80 x 24, turned round",
       blocks,
       {80, 24},
       true,
       PreviewSide::kOver,
       PresenterKind::kBlocks},
      {"sixel, 160 x 60", sixel, {160, 60}, false, PreviewSide::kBelow, PresenterKind::kSixel},
      {"sixel, 200 x 60", sixel, {200, 60}, false, PreviewSide::kBeside, PresenterKind::kSixel},
      {"kitty, 200 x 60", kitty, {200, 60}, false, PreviewSide::kBeside, PresenterKind::kKitty},
      // Room in cells, but sixel would not fit beside the preview: the picture keeps its
      // pixels and the whole window.
      {"sixel in small cells, 160 x 40",
       narrow_sixel,
       {160, 40},
       false,
       PreviewSide::kNone,
       PresenterKind::kSixel},
      {"sixel in small cells, 160 x 40, turned round",
       narrow_sixel,
       {160, 40},
       true,
       PreviewSide::kOver,
       PresenterKind::kSixel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CaptureScreen got = choose_capture_screen(c.profile, c.window, true, c.toggled);
    EXPECT_EQ(got.layout.side, c.side);
    EXPECT_EQ(got.kind, c.kind);
    if (c.side == PreviewSide::kNone || c.side == PreviewSide::kOver) {
      EXPECT_EQ(got.layout.picture.cols, c.window.cols);
      EXPECT_EQ(got.layout.picture.rows, c.window.rows);
    }
    // Without a preview (text mode's screen) the picture has the window to itself.
    const CaptureScreen none = choose_capture_screen(c.profile, c.window, false, c.toggled);
    EXPECT_EQ(none.layout.side, PreviewSide::kNone);
    EXPECT_EQ(none.kind, choose_presenter(c.profile, picture_area(c.window)));
  }
}

}  // namespace
}  // namespace vorline::terminal
