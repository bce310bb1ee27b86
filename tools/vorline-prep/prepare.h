#pragma once
// The whole change from a decoded picture to the grey screen-sized picture vorline reads.

#include "image.h"
#include "kit/pcx_writer.h"
#include "options.h"

namespace vorline::prep {

struct Adjustments {
  bool stretch = true;
  bool invert = false;
  bool enlarge = false;
  double gamma = 1.0;
};

Adjustments adjustments_from(const Options& options);

// A 320 x 200 picture with the grey palette: the input fitted and centred on black, its
// colour index i meaning grey level i. The image must have at least one pixel.
vorline::kit::PcxPicture prepare_picture(const RgbaImage& image, const Adjustments& adjust);

}  // namespace vorline::prep
