#pragma once
// The first bytes of a file, for telling what kind of file it is before using it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/failure.h"

namespace vorline::kit {

// Up to `count` bytes from the start of the file at `path` (fewer for a shorter file, none
// for an empty one). Opened without waiting, so a named pipe without a writer reads as
// empty instead of hanging. A folder fails with EISDIR ("read"), a name that cannot be
// opened with the errno of the open.
OrFailure<std::vector<std::uint8_t>> read_file_start(const std::string& path, std::size_t count);

}  // namespace vorline::kit
