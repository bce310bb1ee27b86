#include "terminal/text/text_presenter.h"

#include <algorithm>

#include "terminal/colour/colour_indices.h"
#include "terminal/geometry/hint_rows.h"

namespace vorline::terminal {
namespace {

// The old screen's text attribute 7: palette index 7 (light grey) on index 0 (black).
constexpr int kForeground = 7;
constexpr int kBackground = 0;
static_assert(kForeground < 8 && kBackground < 8, "30-37 and 40-47 name them at 16 colours");

// One colour's SGR parameters, "38;..." or "48;..." by `layer` ('3' or '4').
std::string colour_params(ColourDepth depth, char layer, int index) {
  std::string p(1, layer);
  switch (depth) {
    case ColourDepth::k16:
      return p + std::to_string(index);
    case ColourDepth::k256:
      return p + "8;5;" + std::to_string(nearest_256(indexed_rgb(index)));
    case ColourDepth::kDirect:
      break;
  }
  const Rgb c = indexed_rgb(index);
  return p + "8;2;" + std::to_string(c >> 16) + ";" + std::to_string((c >> 8) & 0xFF) + ";" +
         std::to_string(c & 0xFF);
}

}  // namespace

std::string TextPresenter::colours_for(ColourDepth depth) {
  return "\x1b[" + colour_params(depth, '3', kForeground) + ";" +
         colour_params(depth, '4', kBackground) + "m";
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
    out += "\x1b[" + std::to_string(r + 1) + "H";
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
