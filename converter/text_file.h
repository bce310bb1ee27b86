#pragma once
// The output file: the text picture as 24 lines of 79 characters ended by CR LF, 1,944
// bytes, written so that a failure is reported and an existing file is never left
// half-written.

#include <optional>
#include <string>

#include "converter/program_state.h"
#include "converter/start_refusal.h"
#include "kit/failure.h"

namespace vorline::converter {

inline constexpr std::size_t kTextFileBytes = 1944;

// The file's bytes: the same characters as the screen, each line ended by CR LF.
std::string text_file_bytes(const ProgramState& state);

// Whether the output names the picture file itself (the same name, a link to it, another
// spelling of its path): writing the text there would destroy the picture.
bool output_is_the_picture(const ProgramState& state);

// What the output's name leads to now, for the refusal before the terminal is taken: an
// output that is the picture, a PCX picture already there, or a place that cannot be
// written (kit::write_refusal). An output not named has no facts.
OutputFacts output_facts(const ProgramState& state);

// Writes the text picture to the output path by kit::replace_file: the old file stays whole
// until the new one is complete, a pipe without a reader is refused rather than waited for,
// and nothing is left behind on failure. Returns nothing when it is written, else the
// failure (with no output named: "no output file was named").
std::optional<kit::Failure> write_text_file(const ProgramState& state);

}  // namespace vorline::converter
