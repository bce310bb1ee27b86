/*
 * Scores text by correlating the ink of each character with the brightness of the matching cell of
 * the region. The parsed grid sets how many cells the region is reduced to, so both lists have the
 * same length and row order. A missing correlation is then sorted into two cases: flat text scores
 * 0, a flat region is an error.
 */
#include "score.h"

#include <cmath>
#include <cstddef>

#include "fit.h"
#include "tone.h"

namespace vorline::textart {

std::vector<double> cell_brightness(const vorline::prep::RgbaImage& image, kit::Rect region,
                                    int columns, int rows) {
  using vorline::prep::Size;
  const std::vector<float> luminance = vorline::prep::linear_luminance(image);
  std::vector<float> crop;
  crop.reserve(static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height));
  for (int y = region.y; y < region.y + region.height; ++y) {
    const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    for (int x = region.x; x < region.x + region.width; ++x) {
      crop.push_back(luminance[row + static_cast<std::size_t>(x)]);
    }
  }
  // Averaging comes before the sRGB encoding because light adds up linearly; encoding first would
  // make cells of mixed dark and bright pixels come out too dark.
  const std::vector<float> cells =
      vorline::prep::resample_area(crop, Size{region.width, region.height}, Size{columns, rows});
  std::vector<double> brightness;
  brightness.reserve(cells.size());
  for (const float v : cells) {
    brightness.push_back(vorline::prep::linear_to_srgb(v));
  }
  return brightness;
}

std::optional<double> correlation(std::span<const double> a, std::span<const double> b) {
  if (a.size() != b.size() || a.empty()) {
    return std::nullopt;
  }
  const auto n = static_cast<double>(a.size());
  double mean_a = 0.0;
  double mean_b = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    mean_a += a[i];
    mean_b += b[i];
  }
  mean_a /= n;
  mean_b /= n;
  double cross = 0.0;
  double spread_a = 0.0;
  double spread_b = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double da = a[i] - mean_a;
    const double db = b[i] - mean_b;
    cross += da * db;
    spread_a += da * da;
    spread_b += db * db;
  }
  // Below this a side is flat but for rounding: no direction to correlate with.
  constexpr double kFlat = 1e-12;
  // Without this test a flat side would make the divisor below zero or mere rounding noise.
  if (spread_a < kFlat || spread_b < kFlat) {
    return std::nullopt;
  }
  // Both spreads are plain sums, not divided by n, and so is cross; the counts cancel. Sides 0, 1
  // and 0, 2 give 1 / sqrt(0.5 * 2) = 1.
  return cross / std::sqrt(spread_a * spread_b);
}

Score score_text_art(std::string_view text, const vorline::prep::RgbaImage& image,
                     kit::Rect region) {
  Score score;
  const ParsedArt art = parse_text_art(text);
  if (!art.error.empty()) {
    score.error = art.error;
    return score;
  }
  // The negative checks come first so that the subtractions cannot overflow.
  if (region.width <= 0 || region.height <= 0 || region.x < 0 || region.y < 0 ||
      region.width > image.width - region.x || region.height > image.height - region.y) {
    score.error = "the region does not lie inside the picture";
    return score;
  }
  const std::vector<double> brightness =
      cell_brightness(image, region, art.grid.columns, art.grid.rows);
  score.value = correlation(art.grid.ink, brightness);
  // Correlating the brightness with itself yields a value exactly when the region is not flat,
  // which tells whether the text was the flat side.
  if (!score.value) {
    // Text of one tone shows nothing of a region that has shapes: no likeness at all. A
    // region of one tone has nothing to follow, and no text can be scored against it.
    if (correlation(brightness, brightness)) {
      score.value = 0.0;
    } else {
      score.error = "the region is of one tone throughout: nothing to follow";
    }
  }
  return score;
}

}  // namespace vorline::textart
