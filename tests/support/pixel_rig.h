#pragma once
// A pixel presenter (sixel or kitty) and the decoded window it draws to, side by side, and a
// check that the window shows the screen exactly.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/palette.h"
#include "kit/rect.h"
#include "kit/screen.h"
#include "terminal/geometry/outline.h"
#include "terminal/geometry/pixel_scale.h"
#include "terminal/presenters/presenter.h"

namespace vorline::test {

// Every pixel of the window (geometry g) shows the screen pixel under it (an outline pixel
// in the outline's colour), in the colour as_shown makes of its palette entry, and nothing is shown
// beside the picture, which stands at `at` in window pixels, drawn at `scale`.
template <typename Window, typename AsShown>
::testing::AssertionResult window_shows_screen(const Window& w, const terminal::CellGeometry& g,
                                               const kit::Rect& at,
                                               const terminal::PixelScale& scale,
                                               const kit::Screen& s, AsShown as_shown) {
  // The screen as a presenter of its colour indices shows it: the outlines in their own
  // colours (terminal/geometry/outline.h).
  std::vector<std::uint8_t> shown(kit::kScreenWidth * kit::kScreenHeight);
  terminal::show_outlines_in_palette(s, shown);
  for (int y = 0; y < g.rows * g.cell_px_h; ++y) {
    for (int x = 0; x < g.cols * g.cell_px_w; ++x) {
      const auto got = w.at(x, y);
      const int dx = x - at.x;
      const int dy = y - at.y;
      if (dx < 0 || dy < 0 || dx >= at.width || dy >= at.height) {
        if (got) return ::testing::AssertionFailure() << "shown outside at " << x << "," << y;
        continue;
      }
      const int px = scale.column_at(dx);
      const int py = scale.row_at(dy);
      const auto want =
          as_shown(s.palette()[shown[static_cast<std::size_t>(py * kit::kScreenWidth + px)]]);
      if (!got || !(*got == want)) {
        return ::testing::AssertionFailure()
               << "window pixel " << x << "," << y << " (screen " << px << "," << py << ") wrong";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

template <typename Presenter, typename Window>
struct PixelRig {
  explicit PixelRig(const terminal::CellGeometry& g)
      : geometry(g), window(g.cols, g.rows, g.cell_px_w, g.cell_px_h) {
    presenter.resize(g);
  }
  // A presenter and a window made as given.
  PixelRig(const terminal::CellGeometry& g, Presenter p, Window w)
      : geometry(g), presenter(std::move(p)), window(std::move(w)) {
    presenter.resize(g);
  }

  // One draw of s: its bytes are left in `out` and run in the window.
  ::testing::AssertionResult draw(const kit::Screen& s) {
    out.clear();
    presenter.draw(s, out);
    return feed();
  }
  // Leaving the graphics mode, the same way.
  ::testing::AssertionResult leave() {
    out.clear();
    presenter.leave(out);
    return feed();
  }

  terminal::CellGeometry geometry;
  Presenter presenter;
  Window window;
  std::string out;

 private:
  ::testing::AssertionResult feed() {
    if (window.feed(out)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << window.error();
  }
};

}  // namespace vorline::test
