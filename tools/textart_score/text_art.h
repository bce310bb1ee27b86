#pragma once
// A text picture as a grid of cells, each cell the ink of its character.

#include <string>
#include <string_view>
#include <vector>

namespace vorline::textart {

struct InkGrid {
  int columns = 0;
  int rows = 0;
  std::vector<double> ink;  // columns * rows, row by row
};

struct ParsedArt {
  InkGrid grid;
  std::string characters;  // columns * rows, row by row, short lines filled with spaces
  std::string error;       // empty when the text is a text picture
};

// Lines end in LF or CR LF; a last line without its end counts. The widest line sets the
// columns, and shorter lines are filled with spaces, as a terminal shows them. Anything but
// printable ASCII (a tab, an escape sequence, UTF-8) is refused: its ink is not known.
ParsedArt parse_text_art(std::string_view text);

}  // namespace vorline::textart
