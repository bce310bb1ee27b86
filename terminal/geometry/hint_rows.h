#pragma once
// Where the lines of key hints go in the window. Capture mode keeps the window's last row
// for its hints at every size, and the picture is fitted into the rows above; where the
// window will have no row for text mode's hints (fewer rows than the 25 of the text
// screen), it keeps a second row, for a reminder of text mode's keys. Text mode shows its
// hints on the row below the 24 lines of the text picture: the text screen's 25th row,
// where the cursor waits, while that row is blank, else the row below the text screen.

#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

// The rows capture mode keeps below the picture in a window of `window_rows`: 1, or 2 when
// text mode will have no row for its hints; never all of them (the picture keeps a row).
int capture_hint_rows(int window_rows);

// The part of the window the picture is fitted into: the window less the hint rows.
CellGeometry picture_area(const CellGeometry& window);

// The row of text mode's hints in a window of `window_rows`, or -1 for none.
// `last_row_blank`: the text screen's 25th row holds nothing.
int text_hint_row(int window_rows, bool last_row_blank);

}  // namespace vorline::terminal
