#pragma once
// The preview's cells beside (or over) the picture: lines of text at a cell of the window,
// in the text screen's colours. Only the changed part of each line is sent (a box move
// changes some characters of some lines), and the cursor and colours are saved and restored
// around it, as the hint line does, so that a presenter that keeps track of the cursor
// between its draws is not disturbed.

#include <string>
#include <string_view>
#include <vector>

namespace vorline::terminal {

class PreviewPane {
 public:
  // The window was cleared or changed size: the next draw sends every line.
  void forget();
  // Brings the cells from (`row`, `col`) to the lines of `text` (each ended by "\n"), cut at
  // a window of `cols` x `rows`, in `colours` (an SGR sequence). Empty text draws nothing.
  void draw(std::string_view text, int col, int row, int cols, int rows, std::string_view colours,
            std::string& out);

 private:
  int col_ = -1;  // where the lines shown now start; -1: none
  int row_ = -1;
  std::vector<std::string> shown_;
};

}  // namespace vorline::terminal
