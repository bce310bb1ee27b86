#pragma once
// The output file: the text picture as 24 lines of 79 characters ended by CR LF, 1,944
// bytes, written so that a failure is reported and an existing file is never left
// half-written.

#include <string>

#include "converter/program_state.h"

namespace vorline::converter {

inline constexpr std::size_t kTextFileBytes = 1944;

struct WriteResult {
  bool ok = false;
  std::string file;    // the name as given, or "(none)"
  std::string reason;  // why it failed, for the user
};

// The file's bytes: the same characters as the screen, each line ended by CR LF.
std::string text_file_bytes(const ProgramState& state);

// Writes the text picture to the output path. A regular file (or a new one) is written to a
// temporary file beside it, synced and renamed over it, keeping an existing file's
// permissions; a target that exists and is not a regular file (a device, a pipe) is written
// directly. Nothing is left behind on failure.
WriteResult write_text_file(const ProgramState& state);

}  // namespace vorline::converter
