#pragma once
// The rules that turn the terminal's key events into the PC keyboard's scan-code bytes,
// press and release. Pure: the caller passes the time, so the rules are tested without a
// terminal, and the device's wait can sleep until deadline().
//
// - A key whose release the terminal reports (the kitty keyboard protocol) is exact: its
//   press, repeats and release pass through, except that a release coming soon after its
//   press (in the same read, say, when the program was busy) is held back until the key has
//   been down kMinHoldNs. A key that has been down for kStuckKeyNs with neither a repeat
//   nor its release is released then: a release the terminal lost (or never sends) does not
//   leave the key held for ever.
// - Any other key is held for as long as its bytes keep coming (legacy_hold.h).
// - Shift and Ctrl named by a key's modifier field (`CSI 1 ; 2 C`) are the PC's modifier
//   keys: a legacy terminal sends no key of its own for them, so Left Shift (42) or Ctrl
//   (29) goes down just before the key and comes up with the key's hold. Under the kitty
//   protocol the modifier keys report themselves; one that is not down yet (a release lost,
//   or a terminal that does not report modifier keys) is put down the same way, and each key
//   that names it keeps it from counting as stuck.

#include <cstdint>
#include <vector>

#include "terminal/input/key_decoder.h"
#include "terminal/input/legacy_hold.h"

namespace vorline::terminal {

class KeyDelivery {
 public:
  // Longer than the clock tick a moving box waits for, so the pass after the wait still
  // sees the key, and about as long as a quick tap.
  static constexpr std::int64_t kMinHoldNs = 75'000'000;
  // Longer than the delay before a held key's first repeat on every system measured (X 660
  // ms, GNOME 500 ms, the Linux console 250 ms, macOS about 375 ms): a key held down
  // repeats well within it.
  static constexpr std::int64_t kStuckKeyNs = 1'000'000'000;

  // `kitty`: the kitty keyboard flags are pushed, so every CSI key reports its release.
  // Appends the scan codes the event read at `now_ns` gives.
  void deliver(const KeyEvent& event, bool kitty, std::int64_t now_ns,
               std::vector<std::uint8_t>& out);
  // Appends the releases due by `now_ns`: exact ones held back, then a legacy hold's end.
  void expire(std::int64_t now_ns, std::vector<std::uint8_t>& out);
  // When expire() next has work, or kit::kNoDeadline.
  std::int64_t deadline() const;

 private:
  // Brings the modifiers put down for legacy keys to `wanted` (kit scan codes' bits below).
  void set_legacy_modifiers(std::uint8_t wanted, std::vector<std::uint8_t>& out);
  // Puts the modifiers an exact key names down, or keeps them down.
  void hold_exact_modifiers(std::uint8_t mods, std::int64_t now, std::vector<std::uint8_t>& out);

  LegacyHold legacy_;
  std::uint8_t legacy_modifiers_ = 0;  // mod::kShift and mod::kCtrl bits put down
  // Exact keys: when each was last pressed, and releases held back until a time.
  std::int64_t pressed_at_[128] = {};
  std::int64_t release_due_[128] = {};  // 0: none waiting
  // Exact keys down: since their last press or repeat.
  bool down_[128] = {};
  std::int64_t last_seen_[128] = {};
};

}  // namespace vorline::terminal
