#include "converter/character_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "converter/ink_coverage.h"
#include "converter/text_picture.h"

namespace vorline::converter {

namespace {

constexpr int kRotations = kRampSize - 1;  // the 31 positions that rotate
constexpr int kTopLevel = kRampSize - 1;   // 31

// Fits this close to the best are ties (a box of two bands fits every rising pair of
// characters exactly): the wider spread is taken among them.
constexpr double kFitTolerance = 1e-9;

// How much the characters' spread of ink counts beside how well they follow the box: the
// choice maximises correlation * spread^kSpreadWeight. Without it the faint characters
// (',' '*' '|') that follow a box as closely as any are chosen and the text looks dim, and
// on scripts/bench_textart.py's photos the eye score falls (0.858 against 0.870); weighted
// more, a set that follows the box less well wins for its brightness, and both scores fall
// (at 0.25, ink 0.850 and eye 0.865 against 0.862 and 0.870 at this weight).
constexpr double kSpreadWeight = 0.05;

// The ink is taken to this power before it is compared with the bands' grey, which favours
// sets whose inkiest characters stand further above the rest. Measured on
// scripts/bench_textart.py's photos:
// at 1 (the ink as it is) the eye score is the same and the ink score lower (0.860 against
// 0.867), and the astronaut's boxes fall behind jp2a on both; 1.2 ... 1.3 score alike, and
// from 1.5 the eye score falls.
constexpr double kInkPower = 1.25;

double choice_value(double correlation, double spread) {
  return correlation * std::pow(spread, kSpreadWeight);
}

int positive_modulo(int value, int modulus) { return ((value % modulus) + modulus) % modulus; }

struct Weighted {
  double correlation = 0.0;
  double spread = 0.0;  // weighted deviation of the characters' brightness
};

std::optional<Weighted> weighted_fit(const BoxTones& tones, std::int16_t detail, int rotation,
                                     bool reversed) {
  const CharRamp ramp = rotated_ramp(rotation);
  double total = 0.0;
  std::array<double, 4> grey{};
  std::array<double, 4> shown{};
  for (std::size_t b = 0; b < grey.size(); ++b) {
    const double count = tones.count[b];
    total += count;
    if (tones.count[b] > 0) {
      grey[b] = tones.grey_sum[b] / count;
    }
    if (reversed) {
      grey[b] = 1.0 - grey[b];
    }
    const int level = static_cast<int>(b) * detail;
    const char c = ramp[static_cast<std::size_t>(reversed ? kTopLevel - level : level)];
    shown[b] = std::pow(ink_of(c).value_or(0.0), kInkPower);
  }
  if (!(total > 0.0)) {
    return std::nullopt;
  }
  double mean_grey = 0.0;
  double mean_shown = 0.0;
  for (std::size_t b = 0; b < grey.size(); ++b) {
    mean_grey += tones.count[b] * grey[b] / total;
    mean_shown += tones.count[b] * shown[b] / total;
  }
  double cross = 0.0;
  double var_grey = 0.0;
  double var_shown = 0.0;
  for (std::size_t b = 0; b < grey.size(); ++b) {
    const double w = tones.count[b] / total;
    cross += w * (grey[b] - mean_grey) * (shown[b] - mean_shown);
    var_grey += w * (grey[b] - mean_grey) * (grey[b] - mean_grey);
    var_shown += w * (shown[b] - mean_shown) * (shown[b] - mean_shown);
  }
  constexpr double kFlat = 1e-12;
  if (var_grey < kFlat || var_shown < kFlat) {
    return std::nullopt;
  }
  return Weighted{cross / std::sqrt(var_grey * var_shown), std::sqrt(var_shown)};
}

// Takes the ramp, the detail and the levels to `target` by the steps of Left/Right and
// Up/Down, and prints the text picture once.
void apply_choice(ProgramState& state, kit::Kit& kit, CharacterChoice target, bool reversed) {
  const int from = ramp_rotation(state.ramp).value_or(0);
  const int presses = rotation_presses(from, target.rotation);
  for (int i = 0; i < presses; ++i) {
    rotate_ramp_right(state);
  }
  for (int i = 0; i > presses; --i) {
    rotate_ramp_left(state);
  }
  kit.wait_ticks(2);
  if (target.detail != state.detail) {
    state.detail = target.detail;
    grab_levels(state, kit);
    if (!reversed) {
      return;
    }
    reverse_levels(state);  // the grab undid the reversal; it is made again, as N would
  }
  print_text_image(state, kit);
}

}  // namespace

CharRamp rotated_ramp(int right_presses) {
  CharRamp ramp = initial_ramp();
  const int steps = positive_modulo(right_presses, kRotations);
  std::rotate(ramp.begin() + 1, ramp.end() - steps, ramp.end());
  return ramp;
}

std::optional<int> ramp_rotation(const CharRamp& ramp) {
  for (int r = 0; r < kRotations; ++r) {
    if (rotated_ramp(r) == ramp) {
      return r;
    }
  }
  return std::nullopt;
}

bool levels_reversed(const ProgramState& state) {
  const int level = static_cast<std::uint8_t>(state.levels[0]);  // 0 ... 31 by construction
  const int detail = std::max<int>(state.detail, 1);
  return !(level % detail == 0 && level <= 3 * detail);
}

std::optional<double> character_fit(const BoxTones& tones, std::int16_t detail, int rotation,
                                    bool reversed) {
  const std::optional<Weighted> fit = weighted_fit(tones, detail, rotation, reversed);
  if (!fit) {
    return std::nullopt;
  }
  return fit->correlation;
}

CharacterChoice best_characters(const BoxTones& tones, bool reversed, CharacterChoice current) {
  std::optional<Weighted> best;
  CharacterChoice choice = current;
  for (std::int16_t detail = kMaxDetail; detail >= kMinDetail; --detail) {
    for (int rotation = 0; rotation < kRotations; ++rotation) {
      const std::optional<Weighted> fit = weighted_fit(tones, detail, rotation, reversed);
      if (!fit) {
        continue;
      }
      const double value = choice_value(fit->correlation, fit->spread);
      const double best_value = best ? choice_value(best->correlation, best->spread) : 0.0;
      const bool better = !best || value > best_value + kFitTolerance ||
                          (value > best_value - kFitTolerance && fit->spread > best->spread);
      if (better) {
        best = fit;
        choice = {detail, rotation};
      }
    }
  }
  return choice;
}

int rotation_presses(int from, int to) {
  const int right = positive_modulo(to - from, kRotations);
  return right <= kRotations / 2 ? right : right - kRotations;
}

void fit_characters(ProgramState& state, kit::Kit& kit) {
  const std::optional<int> rotation = ramp_rotation(state.ramp);
  if (!rotation) {
    return;
  }
  const bool reversed = levels_reversed(state);
  const CharacterChoice now{state.detail, *rotation};
  if (state.character_undo && state.character_undo->fitted == now &&
      state.character_undo->reversed == reversed) {
    const CharacterChoice back = state.character_undo->before;
    state.character_undo.reset();
    apply_choice(state, kit, back, reversed);
    return;
  }
  const CharacterChoice target = best_characters(state.tones, reversed, now);
  state.character_undo = CharacterUndo{now, target, reversed};
  apply_choice(state, kit, target, reversed);
}

}  // namespace vorline::converter
