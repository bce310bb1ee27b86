#pragma once
// vorline's four bands and the four tones of the prepared picture.
//
// vorline reads a pixel's band as its colour index / 64 and, at the detail it starts with,
// prints the bands as ' ', 'i', 'g' and '$'. Light on a dark terminal a character looks as
// bright as the share of its cell it inks, and in a monospace font '$' inks less than 'g':
// it looks darker. So the bands, in index order, do not rise in brightness. The prepared
// picture has four tones from dark to bright; the band order says which band shows which
// tone. The palette shows every index as the grey of its tone, so that the picture looks
// the same in vorline's capture mode whichever band a tone is in.

#include <array>
#include <cstdint>

#include "kit/pcx_writer.h"

namespace vorline::prep {

inline constexpr int kToneCount = 4;
inline constexpr int kIndicesPerTone = 64;

enum class BandOrder {
  kInk,    // the tones go to the bands in the order of their characters' ink, at as many
           // details as one order can serve: 4, 6, 7 and 8 (0, 1, 3, 2; at 1, 2, 3 and 5
           // the characters of bands 2 and 3 or 1 and 2 rise the other way)
  kIndex,  // tone t is band t: index order is brightness order
};

// The ink of the character vorline prints for each band at its starting detail, or at
// `detail`.
std::array<double, kToneCount> band_ink();
std::array<double, kToneCount> band_ink(int detail);

// At how many details (1 ... 8) the bands in this order, darkest tone first, print in rising
// ink.
int details_in_ink_order(const std::array<int, kToneCount>& bands);

// The band that shows each tone, darkest tone first.
std::array<int, kToneCount> bands_by_tone(BandOrder order);

// The ink of the character each tone is printed as, darkest tone first.
std::array<double, kToneCount> tone_ink(BandOrder order);

// How bright each tone's character looks from a little way off, light on dark: its ink (the
// share of the cell's light) encoded as sRGB, as the eye grades it. The step from the space
// to the first character is most of the range: the tone cuts fitted to these give the
// darkest tone more of the picture and keep the brightest for its brightest parts.
std::array<double, kToneCount> tone_brightness(BandOrder order);

// A colour index in tone order (tone = index / 64) as the colour index of the picture: the
// same place within the band that shows that tone.
std::uint8_t band_index(std::uint8_t tone_index, BandOrder order);

// The palette in which every colour index shows the grey of its place in tone order: the
// grey palette for kIndex.
std::array<vorline::kit::Rgb8, 256> band_palette(BandOrder order);

}  // namespace vorline::prep
