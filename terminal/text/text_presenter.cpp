#include "terminal/text/text_presenter.h"

#include <algorithm>

#include "terminal/colour/colour_indices.h"
#include "terminal/encoders/ansi_writer.h"
#include "terminal/geometry/hint_rows.h"

namespace vorline::terminal {
namespace {

// The old screen's text attribute 7: palette index 7 (light grey) on index 0 (black).
constexpr int kForeground = 7;
constexpr int kBackground = 0;
static_assert(kForeground < 8 && kBackground < 8, "30-37 and 40-47 name them at 16 colours");

// One colour's SGR parameters, "38;..." or "48;..." by `layer`: the index itself at 16
// colours, the nearest of the 256 or the index's own colour.
void put_colour(std::string& out, ColourDepth depth, char layer, int index) {
  std::uint32_t c = indexed_rgb(index);
  if (depth == ColourDepth::k16) {
    c = static_cast<std::uint32_t>(index);
  } else if (depth == ColourDepth::k256) {
    c = static_cast<std::uint32_t>(nearest_256(c));
  }
  ansi::put_colour_param(out, depth, layer, c);
}

}  // namespace

std::string TextPresenter::colours_for(ColourDepth depth) {
  std::string sgr = "\x1b[";
  put_colour(sgr, depth, ansi::kForeground, kForeground);
  sgr += ';';
  put_colour(sgr, depth, ansi::kBackground, kBackground);
  sgr += 'm';
  return sgr;
}

void TextPresenter::set_colour_depth(ColourDepth depth) {
  depth_ = depth;
  colours_ = terminal_colours_ ? std::string("\x1b[0m") : colours_for(depth);
  drawn_ = false;
}

void TextPresenter::set_terminal_colours(bool on) {
  terminal_colours_ = on;
  set_colour_depth(depth_);
}

void TextPresenter::resize(const CellGeometry& geometry) {
  geometry_ = geometry;
  drawn_ = false;
  hint_.forget();
}

void TextPresenter::draw(const kit::TextScreen& text, std::string_view hint, std::string& out) {
  const int rows = std::min(geometry_.rows, kit::kTextRows);
  const auto cols = static_cast<std::size_t>(std::clamp(geometry_.cols, 0, kit::kTextColumns));
  const std::string_view last = text.row(kit::kTextRows - 1);
  const int hint_row =
      hint.empty()
          ? -1
          : text_hint_row(geometry_.rows, last.find_first_not_of(' ') == std::string_view::npos);
  bool coloured = false;
  for (int r = 0; r < rows; ++r) {
    std::string& shown = shown_[static_cast<std::size_t>(r)];
    if (r == hint_row) {
      // The hints' row, not the screen's: drawn again in full once the hints move away.
      shown.assign(1, '\0');
      continue;
    }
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
      out += colours_;
      coloured = true;
    }
    ansi::put_cursor_position(out, r, 0);
    out += shown;
    shown.assign(row);
  }
  if (coloured) {
    out += "\x1b[0m";
  }
  drawn_ = true;
  hint_.draw(hint_row, hint, geometry_.cols, out);
}

}  // namespace vorline::terminal
