#pragma once
// The help text, the title line and the exit sequence, byte for byte.

#include <string>
#include <string_view>

#include "kit/kit.h"

namespace vorline::converter {

inline constexpr std::string_view kTitleLine =
    "VORLINE v1.0 - text art from PCX pictures, by the vorline developers";

// The usage and key summary printed when the picture file fails its check.
void print_help_text(kit::Kit& kit);

// What the exit sequence prints after clearing the text screen: a line end, the title line
// and an empty line.
std::string exit_text();

// Every way out after the keyboard takeover ends here: the keyboard is given back, the
// text screen cleared, then a line end, the title line and an empty line.
void run_exit_sequence(kit::Kit& kit);

}  // namespace vorline::converter
