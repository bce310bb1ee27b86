/*
 * Turns decoded rows into a finished picture, as two sinks with the same order of calls:
 * final_size, begin, row for each row from the top, then take. GreyRows makes a line of linear
 * luminance from each row by table lookup and feeds it to an area resampler, so only the shrunk
 * picture is held. WholeRows appends each row as 8-bit RGBA to an image of full size. Both work in
 * the stored orientation and turn the picture upright in take.
 */
#include "picture_rows.h"

#include <cstddef>
#include <memory>
#include <utility>

#include "luminance.h"
#include "orientation.h"
#include "prepare.h"
#include "tone.h"

namespace vorline::prep {
namespace {

// Built on first use and kept for the life of the program; code 0 is looked up at 0.0 and code
// 65535 at 1.0. The table takes 65,536 floats, 256 KiB, so it is made on the heap rather than on
// the stack.
const std::array<float, 65536>& linear_of_16bit() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<float, 65536>>();
    for (std::size_t i = 0; i < t->size(); ++i) {
      (*t)[i] = srgb_to_linear(static_cast<float>(i) / 65535.0f);
    }
    return t;
  }();
  return *table;
}

// One row as red, green, blue and alpha, whatever the bands: `Sample` is the image's sample.
template <typename Sample, typename Each>
void for_each_pixel(const Sample* row, int width, int bands, Each each) {
  for (int x = 0; x < width; ++x) {
    const Sample* p = row + static_cast<std::ptrdiff_t>(x) * bands;
    switch (bands) {
      case 1:
        // ~ works on an int and gives -1; the cast back makes it the sample's largest value, 255
        // or 65535, which is opaque.
        each(p[0], p[0], p[0], static_cast<Sample>(~Sample{0}));
        break;
      case 2:
        each(p[0], p[0], p[0], p[1]);
        break;
      case 3:
        each(p[0], p[1], p[2], static_cast<Sample>(~Sample{0}));
        break;
      default:
        each(p[0], p[1], p[2], p[3]);
        break;
    }
  }
}

}  // namespace

// The working size is worked out for the picture as shown, then turned back, because the resampler
// sees the rows as stored. With sides swapped, a stored 4000x3000 picture is shown as 3000x4000;
// if that works at 600x800, the rows are shrunk to 800x600 and take() turns them.
std::optional<Size> GreyRows::final_size(Size stored, int orientation) {
  orientation_ = orientation;
  const bool swap = orientation_swaps_sides(orientation);
  const Size shown = swap ? Size{stored.height, stored.width} : stored;
  const Size working = working_size(shown.width, shown.height, enlarge_);
  stored_working_ = swap ? Size{working.height, working.width} : working;
  return stored_working_;
}

void GreyRows::begin(const RowLayout& layout, std::span<const std::uint8_t>) {
  layout_ = layout;
  // Needs the stored_working_ that final_size set, so final_size has to come first. The source
  // size is the layout's, the size of the rows that really come.
  resampler_.emplace(Size{layout.width, layout.height}, stored_working_);
  line_.assign(static_cast<std::size_t>(layout.width), 0.0f);
  // Each channel's share of the luminance, by code, made once: the same products the
  // pixel-by-pixel sum takes, so the same floats.
  const std::size_t codes = layout.sixteen_bits ? 65536 : 256;
  const float* lin = layout.sixteen_bits ? linear_of_16bit().data() : linear_of_8bit().data();
  red_.resize(codes);
  green_.resize(codes);
  blue_.resize(codes);
  for (std::size_t i = 0; i < codes; ++i) {
    red_[i] = kRedWeight * lin[i];
    green_[i] = kGreenWeight * lin[i];
    blue_[i] = kBlueWeight * lin[i];
  }
}

