#include "terminal/text/preview_pane.h"

#include <algorithm>

#include "terminal/encoders/ansi_writer.h"

namespace vorline::terminal {

void PreviewPane::forget() {
  col_ = -1;
  row_ = -1;
  shown_.clear();
}

void PreviewPane::draw(std::string_view text, int col, int row, int cols, int rows,
                       std::string_view colours, std::string& out) {
  if (text.empty() || col < 0 || row < 0 || col >= cols || row >= rows) {
    return;
  }
  if (col != col_ || row != row_) {
    shown_.clear();  // somewhere else now: every line again
  }
  const auto width = static_cast<std::size_t>(cols - col);
  bool started = false;
  std::size_t line = 0;
  for (std::size_t at = 0; at < text.size() && row + static_cast<int>(line) < rows; ++line) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string want(text.substr(at, std::min(end - at, width)));
    at = end + 1;
    // Bytes that a terminal would act on or could not show are drawn as '?'.
    for (char& c : want) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7F) {
        c = '?';
      }
    }
    if (line >= shown_.size()) {
      shown_.resize(line + 1, std::string());
    }
    std::string& shown = shown_[line];
    if (shown == want) {
      continue;
    }
    // From the first character that differs to the last; a line that shrank is padded with
    // spaces over what it showed.
    std::string padded = want;
    if (shown.size() > padded.size()) {
      padded.resize(shown.size(), ' ');
    }
    std::size_t from = 0;
    while (from < padded.size() && from < shown.size() && padded[from] == shown[from]) {
      ++from;
    }
    std::size_t to = padded.size();
    while (to > from && to <= shown.size() && padded[to - 1] == shown[to - 1]) {
      --to;
    }
    if (!started) {
      out +=
          "\x1b"
          "7";  // save the cursor and colours
      out += colours;
      started = true;
    }
    ansi::put_cursor_position(out, row + static_cast<int>(line), col + static_cast<int>(from));
    out.append(padded, from, to - from);
    shown = std::move(want);
  }
  if (started) {
    out +=
        "\x1b[0m\x1b"
        "8";
  }
  col_ = col;
  row_ = row;
}

}  // namespace vorline::terminal
