#include "terminal/input/key_delivery.h"

#include <algorithm>

#include "kit/keyboard.h"
#include "terminal/input/keys_down.h"
#include "terminal/input/scan_codes.h"

namespace vorline::terminal {

void KeyDelivery::deliver(const KeyEvent& event, bool kitty, std::int64_t now,
                          std::vector<std::uint8_t>& out) {
  const std::uint8_t code = scan_code_for(event.key);
  if (code == 0) {
    return;
  }
  if (!reports_release(event, kitty)) {
    legacy_.strike(code, now, out);
    return;
  }
  if (event.action == KeyAction::kRelease) {
    if (!down_[code]) {
      return;  // released already, as a key that seemed stuck
    }
    down_[code] = false;
    if (now - pressed_at_[code] < kMinHoldNs) {
      release_due_[code] = pressed_at_[code] + kMinHoldNs;
    } else {
      out.push_back(static_cast<std::uint8_t>(code | kit::scan::kReleaseBit));
    }
    return;
  }
  // A press, or a repeat: the key is down (again), and it is the last key.
  release_due_[code] = 0;
  if (event.action == KeyAction::kPress || !down_[code]) {
    pressed_at_[code] = now;
  }
  down_[code] = true;
  last_seen_[code] = now;
  out.push_back(code);
}

void KeyDelivery::expire(std::int64_t now, std::vector<std::uint8_t>& out) {
  for (std::size_t code = 1; code < 128; ++code) {
    if (release_due_[code] != 0 && release_due_[code] <= now) {
      release_due_[code] = 0;
      out.push_back(static_cast<std::uint8_t>(code | kit::scan::kReleaseBit));
    }
    if (down_[code] && now - last_seen_[code] >= kStuckKeyNs) {
      down_[code] = false;
      out.push_back(static_cast<std::uint8_t>(code | kit::scan::kReleaseBit));
    }
  }
  legacy_.expire(now, out);
}

std::int64_t KeyDelivery::deadline() const {
  std::int64_t t = legacy_.deadline();
  for (std::size_t code = 0; code < 128; ++code) {
    if (release_due_[code] != 0) {
      t = std::min(t, release_due_[code]);
    }
    if (down_[code]) {
      t = std::min(t, last_seen_[code] + kStuckKeyNs);
    }
  }
  return t;
}

}  // namespace vorline::terminal
