#include "prepare.h"

#include <cstddef>
#include <utility>

#include "dark_dither.h"
#include "equalise.h"
#include "fit.h"
#include "kit/screen.h"
#include "tone.h"

namespace vorline::prep {
namespace {

// The levels in tone order: the stretch and no-stretch methods take the levels as they are
// (the stretch spreading them first), gamma and inversion after; the others place the tones
// for the picture as it will be shown, inverted first, and gamma moves the result.
void to_tone_order(std::vector<float>& levels, Size size, const Adjustments& adjust) {
  switch (adjust.tone) {
    case ToneMethod::kStretch:
    case ToneMethod::kNone:
      if (adjust.tone == ToneMethod::kStretch) {
        stretch_levels(levels, percentile_range(levels));
      }
      apply_gamma(levels, adjust.gamma);
      if (adjust.invert) {
        invert_levels(levels);
      }
      return;
    case ToneMethod::kEqualise:
      if (adjust.invert) {
        invert_levels(levels);
      }
      equalise_tiles(levels, size);
      break;
    case ToneMethod::kLocal:
    case ToneMethod::kGlobal:
    case ToneMethod::kQuartiles: {
      if (adjust.invert) {
        invert_levels(levels);
      }
      // Cuts fitted to how bright the characters the tones are printed in look; for the
      // index order, whose characters do not rise in ink, to four evenly spaced tones.
      const std::array<double, 4> fitted_to = adjust.bands == BandOrder::kInk
                                                  ? tone_brightness(BandOrder::kInk)
                                                  : std::array<double, 4>{0.0, 1.0, 2.0, 3.0};
      place_tones(levels, size, adjust.tone, fitted_to);
      break;
    }
  }
  apply_gamma(levels, adjust.gamma);
}

bool reads_row_pairs(ToneMethod tone) {
  return tone != ToneMethod::kStretch && tone != ToneMethod::kNone;
}

}  // namespace

Adjustments adjustments_from(const Options& options) {
  return {options.tone,   options.bands,   options.dither,
          options.invert, options.enlarge, options.gamma};
}

Size working_size(int width, int height, bool enlarge) {
  return fit_to_screen(width, height, enlarge);
}

GreyPicture grey_at_working_size(const RgbaImage& image, bool enlarge) {
  // Resampling averages light, so it runs on linear luminance.
  const Size from{image.width, image.height};
  const Size to = working_size(image.width, image.height, enlarge);
  return {to, resample_area(linear_luminance(image), from, to)};
}

vorline::kit::PcxPicture prepare_picture(const RgbaImage& image, const Adjustments& adjust) {
  return prepare_picture(grey_at_working_size(image, adjust.enlarge), adjust);
}

vorline::kit::PcxPicture prepare_picture(const GreyPicture& grey, const Adjustments& adjust) {
  const Size to = grey.size;
  // The adjustments run on the sRGB-encoded levels that the palette shows.
  std::vector<float> levels = grey.linear;
  if (reads_row_pairs(adjust.tone)) {
    average_row_pairs(levels, to);
  }
  // The light as the picture will be shown, for the dark tones' dithering. The stretch and
  // no-stretch methods keep the picture's levels as they are and are not dithered so.
  const bool dark_dither = adjust.dither == Dither::kDark && reads_row_pairs(adjust.tone);
  std::vector<float> light;
  if (dark_dither) {
    light = levels;
    if (adjust.invert) {
      for (float& v : light) {
        v = srgb_to_linear(1.0f - linear_to_srgb(v));
      }
    }
  }
  for (float& v : levels) {
    v = linear_to_srgb(v);
  }
  to_tone_order(levels, to, adjust);
  std::vector<std::uint8_t> tone_indices;
  if (adjust.dither == Dither::kNone || adjust.dither == Dither::kDark) {
    tone_indices.reserve(levels.size());
    for (const float v : levels) {
      tone_indices.push_back(to_index(v));
    }
    if (dark_dither) {
      dither_dark_tones(std::move(light), tone_indices, to);
    }
  } else {
    tone_indices = dither_to_tones(levels, to, adjust.dither);
  }

  // The whole screen, so that the picture lands where it should in vorline whatever the
  // viewer makes of a picture's offset, and the border is black rather than whatever the
  // screen held.
  vorline::kit::PcxPicture picture;
  picture.width = vorline::kit::kScreenWidth;
  picture.height = vorline::kit::kScreenHeight;
  const auto screen_width = static_cast<std::size_t>(picture.width);
  picture.indices.assign(screen_width * static_cast<std::size_t>(picture.height), 0);
  picture.palette = band_palette(adjust.bands);
  const Point origin = centred_origin(to);
  const auto width = static_cast<std::size_t>(to.width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(to.height); ++y) {
    const std::size_t row_start = (static_cast<std::size_t>(origin.y) + y) * screen_width +
                                  static_cast<std::size_t>(origin.x);
    for (std::size_t x = 0; x < width; ++x) {
      picture.indices[row_start + x] = band_index(tone_indices[y * width + x], adjust.bands);
    }
  }
  return picture;
}

}  // namespace vorline::prep
