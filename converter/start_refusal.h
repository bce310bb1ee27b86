#pragma once
// What the program tells the user when it will not start on what it was given: the line on
// standard error after the help text when the picture is refused, and the refusal of an
// output that cannot or must not be written, both before the terminal is taken. Each line
// says what is wrong and, where there is one, what to type instead. Names are shown as
// kit::visible_text makes them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/failure.h"

namespace vorline::converter {

// The line after the help text (ended by a line feed): `picture` is the first argument, if
// any, and `start` its first bytes or why they could not be read.
std::string picture_refusal_line(const std::optional<std::string>& picture,
                                 const kit::OrFailure<std::vector<std::uint8_t>>& start);

// What is known of the output before the terminal is taken.
struct OutputFacts {
  bool is_the_picture = false;  // the same file as the picture (see output_is_the_picture)
  bool exists = false;          // something is there already (through links)
  bool is_pcx_picture = false;  // and it holds a PCX picture
  std::optional<kit::Failure> cannot_write;  // kit::write_refusal
};

// The line that refuses the output (ended by a line feed), or nothing when it can be
// written. `output` is the second argument, if any.
std::optional<std::string> output_refusal_line(const std::optional<std::string>& picture,
                                               const std::optional<std::string>& output,
                                               const OutputFacts& facts);

// The message for a write that failed with `reason`, as on standard error and on the
// hint line: "cannot write NAME: REASON".
std::string cannot_write_text(const std::string& output, const std::string& reason);

}  // namespace vorline::converter
