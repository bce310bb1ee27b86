#include "terminal/text/text_transcript.h"

#include <algorithm>

namespace vorline::terminal {

namespace {

// The row's characters from `from` up to `to`, with bytes a terminal would act on shown as
// '?'.
void append_cells(std::string_view row, std::size_t from, std::size_t to, std::string& out) {
  for (std::size_t i = from; i < to && i < row.size(); ++i) {
    const auto u = static_cast<unsigned char>(row[i]);
    out.push_back(u < 0x20 || u >= 0x7F ? '?' : row[i]);
  }
}

}  // namespace

void TextTranscript::start(const kit::TextScreen& text) {
  page_ = text.pages();
  line_ = text.scrolled() + static_cast<std::uint64_t>(text.cursor_row());
  col_ = static_cast<std::size_t>(text.cursor_col());
}

void TextTranscript::follow(const kit::TextScreen& text, std::string& out) {
  if (text.pages() != page_) {
    page_ = text.pages();
    line_ = text.scrolled();
    col_ = 0;
  }
  const std::uint64_t top = text.scrolled();
  const std::uint64_t cursor_line = top + static_cast<std::uint64_t>(text.cursor_row());
  for (; line_ < cursor_line; ++line_, col_ = 0) {
    // A line that scrolled off the page before it could be printed is gone; it ends empty.
    if (line_ >= top) {
      const std::string_view row = text.row(static_cast<int>(line_ - top));
      const std::size_t end = row.find_last_not_of(' ') + 1;  // 0 for a blank row
      append_cells(row, col_, end, out);
    }
    out += "\r\n";
  }
  const auto cursor_col = static_cast<std::size_t>(text.cursor_col());
  if (line_ == cursor_line && cursor_col > col_) {
    append_cells(text.row(text.cursor_row()), col_, cursor_col, out);
    col_ = cursor_col;
  }
}

}  // namespace vorline::terminal
