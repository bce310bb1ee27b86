#pragma once
// Where the picture's levels are cut into the four tones.
//
// Each placement turns the levels (0 ... 1, sRGB-encoded) into levels whose quarters, as
// to_index cuts them (index / 64), are the four tones from dark to bright, the order within
// a quarter kept, so that the picture still has its shading in vorline's capture mode.

#include <array>
#include <span>

#include "bands.h"
#include "fit.h"

namespace vorline::prep {

enum class ToneMethod {
  kLocal,      // cuts fitted to the box-sized neighbourhood, the picture counting as it is busy
  kGlobal,     // cuts fitted to the whole picture
  kQuartiles,  // cuts at the quartiles of the box-sized neighbourhood
  kEqualise,   // contrast equalised on box-sized tiles, clipped, then cut into quarters
  kStretch,    // the 1 % and 99 % levels stretched to black and white, cut into quarters
  kNone,       // the levels as they are, cut into quarters
};

// The neighbourhood of a pixel: the box vorline grabs (79 x 48), centred on it.
inline constexpr int kNeighbourhoodWidth = 79;
inline constexpr int kNeighbourhoodHeight = 48;

// Levels below cut[0] are the darkest tone, from cut[2] up the brightest. The quarters
// leave every level as it is.
struct ToneCuts {
  std::array<float, 3> cut{0.25f, 0.5f, 0.75f};
};

inline constexpr int kHistogramBins = 64;
using Histogram = std::array<double, kHistogramBins>;  // weights of levels 0 ... 1 in even bins

int histogram_bin(float level);

// The cuts that make the text picture follow the brightness best when the four tones are
// printed in characters of ink `tone_ink` (rising): those of the least-squares fit of the
// levels by an affine function of the ink. Found as Lloyd's quantiser does, with the four
// output levels kept in the proportions of the ink. A histogram whose levels nearly all lie
// in one bin, or an empty one, gets the quarters.
ToneCuts fit_cuts(const Histogram& histogram, const std::array<double, 4>& tone_ink);

// A level as a level in tone order: its tone from the cuts, its place within the tone's
// quarter kept.
float level_in_tones(float level, const ToneCuts& cuts);

// A tone 0 ... 3 and a place 0 ... 1 within it as a level in tone order.
float tone_level(int tone, float place);

// Places the four tones (kLocal, kGlobal or kQuartiles) on the levels of a picture of
// `size`, for characters of ink `tone_ink` in tone order (rising).
void place_tones(std::span<float> levels, Size size, ToneMethod method,
                 const std::array<double, 4>& tone_ink);

}  // namespace vorline::prep
