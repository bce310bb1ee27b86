#include "terminal/text/preview_pane.h"

#include <algorithm>
#include <utility>

#include "terminal/encoders/ansi_writer.h"

namespace vorline::terminal {

void PreviewPane::forget() {
  col_ = -1;
  row_ = -1;
  shown_.clear();
}

namespace {

// A box moved sideways moves every character of a line sideways too: where the line ends at
// the window's right edge, deleting (CSI P) or inserting (CSI @) characters at its start
// moves the rest of the row in the terminal, and only the characters that come in are sent.
constexpr int kMostShift = 32;  // Ctrl+arrow's step
// The cells a shift fills: blank in whatever colours the terminal gives them, so always sent.
constexpr char kFilled = '\0';

// The bytes of a cursor position to (row, col), zero-based.
std::size_t position_bytes(int row, int col) {
  return 3 + static_cast<std::size_t>(ansi::digits(static_cast<unsigned>(row + 1))) +
         (col == 0 ? 0
                   : 1 + static_cast<std::size_t>(ansi::digits(static_cast<unsigned>(col + 1))));
}

// The first and one past the last place where `a` and `b` differ (equal sizes); from == to
// when they do not.
std::pair<std::size_t, std::size_t> changed_span(const std::string& a, const std::string& b) {
  std::size_t from = 0;
  while (from < a.size() && a[from] == b[from]) {
    ++from;
  }
  std::size_t to = a.size();
  while (to > from && a[to - 1] == b[to - 1]) {
    --to;
  }
  return {from, to};
}

// `shown` as the terminal shows it after characters are deleted (shift > 0) or inserted
// (shift < 0) at its start, the row ending at the window's edge.
std::string shifted(const std::string& shown, int shift) {
  const auto n = shown.size();
  const auto s = static_cast<std::size_t>(shift > 0 ? shift : -shift);
  std::string out(n, kFilled);
  if (shift > 0) {
    out.replace(0, n - s, shown, s, n - s);
  } else {
    out.replace(s, n - s, shown, 0, n - s);
  }
  return out;
}

}  // namespace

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
    std::string before = shown;
    before.resize(padded.size(), kFilled);  // a line that grew: its new end is sent
    const int at_row = row + static_cast<int>(line);
    // The shift that costs the fewest bytes, if any costs fewer than none.
    int shift = 0;
    auto [from, to] = changed_span(padded, before);
    std::size_t cost = position_bytes(at_row, col + static_cast<int>(from)) + (to - from);
    const bool to_the_edge =
        shown.size() == padded.size() && col + static_cast<int>(padded.size()) == cols;
    for (int s = -kMostShift; to_the_edge && s <= kMostShift; ++s) {
      if (s == 0 || static_cast<std::size_t>(s > 0 ? s : -s) >= padded.size()) {
        continue;
      }
      const auto [f, t] = changed_span(padded, shifted(before, s));
      const std::size_t c =
          position_bytes(at_row, col) + 3 +
          static_cast<std::size_t>(ansi::digits(static_cast<unsigned>(s > 0 ? s : -s))) +
          (f == t ? 0 : position_bytes(at_row, col + static_cast<int>(f)) + (t - f));
      if (c < cost) {
        cost = c;
        shift = s;
        from = f;
        to = t;
      }
    }
    if (!started) {
      out +=
          "\x1b"
          "7";  // save the cursor and colours
      out += colours;
      started = true;
    }
    if (shift != 0) {
      ansi::put_cursor_position(out, at_row, col);
      out += "\x1b[";
      ansi::put_number(out, static_cast<unsigned>(shift > 0 ? shift : -shift));
      out += shift > 0 ? 'P' : '@';
    }
    if (from < to) {
      ansi::put_cursor_position(out, at_row, col + static_cast<int>(from));
      out.append(padded, from, to - from);
    }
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
