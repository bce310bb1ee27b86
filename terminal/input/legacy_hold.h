#pragma once
// Key states from a terminal that reports no releases. Pure: the caller passes the time.
//
// Such a terminal sends a key's bytes once when it is struck and then, while it stays down,
// again at the autorepeat rate (X: after 660 ms, then every 40 ms; GNOME: 500 ms, then 30 ms;
// the Linux console: 250 ms, then about 90 ms). So a key counts as held from each byte it
// sends until no repeat follows within a window: 120 ms, three X autorepeat intervals, or
// three of the intervals this key has been seen repeating at, when those are longer (a slow
// console), but never more than 300 ms.
//
// What that gives:
// - A tap is a press of one window, 120 ms: about as long as a real tap, so a tap moves the
//   capture box a pixel or two and gives one command in text mode.
// - A held key reads as a press for one window, a release, and a continuous press once its
//   repeats begin. The gap is the terminal's autorepeat delay, which no rule can close
//   without lookahead: until the first repeat comes, a held key and a tapped one have sent
//   the same byte. Making the first window as long as the delay would turn every tap into
//   half a second of movement, which is worse.
// - Terminals repeat only the key pressed last: when Up is pressed with Left held, Left goes
//   silent. So a byte of another key ends the hold of the previous one at once, rather than
//   leaving both held for a window and moving the box diagonally by accident. Two keys held
//   together cannot be seen without release events.

#include <cstdint>
#include <vector>

namespace vorline::terminal {

class LegacyHold {
 public:
  static constexpr std::int64_t kWindowNs = 120'000'000;
  static constexpr std::int64_t kMaxWindowNs = 300'000'000;

  // A byte (or sequence) of the key with scan code `code` (1 ... 127) arrived at `now_ns`.
  // Appends the keyboard bytes this gives: the release of another key that was held, then
  // a press of this one. A repeat is delivered as a press again, as the PC keyboard's own
  // typematic repeat did.
  void strike(std::uint8_t code, std::int64_t now_ns, std::vector<std::uint8_t>& out);
  // Appends the release of the held key if its window has passed by `now_ns`.
  void expire(std::int64_t now_ns, std::vector<std::uint8_t>& out);
  // Appends the release of the held key, if any, now.
  void release_all(std::vector<std::uint8_t>& out);
  // When expire() next has work, or INT64_MAX.
  std::int64_t deadline() const;
  // The key now counted as held, 0 if none.
  std::uint8_t held() const { return held_; }

 private:
  std::uint8_t held_ = 0;
  std::int64_t last_ns_ = 0;  // its latest byte
  std::int64_t window_ns_ = kWindowNs;
};

}  // namespace vorline::terminal
