#include "bands.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "converter/ink_coverage.h"
#include "converter/program_state.h"
#include "tone.h"

namespace vorline::prep {

std::array<double, kToneCount> band_ink(int detail) {
  // Band b is level b * detail of the ramp.
  const vorline::converter::CharRamp ramp = vorline::converter::initial_ramp();
  std::array<double, kToneCount> ink{};
  for (std::size_t b = 0; b < ink.size(); ++b) {
    ink[b] = vorline::converter::ink_of(ramp[b * static_cast<std::size_t>(detail)]).value_or(0.0);
  }
  return ink;
}

std::array<double, kToneCount> band_ink() { return band_ink(vorline::converter::kMaxDetail); }

int details_in_ink_order(const std::array<int, kToneCount>& bands) {
  int count = 0;
  for (int detail = vorline::converter::kMinDetail; detail <= vorline::converter::kMaxDetail;
       ++detail) {
    const std::array<double, kToneCount> ink = band_ink(detail);
    bool rising = true;
    for (std::size_t t = 1; t < bands.size(); ++t) {
      rising = rising && ink[static_cast<std::size_t>(bands[t])] >
                             ink[static_cast<std::size_t>(bands[t - 1])];
    }
    count += rising ? 1 : 0;
  }
  return count;
}

namespace {

std::array<int, kToneCount> search_bands_by_tone(BandOrder order) {
  std::array<int, kToneCount> bands{};
  std::iota(bands.begin(), bands.end(), 0);
  if (order == BandOrder::kIndex) {
    return bands;
  }
  // Of the orders that keep band 0 (the space at every detail) for the darkest tone, the
  // one under which the most details print the tones in rising ink; of those, the one the
  // starting detail prints in rising ink.
  const std::array<double, kToneCount> top = band_ink();
  std::array<int, kToneCount> best = bands;
  int best_count = -1;
  bool best_fits_top = false;
  do {
    if (bands[0] != 0) {
      continue;
    }
    const int count = details_in_ink_order(bands);
    const bool fits_top =
        top[static_cast<std::size_t>(bands[1])] < top[static_cast<std::size_t>(bands[2])] &&
        top[static_cast<std::size_t>(bands[2])] < top[static_cast<std::size_t>(bands[3])];
    if (count > best_count || (count == best_count && fits_top && !best_fits_top)) {
      best = bands;
      best_count = count;
      best_fits_top = fits_top;
    }
  } while (std::next_permutation(bands.begin(), bands.end()));
  return best;
}

}  // namespace

std::array<int, kToneCount> bands_by_tone(BandOrder order) {
  // The search goes over every order at every detail; band_index asks once a pixel, so each
  // order's answer is worked out once.
  static const std::array<int, kToneCount> by_ink = search_bands_by_tone(BandOrder::kInk);
  static const std::array<int, kToneCount> by_index = search_bands_by_tone(BandOrder::kIndex);
  return order == BandOrder::kIndex ? by_index : by_ink;
}

std::array<double, kToneCount> tone_ink(BandOrder order) {
  const std::array<double, kToneCount> ink = band_ink();
  const std::array<int, kToneCount> bands = bands_by_tone(order);
  std::array<double, kToneCount> result{};
  for (std::size_t t = 0; t < result.size(); ++t) {
    result[t] = ink[static_cast<std::size_t>(bands[t])];
  }
  return result;
}

std::array<double, kToneCount> tone_brightness(BandOrder order) {
  std::array<double, kToneCount> brightness = tone_ink(order);
  for (double& v : brightness) {
    v = linear_to_srgb(static_cast<float>(v));
  }
  return brightness;
}

std::uint8_t band_index(std::uint8_t tone_index, BandOrder order) {
  const int tone = tone_index / kIndicesPerTone;
  const int band = bands_by_tone(order)[static_cast<std::size_t>(tone)];
  return static_cast<std::uint8_t>(band * kIndicesPerTone + tone_index % kIndicesPerTone);
}

std::array<vorline::kit::Rgb8, 256> band_palette(BandOrder order) {
  std::array<vorline::kit::Rgb8, 256> palette = vorline::kit::grey_palette();
  const std::array<vorline::kit::Rgb8, 256> grey = palette;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[band_index(static_cast<std::uint8_t>(i), order)] = grey[i];
  }
  return palette;
}

}  // namespace vorline::prep
