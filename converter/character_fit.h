#pragma once
// The characters that suit a grabbed box: of the four characters each detail and each
// rotation of the ramp print the box's four bands as, the set whose ink follows the grey of
// the bands best, counted by how many of the box's pixels each band holds.
//
// The choice is made as key presses: so many Up or Down, so many Left or Right, which the
// text-mode key `A` then applies through the same steps those keys take, and a second `A`
// takes back. Detail, ramp and levels stay what they are for every other key.

#include <array>
#include <cstdint>
#include <optional>

#include "converter/program_state.h"
#include "kit/kit.h"

namespace vorline::converter {

// The ramp after `right_presses` presses of Right from the ramp the program starts with
// (negative: presses of Left).
CharRamp rotated_ramp(int right_presses);

// How many presses of Right (0 ... 30) from the starting ramp give `ramp`; nothing for a
// ramp no rotation gives.
std::optional<int> ramp_rotation(const CharRamp& ramp);

// Whether the levels are reversed (N pressed an odd number of times since the last grab):
// a grab gives every cell band * detail, a reversal 31 - band * detail, and no level is both.
bool levels_reversed(const ProgramState& state);

// How closely characters follow the box: the correlation, weighted by the bands' pixel
// counts, of each band's grey (as shown, 0 ... 1; for reversed levels 1 - grey) and the ink
// of the character it prints as, the light it gives its cell on a dark terminal, to the
// power 1.25. (Fitted to the ink as the eye grades it, sRGB-encoded, the choice reads worse
// by both of scripts/bench_textart.py's measures; to the ink as it is, worse in ink.)
// Nothing when the box holds fewer than two bands or the characters are all alike.
std::optional<double> character_fit(const BoxTones& tones, std::int16_t detail, int rotation,
                                    bool reversed);

// The detail and rotation that fit the box best: the largest correlation (character_fit)
// times the weighted deviation of the characters' ink to the power 1/20, so that of sets
// that follow the box about as well the brighter one is taken. Of equal fits, the one whose
// characters spread widest; a box of one band keeps `current`.
CharacterChoice best_characters(const BoxTones& tones, bool reversed, CharacterChoice current);

// The presses that take the ramp from one rotation to another, the shorter way round:
// positive for Right, negative for Left.
int rotation_presses(int from, int to);

// Text mode's `A`: the detail and rotation of best_characters, reached as Up/Down and
// Left/Right would reach them (a change of detail grabs afresh, and a reversal is made
// again after it); pressed again with nothing changed since, it goes back to what was there.
void fit_characters(ProgramState& state, kit::Kit& kit);

}  // namespace vorline::converter
