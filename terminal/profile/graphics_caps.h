#pragma once
// What a terminal said it can draw, as the graphics probe read it from the replies to the
// takeover burst, and the cell size those replies give.

#include "terminal/presenters/presenter.h"
#include "terminal/profile/colour_depth.h"

namespace vorline::terminal {

// 0 where a terminal did not say.
struct GraphicsCaps {
  bool answered = false;  // the DA1 answer arrived
  bool kitty_graphics = false;
  bool sixel = false;
  int colour_registers = 0;
  int sixel_max_w = 0;
  int sixel_max_h = 0;
  int cell_px_w = 0;  // CSI 16 t
  int cell_px_h = 0;
  int text_px_w = 0;  // CSI 14 t
  int text_px_h = 0;
  // Not an answer to a query: the colour depth, decided at the takeover from the
  // environment and the terminal's identity (colour_depth.h).
  ColourDepth colours = ColourDepth::kDirect;
  bool eight_backgrounds = false;  // the console's quirk of that name (quirks.h)
  friend bool operator==(const GraphicsCaps&, const GraphicsCaps&) = default;
};

// Fills in an unknown cell size from the answers: CSI 16 t, else CSI 14 t over the cells.
CellGeometry with_cell_pixels(CellGeometry geometry, const GraphicsCaps& caps);

}  // namespace vorline::terminal
