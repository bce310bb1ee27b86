/*
 * Checks the conversion between nanoseconds and timer ticks, and the waits built on it. Absolute
 * ticks are 64-bit, while the count a program sees wraps at 65536, so differences and waits have
 * to work across the wrap. Simulated time makes the expected counts exact.
 */
#include "kit/clock.h"

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/sim_device.h"

namespace vorline::kit {
namespace {

// Parts of a tick are dropped: one second is 18.2 ticks and reads as 18. At 100 days, nanoseconds
// times 1193182 would be about 10^22, beyond 64 bits.
TEST(Clock, TicksRunAt1193182Over65536Hertz) {
  EXPECT_EQ(ticks_at(0), 0);
  EXPECT_EQ(ticks_at(1'000'000'000), 18);  // 18.2 a second
  EXPECT_EQ(ticks_at(10'000'000'000), 182);
  EXPECT_EQ(ticks_at(3600LL * 1'000'000'000), 65543);  // the BIOS's 65543 ticks an hour
  // Far from zero the arithmetic must not overflow.
  EXPECT_EQ(ticks_at(100LL * 24 * 3600 * 1'000'000'000), 157'304'267);
}

// The start of a tick is rarely a whole nanosecond, so it has to be rounded up; rounded down, it
// would still read as the tick before.
TEST(Clock, TimeOfTickIsTheFirstInstantOfThatTick) {
  for (std::int64_t t : {1LL, 2LL, 17LL, 18LL, 65535LL, 65536LL, 1'000'003LL}) {
    const std::int64_t ns = time_of_tick(t);
    EXPECT_EQ(ticks_at(ns), t);
    EXPECT_EQ(ticks_at(ns - 1), t - 1);
  }
}

TEST(Clock, ElapsedTicksCountModulo65536) {
  EXPECT_EQ(ticks_between(10, 12), 2);
  EXPECT_EQ(ticks_between(65535, 0), 1);
  EXPECT_EQ(ticks_between(65530, 3), 9);
}

struct WaitCase {
  double start_ms;
  std::int16_t n;
  int min_ticks, max_ticks;  // ticks elapsed between the call and the return
};

// A wait counts tick edges, not full tick lengths. Tick 1 begins at about 54.9 ms, so a wait of 1
// begun at 54 ms ends in under a millisecond. Zero and negative counts return without moving the
// clock.
TEST(Clock, WaitTicksReturnsOnceTheCountHasAdvancedByN) {
  const WaitCase cases[] = {
      {0.0, 0, 0, 0},  {0.0, -5, 0, 0}, {0.0, 1, 1, 1},
      {54.0, 1, 1, 1}, {1.0, 2, 2, 2},  {100.0, 18, 18, 18},
  };
  for (const auto& c : cases) {
    SimDevice dev;
    Kit kit(dev);
    dev.wait_until(static_cast<std::int64_t>(c.start_ms * 1e6));
    const std::int64_t before = ticks_at(dev.now_ns());
    const double before_ms = dev.now_ms();
    kit.wait_ticks(c.n);
    const std::int64_t after = ticks_at(dev.now_ns());
    EXPECT_GE(after - before, c.min_ticks) << c.start_ms << " " << c.n;
    EXPECT_LE(after - before, c.max_ticks) << c.start_ms << " " << c.n;
    if (c.n <= 0) {
      EXPECT_EQ(dev.now_ms(), before_ms);
    }
  }
}

TEST(Clock, WaitAcrossTheSixteenBitWrapEnds) {
  SimDevice dev;
  Kit kit(dev);
  // Tick 65535 comes at about 3,599,500 ms, so the limit has to lie beyond that.
  dev.set_time_limit_ms(4'000'000.0);
  dev.wait_until(time_of_tick(65535) + 1000);
  EXPECT_EQ(kit.tick_count(), 65535);
  // The count goes 65535, 0, 1. A wait for the count to reach 65537 would never end.
  kit.wait_ticks(2);
  EXPECT_EQ(kit.tick_count(), 1);
}

}  // namespace
}  // namespace vorline::kit
