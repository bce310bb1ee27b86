#pragma once
// Writing the output so that a failure never leaves a half-written picture behind, and a
// signal that ends the program leaves no temporary file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vorline::prep {

// Writes `bytes` as the file at `path` through kit::replace_file (a temporary file renamed
// over the target; a pipe or a device written directly, a pipe without a reader refused; a
// file size limit reported as "File too large"). While it writes, the signals that end the
// process remove the temporary file first and then end it as they would have.
// Returns the reason for a failure, in words for the user, or nothing on success.
std::optional<std::string> write_file_replacing(const std::string& path,
                                                std::span<const std::uint8_t> bytes);

}  // namespace vorline::prep
