#pragma once
// Shows the graphics screen as iTerm2 inline images (OSC 1337 ; File=...), for the terminals
// that draw them: iTerm2, WezTerm, mintty, VS Code's terminal.
//
// An inline image is a PNG file drawn at the cursor's cell, at the size in pixels it is
// given, over whole cells: what those cells held before goes. The terminal keeps no image
// to place again, so a box move cannot be a placement, as with kitty graphics: as with
// sixel, the picture is drawn once whole, at the largest scale of whole terminal pixels
// that fits at the old screen's shape (pixel_scale.h), its top-left corner on a cell corner
// and the last row left free (an image that ends on it could scroll the screen), and later
// draws re-send only the cell-aligned rectangles whose pixels changed, each as a PNG of its
// own: for a box move, the strips of cells its outline crossed, a few kilobytes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/rect.h"
#include "kit/screen.h"
#include "terminal/encoders/indexed_png.h"
#include "terminal/geometry/pixel_layout.h"
#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

class ItermPresenter final : public Presenter {
 public:
  // Where the screen goes in the window: the last row free, the corner on a cell corner;
  // one that does not fit when the cell size is unknown or the window too small.
  using Layout = PixelLayout;

  void resize(const CellGeometry& geometry) override;
  void draw(const kit::Screen& screen, std::string& out) override;
  // Erases the display (CSI 2 J), which takes the images away with the cells, and forgets.
  void leave(std::string& out) override;
  void removal(std::string& out) const override;
  int picture_rows() const override;
  std::optional<kit::ScreenPixel> screen_pixel(int col, int row) const override;

  const Layout& layout() const { return layout_; }
  static Layout layout_for(const CellGeometry& geometry);

 private:
  // Sends the rectangle `rect` of the drawn picture (cell-aligned, in terminal pixels) as
  // one image at its top-left cell.
  void send_rect(const kit::Screen& screen, const kit::Rect& rect, std::string& out);

  CellGeometry geometry_;
  Layout layout_;
  bool drawn_ = false;            // an image of the current layout is up
  bool stale_elsewhere_ = false;  // an image of an older layout may still be up
  std::array<std::uint8_t, kit::kScreenWidth * kit::kScreenHeight> sent_{};
  // The screen as this draw shows it: the outlines in the colours of ../geometry/outline.h.
  std::array<std::uint8_t, kit::kScreenWidth * kit::kScreenHeight> shown_{};
  kit::Palette sent_palette_{};
  std::vector<std::uint8_t> dirty_cells_;
  std::vector<kit::Rect> rects_;
  PngFilter filter_ = PngFilter::kNone;  // for the picture shown now
  std::vector<std::uint8_t> enlarged_;   // a row of the rectangle at the shown scale
  std::vector<std::uint8_t> row_;        // the same as a row of PNG image data
  std::vector<std::uint8_t> packed_;
  std::vector<std::uint8_t> png_;
};

}  // namespace vorline::terminal
