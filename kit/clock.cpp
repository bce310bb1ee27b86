#include "kit/clock.h"

namespace vorline::kit {

namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
}

std::int64_t ticks_at(std::int64_t ns) {
  // ns * 1193182 overflows 64 bits after about 90 days; split the seconds off first.
  const std::int64_t seconds = ns / kNsPerSecond;
  const std::int64_t rest = ns % kNsPerSecond;
  const std::int64_t whole = seconds * kTickNumerator;  // PIT cycles in whole seconds
  const std::int64_t part = rest * kTickNumerator / kNsPerSecond;
  return (whole + part) / kTickDenominator;
}

std::int64_t time_of_tick(std::int64_t tick) {
  // Smallest ns with ticks_at(ns) >= tick: the PIT cycle count tick * 65536, as time.
  const std::int64_t cycles = tick * kTickDenominator;
  const std::int64_t seconds = cycles / kTickNumerator;
  const std::int64_t rest = cycles % kTickNumerator;
  std::int64_t ns =
      seconds * kNsPerSecond + (rest * kNsPerSecond + kTickNumerator - 1) / kTickNumerator;
  while (ticks_at(ns) < tick) {
    ++ns;
  }
  return ns;
}

int ticks_between(std::uint16_t start, std::uint16_t now) {
  return static_cast<std::uint16_t>(now - start);
}

}  // namespace vorline::kit
