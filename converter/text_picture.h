#pragma once
// The text picture: the grab of the box into the LevelGrid, the commands that change the
// grid and the ramp, and the 24 lines of 79 characters they make.

#include <string>
#include <string_view>

#include "converter/program_state.h"
#include "kit/kit.h"

namespace vorline::converter {

// Draws the picture afresh, reads every column and every second row of the box into the
// grid as (colour index / 64) * detail, clears the page, brings the saved text mode back
// and prints the text picture. Returns false, with the saved text mode back on and nothing
// read, when the picture could not be shown again (show_picture).
bool grab_levels(ProgramState& state, kit::Kit& kit);

// Reads the box at `box`'s position from the screen as it is now, every column and every
// second row, into `levels` as (colour index / 64) * detail, and the grey of each band into
// `tones`. The grab's own reading: whatever shows the text a box would give calls this.
void read_box_levels(const kit::Kit& kit, const CaptureBox& box, std::int16_t detail,
                     LevelGrid& levels, BoxTones& tones);

// Every level v becomes 31 - v; a second reversal restores the grid.
void reverse_levels(ProgramState& state);

// Position 0 stays; positions 1..31 rotate by one place (left: 2..31 move down and 1 goes
// to 31; right: 1..30 move up and 31 goes to 1).
void rotate_ramp_left(ProgramState& state);
void rotate_ramp_right(ProgramState& state);

// The 24 lines, each of 79 ramp characters followed by `line_end`. The screen and the file
// show the same characters.
std::string render_text_image(const ProgramState& state, std::string_view line_end);
// The same for any grid and ramp.
std::string render_levels(const LevelGrid& levels, const CharRamp& ramp, std::string_view line_end);

// Prints the text picture on the console (whose text stream turns each "\n" into CR LF).
void print_text_image(const ProgramState& state, kit::Kit& kit);

}  // namespace vorline::converter
