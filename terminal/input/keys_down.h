#pragma once
// Which keys are down, for a terminal that reports releases (the kitty keyboard protocol).
// Pure: fed the decoder's key events.
//
// Kitty encodes a key's release with the keyboard flags in force when it was pressed. So a
// key still down when the program pops its flags is released later as `CSI 13;1:3u`, and
// that lands at the shell's prompt. Before the flags are popped the device reads until
// every key here has been released (terminal_device.cpp).

#include <cstdint>
#include <vector>

#include "terminal/input/key_decoder.h"

namespace vorline::terminal {

// Whether this event's key reports its release: it named its event type, or it came as a
// CSI sequence while the kitty flags are pushed.
inline bool reports_release(const KeyEvent& event, bool kitty) {
  return event.event_given || (kitty && event.csi);
}

// How long every way out waits at most for the keys still down to come up before it pops the
// flags: the device's own, and the handler of a stop from outside (device/job_control.cpp).
inline constexpr std::int64_t kReleaseWaitNs = 500'000'000;

class KeysDown {
 public:
  // A press or repeat of a key that reports its release puts it down; its release lifts it.
  void take(const KeyEvent& event, bool kitty);
  bool any() const { return !down_.empty(); }
  int count() const { return static_cast<int>(down_.size()); }
  void clear() { down_.clear(); }

 private:
  std::vector<std::uint32_t> down_;  // a few at most: the keys a hand holds at once
};

}  // namespace vorline::terminal
