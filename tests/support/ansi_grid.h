#pragma once
// A small terminal for tests: feeds on the bytes a presenter or the console writes and keeps
// the resulting grid of cells, so a test can check what a user would see rather than the
// exact bytes. It knows cursor positioning (CUP, CUU/CUD/CUF/CUB, CHA, VPA), saving and
// restoring the cursor (ESC 7, ESC 8), erase display, erase in line and erase characters,
// deleting and inserting characters (CSI P, CSI @),
// SGR with 24-bit, 256-colour (38;5 / 48;5) and 16-colour (30-37, 90-97, 40-47, 100-107)
// and default colours (palette indices read back as palette_colour() shows them), autowrap, the
// alternate screen (mode 1049: the normal screen kept aside with the cursor while it is up), and
// UTF-8 text; the half and full blocks read back as the colours of a cell's top and bottom half.
// Other private modes, keyboard-protocol sequences and APC/DCS/OSC strings are passed over;
// anything else lands in unknown().

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorline::test {

// 0xRRGGBB; nullopt is the terminal's default colour.
using AnsiColour = std::optional<std::uint32_t>;

struct AnsiCell {
  char32_t glyph = U' ';
  AnsiColour fg;
  AnsiColour bg;
  bool written = false;  // printed since the last erase
  // The colours a user sees in the top and bottom half, for the glyphs that fill halves
  // (space, U+2580, U+2584, U+2588); nullopt for any other glyph.
  std::optional<AnsiColour> top() const;
  std::optional<AnsiColour> bottom() const;
};

// What palette index 0..255 shows here: 0..15 the VGA colours (as the Linux console has
// them), 16..231 xterm's 6 x 6 x 6 cube, 232..255 its grey ramp.
std::uint32_t palette_colour(int index);

class AnsiGrid {
 public:
  // `linux_console`: colours as the Linux console shows them: 90-97 set bold, which makes
  // 30-37 bright as well until 22 or 0; 100-107 are 40-47.
  explicit AnsiGrid(int cols, int rows, bool linux_console = false);

  void feed(std::string_view bytes);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // Zero-based column and row.
  const AnsiCell& at(int col, int row) const;
  // The glyphs of a row of the screen now shown, as UTF-8, without trailing spaces.
  std::string text(int row) const;
  bool alternate() const { return alternate_; }
  int cursor_col() const { return col_; }
  int cursor_row() const { return row_; }
  AnsiColour fg() const { return fg_; }
  AnsiColour bg() const { return bg_; }
  // Cells printed in all (wrapping and overwriting included) and erase-display commands seen.
  long printed() const { return printed_; }
  int erases() const { return erases_; }
  // Which ways of setting a colour the SGRs so far used.
  enum ColourForm : unsigned { kDirectForm = 1, kIndexedForm = 2, kBasicForm = 4 };
  unsigned colour_forms() const { return colour_forms_; }
  // Sequences this interpreter does not know, or bytes it could not decode, as text.
  const std::vector<std::string>& unknown() const { return unknown_; }

 private:
  void print(char32_t c);
  void csi(std::string_view params, char final_byte, bool private_mode);
  void sgr(const std::vector<int>& p);
  void erase_all();
  void scroll_up();
  void switch_screen(bool alternate);
  struct SavedCursor {
    int col = 0;
    int row = 0;
    AnsiColour fg;
    AnsiColour bg;
    bool wrap_pending = false;
  };
  SavedCursor cursor() const;
  void set_cursor(const SavedCursor& c);

  bool linux_console_;
  bool bold_ = false;
  int fg_index_ = -1;  // the console's foreground 0..7 before bold; -1: not one of those
  int cols_;
  int rows_;
  std::vector<AnsiCell> cells_;
  int col_ = 0;
  int row_ = 0;
  bool wrap_pending_ = false;
  bool autowrap_ = true;
  AnsiColour fg_;
  AnsiColour bg_;
  long printed_ = 0;
  int erases_ = 0;
  unsigned colour_forms_ = 0;
  std::vector<std::string> unknown_;
  bool alternate_ = false;
  std::vector<AnsiCell> other_cells_;  // the screen not shown now
  SavedCursor saved_;                  // ESC 7
  SavedCursor normal_cursor_;          // kept while the alternate screen is up
  // Parser state across feed() calls.
  enum class State { kText, kEscape, kCsi, kString, kStringEscape } state_ = State::kText;
  std::string seq_;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;
};

}  // namespace vorline::test
