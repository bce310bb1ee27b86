#pragma once
// The figures a terminal reports about itself (the cell size, the window in pixels, the
// number of sixel colour registers, the largest sixel image) are believed only within sane
// bounds. A figure out of them is taken as not told, so the presenter that fits the rest is
// chosen: a terminal that claims cells of 10^6 pixels draws blocks rather than hang the
// program encoding an image of a gigabyte.

namespace vorline::terminal {

// No terminal font has cells larger than this; a figure above it is a wrong answer.
inline constexpr int kMaxCellPx = 512;
inline constexpr int kMaxColourRegisters = 65536;
// The largest image a terminal can say it draws (XTSMGRAPHICS), in pixels each way.
inline constexpr int kMaxImageExtentPx = 65535;

struct CellPixels {
  int w = 0;  // 0 x 0: not told
  int h = 0;
};

// w x h when both lie within 1 ... kMaxCellPx, else not told.
CellPixels believed_cell(long long w, long long h);
// The cell of an area of px_w x px_h pixels over cols x rows cells, rounded down (terminals
// count their border in), when believable.
CellPixels cell_of_area(long long px_w, long long px_h, int cols, int rows);
// n when it lies within 1 ... max, else 0 (not told).
int believed_count(long long n, int max);

}  // namespace vorline::terminal
