#pragma once
// Shows the graphics screen as sixel images, for terminals that draw sixels (xterm -ti vt340,
// mlterm, foot, WezTerm, Windows Terminal).
//
// The screen is drawn at the largest scale of whole terminal pixels that fits at the old
// screen's shape (see pixel_scale.h),
// centred in the window with its top-left corner on a cell corner, because a sixel image
// starts at the cursor cell. The last text row stays free: a sixel that ends on it could
// move the cursor below the screen and scroll it.
//
// The first draw sends the whole screen. Later draws compare with what was sent and re-send
// only the cells whose pixels changed, as few cell-aligned rectangles, each a sixel image of
// its own put at its top-left cell; a one-pixel box move touches two thin strips of cells.
// The images end on cell edges too: mlterm paints the rest of a cell that an image covers
// only in part with the background colour.

#include <array>
#include <cstdint>
#include <vector>

#include "kit/screen.h"
#include "terminal/encoders/sixel_encoder.h"
#include "terminal/geometry/pixel_layout.h"
#include "terminal/geometry/pixel_scale.h"
#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

class SixelPresenter final : public Presenter {
 public:
  // Where the screen goes in the window: above the last row, its corner on a cell corner,
  // whole bands high. Does not fit when the cell size is unknown or the window is too small:
  // nothing is drawn then.
  using Layout = PixelLayout;

  // max_image_w / max_image_h: the largest sixel image the terminal takes (XTSMGRAPHICS),
  // 0 when it did not say.
  explicit SixelPresenter(int max_image_w = 0, int max_image_h = 0);

  void resize(const CellGeometry& geometry) override;
  void draw(const kit::Screen& screen, std::string& out) override;
  // Erases the display (CSI 2 J), which takes the sixel images away, and forgets them.
  void leave(std::string& out) override;
  void removal(std::string& out) const override;
  int picture_rows() const override;
  std::optional<kit::ScreenPixel> screen_pixel(int col, int row) const override;

  const Layout& layout() const { return layout_; }
  static Layout layout_for(const CellGeometry& geometry, int max_image_w, int max_image_h);

 private:
  void send_rect(const kit::Screen& screen, const kit::Rect& rect, std::string& out);

  int max_image_w_;
  int max_image_h_;
  CellGeometry geometry_;
  Layout layout_;
  bool drawn_ = false;            // an image of the current layout is up
  bool stale_elsewhere_ = false;  // an image of an older layout may still be up
  std::array<std::uint8_t, kit::kScreenWidth * kit::kScreenHeight> sent_{};
  // The screen as this draw shows it: the outlines in the colours of ../geometry/outline.h.
  std::array<std::uint8_t, kit::kScreenWidth * kit::kScreenHeight> shown_{};
  kit::Palette sent_palette_{};
  SixelEncoder encoder_;
  std::vector<std::uint8_t> dirty_cells_;
  std::vector<kit::Rect> rects_;
};

}  // namespace vorline::terminal
