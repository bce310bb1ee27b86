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
  Dither dither = Dither::kDark;
  bool invert = false;
  bool enlarge = false;
  double gamma = 1.0;
};

Adjustments adjustments_from(const Options& options);

// The size the grey picture of a width x height source is made at before its tones are
// placed: its size on the screen (fit_to_screen). Both positive.
Size working_size(int width, int height, bool enlarge);

// A whole picture in memory as the grey picture at its working size.
GreyPicture grey_at_working_size(const RgbaImage& image, bool enlarge);

// A 320 x 200 picture: the grey picture centred on black, in four tones placed by
// `adjust.tone`, each tone in the band `adjust.bands` gives it, with the palette that shows
// every colour index as the grey of its tone. The grey must have at least one pixel and be
// at the working size of its source.
vorline::kit::PcxPicture prepare_picture(const GreyPicture& grey, const Adjustments& adjust);

// The same from a whole picture in memory (at least one pixel).
vorline::kit::PcxPicture prepare_picture(const RgbaImage& image, const Adjustments& adjust);

}  // namespace vorline::prep
