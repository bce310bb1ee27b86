/*
 * Turns depth names into values and back, and picks the depth by a chain of rules in which the
 * first match returns.
 */
#include "terminal/profile/colour_depth.h"

#include <string>

namespace vorline::terminal {

std::optional<ColourDepth> parse_colour_depth(std::string_view text) {
  if (text == "24bit") {
    return ColourDepth::kDirect;
  }
  if (text == "256") {
    return ColourDepth::k256;
  }
  if (text == "16") {
    return ColourDepth::k16;
  }
  // Also the result for an empty or misspelt setting, which leaves colour_depth_for to its other
  // rules.
  return std::nullopt;
}

const char* colour_depth_name(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::k16:
      return "16";
    case ColourDepth::k256:
      return "256";
    case ColourDepth::kDirect:
      break;
  }
  return "24bit";
}

ColourDepth colour_depth_for(const Environment& env, const Quirks& quirks) {
  if (const auto chosen = parse_colour_depth(env.vorline_colours)) {
    return *chosen;
  }
  // Must stay ahead of the COLORTERM test: with this quirk, COLORTERM=truecolor still gives 16.
  if (quirks.sixteen_colours) {
    return ColourDepth::k16;
  }
  if (quirks.no_direct_colour) {
    return ColourDepth::k256;
  }
  if (env.colorterm == "truecolor" || env.colorterm == "24bit" || env.term.ends_with("-direct") ||
      quirks.direct_colour) {
    return ColourDepth::kDirect;
  }
  // Matches anywhere in the name, as in "screen-256color-bce".
  if (env.term.find("256color") != std::string::npos) {
    return ColourDepth::k256;
  }
  return ColourDepth::k16;
}

}  // namespace vorline::terminal
