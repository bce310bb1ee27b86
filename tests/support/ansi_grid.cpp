/*
 * Interprets terminal output byte by byte and keeps the resulting grid of cells, so that tests can
 * check what would be on the screen. The feed method is a state machine that sends glyphs to print
 * and finished control sequences to csi, which passes colour changes on to sgr. Cursor, colours
 * and parser state are shared by these methods and last between calls, so a sequence may be split
 * across two feeds. Input it does not recognise is added to a list and parsing goes on.
 */
#include "support/ansi_grid.h"

#include <algorithm>
#include <cstdio>

namespace vorline::test {

// Gives the colour of the cell's upper half, treating block glyphs as two stacked pixels; a lower
// half block (U+2584) therefore shows the background here. An empty result has two meanings: the
// glyph is not a block or a space, or the colour is the terminal's default.
std::optional<AnsiColour> AnsiCell::top() const {
  switch (glyph) {
    case U' ':
      return bg;
    case U'\u2580':
    case U'\u2588':
      return fg;
    case U'\u2584':
      return bg;
    default:
      return std::nullopt;
  }
}

std::optional<AnsiColour> AnsiCell::bottom() const {
  switch (glyph) {
    case U' ':
    case U'\u2580':
      return bg;
    case U'\u2584':
    case U'\u2588':
      return fg;
    default:
      return std::nullopt;
  }
}

// Sizes below one are raised to one, so the cursor always has a cell to stand on. The cell array
// is sized from the adjusted members, which must therefore be declared before it in the class.
AnsiGrid::AnsiGrid(int cols, int rows, bool linux_console)
    : linux_console_(linux_console),
      cols_(std::max(cols, 1)),
      rows_(std::max(rows, 1)),
      cells_(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_)) {}

// Cells are stored row by row, so column 2 of row 3 in an 80-column grid is index 242. The caller
// must keep both numbers inside the grid.
const AnsiCell& AnsiGrid::at(int col, int row) const {
  return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
                static_cast<std::size_t>(col)];
}

