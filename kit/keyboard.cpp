/*
 * Turns scan-code bytes into held-key states and a queue of strikes, once install(true) has run.
 */
#include "kit/keyboard.h"

namespace vorline::kit {

void Keyboard::install(bool on) {
  if (on == installed_) {
    return;
  }
  installed_ = on;
  if (on) {
    down_.fill(0);
    last_key_ = 0;
    strikes_.clear();
  }
}

void Keyboard::feed(std::uint8_t byte) {
  if (!installed_) {
    return;
  }
  const std::uint8_t code = byte & 0x7F;
  // 0x1E presses key 30 and 0x9E releases it.
  if ((byte & scan::kReleaseBit) != 0) {
    down_[code] = 0;
  } else {
    down_[code] = 1;
    last_key_ = code;
    if (strikes_.size() < kMaxStrikes) {
      // The key's own state is already set, so a Shift press is itself a strike with `shift` true.
      strikes_.push_back(Strike{code, down_[scan::kLeftShift] != 0 || down_[scan::kRightShift] != 0,
                                down_[scan::kCtrl] != 0});
    }
  }
}

void Keyboard::take_strikes(std::vector<Strike>& out) {
  out.clear();
  out.swap(strikes_);
}

int Keyboard::key_down(int scan_code) const {
  // Keeps the index from going negative: -1 becomes 255, which reads as not held.
  const int code = scan_code & 0xFF;
  return code < 128 ? down_[static_cast<std::size_t>(code)] : 0;
}

}  // namespace vorline::kit
