#pragma once
// Writing a whole file so that a failure never leaves a half-written one: the program's text
// file and vorline-prep's pictures both go through here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kit/failure.h"

namespace vorline::kit {

// Writes `bytes` as the file at `path`. Returns nothing when it is written, else the failure,
// whose reason() is the user's ("No space left on device", "File too large", "no reader").
// - A regular file, or a name that does not exist yet, is written to a temporary file beside
//   it (see PendingTemporary), synced and renamed over it, so the target is either the old
//   file or the whole new one. A replaced file keeps its mode, and its owner where that is
//   allowed; a new one gets 0666 less the umask. Through a symbolic link the file it names is
//   replaced, not the link, or created when it does not exist yet (write_destination).
// - A file the user may not write (mode 0444, say) is not replaced: "Permission denied", as
//   writing it in place would say, although its folder would allow the rename.
// - Anything else that exists (a device, a named pipe) is written directly. It is opened
//   without waiting, so a pipe that nobody reads fails with "no reader" instead of hanging.
// - A size limit (ulimit -f) fails the write with "File too large" instead of ending the
//   process: SIGXFSZ is ignored while the bytes are written.
std::optional<Failure> replace_file(const std::string& path, std::string_view bytes);

inline std::optional<Failure> replace_file(const std::string& path,
                                           std::span<const std::uint8_t> bytes) {
  return replace_file(path,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Whether two names lead to one file: the same name, or the same device and inode (a hard
// link, a symbolic link, another spelling of the path).
bool names_same_file(const std::string& a, const std::string& b);

}  // namespace vorline::kit
