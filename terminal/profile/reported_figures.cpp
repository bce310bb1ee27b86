/*
 * Turns raw reported numbers into bounded ints, with 0 for whatever falls outside.
 */
#include "terminal/profile/reported_figures.h"

namespace vorline::terminal {

CellPixels believed_cell(long long w, long long h) {
  if (w < 1 || h < 1 || w > kMaxCellPx || h > kMaxCellPx) {
    return {};
  }
  return {static_cast<int>(w), static_cast<int>(h)};
}

CellPixels cell_of_area(long long px_w, long long px_h, int cols, int rows) {
  if (cols <= 0 || rows <= 0) {
    return {};
  }
  // 604 / 100 gives 6 and 524 / 40 gives 13, so the border disappears.
  return believed_cell(px_w / cols, px_h / rows);
}

int believed_count(long long n, int max) { return n >= 1 && n <= max ? static_cast<int>(n) : 0; }

}  // namespace vorline::terminal
