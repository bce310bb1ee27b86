#include "terminal/input/key_delivery.h"

#include <algorithm>

#include "kit/keyboard.h"
#include "terminal/input/keys_down.h"
#include "terminal/input/scan_codes.h"

namespace vorline::terminal {

namespace {

struct Modifier {
  std::uint8_t bit;
  std::uint8_t code;
};
// The modifiers the PC program can tell apart; Alt and the rest are left as they come.
constexpr Modifier kModifiers[] = {
    {mod::kShift, static_cast<std::uint8_t>(kit::scan::kLeftShift)},
    {mod::kCtrl, static_cast<std::uint8_t>(kit::scan::kCtrl)},
};

}  // namespace

void KeyDelivery::set_legacy_modifiers(std::uint8_t wanted, std::vector<std::uint8_t>& out) {
  for (const Modifier& m : kModifiers) {
    const bool down = (legacy_modifiers_ & m.bit) != 0;
    if (down && (wanted & m.bit) == 0) {
      out.push_back(static_cast<std::uint8_t>(m.code | kit::scan::kReleaseBit));
    } else if (!down && (wanted & m.bit) != 0) {
      out.push_back(m.code);
    }
  }
  legacy_modifiers_ = wanted;
}

void KeyDelivery::hold_exact_modifiers(std::uint8_t mods, std::int64_t now,
                                       std::vector<std::uint8_t>& out) {
  for (const Modifier& m : kModifiers) {
    if ((mods & m.bit) == 0) {
      continue;
    }
    const bool right_shift_down =
        m.code == kit::scan::kLeftShift && down_[static_cast<std::size_t>(kit::scan::kRightShift)];
    if (!down_[m.code] && !right_shift_down) {
      down_[m.code] = true;
      pressed_at_[m.code] = now;
      release_due_[m.code] = 0;
      out.push_back(m.code);
    }
    if (down_[m.code]) {
      last_seen_[m.code] = now;
    }
  }
}

void KeyDelivery::deliver(const KeyEvent& event, bool kitty, std::int64_t now,
                          std::vector<std::uint8_t>& out) {
  const std::uint8_t code = scan_code_for(event.key);
  if (code == 0) {
    return;
  }
  if (!reports_release(event, kitty)) {
    // Another key's hold ends before this key's modifiers are set, so that a modifier
    // key that was itself the held key does not come up after them.
    legacy_.expire(now, out);
    if (legacy_.held() != code) {
      legacy_.release_all(out);
    }
    set_legacy_modifiers(static_cast<std::uint8_t>(event.mods & (mod::kShift | mod::kCtrl)), out);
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
  hold_exact_modifiers(event.mods, now, out);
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
  if (legacy_.held() == 0) {
    set_legacy_modifiers(0, out);
  }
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