// Returns the row as UTF-8 without its trailing spaces, whether those were printed or erased.
std::string AnsiGrid::text(int row) const {
  std::u32string glyphs;
  for (int c = 0; c < cols_; ++c) glyphs.push_back(at(c, row).glyph);
  // For a blank row the search returns npos, and adding one wraps it to 0, so the whole string is
  // erased.
  glyphs.erase(glyphs.find_last_not_of(U' ') + 1);
  std::string out;
  for (const char32_t g : glyphs) {
    if (g < 0x80) {
      out.push_back(static_cast<char>(g));
    } else if (g < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (g >> 6)));
      out.push_back(static_cast<char>(0x80 | (g & 0x3F)));
    } else if (g < 0x10000) {
      // Three bytes hold 4, 6 and 6 bits: the upper half block U+2580 becomes E2 96 80.
      out.push_back(static_cast<char>(0xE0 | (g >> 12)));
      out.push_back(static_cast<char>(0x80 | ((g >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (g & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (g >> 18)));
      out.push_back(static_cast<char>(0x80 | ((g >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((g >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (g & 0x3F)));
    }
  }
  return out;
}

AnsiGrid::SavedCursor AnsiGrid::cursor() const { return {col_, row_, fg_, bg_, wrap_pending_}; }

// The position is clamped to the grid because print uses it as an index without checking it again.
void AnsiGrid::set_cursor(const SavedCursor& c) {
  col_ = std::clamp(c.col, 0, cols_ - 1);
  row_ = std::clamp(c.row, 0, rows_ - 1);
  fg_ = c.fg;
  bg_ = c.bg;
  wrap_pending_ = c.wrap_pending;
}

// Asking for the screen already shown does nothing, so a repeated switch to the alternate screen
// cannot overwrite the saved cursor or clear the cells.
void AnsiGrid::switch_screen(bool alternate) {
  if (alternate == alternate_) return;
  // As xterm's mode 1049: the cursor is saved on the way in and restored on the way out,
  // and the alternate screen is cleared as it comes up.
  if (alternate) normal_cursor_ = cursor();
  if (other_cells_.size() != cells_.size()) other_cells_.assign(cells_.size(), AnsiCell{});
  // The swap has to come before the erase below, which works on the current cells and would
  // otherwise wipe the normal screen.
  cells_.swap(other_cells_);
  alternate_ = alternate;
  if (alternate) {
    erase_all();
  } else {
    set_cursor(normal_cursor_);
  }
}

// Blanks take the current background but no foreground, and their last field is false, which tells
// them from spaces that were printed. The cursor stays where it is.
void AnsiGrid::erase_all() {
  for (AnsiCell& c : cells_) c = AnsiCell{U' ', std::nullopt, bg_, false};
}

// The top row is lost and a blank one comes in at the bottom. The cursor is not moved; callers put
// the row back in range themselves.
void AnsiGrid::scroll_up() {
  const auto ucols = static_cast<std::size_t>(cols_);
  std::move(cells_.begin() + static_cast<std::ptrdiff_t>(ucols), cells_.end(), cells_.begin());
  std::fill(cells_.end() - static_cast<std::ptrdiff_t>(ucols), cells_.end(),
            AnsiCell{U' ', std::nullopt, bg_, false});
}

// Wrapping is delayed: in 80 columns the 80th glyph leaves the cursor on column 79 with a wrap
// pending, and only the 81st moves to the next row. Filling the bottom right cell therefore does
// not scroll. With autowrap off, further glyphs replace the last cell.
void AnsiGrid::print(char32_t c) {
  if (wrap_pending_ && autowrap_) {
    col_ = 0;
    if (++row_ >= rows_) {
      scroll_up();
      row_ = rows_ - 1;
    }
  }
  wrap_pending_ = false;
  AnsiCell& cell = cells_[static_cast<std::size_t>(row_) * static_cast<std::size_t>(cols_) +
                          static_cast<std::size_t>(col_)];
  cell = AnsiCell{c, fg_, bg_, true};
  // Counts glyphs written, not cells filled, so redrawing the same cell counts again.
  ++printed_;
  if (col_ + 1 < cols_) {
    ++col_;
  } else {
    wrap_pending_ = true;
  }
}

// Bytes of one glyph or sequence may arrive in separate calls, since the state, the partial code
// point and the collected parameters are all members.
void AnsiGrid::feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kText:
        if (utf8_left_ > 0) {
          // A byte that cannot continue the glyph is reported but not dropped: it falls through to
          // the tests below, so an escape that cuts a glyph short still starts its sequence.
          if ((b & 0xC0) != 0x80) {
            unknown_.push_back("broken UTF-8");
            utf8_left_ = 0;
          } else {
            // Each continuation byte adds six bits: E2 96 80 starts as 2, becomes 0x96 and then
            // 0x2580.
            utf8_ = (utf8_ << 6) | (b & 0x3F);
            if (--utf8_left_ == 0) print(utf8_);
            continue;
          }
        }
        if (b == 0x1B) {
          state_ = State::kEscape;
          seq_.clear();
        } else if (b == '\r') {
          col_ = 0;
          wrap_pending_ = false;
        } else if (b == '\n') {
          // A line feed keeps the column; returning to column 0 takes a carriage return as well.
          if (++row_ >= rows_) {
            scroll_up();
            row_ = rows_ - 1;
          }
          wrap_pending_ = false;
        } else if (b == '\b') {
          col_ = std::max(col_ - 1, 0);
          wrap_pending_ = false;
        } else if (b < 0x20 || b == 0x7F) {
          // Other controls (bell, ...) leave the grid alone.
        } else if (b < 0x80) {
          print(b);
        } else if ((b & 0xE0) == 0xC0) {
          utf8_ = b & 0x1F;
          utf8_left_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
          utf8_ = b & 0x0F;
          utf8_left_ = 2;
        } else if ((b & 0xF8) == 0xF0) {
          utf8_ = b & 0x07;
          utf8_left_ = 3;
        } else {
          unknown_.push_back("broken UTF-8");
        }
        break;
      case State::kEscape:
        if (b == '[') {
          state_ = State::kCsi;
        } else if (b == '_' || b == 'P' || b == ']') {
          // APC (kitty graphics), DCS (sixel) and OSC strings are skipped whole.
          state_ = State::kString;
        } else if (b == '7') {
          saved_ = cursor();
          state_ = State::kText;
        } else if (b == '8') {
          set_cursor(saved_);
          state_ = State::kText;
        } else if (b == '\\') {
          state_ = State::kText;  // a string terminator outside a string does nothing
        } else {
          unknown_.push_back(std::string("ESC ") + static_cast<char>(b));
          state_ = State::kText;
        }
        break;
      case State::kCsi:
        // A byte from 0x40 to 0x7E ends the sequence and names the command. Everything before it
        // is collected unchecked, and csi rejects what is not a digit or semicolon.
        if (b >= 0x40 && b <= 0x7E) {
          const bool private_mode = !seq_.empty() && seq_[0] == '?';
          // Sequences led by < = > (keyboard protocol pushes and pops, version queries)
          // do not touch the grid.
          const bool other_prefix =
              !seq_.empty() && (seq_[0] == '<' || seq_[0] == '=' || seq_[0] == '>');
          if (!other_prefix) {
            // The question mark is removed and passed on as a flag, because csi would take it for
            // a malformed parameter.
            csi(private_mode ? std::string_view(seq_).substr(1) : std::string_view(seq_),
                static_cast<char>(b), private_mode);
          }
          state_ = State::kText;
        } else {
          seq_.push_back(static_cast<char>(b));
        }
        break;
      case State::kString:
        if (b == 0x1B) state_ = State::kStringEscape;
        if (b == 0x07) state_ = State::kText;
        break;
      case State::kStringEscape:
        // An escape ends the string only when a backslash follows; with another byte the string
        // goes on.
        state_ = b == '\\' ? State::kText : State::kString;
        break;
    }
  }
}

// Omitted parameters are stored as -1, so "5;;3" gives 5, -1, 3 and an empty string gives a single
// -1. The list is thus never empty, which lets a bare colour sequence work as a reset.
void AnsiGrid::csi(std::string_view params, char final_byte, bool private_mode) {
  std::vector<int> p;
  bool bad = false;
  {
    int v = -1;
    for (const char c : params) {
      if (c >= '0' && c <= '9') {
        v = (v < 0 ? 0 : v) * 10 + (c - '0');
      } else if (c == ';') {
        p.push_back(v);
        v = -1;
      } else {
        bad = true;
      }
    }
    p.push_back(v);
  }
  // Missing, omitted and zero parameters all take the fallback. For movements that is 1, so a zero
  // count still moves one cell; for erase modes it is 0, which is also what an explicit zero
  // means.
  auto arg = [&](std::size_t i, int fallback) {
    return i < p.size() && p[i] > 0 ? p[i] : fallback;
  };
  if (bad) {
    unknown_.push_back("CSI " + std::string(params) + final_byte);
    return;
  }
  // Only the first mode number is looked at, and set or reset requests for modes other than 7 and
  // 1049 pass without being reported.
  if (private_mode) {
    if ((final_byte == 'h' || final_byte == 'l') && arg(0, 0) == 7) {
      autowrap_ = final_byte == 'h';
    } else if ((final_byte == 'h' || final_byte == 'l') && arg(0, 0) == 1049) {
      switch_screen(final_byte == 'h');
    } else if (final_byte != 'h' && final_byte != 'l') {
      unknown_.push_back("CSI ?" + std::string(params) + final_byte);
    }
    return;  // other modes (cursor, ...) do not change the grid
  }
  switch (final_byte) {
    case 'H':
    case 'f':
      // Positions arrive counted from one and row first. Those beyond the grid stop at its edge,
      // which lets a caller reach the last row with any large number.
      row_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
      col_ = std::clamp(arg(1, 1) - 1, 0, cols_ - 1);
      wrap_pending_ = false;
      break;
    case 'A':
      row_ = std::max(row_ - arg(0, 1), 0);
      wrap_pending_ = false;
      break;
    case 'B':
      row_ = std::min(row_ + arg(0, 1), rows_ - 1);
      wrap_pending_ = false;
      break;
    case 'C':
      col_ = std::min(col_ + arg(0, 1), cols_ - 1);
      wrap_pending_ = false;
      break;
    case 'D':
      col_ = std::max(col_ - arg(0, 1), 0);
      wrap_pending_ = false;
      break;
    case 'J':
      // Modes 2 and 3 act alike here, and only these full erases are counted. The cursor does not
      // go home.
      if (arg(0, 0) == 2 || arg(0, 0) == 3) {
        erase_all();
        ++erases_;
      } else if (arg(0, 0) <= 1) {
        // Erase below (0: from the cursor to the end) or above (1: from the start to the
        // cursor), the cursor's own cell included.
        const std::size_t at = static_cast<std::size_t>(row_) * static_cast<std::size_t>(cols_) +
                               static_cast<std::size_t>(col_);
        // The end is exclusive: with the cursor at row 1, column 5 of 80, index 85, mode 0 clears
        // from 85 on and mode 1 clears 0 to 85.
        const std::size_t from = arg(0, 0) == 0 ? at : 0;
        const std::size_t to = arg(0, 0) == 0 ? cells_.size() : at + 1;
        for (std::size_t i = from; i < to; ++i)
          cells_[i] = AnsiCell{U' ', std::nullopt, bg_, false};
      } else {
        unknown_.push_back("CSI " + std::string(params) + "J");
      }
      break;
    case 'G':
      col_ = std::clamp(arg(0, 1) - 1, 0, cols_ - 1);
      wrap_pending_ = false;
      break;
    case 'd':
      row_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
      wrap_pending_ = false;
      break;
    case 'K': {
      // Erase in line: 0 to the end, 1 from the start, 2 the whole line.
      const int mode = arg(0, 0);
      // Both ends are inclusive, so modes 0 and 1 each clear the cursor's own cell.
      const int from = mode == 0 ? col_ : 0;
      const int to = mode == 1 ? col_ : cols_ - 1;
      for (int c = from; c <= to; ++c) {
        cells_[static_cast<std::size_t>(row_) * static_cast<std::size_t>(cols_) +
               static_cast<std::size_t>(c)] = AnsiCell{U' ', std::nullopt, bg_, false};
      }
      break;
    }
    case 'X':
      // Blanks cells in place without shifting the rest of the row, and stops at the row's end.
      for (int c = col_; c < std::min(cols_, col_ + arg(0, 1)); ++c) {
        cells_[static_cast<std::size_t>(row_) * static_cast<std::size_t>(cols_) +
               static_cast<std::size_t>(c)] = AnsiCell{U' ', std::nullopt, bg_, false};
      }
      break;
    case 'P':
    case '@': {
      // Delete or insert characters at the cursor: the rest of the row moves left or right,
      // blanks in the current background come in at the row's end or at the cursor.
      const auto row_start = cells_.begin() + static_cast<std::ptrdiff_t>(row_) * cols_;
      const auto at = row_start + col_;
      const auto end = row_start + cols_;
      // Limited to what is left of the row, so a count of 5 at column 78 of 80 acts on two cells
      // and the next row is not touched.
      const int n = std::min(arg(0, 1), cols_ - col_);
      if (final_byte == 'P') {
        std::move(at + n, end, at);
        std::fill(end - n, end, AnsiCell{U' ', std::nullopt, bg_, false});
      } else {
        // The ranges overlap and the cells move right, so copying has to start from the end; a
        // forward copy would overwrite cells before they were moved.
        std::move_backward(at, end - n, end);
        std::fill(at, at + n, AnsiCell{U' ', std::nullopt, bg_, false});
      }
      wrap_pending_ = false;
      break;
    }
    case 'm':
      sgr(p);
      break;
    default:
      unknown_.push_back("CSI " + std::string(params) + final_byte);
  }
}

// Expects an index from 0 to 255 and does not check it; sgr clamps or computes its values to fit.
std::uint32_t palette_colour(int index) {
  // The 16 colours as the VGA and the Linux console show them; then xterm's 6 x 6 x 6 cube
  // and grey ramp.
  static constexpr std::uint32_t kSixteen[16] = {
      0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
      0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
  };
  if (index < 16) return kSixteen[index];
  // The grey ramp climbs in steps of 10 from 8 at index 232 to 238 at index 255.
  if (index >= 232) return static_cast<std::uint32_t>(8 + 10 * (index - 232)) * 0x010101u;
  // The cube's levels are 0, 95, 135, 175, 215 and 255. Index 208 leaves 192, which splits into 5,
  // 2 and 0 and gives 0xFF8700.
  const auto level = [](int k) { return static_cast<std::uint32_t>(k == 0 ? 0 : 55 + 40 * k); };
  const int i = index - 16;
  return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
}

// Handles the parameters from left to right, so a reset followed by a colour in one sequence keeps
// the colour. The Linux console branches come before the general ones for the same codes, which
// would otherwise ignore bold.
void AnsiGrid::sgr(const std::vector<int>& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = std::max(p[i], 0);
    if (v == 0) {
      fg_.reset();
      bg_.reset();
      bold_ = false;
      fg_index_ = -1;
    } else if (linux_console_ && (v == 1 || v == 22)) {
      // Reached only in console mode; elsewhere 1 and 22 end up in the unknown list.
      bold_ = v == 1;
      // Bold also changes a colour already chosen: 31 followed by 1 moves from entry 1 to entry 9,
      // and 22 moves it back. After a reset the index is -1 and there is nothing to brighten.
      if (fg_index_ >= 0) {
        fg_ = palette_colour(fg_index_ + (bold_ ? 8 : 0));
      }
    } else if (linux_console_ && ((v >= 30 && v <= 37) || (v >= 90 && v <= 97))) {
      // Bright foregrounds are bold, and bold brightens 30-37 too.
      bold_ = bold_ || v >= 90;
      // The index is kept without its brightness so that bold can be added or removed later. After
      // 91, a plain 31 is still bright until 22 or 0 arrives.
      fg_index_ = v >= 90 ? v - 90 : v - 30;
      fg_ = palette_colour(fg_index_ + (bold_ ? 8 : 0));
      colour_forms_ |= kBasicForm;
    } else if (linux_console_ && ((v >= 40 && v <= 47) || (v >= 100 && v <= 107))) {
      bg_ = palette_colour(v >= 100 ? v - 100 : v - 40);  // no bright backgrounds
      colour_forms_ |= kBasicForm;
    } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      // Omitted channels are -1 and become 0, and larger values stop at 255, so no channel can
      // spill into its neighbour.
      const auto channel = [&](std::size_t k) {
        return static_cast<std::uint32_t>(std::clamp(p[k], 0, 255));
      };
      const std::uint32_t c = channel(i + 2) << 16 | channel(i + 3) << 8 | channel(i + 4);
      (v == 38 ? fg_ : bg_) = c;
      colour_forms_ |= kDirectForm;
      // Skips the mode and three channels; the loop's own step passes the 38 or 48. Otherwise the
      // channel values would be read as codes of their own.
      i += 4;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? fg_ : bg_) = palette_colour(std::clamp(p[i + 2], 0, 255));
      // These bits add up over everything fed, and a colour reset leaves them set, so a test can
      // tell which ways of naming colours were used.
      colour_forms_ |= kIndexedForm;
      i += 2;
    } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
      fg_ = palette_colour(v >= 90 ? v - 90 + 8 : v - 30);
      colour_forms_ |= kBasicForm;
    } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
      bg_ = palette_colour(v >= 100 ? v - 100 + 8 : v - 40);
      colour_forms_ |= kBasicForm;
    } else if (v == 39) {
      fg_.reset();
    } else if (v == 49) {
      bg_.reset();
    } else {
      // A 38 or 48 with too few values after it also lands here, and its remaining numbers are
      // then read as separate codes.
      unknown_.push_back("SGR " + std::to_string(v));
    }
  }
}

}  // namespace vorline::test
