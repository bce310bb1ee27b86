#pragma once
// A small terminal that understands just what the sixel presenter writes: cursor positioning
// (CSI row ; col H), erasing the display (CSI 2 J) and sixel images (DCS ... q ... ST). It
// paints the images into a pixel window so that tests can compare it with the screen.
//
// Images keep unset pixels (P2 = 1). What shows there is what was shown before, as xterm and
// foot do (Under::kKept), or nothing, as in mlterm and konsole, which take away what older
// images showed in the cells a new image covers (Under::kCellsTakenAway).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/palette.h"

namespace vorline::test {

class SixelWindow {
 public:
  struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
  };

  enum class Under {
    kKept,
    kCellsTakenAway,
  };

  SixelWindow(int cols, int rows, int cell_w, int cell_h, Under under = Under::kKept);

  // Runs the bytes; false, with the reason in error(), on anything it does not understand.
  bool feed(std::string_view bytes);
  const std::string& error() const { return error_; }

  // The colour a window pixel shows, with each channel taken back from percent to 6 bits;
  // nothing where no image has painted.
  std::optional<kit::Rgb6> at(int x, int y) const;

  // Whether an image of the last feed set this window pixel.
  bool painted(int x, int y) const;

  // The window-pixel rectangles (raster attributes at the cursor cell) of the images in the
  // last feed.
  const std::vector<Rect>& images() const { return images_; }
  // For each of those images, the colours its register definitions gave, in their order.
  const std::vector<std::vector<kit::Rgb6>>& definitions() const { return definitions_; }
  // A sixel ended so low that the cursor would have gone below the last row and scrolled.
  bool scrolled() const { return scrolled_; }

 private:
  bool fail(std::string message);
  bool run_sixel(std::string_view data);

  int cols_, rows_, cell_w_, cell_h_;
  Under under_;
  int width_, height_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  std::vector<std::optional<kit::Rgb6>> pixels_;
  std::vector<bool> painted_;
  std::vector<Rect> images_;
  std::vector<std::vector<kit::Rgb6>> definitions_;
  bool scrolled_ = false;
  std::string error_;
};

}  // namespace vorline::test
