#include "terminal/text/text_transcript.h"

#include <algorithm>

#include "kit/visible_text.h"

namespace vorline::terminal {

namespace {

// The row's characters from `from` up to `to`, with bytes a terminal would act on made
// visible (kit::visible_text) and UTF-8 shown as itself.
void append_cells(std::string_view row, std::size_t from, std::size_t to, std::string& out) {
  to = std::min(to, row.size());
  if (from < to) {
    out += kit::visible_text(row.substr(from, to - from));
  }
}

// Where the written part of a line may be printed up to: short of a UTF-8 character whose
// last bytes are not written yet, so that it is printed whole with the rest of its line.
std::size_t whole_characters_end(std::string_view row, std::size_t from, std::size_t to) {
  to = std::min(to, row.size());
  if (to <= from) {
    return to;
  }
  for (std::size_t back = 1; back <= 3 && back <= to - from; ++back) {
    const auto u = static_cast<unsigned char>(row[to - back]);
    if ((u & 0xC0) == 0x80) {
      continue;  // a continuation byte: look further back for its lead
    }
    const std::size_t length = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
    return length > back ? to - back : to;
  }
  return to;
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
    const std::string_view row = text.row(text.cursor_row());
    const std::size_t end = whole_characters_end(row, col_, cursor_col);
    append_cells(row, col_, end, out);
    col_ = end;
  }
}

}  // namespace vorline::terminal
