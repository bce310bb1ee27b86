#pragma once
// How many colours the terminal shows: every colour (24-bit SGR), the 256 of the xterm
// palette, or the 16 standard ones. Decided once at the takeover from what the environment
// and the terminal said; the text-block and text presenters draw at that depth.

#include <optional>
#include <string_view>

#include "terminal/device/environment.h"
#include "terminal/profile/quirks.h"

namespace vorline::terminal {

enum class ColourDepth { k16, k256, kDirect };

// VORLINE_COLOURS's spellings: "24bit", "256", "16"; nullopt for anything else.
std::optional<ColourDepth> parse_colour_depth(std::string_view text);
// The spelling parse_colour_depth reads.
const char* colour_depth_name(ColourDepth depth);

// The depth of this terminal, first rule that holds:
// - VORLINE_COLOURS, when it names a depth;
// - a terminal known to show fewer colours than it may claim (the quirks table's rows):
//   `sixteen_colours` 16, `no_direct_colour` 256;
// - COLORTERM=truecolor or 24bit, or a TERM of the "-direct" kind: 24-bit;
// - a terminal known to show 24-bit colour (`direct_colour`): 24-bit;
// - TERM with "256color": 256;
// - otherwise 16.
ColourDepth colour_depth_for(const Environment& env, const Quirks& quirks);

}  // namespace vorline::terminal
