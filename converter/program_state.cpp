/*
 * Copies the constant starting ramp into an array that the rotations can change.
 */
#include "converter/program_state.h"

#include <algorithm>

namespace vorline::converter {

CharRamp initial_ramp() {
  CharRamp ramp{};
  std::copy(kInitialRamp.begin(), kInitialRamp.end(), ramp.begin());
  return ramp;
}

}  // namespace vorline::converter
