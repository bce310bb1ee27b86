#include "terminal/presenters/text_presenter.h"

#include <algorithm>

namespace vorline::terminal {

void TextPresenter::resize(const CellGeometry& geometry) {
  geometry_ = geometry;
  drawn_ = false;
  hint_.forget();
}

void TextPresenter::draw(const kit::TextScreen& text, std::string_view hint, std::string& out) {
  const int rows = std::min(geometry_.rows, kit::kTextRows);
  const auto cols = static_cast<std::size_t>(std::clamp(geometry_.cols, 0, kit::kTextColumns));
  bool coloured = false;
  for (int r = 0; r < rows; ++r) {
    std::string& shown = shown_[static_cast<std::size_t>(r)];
    const std::string_view row = text.row(r).substr(0, cols);
    if (drawn_ && shown == row) {
      continue;
    }
    shown.assign(row);
    // Bytes that a terminal would act on or could not show are drawn as '?'.
    for (char& c : shown) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7F) {
        c = '?';
      }
    }
    if (!coloured) {
      out += kColours;
      coloured = true;
    }
    out += "\x1b[" + std::to_string(r + 1) + "H";
    out += shown;
    shown.assign(row);
  }
  if (coloured) {
    out += "\x1b[0m";
  }
  drawn_ = true;
  // The hints go on the row below the 25, never on the text screen itself.
  const int hint_row = geometry_.rows > kit::kTextRows ? kit::kTextRows : -1;
  hint_.draw(hint_row, hint, geometry_.cols, out);
}

}  // namespace vorline::terminal
