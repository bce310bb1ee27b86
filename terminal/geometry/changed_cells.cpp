/*
 * Turns pixel differences between two screens into rectangles of cells. changed_cell_rects first
 * marks in `dirty` each cell that a differing pixel touches, then joins the marks into runs and
 * stretches equal runs downwards. cell_rects_to_send takes that list and may swap it for the whole
 * picture.
 */
#include "terminal/geometry/changed_cells.h"

#include <algorithm>
#include <cstring>

#include "kit/screen.h"

namespace vorline::terminal {

void changed_cell_rects(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> now,
                        const PixelScale& scale, int cw, int ch, std::vector<std::uint8_t>& dirty,
                        std::vector<kit::Rect>& rects) {
  rects.clear();
  const int width = scale.width_px();
  const int height = scale.height_px();
  // Rounded up, so that a cell only partly covered at the right or bottom edge still gets a mark.
  const int grid_w = (width + cw - 1) / cw;
  const int grid_h = (height + ch - 1) / ch;
  dirty.assign(static_cast<std::size_t>(grid_w * grid_h), 0);

  bool any = false;
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * kit::kScreenWidth);
    if (std::memcmp(now.data() + row, sent.data() + row, kit::kScreenWidth) == 0) {
      continue;
    }
    const int r0 = scale.top(y) / ch;
    // The last terminal row of this picture row, not the next one's first. A pixel drawn on rows 6
    // to 8 with cells 8 high marks cell rows 0 and 1.
    const int r1 = (scale.top(y + 1) - 1) / ch;
    for (int x = 0; x < kit::kScreenWidth; ++x) {
      if (now[row + static_cast<std::size_t>(x)] == sent[row + static_cast<std::size_t>(x)]) {
        continue;
      }
      any = true;
      const int c0 = scale.left(x) / cw;
      const int c1 = (scale.left(x + 1) - 1) / cw;
      for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
          dirty[static_cast<std::size_t>(r * grid_w + c)] = 1;
        }
      }
    }
  }
  if (!any) {
    return;
  }

  // Runs of dirty cells per cell row; a run with the same ends as one in the row above
  // extends that rectangle downwards.
  struct Open {
    int c0, c1, r0, r1;
  };
  std::vector<Open> open;
  std::vector<Open> next;
  auto close = [&](const Open& o) {
    const int x = o.c0 * cw;
    const int y = o.r0 * ch;
    rects.push_back(
        {x, y, std::min((o.c1 + 1) * cw, width) - x, std::min((o.r1 + 1) * ch, height) - y});
  };
  // The extra step at grid_h has no runs, so it closes the rectangles still open at the bottom.
  for (int r = 0; r <= grid_h; ++r) {
    next.clear();
    if (r < grid_h) {
      const std::uint8_t* line = dirty.data() + r * grid_w;
      for (int c = 0; c < grid_w;) {
        if (!line[c]) {
          ++c;
          continue;
        }
        int e = c;
        while (e + 1 < grid_w && line[e + 1]) {
          ++e;
        }
        next.push_back({c, e, r, r});
        c = e + 1;
      }
    }
    for (const Open& o : open) {
      // Both ends must match: a run over cells 2 to 5 below one over 2 to 4 starts a new
      // rectangle. Runs in a row are disjoint, so at most one matches.
      auto it = std::find_if(next.begin(), next.end(),
                             [&](const Open& n) { return n.c0 == o.c0 && n.c1 == o.c1; });
      if (it != next.end()) {
        // The new run takes over the older top row; its r1 is already the current row.
        it->r0 = o.r0;
      } else {
        close(o);
      }
    }
    open.swap(next);
  }
}

void cell_rects_to_send(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> now,
                        const PixelScale& scale, int cell_w, int cell_h, const kit::Rect& whole,
                        std::vector<std::uint8_t>& scratch, std::vector<kit::Rect>& rects) {
  constexpr long kWholePercent = 60;
  changed_cell_rects(sent, now, scale, cell_w, cell_h, scratch, rects);
  long area = 0;
  for (const kit::Rect& r : rects) {
    area += long{r.width} * r.height;
  }
  // The rectangles never overlap, so their sum is the true area. Exactly 60 % keeps the pieces.
  if (area * 100 > long{whole.width} * whole.height * kWholePercent) {
    rects.assign(1, whole);
  }
}

}  // namespace vorline::terminal
