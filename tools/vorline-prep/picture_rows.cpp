#include "picture_rows.h"

#include <cstddef>
#include <memory>

#include "luminance.h"
#include "orientation.h"
#include "prepare.h"
#include "tone.h"

namespace vorline::prep {
namespace {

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
  resampler_.emplace(Size{layout.width, layout.height}, stored_working_);
  line_.assign(static_cast<std::size_t>(layout.width), 0.0f);
}

void GreyRows::row(const void* samples) {
  float* out = line_.data();
  if (layout_.sixteen_bits) {
    const auto& lin = linear_of_16bit();
    for_each_pixel(static_cast<const std::uint16_t*>(samples), layout_.width, layout_.bands,
                   [&](std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
                     *out++ = luminance_over_black(lin[r], lin[g], lin[b], static_cast<float>(a),
                                                   65535.0f);
                   });
  } else {
    const std::array<float, 256>& lin = linear_of_8bit();
    for_each_pixel(static_cast<const std::uint8_t*>(samples), layout_.width, layout_.bands,
                   [&](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
                     *out++ = luminance_over_black(lin, r, g, b, a);
                   });
  }
  resampler_->add_row(line_);
}

GreyPicture GreyRows::take() {
  if (!resampler_) {
    return {};
  }
  GreyPicture stored{stored_working_, resampler_->take_result()};
  return shown_upright(stored, orientation_);
}

std::optional<Size> WholeRows::final_size(Size, int orientation) {
  orientation_ = orientation;
  return std::nullopt;
}

void WholeRows::begin(const RowLayout& layout, std::span<const std::uint8_t>) {
  layout_ = layout;
  image_.width = layout.width;
  image_.height = layout.height;
  image_.rgba.clear();
  image_.rgba.reserve(static_cast<std::size_t>(layout.width) *
                      static_cast<std::size_t>(layout.height) * 4);
}

void WholeRows::row(const void* samples) {
  auto& out = image_.rgba;
  if (layout_.sixteen_bits) {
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

RgbaImage WholeRows::take() { return shown_upright(image_, orientation_); }

}  // namespace vorline::prep
