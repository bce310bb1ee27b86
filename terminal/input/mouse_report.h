#pragma once
// A mouse report in the SGR encoding (mode 1006), as the key decoder frames it among the
// replies: `CSI < b ; col ; row M` for a press or a motion, `... m` for a release. Columns
// and rows count from 1. In b the low two bits are the button (0 left, 1 middle, 2 right),
// 4 is Shift, 8 Alt, 16 Ctrl, 32 a motion with the button held (mode 1002), and 64 the
// wheel (64 up, 65 down, 66 left, 67 right). A report is framed as one reply however it
// arrives, so neither a stray nor a cut one is ever read as keys.

#include <cstdint>
#include <optional>

#include "terminal/input/reply.h"

namespace vorline::terminal {

enum class MouseEvent : std::uint8_t { kPress, kRelease, kMotion, kWheel };

struct MouseReport {
  MouseEvent event = MouseEvent::kPress;
  int button = 0;  // 0 left, 1 middle, 2 right; 3 for a motion with no button held
  int col = 1;     // 1-based cell, as sent
  int row = 1;
  int wheel_x = 0;  // kWheel: -1 left, 1 right
  int wheel_y = 0;  // kWheel: -1 up, 1 down
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// The report `reply` is, or nothing when it is no SGR mouse report (another reply, a
// position below 1, a button code the encoding does not have).
std::optional<MouseReport> read_mouse_report(const Reply& reply);

}  // namespace vorline::terminal
