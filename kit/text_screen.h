#pragma once
// The 80 x 25 text screen: a grid of character cells and a cursor that console output is
// written into, as the PC's display and its console driver kept them. Line ends move the
// cursor, the bottom line scrolls the page up, a character in the last column moves the
// cursor to the next line, and the erase-display sequence (ESC [ 2 J) clears the page and
// homes the cursor. Every cell is light grey on black: console output sets no colours.
// Pure state; a device shows it, nothing here touches the OS.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorline::kit {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

class TextScreen {
 public:
  TextScreen();

  // Every cell a space, the cursor in the top-left corner: the page as a mode change or
  // the erase-display sequence leaves it.
  void clear();
  // Every cell a space, the cursor where it is: the fill that clears the page when no
  // console driver acted on the erase-display sequence.
  void fill();

  // Console output, in its final bytes (line ends already CR LF).
  void write(std::string_view bytes);

  // The characters of row `row` (0 ... 24), all 80 of them.
  std::string_view row(int row) const;
  char at(int col, int row) const;
  int cursor_col() const { return col_; }
  int cursor_row() const { return row_; }
  // Lines scrolled off the top since the screen was made; a device that follows the rows
  // as they are written tells from this how far they moved.
  std::uint64_t scrolled() const { return scrolled_; }
  // Counts the times the page was cleared with the cursor home (clear()), so that a device
  // can tell a fresh page from one written on.
  std::uint64_t pages() const { return pages_; }

 private:
  void put(char c);
  void line_feed();
  void escape_sequence_ends(char final_byte);

  std::array<std::string, kTextRows> rows_;
  int col_ = 0;
  int row_ = 0;
  std::uint64_t scrolled_ = 0;
  std::uint64_t pages_ = 0;
  // An escape sequence may be split across writes: what has come of it so far.
  enum class State { kText, kEscape, kCsi } state_ = State::kText;
  std::string params_;
};

}  // namespace vorline::kit
