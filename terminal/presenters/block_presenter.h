#pragma once
// The presenter every terminal can show: the graphics screen drawn with Unicode half blocks
// in the terminal's colours (24-bit, 256 or 16: colour_indices.h), each cell two sub-pixels
// (the upper half block's foreground on top, its background below). The picture keeps the old
// screen's 4:3 shape, is centred in the window as large as it fits, with black around it, and
// only the cells that change are sent.
//
// Where the terminal takes no UTF-8 (an 8-bit or ASCII locale, in which the half blocks'
// bytes 0x80-0x9f are control characters), each cell is one sub-pixel instead, a space on
// its colour: one picture row per cell row, and no byte above 0x7f.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/palette.h"
#include "kit/screen.h"
#include "terminal/colour/colour_indices.h"
#include "terminal/geometry/fit.h"
#include "terminal/presenters/presenter.h"
#include "terminal/profile/colour_depth.h"

namespace vorline::terminal {

class BlockPresenter final : public Presenter {
 public:
  // Sub-pixel colours: 0xRRGGBB in 24-bit, palette indices at 256 and 16 colours.
  using Colour = std::uint32_t;

  // `eight_backgrounds`: the Linux console, whose backgrounds are colours 0..7 only and whose
  // bright foregrounds set bold (a quirk, ../profile/quirks.h); used at 16 colours.
  // `half_blocks` false: spaces on background colours, one sub-pixel a cell.
  // `upper_halves_only`: a terminal that draws the block elements from its font, whose lower
  // half and full block stop short of the cell's bottom (st, ../profile/quirks.h): every
  // cell is an upper half block or a space, which leave nothing of another colour behind.
  explicit BlockPresenter(const CellGeometry& geometry = {},
                          ColourDepth depth = ColourDepth::kDirect, bool eight_backgrounds = false,
                          bool half_blocks = true, bool upper_halves_only = false);

  void resize(const CellGeometry& geometry) override;
  void draw(const kit::Screen& screen, std::string& out) override;
  void leave(std::string& out) override;
  int picture_rows() const override;
  std::optional<kit::ScreenPixel> screen_pixel(int col, int row) const override;

  // The window as the last draw left it (0xRRGGBB in 24-bit, else palette indices): cols x
  // (2 * rows) sub-pixels row by row, sub-pixel row 2r the top and 2r + 1 the bottom half of
  // cell row r (without half blocks cols x rows, one a cell). Empty when nothing is drawn.
  const std::vector<Colour>& shown() const { return shown_; }
  const CellGeometry& geometry() const { return geometry_; }
  // Where the picture lies, in sub-pixels.
  const kit::Rect& picture_rect() const { return fit_; }

 private:
  // How one axis of the 320 x 200 screen maps onto `size` sub-pixels.
  struct AxisMap {
    struct Tap {
      int src = 0;
      float weight = 0.0f;
    };
    std::vector<Tap> taps;          // area-averaging taps, output by output
    std::vector<int> first_tap;     // size + 1 offsets into taps
    std::vector<int> nearest;       // source pixel under each output's centre
    std::vector<int> first_output;  // outputs that show each source pixel, inclusive
    std::vector<int> last_output;
  };
  static AxisMap make_axis(int source_size, int size);

  void scale_picture();
  void to_palette_indices();
  void keep_one_bright_per_cell();
  void draw_outline(const kit::Outline& outline);
  void emit_changes(std::string& out);

  ColourDepth depth_;
  bool eight_backgrounds_;
  int sub_rows_;  // sub-pixels down a cell: 2 with half blocks, else 1
  bool upper_halves_only_;
  Colour black_;  // what lies around the picture, at this depth
  Dither16 dither_;
  CellGeometry geometry_;  // the part of the window drawn in
  // Where that part lies in the window: a window larger than the part is drawn in its middle.
  int origin_col_ = 0;
  int origin_row_ = 0;
  int window_cols_ = 0;
  kit::Rect fit_;
  AxisMap x_map_;
  AxisMap y_map_;

  // The screen's pixels with every outline taken away again: the base picture. The scaled
  // picture is kept for as long as it and the palette stay the same.
  std::array<std::uint8_t, kit::kScreenWidth * kit::kScreenHeight> base_{};
  bool scaled_valid_ = false;
  std::array<std::uint8_t, kit::kScreenWidth * kit::kScreenHeight> scaled_pixels_{};
  kit::Palette scaled_palette_{};
  std::vector<float> row_pass_;        // the rows' horizontal pass: width x 3, linear light
  std::vector<int> row_pass_source_;   // the screen row in each, -1: none
  std::vector<float> column_sums_;     // width x 3
  std::vector<Colour> scaled_;         // fit_.width x fit_.height
  std::vector<Colour> before_dither_;  // at 16 colours: scaled_ in 24-bit, for the outline

  std::vector<Colour> canvas_;  // what this draw shows
  std::vector<Colour> shown_;   // what the terminal shows now; empty: unknown
};

}  // namespace vorline::terminal
