#pragma once
// The second score of a text picture: how alike it and the picture region look to an eye a
// little way off, where the single strokes of the characters have merged into shading.
//
// The text is drawn as a terminal shows it, light on dark in a monospace font (glyph_masks),
// and the region stretched to the same size; both are blurred by half a character cell in
// linear light, where light adds up, then encoded as sRGB, as the eye grades brightness.
// The text's brightness is matched to the region's mean and spread, so that only its shapes
// count and not how bright or contrasty the terminal shows it, and the two are compared by
// SSIM over windows of about a cell: 1 for the same shading, near 0 for none in common.
// Unlike the ink correlation, it sees plateaus and false edges that a correlation over whole
// cells forgives, and where a bright spot or a thin line falls within a cell.

#include <span>
#include <string_view>
#include <vector>

#include "image.h"
#include "score.h"

namespace vorline::textart {

// How far the eye blurs: a Gaussian of this share of a cell's width and height.
inline constexpr double kEyeBlurCells = 0.5;

// A plane of values, row by row.
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> values;
};

// A Gaussian blur of `sigma_x`, `sigma_y` pixels (as three box blurs each way; the edges
// count only what lies inside).
void blur(Plane& plane, double sigma_x, double sigma_y);

// The mean SSIM of two planes of one size (values 0 ... 1) over Gaussian windows of `sigma`
// pixels.
double mean_ssim(const Plane& a, const Plane& b, double sigma);

// The text drawn light on dark, one glyph cell a character: coverage 0 ... 1.
Plane render_text(const InkGrid& grid, std::string_view characters);

Score eye_score_text_art(std::string_view text, const vorline::prep::RgbaImage& image,
                         kit::Rect region);

}  // namespace vorline::textart
