#include "terminal/text/hint_line.h"

#include <algorithm>
#include <cstdint>

#include "kit/visible_text.h"
#include "terminal/encoders/ansi_writer.h"

namespace vorline::terminal {

namespace {

// The bytes of the character at `at` in text that visible_text made: ASCII or valid UTF-8.
std::size_t character_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(length, text.size() - at);
}

// The columns a terminal gives the character: two for the wide East Asian ranges and
// emoji, none for combining marks and zero-width spaces, one for the rest.
int columns_of(std::string_view text, std::size_t at, std::size_t length) {
  char32_t code = static_cast<std::uint8_t>(text[at]);
  if (length > 1) {
    code &= 0x3Fu >> (length - 1);
    for (std::size_t i = 1; i < length; ++i) {
      code = (code << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3Fu);
    }
  }
  const auto in = [code](char32_t a, char32_t b) { return code >= a && code <= b; };
  if (in(0x0300, 0x036F) || in(0x200B, 0x200F) || in(0xFE00, 0xFE0F)) {
    return 0;
  }
  if (in(0x1100, 0x115F) || in(0x2E80, 0xA4CF) || in(0xAC00, 0xD7A3) || in(0xF900, 0xFAFF) ||
      in(0xFE30, 0xFE4F) || in(0xFF00, 0xFF60) || in(0xFFE0, 0xFFE6) || in(0x1F300, 0x1F64F) ||
      in(0x1F900, 0x1F9FF) || in(0x20000, 0x3FFFD)) {
    return 2;
  }
  return 1;
}

}  // namespace

void HintLine::forget() {
  row_ = -1;
  shown_.clear();
  shown_width_ = 0;
}

void HintLine::draw(int row, std::string_view hint, int cols, std::string& out) {
  if (row < 0 || cols <= 0) {
    forget();
    return;
  }
  // Names in the hint (the text file's) are shown as themselves, with anything a terminal
  // would act on made visible; the line is cut at whole characters.
  const std::string visible = kit::visible_text(hint);
  std::string want;
  int width = 0;
  // Where the last whole item ended: the hint's items are set two spaces apart.
  std::size_t whole_end = 0;
  int whole_width = 0;
  bool cut = false;
  for (std::size_t at = 0; at < visible.size();) {
    const std::size_t length = character_length(visible, at);
    const int w = columns_of(visible, at, length);
    if (width + w > cols) {
      cut = true;
      if (visible[at] == ' ') {  // the edge falls between two items: all shown are whole
        whole_end = want.size();
        whole_width = width;
      }
      break;
    }
    if (visible.compare(at, 2, "  ") == 0 && at > 0 && visible[at - 1] != ' ') {
      whole_end = want.size();
      whole_width = width;
    }
    want.append(visible, at, length);
    width += w;
    at += length;
  }
  // A line too long for the window loses its items past the edge whole rather than the
  // start of one ("Shift/Ct"). Only the line's last item is cut at whole characters: that
  // is where a name stands (the file Enter writes), and its start still says which.
  const bool cut_in_the_last_item = cut && visible.find("  ", want.size()) == std::string::npos;
  if (cut && whole_end > 0 && !cut_in_the_last_item) {
    want.resize(whole_end);
    width = whole_width;
  }
  std::size_t from = 0;
  std::size_t to = want.size();
  int from_column = 0;
  if (row == row_) {
    if (want == shown_) {
      return;
    }
    // From the first character that differs.
    for (std::size_t at = 0; at < want.size();) {
      const std::size_t length = character_length(want, at);
      if (at + length > shown_.size() || shown_.compare(at, length, want, at, length) != 0) {
        break;
      }
      from_column += columns_of(want, at, length);
      at += length;
      from = at;
    }
    // A line of the same bytes and width that differs only in its middle (the box's place
    // in the capture hint, with the key names after it) keeps its tail where it stands:
    // only the changed middle is sent. The end is moved forward to a character's start.
    if (want.size() == shown_.size() && width == shown_width_) {
      while (to > from && want[to - 1] == shown_[to - 1]) {
        --to;
      }
      while (to < want.size() && (static_cast<std::uint8_t>(want[to]) & 0xC0) == 0x80) {
        ++to;
      }
    }
  }
  out +=
      "\x1b"
      "7";  // save the cursor and colours
  ansi::put_cursor_position(out, row, from_column);
  out += "\x1b[0m";
  out.append(want, from, to - from);
  // The rest of the row in the default background; a full row ends at the last column,
  // where the cursor waits instead of wrapping.
  if (to == want.size() && width < cols) {
    out += "\x1b[K";
  }
  out +=
      "\x1b"
      "8";
  row_ = row;
  shown_ = std::move(want);
  shown_width_ = width;
}

}  // namespace vorline::terminal