namespace {

// One row of `Bands` bands as luminance over black: luminance_over_black's arithmetic, with
// the products looked up.
template <int Bands, typename Sample>
void luminance_row(const Sample* in, std::size_t width, const std::vector<float>& red,
                   const std::vector<float>& green, const std::vector<float>& blue, float* out) {
  constexpr Sample kOpaque = static_cast<Sample>(~Sample{0});
  constexpr float kAlphaMax = static_cast<float>(kOpaque);
  for (std::size_t x = 0; x < width; ++x, in += Bands) {
    const Sample r = in[0];
    // `Bands` is fixed at compile time, so one or two bands repeat the grey sample for green and
    // blue and never read past their own pixel.
    const Sample g = Bands >= 3 ? in[1] : in[0];
    const Sample b = Bands >= 3 ? in[2] : in[0];
    const Sample a = Bands == 2 ? in[1] : Bands == 4 ? in[3] : kOpaque;
    const float luminance = red[r] + green[g] + blue[b];
    // Over black, the background adds nothing, so alpha only scales the light: luminance 0.5 at
    // 8-bit alpha 51 gives 0.5 * 51 / 255 = 0.1.
    out[x] = luminance * static_cast<float>(a) / kAlphaMax;
  }
}

// Picks the band count once a row instead of once a pixel. Anything but 1, 2 or 3 is read as four
// bands.
template <typename Sample>
void luminance_row(const Sample* in, const RowLayout& layout, const std::vector<float>& red,
                   const std::vector<float>& green, const std::vector<float>& blue, float* out) {
  const auto width = static_cast<std::size_t>(layout.width);
  switch (layout.bands) {
    case 1:
      luminance_row<1>(in, width, red, green, blue, out);
      break;
    case 2:
      luminance_row<2>(in, width, red, green, blue, out);
      break;
    case 3:
      luminance_row<3>(in, width, red, green, blue, out);
      break;
    default:
      luminance_row<4>(in, width, red, green, blue, out);
      break;
  }
}

}  // namespace

// 16-bit samples must be in the host's byte order, since they are read as whole numbers and index
// the tables directly.
void GreyRows::row(const void* samples) {
  if (layout_.sixteen_bits) {
    luminance_row(static_cast<const std::uint16_t*>(samples), layout_, red_, green_, blue_,
                  line_.data());
  } else {
    luminance_row(static_cast<const std::uint8_t*>(samples), layout_, red_, green_, blue_,
                  line_.data());
  }
  resampler_->add_row(line_);
}

// Empty when begin() never came, as there is no resampler then.
GreyPicture GreyRows::take() {
  if (!resampler_) {
    return {};
  }
  return shown_upright({stored_working_, resampler_->take_result()}, orientation_);
}

// The orientation is only noted for take(); no size is asked for, because this sink keeps the
// picture at full size.
std::optional<Size> WholeRows::final_size(Size, int orientation) {
  orientation_ = orientation;
  return std::nullopt;
}

void WholeRows::begin(const RowLayout& layout, std::span<const std::uint8_t>) {
  layout_ = layout;
  image_.width = layout.width;
  image_.height = layout.height;
  image_.rgba.clear();
  // Reserved once so that the rows' appends need no reallocation; at kMaxWholePixels that is
  // 400,000,000 bytes.
  image_.rgba.reserve(static_cast<std::size_t>(layout.width) *
                      static_cast<std::size_t>(layout.height) * 4);
}

void WholeRows::row(const void* samples) {
  auto& out = image_.rgba;
  if (layout_.sixteen_bits) {
    // Rounds to the nearest of the 256 levels, which lie 257 apart: 128 gives 256 / 257 = 0, 129
    // gives 257 / 257 = 1, and 65535 gives 255.
    const auto to8 = [](std::uint16_t v) { return static_cast<std::uint8_t>((v + 128u) / 257u); };
    for_each_pixel(static_cast<const std::uint16_t*>(samples), layout_.width, layout_.bands,
                   [&](std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
                     out.insert(out.end(), {to8(r), to8(g), to8(b), to8(a)});
                   });
  } else {
    for_each_pixel(static_cast<const std::uint8_t*>(samples), layout_.width, layout_.bands,
                   [&](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
                     out.insert(out.end(), {r, g, b, a});
                   });
  }
}

// Moves the image out, so it is to be called once.
RgbaImage WholeRows::take() { return shown_upright(std::move(image_), orientation_); }

}  // namespace vorline::prep
