#pragma once
// Turns a rectangle of the scaled graphics screen into one sixel image (DCS q ... ST).
//
// The image keeps what is under its unset bits (P2 = 1) and declares its size with raster
// attributes at a 1:1 pixel aspect. Colour registers stand for colours as the terminal shows
// them, not for palette indices: palette entries with the same 6-bit channels share one
// register, so a grey palette of 256 entries over 64 greys paints at most 64 planes a band.
// Registers are numbered in the order the image first uses them (short numbers) and each
// is defined, in percent, just before the first band that paints with it, then selected
// with a # of its own, since xterm does not select a register by defining it: 6-bit
// channels survive exactly, because 64 values spread over 0 ... 100 never share a percent.
//
// Within a band a later plane paints over an earlier one. The planes go from the colour
// with the most pixels in the band to the one with the fewest, and a plane may also set the
// bits of pixels that a later plane paints: those bits are free, so the plane's runs reach
// across them. The first plane of a band is then one run, and the others bridge the gaps
// their own pixels leave wherever nothing painted before them lies in between.
//
// An image may paint only some picture pixels (`paint`): the others are left unset in every
// plane, so that the terminal keeps what it showed there, and count as painted before every
// plane when runs are bridged.
//
// Speed comes from working on picture pixels, not terminal pixels: a six-row band touches at
// most a few picture rows, and each picture column is one run of sx identical sixels.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kit/palette.h"
#include "kit/rect.h"
#include "terminal/geometry/pixel_scale.h"

namespace vorline::terminal {

// The percent a 6-bit channel is sent as, and the channel a percent stands for.
constexpr int sixel_percent(int v6) { return (v6 * 100 + 31) / 63; }
constexpr int sixel_channel(int percent) { return (percent * 63 + 50) / 100; }

class SixelEncoder {
 public:
  // Appends the sixel image of `rect`, in terminal pixels of the scaled screen
  // (scale.width_px() x scale.height_px(), each picture row as tall as the scale's pattern
  // makes it), of the screen `pixels` (320 x 200 colour indices). Nothing is
  // appended for an empty rectangle. The rectangle may reach past the drawn screen's right
  // and bottom edges (to a cell's edge): the image declares that size and sets no pixel
  // there. With `paint` (320 x 200, non-zero for a picture pixel to
  // paint) the image sets the bits of those pixels only; empty: every pixel. `after_band`,
  // if set, is called with `out` after each band (a presenter may send what is made so far).
  void encode(std::span<const std::uint8_t> pixels, const kit::Palette& palette, PixelScale scale,
              const kit::Rect& rect, std::string& out, std::span<const std::uint8_t> paint = {},
              const std::function<void(std::string&)>& after_band = {});

 private:
  static constexpr int kNone = -1;
  // A pixel of the band left unpainted, in row_colours_.
  static constexpr std::uint16_t kLeft = 256;

  // One stretch of picture columns of the band in which a colour covers the same rows.
  struct Span {
    std::uint16_t first;  // index into columns_
    std::uint16_t end;    // one past the last
    std::uint8_t bits;    // sixel bits, bit k for the band's row k
  };
  struct ColumnRun {
    std::uint16_t src;  // picture column
    std::uint16_t width;
  };

  // Merges palette entries of equal colour: colour_of_[index] is the colour's number.
  void merge_palette(const kit::Palette& palette);
  // The bits of columns first ... end - 1 that the plane at place `place` (its rank plus one)
  // must leave unset (an earlier plane painted them, or they are left unpainted), or'ed
  // together; stops early once they meet `stop`.
  std::uint8_t taken_bits(int first, int end, int place, std::uint8_t stop) const;
  int write_plane(int colour, int from, std::string& out);
  void append_run(char c, int columns_first, int columns_end, std::string& out) const;

  kit::Palette merged_palette_{};
  bool merged_ = false;
  std::array<std::uint8_t, 256> colour_of_{};  // palette index -> colour
  std::array<kit::Rgb6, 256> colour_rgb_{};    // colour -> channels
  std::array<std::vector<Span>, 256> spans_;   // per colour, in this band
  std::array<int, 256> pixels_of_{};           // per colour: terminal pixels in this band
  std::array<int, 256> rank_{};                // per colour: its plane's place in the band
  std::array<int, 256> register_of_{};         // per colour: its register, kNone if unset
  int registers_ = 0;
  std::vector<std::uint8_t> used_;  // the colours of this band
  std::vector<ColumnRun> columns_;
  std::vector<int> column_px_;  // terminal column where columns_[i] starts
  // The band's picture rows: their sixel bits, and per column run the colour (kLeft where
  // it is not painted) and the place of its plane: its rank plus one, 0 where not painted.
  int nrows_ = 0;
  bool band_left_ = false;  // some pixel of the band is left unpainted
  std::array<std::uint8_t, 6> row_bits_{};
  std::array<std::vector<std::uint16_t>, 6> row_colours_;
  std::array<std::vector<std::uint16_t>, 6> row_places_;
};

}  // namespace vorline::terminal
