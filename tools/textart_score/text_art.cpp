/*
 * Turns text into a rectangular grid of ink values and a matching string of characters, in two
 * passes: the first splits the lines and finds the widest, the second fills the cells. Both arrays
 * share one index, r * columns + c.
 */
#include "text_art.h"

#include <algorithm>
#include <cstddef>

#include "converter/ink_coverage.h"

namespace vorline::textart {

ParsedArt parse_text_art(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A final LF adds no extra row, but blank lines inside count: "a\n\nb" gives three rows.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
  }

  ParsedArt parsed;
  InkGrid& grid = parsed.grid;
  grid.rows = static_cast<int>(lines.size());
  for (const std::string_view line : lines) {
    grid.columns = std::max(grid.columns, static_cast<int>(line.size()));
  }
  // Text of line ends alone has rows but no columns.
  if (grid.rows == 0 || grid.columns == 0) {
    parsed.error = "the text is empty";
    return parsed;
  }
  // Cells past a short line's end keep these values: no ink, and a space.
  grid.ink.assign(static_cast<std::size_t>(grid.columns) * lines.size(), 0.0);
  parsed.characters.assign(grid.ink.size(), ' ');
  for (std::size_t r = 0; r < lines.size(); ++r) {
    for (std::size_t c = 0; c < lines[r].size(); ++c) {
      const std::optional<double> ink = vorline::converter::ink_of(lines[r][c]);
      if (!ink) {
        parsed.error = "line " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                       ": not a printable ASCII character";
        return parsed;
      }
      grid.ink[r * static_cast<std::size_t>(grid.columns) + c] = *ink;
      parsed.characters[r * static_cast<std::size_t>(grid.columns) + c] = lines[r][c];
    }
  }
  return parsed;
}

}  // namespace vorline::textart
