#pragma once
// Shows the graphics screen with the kitty graphics protocol (kitty, WezTerm, Ghostty,
// Konsole): the picture is sent once as images at the scale shown, and a box outline costs
// two placements cut from them. How and why: README.md in this folder.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "terminal/encoders/ansi_writer.h"
#include "terminal/geometry/pixel_layout.h"
#include "terminal/geometry/pixel_scale.h"
#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

class KittyPresenter final : public Presenter {
 public:
  // Where the screen goes: centred in the whole window, to the pixel (placements take
  // pixel offsets within their cell).
  using Layout = PixelLayout;

  void resize(const CellGeometry& geometry) override;
  void draw(const kit::Screen& screen, std::string& out) override;
  // Deletes every image this presenter sent (a=d,d=I by id), with their placements.
  void leave(std::string& out) override;
  void removal(std::string& out) const override;
  int picture_rows() const override;
  std::optional<kit::ScreenPixel> screen_pixel(int col, int row) const override;

  const Layout& layout() const { return layout_; }
  static Layout layout_for(const CellGeometry& geometry);

  static constexpr int kBaseImage = 1;

 private:
  using Pixels = std::array<std::uint8_t, kit::kScreenWidth * kit::kScreenHeight>;
  struct Placed {
    kit::Outline outline;
    int ring_image = 0;  // 0: no ring placement up
    bool inside = false;
    bool up = false;  // placements for `outline` were sent
  };

  // Compresses the colour indices of `base` at the shown scale, for every image of it.
  void compress_picture(const Pixels& base);
  // Sends image `id`: the compressed indices with `palette` as its palette, or for the
  // image the outlines are cut from, each entry's outline colour (../geometry/outline.h).
  void transmit(int id, const kit::Palette& palette, bool outline, std::string& out);
  // Places the rectangle (rx, ry, rw, rh) of image `id` (in image pixels; rw 0: all of it)
  // over the same spot of the picture.
  void place(int id, int placement, int rx, int ry, int rw, int rh, int z, std::string& out);
  void delete_placement(int id, int placement, std::string& out);
  void delete_images(std::string& out);
  int inverse_image(std::uint8_t colour, const kit::Palette& palette, std::string& out);

  CellGeometry geometry_;
  Layout layout_;
  bool sent_ = false;  // images of the current layout are up
  std::vector<int> live_images_;
  Pixels sent_base_{};
  kit::Palette sent_palette_{};
  // The cell the cursor is on (placements keep it still, and nothing else writes to the
  // alternate screen between draws); not known after a resize or leaving.
  ansi::Cursor cursor_;
  std::vector<std::uint8_t> inverse_colours_;  // image 2 + i: the outlines of colour i
  std::vector<Placed> placed_;
  Pixels base_{};
  Pixels shown_{};
  std::vector<std::uint8_t> row_;
  std::vector<std::uint8_t> packed_;  // the picture's indices, compressed
  std::vector<std::uint8_t> png_;
  std::string base64_;
};

}  // namespace vorline::terminal
