#pragma once
// The line of key hints beside the emulated screens, in the terminal's default colours. Only
// its changed part is sent (a box move changes a few digits in the middle), and the cursor and
// colours are saved and restored around it, so that a presenter that keeps track of the cursor
// between its draws is not disturbed.

#include <string>
#include <string_view>

namespace vorline::terminal {

class HintLine {
 public:
  // The window was cleared or changed size: the next draw sends the whole line.
  void forget();
  // Brings window row `row` (from 0) to `hint`, cut at `cols` columns. A row below 0 means
  // the window has no room for it: nothing is drawn.
  void draw(int row, std::string_view hint, int cols, std::string& out);

 private:
  int row_ = -1;  // where the line shown now is; -1: none
  std::string shown_;
  int shown_width_ = 0;  // the columns shown_ takes
};

}  // namespace vorline::terminal
