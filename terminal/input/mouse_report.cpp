#include "terminal/input/mouse_report.h"

namespace vorline::terminal {

namespace {

constexpr int kShiftBit = 4;
constexpr int kAltBit = 8;
constexpr int kCtrlBit = 16;
constexpr int kMotionBit = 32;
constexpr int kWheelBit = 64;
// Buttons 8 ... 11 (128 and up) are extra buttons that only some terminals send.
constexpr int kKnownBits = 0x7F;

}  // namespace

std::optional<MouseReport> read_mouse_report(const Reply& reply) {
  if (reply.introducer != '[' || reply.marker != '<' || !reply.intermediates.empty() ||
      (reply.final_byte != 'M' && reply.final_byte != 'm') || !reply.numeric ||
      reply.numbers.size() != 3) {
    return std::nullopt;
  }
  const int b = reply.numbers[0];
  MouseReport m;
  m.col = reply.numbers[1];
  m.row = reply.numbers[2];
  if (m.col < 1 || m.row < 1 || (b & ~kKnownBits) != 0) {
    return std::nullopt;
  }
  m.shift = (b & kShiftBit) != 0;
  m.alt = (b & kAltBit) != 0;
  m.ctrl = (b & kCtrlBit) != 0;
  m.button = b & 3;
  if ((b & kWheelBit) != 0) {
    // The wheel has no release; a motion bit with it means nothing.
    if (reply.final_byte == 'm') {
      return std::nullopt;
    }
    m.event = MouseEvent::kWheel;
    m.wheel_y = m.button == 0 ? -1 : m.button == 1 ? 1 : 0;
    m.wheel_x = m.button == 2 ? -1 : m.button == 3 ? 1 : 0;
    m.button = 0;
    return m;
  }
  if (reply.final_byte == 'm') {
    m.event = MouseEvent::kRelease;
  } else if ((b & kMotionBit) != 0) {
    m.event = MouseEvent::kMotion;
  } else if (m.button == 3) {
    return std::nullopt;  // "no button" pressed: only X10's release says that
  } else {
    m.event = MouseEvent::kPress;
  }
  return m;
}

}  // namespace vorline::terminal
