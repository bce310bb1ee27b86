#pragma once
// Floyd and Steinberg's error diffusion as vorline's rows need it.
//
// vorline reads every other row for its lines of text, starting on the box's top row, even
// or odd. The rows of each parity are therefore dithered on their own, as two pictures woven
// together: each pixel's error goes to its right and to the row of the same parity below
// (two rows down), so that whichever rows a box starts on, they carry a whole dithered
// picture.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "fit.h"

namespace vorline::prep {

// Visits the pixels of a picture of `size` in diffusion order. For each pixel i (row by row
// from the top-left) that `takes(i)`, `settle(i, wanted)` is given its level plus the error
// passed to it and returns the error it leaves; that goes on to the neighbours that take
// it, in Floyd and Steinberg's shares. Pixels that do not take it neither pass nor get any.
template <class Takes, class Settle>
void diffuse_by_parity(Size size, Takes takes, Settle settle) {
  const auto width = static_cast<std::size_t>(size.width);
  // Errors waiting for this row and for the next of the same parity, one slot a column.
  std::vector<float> here(width, 0.0f);
  std::vector<float> below(width, 0.0f);
  for (int parity = 0; parity < 2; ++parity) {
    std::fill(here.begin(), here.end(), 0.0f);
    std::fill(below.begin(), below.end(), 0.0f);
    for (int y = parity; y < size.height; y += 2) {
      const std::size_t row = static_cast<std::size_t>(y) * width;
      const bool has_below = y + 2 < size.height;
      const auto pass = [&](std::vector<float>& line, std::size_t at, std::size_t to, float error,
                            float share) {
        if (takes(to)) {
          line[at] += error * share;
        }
      };
      for (std::size_t x = 0; x < width; ++x) {
        if (!takes(row + x)) {
          continue;
        }
        const float error = settle(row + x, here[x]);
        if (x + 1 < width) {
          pass(here, x + 1, row + x + 1, error, 7.0f / 16.0f);
        }
        if (has_below) {
          const std::size_t next = row + 2 * width;
          if (x > 0) {
            pass(below, x - 1, next + x - 1, error, 3.0f / 16.0f);
          }
          pass(below, x, next + x, error, 5.0f / 16.0f);
          if (x + 1 < width) {
            pass(below, x + 1, next + x + 1, error, 1.0f / 16.0f);
          }
        }
      }
      here.swap(below);
      std::fill(below.begin(), below.end(), 0.0f);
    }
  }
}

}  // namespace vorline::prep
