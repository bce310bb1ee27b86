/*
 * Divides the window's rows between the picture and the key hints, with the text screen's height
 * as the threshold.
 */
#include "terminal/geometry/hint_rows.h"

#include <algorithm>

#include "kit/text_screen.h"

namespace vorline::terminal {

int capture_hint_rows(int window_rows) {
  const int wanted = window_rows < kit::kTextRows ? 2 : 1;
  // The picture's row comes first: a window of one row gets no hints, one of two rows gets one.
  return std::clamp(window_rows - 1, 0, wanted);
}

CellGeometry picture_area(const CellGeometry& window) {
  CellGeometry area = window;
  area.rows = window.rows - capture_hint_rows(window.rows);
  return area;
}

int text_hint_row(int window_rows, bool last_row_blank) {
  const int row = last_row_blank ? kit::kTextRows - 1 : kit::kTextRows;
  return row < window_rows ? row : -1;
}

}  // namespace vorline::terminal
