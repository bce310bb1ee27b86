#pragma once
// The system clock tick: 1193182 / 65536 Hz, about 18.2 a second.

#include <cstdint>

namespace vorline::kit {

inline constexpr std::int64_t kTickNumerator = 1193182;  // PIT input clock, Hz
inline constexpr std::int64_t kTickDenominator = 65536;  // PIT divisor for the BIOS tick

// Ticks since time zero after `ns` nanoseconds of a monotonic clock.
std::int64_t ticks_at(std::int64_t ns);
// The earliest time in nanoseconds at which ticks_at() reaches `tick`.
std::int64_t time_of_tick(std::int64_t tick);
// Ticks elapsed from `start` to `now`, counted in the low 16 bits modulo 65536 as the BIOS
// tick counter would be.
int ticks_between(std::uint16_t start, std::uint16_t now);

}  // namespace vorline::kit
