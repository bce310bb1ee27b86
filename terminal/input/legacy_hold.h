#pragma once
// Key states from a terminal that reports no releases. Pure: the caller passes the time.
// A key counts as held from each byte it sends until no repeat follows within a window
// (120 ms, or three of its own repeat intervals, at most 300 ms); a byte of another key ends
// the hold at once. Why these rules: README.md in this folder.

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
  // When expire() next has work, or kit::kNoDeadline.
  std::int64_t deadline() const;
  // The key now counted as held, 0 if none.
  std::uint8_t held() const { return held_; }

 private:
  std::uint8_t held_ = 0;
  std::int64_t last_ns_ = 0;  // its latest byte
  std::int64_t window_ns_ = kWindowNs;
};

}  // namespace vorline::terminal
