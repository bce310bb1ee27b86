#include "prepare.h"

#include <cstddef>

#include "fit.h"
#include "kit/screen.h"
#include "tone.h"

namespace vorline::prep {

Adjustments adjustments_from(const Options& options) {
  return {options.stretch, options.invert, options.enlarge, options.gamma};
}

vorline::kit::PcxPicture prepare_picture(const RgbaImage& image, const Adjustments& adjust) {
  const Size from{image.width, image.height};
  const Size to = fit_to_screen(image.width, image.height, adjust.enlarge);

  // Resampling averages light, so it runs on linear luminance; the adjustments run on the
  // sRGB-encoded levels that the palette shows.
  std::vector<float> levels = resample_area(linear_luminance(image), from, to);
  for (float& v : levels) {
    v = linear_to_srgb(v);
  }
  if (adjust.stretch) {
    stretch_levels(levels, percentile_range(levels));
  }
  apply_gamma(levels, adjust.gamma);
  if (adjust.invert) {
    invert_levels(levels);
  }

  // The whole screen, so that the picture lands where it should in vorline whatever the
  // viewer makes of a picture's offset, and the border is black rather than whatever the
  // screen held.
  vorline::kit::PcxPicture picture;
  picture.width = vorline::kit::kScreenWidth;
  picture.height = vorline::kit::kScreenHeight;
  const auto screen_width = static_cast<std::size_t>(picture.width);
  picture.indices.assign(screen_width * static_cast<std::size_t>(picture.height), 0);
  picture.palette = vorline::kit::grey_palette();
  const Point origin = centred_origin(to);
  const auto width = static_cast<std::size_t>(to.width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(to.height); ++y) {
    const std::size_t row_start = (static_cast<std::size_t>(origin.y) + y) * screen_width +
                                  static_cast<std::size_t>(origin.x);
    for (std::size_t x = 0; x < width; ++x) {
      picture.indices[row_start + x] = to_index(levels[y * width + x]);
    }
  }
  return picture;
}

}  // namespace vorline::prep
