#include "terminal/input/key_up_counter.h"

namespace vorline::terminal {
namespace {

// The final bytes of the keys' sequences: text keys and most others end in u, the arrows
// and Home/End in A..D, H, F, F1, F2 and F4 in P, Q, S, the rest in ~ (F3 too: CSI R is the
// cursor position report).
bool key_final(char c) {
  switch (c) {
    case 'u':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'P':
    case 'Q':
    case 'S':
    case '~':
      return true;
    default:
      return false;
  }
}

}  // namespace

void KeyUpCounter::feed(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (c == '\x1b') {
      state_ = State::kEscape;
      continue;
    }
    switch (state_) {
      case State::kGround:
        break;
      case State::kEscape:
        if (c == '[') {
          state_ = State::kCsi;
          param_ = 0;
          sub_ = 0;
          event_ = 0;
        } else {
          state_ = State::kGround;
        }
        break;
      case State::kCsi:
      case State::kIgnoredCsi:
        if (c >= '0' && c <= '9') {
          if (state_ == State::kCsi && param_ == 1 && sub_ == 1) {
            event_ = event_ * 10 + (c - '0');
          }
        } else if (c == ';') {
          ++param_;
          sub_ = 0;
        } else if (c == ':') {
          ++sub_;
        } else if (c >= 0x3C && c <= 0x3F) {
          state_ = State::kIgnoredCsi;  // a private marker: a reply, not a key
        } else if (c >= 0x40 && c <= 0x7E) {
          if (state_ == State::kCsi && key_final(c)) {
            if (event_ == 3) {
              ++releases_;
            } else if (event_ <= 1) {
              ++presses_;
            }
          }
          state_ = State::kGround;
        } else if (c < 0x20 || c > 0x7E) {
          state_ = State::kGround;  // not a sequence after all
        }
        break;
    }
  }
}

}  // namespace vorline::terminal
