#pragma once
// Shows the graphics screen with the kitty graphics protocol (kitty, WezTerm, Ghostty,
// Konsole): the picture is sent once as images at the scale shown, and a box outline costs
// two placements cut from them. How and why: README.md in this folder.

#include <array>
#include <cstdint>
#include <span>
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

  // One image's commands (a=t, PNG data in base64) as its bytes come: 4096 base64 bytes a
  // command, `m=1` on all but the last.
  class Transmission {
   public:
    Transmission(int id, std::string& out);
    void add(std::span<const std::uint8_t> bytes);
    void finish();

   private:
    static constexpr std::size_t kChunkBytes = 3072;  // 4096 in base64
    void command(std::span<const std::uint8_t> bytes, bool more);
    int id_;
    std::string& out_;
    bool first_ = true;
    std::vector<std::uint8_t> pending_;
  };

  // The PNG palette of the picture's colours, or for the image the outlines are cut from,
  // each entry's outline colour (../geometry/outline.h).
  static std::array<std::uint8_t, 256 * 3> png_palette(const kit::Palette& palette, bool outline);
  // Sends the picture `base` as the base image, compressing its colour indices at the
  // shown scale (kept for the other images of it) while the first of it goes.
  void send_picture(const Pixels& base, const kit::Palette& palette, std::string& out);
  // Sends image `id` of the compressed indices, with the palette png_palette() gives.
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
  std::vector<std::uint8_t> enlarged_;  // a row of the picture at the shown scale
  std::vector<std::uint8_t> row_;       // the same as a row of PNG image data
  std::vector<std::uint8_t> packed_;    // the picture's indices, compressed
  std::vector<std::uint8_t> png_;
};

}  // namespace vorline::terminal
