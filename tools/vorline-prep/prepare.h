#pragma once
// The whole change from a decoded picture to the grey screen-sized picture vorline reads.

#include "bands.h"
#include "dither.h"
#include "image.h"
#include "kit/pcx_writer.h"
#include "options.h"
#include "tone_placement.h"

namespace vorline::prep {

struct Adjustments {
  ToneMethod tone = ToneMethod::kLocal;
  BandOrder bands = BandOrder::kInk;
  Dither dither = Dither::kNone;
  bool invert = false;
  bool enlarge = false;
  double gamma = 1.0;
};

Adjustments adjustments_from(const Options& options);

// A 320 x 200 picture: the input fitted and centred on black, in four tones placed by
// `adjust.tone`, each tone in the band `adjust.bands` gives it, with the palette that shows
// every colour index as the grey of its tone. The image must have at least one pixel.
vorline::kit::PcxPicture prepare_picture(const RgbaImage& image, const Adjustments& adjust);

}  // namespace vorline::prep
