#pragma once
// The one value for "no deadline": a wait with no end but what it waits for, a decoder or a
// hold with nothing due. Times are nanoseconds of a monotonic clock, so no real deadline
// comes near it.

#include <cstdint>

namespace vorline::kit {

inline constexpr std::int64_t kNoDeadline = INT64_MAX;

}  // namespace vorline::kit
