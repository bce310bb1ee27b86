/*
 * Scores a text picture by simulating how it and the picture region look from a distance. The
 * parsed text is drawn as a plane of linear coverage, and the region's luminance is resampled to
 * the same size, because the comparison pairs values by index. Both planes are blurred first and
 * sRGB-encoded after; only then are mean and spread measured and the text matched to the region.
 * Bad input comes back as an error with no value.
 */
#include "eye_score.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "fit.h"
#include "glyph_masks.h"
#include "text_art.h"
#include "tone.h"

namespace vorline::textart {
namespace {

// SSIM's constants for values 0 ... 1.
constexpr double kC1 = 0.01 * 0.01;
constexpr double kC2 = 0.03 * 0.03;
constexpr int kBoxPasses = 3;

// The radius of the box whose three passes come closest to a Gaussian of `sigma`.
int box_radius(double sigma) {
  // Passes of a box of width w have a total variance of kBoxPasses * (w * w - 1) / 12; solving
  // that for sigma squared gives this width. For sigma 4 it is sqrt(65), about 8.06, and the
  // radius 3.53 rounds to 4. Sigma 0 gives radius 0, which leaves the values unchanged.
  const double width = std::sqrt(12.0 * sigma * sigma / kBoxPasses + 1.0);
  return std::max(0, static_cast<int>(std::lround((width - 1.0) / 2.0)));
}

// One box pass along a line of `count` values `stride` apart: each becomes the mean of those
// within `radius` that lie inside the line.
void box_line(float* line, int count, std::ptrdiff_t stride, int radius, std::vector<double>& sum) {
  // sum[i] is the total of the first i values, so a window costs one subtraction whatever its
  // radius. It is complete before the line is overwritten, which lets the pass work in place.
  sum.assign(static_cast<std::size_t>(count) + 1, 0.0);
  for (int i = 0; i < count; ++i) {
    sum[static_cast<std::size_t>(i) + 1] = sum[static_cast<std::size_t>(i)] + line[i * stride];
  }
  for (int i = 0; i < count; ++i) {
    // Near an end the window shrinks and the divisor with it: with 5 values and radius 2, item 0
    // averages items 0 to 2 and divides by 3, so the edges do not darken.
    const int lo = std::max(0, i - radius);
    const int hi = std::min(count - 1, i + radius);
    line[i * stride] = static_cast<float>(
        (sum[static_cast<std::size_t>(hi) + 1] - sum[static_cast<std::size_t>(lo)]) /
        (hi - lo + 1));
  }
}

double mean_of(const std::vector<float>& v) {
  double sum = 0.0;
  for (const float x : v) {
    sum += x;
  }
  return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

double deviation_of(const std::vector<float>& v, double mean) {
  double sum = 0.0;
  for (const float x : v) {
    sum += (x - mean) * (x - mean);
  }
  return v.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(v.size()));
}

Plane product(const Plane& a, const Plane& b) {
  Plane p{a.width, a.height, std::vector<float>(a.values.size())};
  for (std::size_t i = 0; i < p.values.size(); ++i) {
    p.values[i] = a.values[i] * b.values[i];
  }
  return p;
}

}  // namespace

void blur(Plane& plane, double sigma_x, double sigma_y) {
  const int rx = box_radius(sigma_x);
  const int ry = box_radius(sigma_y);
  std::vector<double> sum;
  for (int pass = 0; pass < kBoxPasses; ++pass) {
    for (int y = 0; y < plane.height; ++y) {
      box_line(&plane.values[static_cast<std::size_t>(y) * static_cast<std::size_t>(plane.width)],
               plane.width, 1, rx, sum);
    }
    for (int x = 0; x < plane.width; ++x) {
      // A column is a line whose neighbours lie one row width apart. Blurring rows and columns in
      // turn gives the same mean as a full rectangle at far less cost.
      box_line(&plane.values[static_cast<std::size_t>(x)], plane.height, plane.width, ry, sum);
    }
  }
}

double mean_ssim(const Plane& a, const Plane& b, double sigma) {
  Plane mean_a = a;
  Plane mean_b = b;
  Plane mean_aa = product(a, a);
  Plane mean_bb = product(b, b);
  Plane mean_ab = product(a, b);
  for (Plane* p : {&mean_a, &mean_b, &mean_aa, &mean_bb, &mean_ab}) {
    blur(*p, sigma, sigma);
  }
  double total = 0.0;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    const double ma = mean_a.values[i];
    const double mb = mean_b.values[i];
    // Variance as the mean of the squares less the square of the mean; in flat windows rounding
    // can take it slightly below zero.
    const double va = std::max(0.0, mean_aa.values[i] - ma * ma);
    const double vb = std::max(0.0, mean_bb.values[i] - mb * mb);
    const double cov = mean_ab.values[i] - ma * mb;
    // The constants keep the quotient finite where a window is black or flat. Two flat windows of
    // equal brightness score 1, since both factors then cancel.
    total +=
        ((2.0 * ma * mb + kC1) * (2.0 * cov + kC2)) / ((ma * ma + mb * mb + kC1) * (va + vb + kC2));
  }
  return a.values.empty() ? 0.0 : total / static_cast<double>(a.values.size());
}

