#include "terminal/text/hint_line.h"

#include <algorithm>

namespace vorline::terminal {

void HintLine::forget() {
  row_ = -1;
  shown_.clear();
}

void HintLine::draw(int row, std::string_view hint, int cols, std::string& out) {
  if (row < 0 || cols <= 0) {
    forget();
    return;
  }
  std::string want(hint.substr(0, static_cast<std::size_t>(cols)));
  for (char& c : want) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      c = '?';
    }
  }
  std::size_t from = 0;
  if (row == row_) {
    if (want == shown_) {
      return;
    }
    const auto diff = std::mismatch(want.begin(), want.end(), shown_.begin(), shown_.end());
    from = static_cast<std::size_t>(diff.first - want.begin());
  }
  out +=
      "\x1b"
      "7";  // save the cursor and colours
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(from + 1) + "H\x1b[0m";
  out.append(want, from);
  // The rest of the row in the default background; a full row ends at the last column,
  // where the cursor waits instead of wrapping.
  if (want.size() < static_cast<std::size_t>(cols)) {
    out += "\x1b[K";
  }
  out +=
      "\x1b"
      "8";
  row_ = row;
  shown_ = std::move(want);
}

}  // namespace vorline::terminal
