#pragma once
// Counts the key presses and releases in what a terminal with the kitty keyboard protocol
// sends (`CSI code ; mods : event u`, `CSI 1 ; mods : event A`..`D`, `CSI n ; mods : event ~`),
// without allocating or calling anything: the handler of a stop from outside reads the
// terminal with it until the keys that were down have come up (device/job_control.cpp). Other
// bytes and replies (a private marker such as `?`) count as neither. It reads the CSI
// parameters itself, a byte at a time as they come, rather than through csi_params.h: that
// parser allocates, which a signal handler may not do.

#include <cstddef>

namespace vorline::terminal {

class KeyUpCounter {
 public:
  void feed(const char* bytes, std::size_t count);
  int presses() const { return presses_; }
  int releases() const { return releases_; }

 private:
  enum class State : unsigned char { kGround, kEscape, kCsi, kIgnoredCsi };
  State state_ = State::kGround;
  int param_ = 0;  // which ';'-separated parameter the bytes are in
  int sub_ = 0;    // which ':'-separated part of it
  int event_ = 0;  // the event type (second parameter, second part); 0: not given
  int presses_ = 0;
  int releases_ = 0;
};

}  // namespace vorline::terminal