Plane render_text(const InkGrid& grid, std::string_view characters) {
  Plane plane{grid.columns * kGlyphWidth, grid.rows * kGlyphHeight, {}};
  plane.values.assign(
      static_cast<std::size_t>(plane.width) * static_cast<std::size_t>(plane.height), 0.0f);
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      // The characters must number columns * rows, which the padding in parse_text_art ensures.
      const char ch = characters[static_cast<std::size_t>(r * grid.columns + c)];
      for (int y = 0; y < kGlyphHeight; ++y) {
        const auto row =
            static_cast<std::size_t>(r * kGlyphHeight + y) * static_cast<std::size_t>(plane.width);
        for (int x = 0; x < kGlyphWidth; ++x) {
          plane.values[row + static_cast<std::size_t>(c * kGlyphWidth + x)] =
              static_cast<float>(glyph_coverage(ch, x, y));
        }
      }
    }
  }
  return plane;
}

Score eye_score_text_art(std::string_view text, const vorline::prep::RgbaImage& image,
                         kit::Rect region) {
  Score score;
  const ParsedArt art = parse_text_art(text);
  if (!art.error.empty()) {
    score.error = art.error;
    return score;
  }
  // Comparing with the room left of x and y, already known not to be negative, avoids the overflow
  // that x + width could cause.
  if (region.width <= 0 || region.height <= 0 || region.x < 0 || region.y < 0 ||
      region.width > image.width - region.x || region.height > image.height - region.y) {
    score.error = "the region does not lie inside the picture";
    return score;
  }
  Plane shown = render_text(art.grid, art.characters);

  // The region in linear light, stretched to the text's size.
  const std::vector<float> luminance = vorline::prep::linear_luminance(image);
  std::vector<float> crop;
  crop.reserve(static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height));
  for (int y = region.y; y < region.y + region.height; ++y) {
    const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    for (int x = region.x; x < region.x + region.width; ++x) {
      crop.push_back(luminance[row + static_cast<std::size_t>(x)]);
    }
  }
  Plane photo{shown.width, shown.height,
              vorline::prep::resample_area(crop, vorline::prep::Size{region.width, region.height},
                                           vorline::prep::Size{shown.width, shown.height})};

  const double sigma_x = kEyeBlurCells * kGlyphWidth;
  const double sigma_y = kEyeBlurCells * kGlyphHeight;
  for (Plane* p : {&shown, &photo}) {
    blur(*p, sigma_x, sigma_y);
    for (float& v : p->values) {
      v = vorline::prep::linear_to_srgb(std::clamp(v, 0.0f, 1.0f));
    }
  }
  const double photo_mean = mean_of(photo.values);
  const double photo_spread = deviation_of(photo.values, photo_mean);
  // Below this a side is flat but for rounding.
  constexpr double kFlat = 1e-6;
  if (photo_spread < kFlat) {
    score.error = "the region is of one tone throughout: nothing to follow";
    return score;
  }
  const double text_mean = mean_of(shown.values);
  const double text_spread = deviation_of(shown.values, text_mean);
  // Shift and scale to the region's statistics: with text mean 0.2 and spread 0.1 against 0.5 and
  // 0.2, a value of 0.3 becomes 0.5 + 0.1 * 0.2 / 0.1 = 0.7. Results may leave 0 ... 1, as nothing
  // clamps them afterwards.
  for (float& v : shown.values) {
    // Text of one tone becomes the region's mean: it shows nothing of its shapes.
    const double matched = text_spread < kFlat
                               ? photo_mean
                               : photo_mean + (v - text_mean) * photo_spread / text_spread;
    v = static_cast<float>(matched);
  }
  score.value = mean_ssim(shown, photo, kGlyphWidth);
  return score;
}

}  // namespace vorline::textart
