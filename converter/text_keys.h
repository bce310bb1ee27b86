#pragma once
// The key decision of text mode, as a pure function of what the keys show at one pass.
//
// The tests are made in a fixed order and the first that applies acts. A pass takes only a
// tick or two, less than a key tap lasts, so each command key is gated: it acts when it is
// first seen down; while it stays down it acts again only once it has been down for the
// repeat delay, and from then on on every pass. A key waiting out its delay does not apply,
// so the later tests of the pass are made. An Enter already down when text mode begins (held
// over from the grab) does not write until it has been released and pressed again. ESC is
// not gated: it need only be the last key pressed; q (or Q) quits as ESC does. C copies the
// picture once a press, and only with Ctrl up: Ctrl-C arrives as the same key with Ctrl
// held, and it copies nothing.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kit/keyboard.h"

namespace vorline::converter {

// How long a held key waits before repeating: about 0.4 s.
inline constexpr int kRepeatDelayTicks = 7;

enum class TextCommand {
  kNone,           // nothing applies: the next pass begins at once
  kReclip,         // Space: back to capture mode
  kRotateLeft,     // Left
  kRotateRight,    // Right
  kDetailUp,       // Up, detail < 8
  kDetailDown,     // Down, detail > 1
  kQuit,           // the last key pressed is ESC or q
  kReverse,        // N
  kWrite,          // Enter: write the file and end
  kFitCharacters,  // A: the detail and rotation that suit the box, or back again
  kCopy,           // c (Ctrl up): the 24 lines to the clipboard
};

// How a key's test sees it from one pass to the next.
enum class KeyRepeat {
  kGated,        // acts when first seen down, then again once held for the repeat delay
  kFreshPress,   // gated, and a key already down when text mode begins waits for a release
  kLastPressed,  // not gated: applies while it is the last key pressed, held or not
  // Acts once when first seen down, with no repeat while it stays down, and only with Ctrl
  // up: seen first with Ctrl down it is Ctrl with the key, and that press is spent.
  kPlainPress,
};

struct TextKey {
  const char* name;
  int scan_code;
  TextCommand command;
  KeyRepeat repeat;
};

// The keys of text mode in the order of their tests. A pass reads the keys in this order and
// the first row whose test applies gives the command; a new key is one more row here and its
// action in the text-mode loop.
inline constexpr std::array kTextKeys = {
    TextKey{"Space", kit::scan::kSpace, TextCommand::kReclip, KeyRepeat::kGated},
    TextKey{"Left", kit::scan::kLeft, TextCommand::kRotateLeft, KeyRepeat::kGated},
    TextKey{"Right", kit::scan::kRight, TextCommand::kRotateRight, KeyRepeat::kGated},
    TextKey{"Up", kit::scan::kUp, TextCommand::kDetailUp, KeyRepeat::kGated},
    TextKey{"Down", kit::scan::kDown, TextCommand::kDetailDown, KeyRepeat::kGated},
    TextKey{"ESC", kit::scan::kEsc, TextCommand::kQuit, KeyRepeat::kLastPressed},
    TextKey{"q", kit::scan::kQ, TextCommand::kQuit, KeyRepeat::kLastPressed},
    TextKey{"N", kit::scan::kN, TextCommand::kReverse, KeyRepeat::kGated},
    TextKey{"Enter", kit::scan::kEnter, TextCommand::kWrite, KeyRepeat::kFreshPress},
    TextKey{"A", kit::scan::kA, TextCommand::kFitCharacters, KeyRepeat::kGated},
    TextKey{"c", kit::scan::kC, TextCommand::kCopy, KeyRepeat::kPlainPress},
};

// The row of a key in kTextKeys.
constexpr std::size_t text_key_row(int scan_code) {
  for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
    if (kTextKeys[i].scan_code == scan_code) {
      return i;
    }
  }
  return kTextKeys.size();
}

// What one pass read from the kit, in the order of kTextKeys.
struct KeySnapshot {
  std::array<bool, kTextKeys.size()> down{};  // by row; the keys that are gated
  int last_key = 0;                           // for the keys that need only be pressed last
  std::uint16_t now = 0;                      // tick count, low 16 bits (read when a key is down)
  bool ctrl = false;                          // Ctrl is down (for the keys of plain presses)
};

// The gate of one key between passes.
struct KeyGate {
  bool down = false;        // down at the previous pass
  bool acted = false;       // has acted since it went down
  bool repeating = false;   // has been down for the repeat delay
  bool blocked = false;     // held over from before text mode: inert until released
  std::uint16_t since = 0;  // tick at which it was first seen down
  friend bool operator==(const KeyGate&, const KeyGate&) = default;
};

struct TextKeyGates {
  std::array<KeyGate, kTextKeys.size()> keys{};  // by row of kTextKeys
  friend bool operator==(const TextKeyGates&, const TextKeyGates&) = default;
};

// Gates for the start of text mode: every key as not yet seen, and the keys that need a
// fresh press (Enter) blocked until they are first seen up.
TextKeyGates initial_text_gates();

struct TextDecision {
  TextCommand command = TextCommand::kNone;
  TextKeyGates gates;
};

// The command this pass gives, and the gates for the next pass.
TextDecision decide_text_command(const KeySnapshot& keys, const TextKeyGates& gates,
                                 std::int16_t detail);

}  // namespace vorline::converter
