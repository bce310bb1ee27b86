#include "terminal/input/legacy_hold.h"

#include <algorithm>
#include <cstdint>

#include "kit/keyboard.h"
#include "kit/no_deadline.h"

namespace vorline::terminal {

void LegacyHold::strike(std::uint8_t code, std::int64_t now_ns, std::vector<std::uint8_t>& out) {
  if (code == 0 || code >= 128) {
    return;
  }
  expire(now_ns, out);
  if (held_ == code) {
    // A repeat: the gap to it tells how fast this terminal repeats. The first gap is the
    // autorepeat delay, which is longer than the window and so never gets here.
    window_ns_ = std::clamp(3 * (now_ns - last_ns_), kWindowNs, kMaxWindowNs);
  } else {
    release_all(out);
    held_ = code;
    window_ns_ = kWindowNs;
  }
  last_ns_ = now_ns;
  out.push_back(code);
}

void LegacyHold::expire(std::int64_t now_ns, std::vector<std::uint8_t>& out) {
  if (held_ != 0 && now_ns >= deadline()) {
    release_all(out);
  }
}

void LegacyHold::release_all(std::vector<std::uint8_t>& out) {
  if (held_ == 0) {
    return;
  }
  out.push_back(static_cast<std::uint8_t>(held_ | kit::scan::kReleaseBit));
  held_ = 0;
}

std::int64_t LegacyHold::deadline() const {
  return held_ == 0 ? kit::kNoDeadline : last_ns_ + window_ns_;
}

}  // namespace vorline::terminal
