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
// only what changed, in one of two ways (SixelPieces): where the terminal keeps an older
// image under the unset pixels of a newer one, one image from the cell corner above and left
// of the changed pixels to the cell edges below and right of them (foot mishandles an image
// that ends inside a cell) that paints those pixels alone (a one-pixel box move: four
// picture rows or columns of the outline); elsewhere the cells whose pixels changed, as few
// cell-aligned rectangles, each a sixel image of its own put at its top-left cell and painted
// whole. Those end on cell edges too: mlterm paints the rest of a cell that an image covers
// only in part with the background colour.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kit/screen.h"
#include "terminal/encoders/sixel_encoder.h"
#include "terminal/geometry/pixel_layout.h"
#include "terminal/geometry/pixel_scale.h"
#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

// What a draw after the first sends for a change.
enum class SixelPieces {
  // The changed cells, each painted whole: right whatever the terminal does with an image's
  // unset pixels.
  kWholeCells,
  // One image that paints only the changed pixels, for a terminal seen to keep what an
  // older image showed under a newer one's unset pixels.
  kChangedPixels,
};

class SixelPresenter final : public Presenter {
 public:
  // Where the screen goes in the window: above the last row, its corner on a cell corner,
  // whole bands high. Does not fit when the cell size is unknown or the window is too small:
  // nothing is drawn then.
  using Layout = PixelLayout;

  // max_image_w / max_image_h: the largest sixel image the terminal takes (XTSMGRAPHICS),
  // 0 when it did not say.
  explicit SixelPresenter(int max_image_w = 0, int max_image_h = 0,
                          SixelPieces pieces = SixelPieces::kWholeCells);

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
  void send_rect(const kit::Screen& screen, const kit::Rect& rect, std::string& out,
                 std::span<const std::uint8_t> paint = {});
  // The changed pixels as one image; false when none changed.
  bool send_changed_pixels(const kit::Screen& screen, std::string& out);
  // The top of an image that starts at or above `top` (a cell edge) and reaches down to
  // `bottom`, in picture pixels, moved up by whole cells until its last band ends above the
  // window's last row: the cursor goes below the last band, and from the last row it would
  // scroll the screen.
  int top_above_last_row(int top, int bottom) const;

  int max_image_w_;
  int max_image_h_;
  SixelPieces pieces_;
  CellGeometry geometry_;
  Layout layout_;
  bool drawn_ = false;            // an image of the current layout is up
  bool stale_elsewhere_ = false;  // an image of an older layout may still be up
  std::array<std::uint8_t, kit::kScreenWidth * kit::kScreenHeight> sent_{};
  // The screen as this draw shows it: the outlines in the colours of ../geometry/outline.h.
  std::array<std::uint8_t, kit::kScreenWidth * kit::kScreenHeight> shown_{};
  kit::Palette sent_palette_{};
  SixelEncoder encoder_;
  // Which pixels of shown_ differ from sent_ (kChangedPixels).
  std::array<std::uint8_t, kit::kScreenWidth * kit::kScreenHeight> changed_{};
  std::vector<std::uint8_t> dirty_cells_;
  std::vector<kit::Rect> rects_;
};

}  // namespace vorline::terminal
