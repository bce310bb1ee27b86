#include "kit/text_screen.h"

#include <algorithm>

namespace vorline::kit {

namespace {
constexpr char kEsc = '\x1b';
constexpr int kTabStop = 8;
}  // namespace

TextScreen::TextScreen() { clear(); }

void TextScreen::clear() {
  ++pages_;
  fill();
  col_ = 0;
  row_ = 0;
}

void TextScreen::fill() {
  for (std::string& r : rows_) {
    r.assign(kTextColumns, ' ');
  }
}

std::string_view TextScreen::row(int row) const {
  return rows_[static_cast<std::size_t>(std::clamp(row, 0, kTextRows - 1))];
}

char TextScreen::at(int col, int row) const {
  return this->row(row)[static_cast<std::size_t>(std::clamp(col, 0, kTextColumns - 1))];
}

void TextScreen::line_feed() {
  if (row_ < kTextRows - 1) {
    ++row_;
    return;
  }
  // The bottom line: the page moves up one line and a blank line comes in below.
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  rows_.back().assign(kTextColumns, ' ');
  ++scrolled_;
}

void TextScreen::put(char c) {
  rows_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)] = c;
  if (++col_ == kTextColumns) {
    // As the display's teletype output does: the cursor goes on at the next line at once.
    col_ = 0;
    line_feed();
  }
}

void TextScreen::escape_sequence_ends(char final_byte) {
  // Of the console driver's sequences only erase display is printed: ESC [ 2 J clears the
  // page and homes the cursor. The others are taken in and do nothing.
  if (final_byte == 'J' && params_ == "2") {
    clear();
  }
}

void TextScreen::write(std::string_view bytes) {
  for (const char c : bytes) {
    switch (state_) {
      case State::kEscape:
        if (c == '[') {
          state_ = State::kCsi;
          params_.clear();
        } else {
          state_ = State::kText;  // a two-byte sequence: nothing to show
        }
        continue;
      case State::kCsi: {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x40 && u <= 0x7E) {
          state_ = State::kText;
          escape_sequence_ends(c);
        } else {
          params_.push_back(c);
        }
        continue;
      }
      case State::kText:
        break;
    }
    switch (c) {
      case kEsc:
        state_ = State::kEscape;
        break;
      case '\r':
        col_ = 0;
        break;
      case '\n':
        line_feed();
        break;
      case '\b':
        col_ = std::max(col_ - 1, 0);
        break;
      case '\t':
        do {
          put(' ');
        } while (col_ % kTabStop != 0);
        break;
      case '\a':
        break;
      default:
        put(c);
        break;
    }
  }
}

}  // namespace vorline::kit
