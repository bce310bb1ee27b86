#pragma once
// Which cells of a cell-aligned picture changed between two screens, as few rectangles: for
// presenters whose images start on a cell corner and replace whole cells (sixel, iTerm2
// inline images), so that a box move re-sends only the strips of cells it touched.

#include <cstdint>
#include <span>
#include <vector>

#include "kit/rect.h"
#include "terminal/geometry/pixel_scale.h"

namespace vorline::terminal {

// The picture drawn at `scale` (width_px x height_px terminal pixels) with its top-left
// corner on a cell corner, in cells of cell_w x cell_h pixels. Appends to `rects` (cleared
// first) the rectangles, in picture pixels of the drawn size, cell-aligned and cut at the
// picture's edges, that cover every cell holding a pixel that differs between `sent` and
// `now` (kScreenWidth x kScreenHeight colour indices each). Runs of changed cells in a row of
// cells that match a run in the row above extend that rectangle downwards. `scratch` is
// working memory kept between calls.
void changed_cell_rects(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> now,
                        const PixelScale& scale, int cell_w, int cell_h,
                        std::vector<std::uint8_t>& scratch, std::vector<kit::Rect>& rects);

// What a cell-aligned presenter sends for a change from `sent` to `now`: the changed cells'
// rectangles as changed_cell_rects gives them, or `whole` alone where they cover more than
// 60 % of its area (one image of the whole picture is then cheaper than the pieces), or
// nothing when no cell changed.
void cell_rects_to_send(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> now,
                        const PixelScale& scale, int cell_w, int cell_h, const kit::Rect& whole,
                        std::vector<std::uint8_t>& scratch, std::vector<kit::Rect>& rects);

}  // namespace vorline::terminal
