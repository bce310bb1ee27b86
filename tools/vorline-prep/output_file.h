#pragma once
// Writing the output so that a failure never leaves a half-written picture behind.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vorline::prep {

// Writes `bytes` as the file at `path`. A regular file (or a path that does not exist yet)
// is written to a temporary file beside it, flushed to disk and renamed over it, so the
// target is either the old file or the whole new one; the temporary is removed on failure.
// A symbolic link to a regular file has the file it names replaced. Anything else that
// exists, such as /dev/stdout or a pipe, is written directly. A new file gets the mode
// 0666 less the umask; a replaced one keeps its mode.
// Returns the reason for a failure, as strerror words, or nothing on success.
std::optional<std::string> write_file_replacing(const std::string& path,
                                                std::span<const std::uint8_t> bytes);

}  // namespace vorline::prep
