#pragma once
// The score of a text picture: how closely its characters' ink follows the brightness of
// the picture region it was made from, cell by cell.
//
// Light text on a dark terminal: a cell looks as bright as its character's ink, so a
// faithful text picture has ink that rises with the region's brightness. The score is the
// Pearson correlation of the two over the cells, 1 for ink that is an exact affine copy of
// the brightness, 0 for ink that has nothing to do with it. Being a correlation, it does not
// care how bright or how contrasty the ink is overall, only whether it follows the picture.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image.h"
#include "kit/rect.h"
#include "text_art.h"

namespace vorline::textart {

// The region's brightness reduced to columns x rows cells: luminance averaged over each
// cell's area in linear light, then encoded as sRGB (0 ... 1), the brightness as seen. The
// region must lie inside the image and the image have at least one pixel.
std::vector<double> cell_brightness(const vorline::prep::RgbaImage& image, kit::Rect region,
                                    int columns, int rows);

// Pearson correlation; nothing when either side is flat (or the sides differ in size or
// are empty), as a correlation is not defined there.
std::optional<double> correlation(std::span<const double> a, std::span<const double> b);

struct Score {
  std::optional<double> value;
  std::string error;  // why there is no value
};

// A text of one tone throughout scores 0 against a region that is not.
Score score_text_art(std::string_view text, const vorline::prep::RgbaImage& image,
                     kit::Rect region);

}  // namespace vorline::textart
