#pragma once
// Where capture mode's preview goes: the 79 x 24 characters Enter would give for the box,
// beside the picture or below it where the window has room for both, else nowhere until the
// user asks for it, and then over the picture where text mode would show it. The picture
// and its hint rows get the rest of the window, from its top-left corner.

#include "kit/rect.h"
#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

inline constexpr int kPreviewCols = 79;
inline constexpr int kPreviewRows = 24;
// The blank column (beside) or row (below) between the picture's part and the preview.
inline constexpr int kPreviewGap = 1;
// The least the picture keeps beside a preview, in half-block sub-pixels: the picture a
// window of 80 x 30 cells shows, a quarter of the old screen's 320 x 240 shape.
inline constexpr int kLeastPictureWidth = 80;
inline constexpr int kLeastPictureHeight = 60;

enum class PreviewSide { kNone, kBeside, kBelow, kOver };

struct PreviewLayout {
  PreviewSide side = PreviewSide::kNone;
  // The part of the window for the picture and its hint rows, from the top-left corner: the
  // whole window unless the preview is beside or below.
  CellGeometry picture;
  // The preview's top-left cell. Beside, the row is where it would be centred beside the
  // picture; preview_top() moves it clear of the hints.
  int col = 0;
  int row = 0;
  friend bool operator==(const PreviewLayout&, const PreviewLayout&) = default;
};

// The layout for a window of `window` cells. `wanted`: there is a preview to show (capture
// mode). `toggled`: the user turned it round (Tab): hidden where it has room, over the
// picture where not.
PreviewLayout preview_layout(const CellGeometry& window, bool wanted, bool toggled);

// The preview's top row once the picture is placed and its hints are on `hint_row` (-1:
// none): beside, raised so that it ends above the hints where the window has the rows.
int preview_top(const PreviewLayout& layout, int hint_row);

// How many columns a hint line on `hint_row` may take in a window `window_cols` wide: all
// of them, unless it would run into a preview beside the picture that starts at `top`.
int hint_cols(const PreviewLayout& layout, int window_cols, int hint_row, int top);

}  // namespace vorline::terminal
