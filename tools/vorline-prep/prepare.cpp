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
  for (float& v : levels) v = linear_to_srgb(v);
  if (adjust.stretch) stretch_levels(levels, percentile_range(levels));
  apply_gamma(levels, adjust.gamma);
  if (adjust.invert) invert_levels(levels);

  // The whole screen, so that the picture lands where it should in vorline whatever the
  // viewer makes of a picture's offset, and the border is black rather than whatever the
  // screen held.
  vorline::kit::PcxPicture picture;
  picture.width = vorline::kit::kScreenWidth;
  picture.height = vorline::kit::kScreenHeight;
  picture.indices.assign(static_cast<std::size_t>(picture.width * picture.height), 0);
  picture.palette = vorline::kit::grey_palette();
  const Point origin = centred_origin(to);
  for (int y = 0; y < to.height; ++y) {
    for (int x = 0; x < to.width; ++x) {
      const auto screen_at =
          static_cast<std::size_t>((origin.y + y) * picture.width + origin.x + x);
      picture.indices[screen_at] = to_index(levels[static_cast<std::size_t>(y * to.width + x)]);
    }
  }
  return picture;
}

}  // namespace vorline::prep
