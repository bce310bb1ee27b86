#pragma once
// The key decision of text mode, as a pure function of what the keys show at one pass.
//
// The tests are made in a fixed order and the first that applies acts. A pass takes only a
// tick or two, less than a key tap lasts, so each command key is gated: it acts when it is
// first seen down; while it stays down it acts again only once it has been down for the
// repeat delay, and from then on on every pass. A key waiting out its delay does not apply,
// so the later tests of the pass are made. An Enter already down when text mode begins (held
// over from the grab) does not write until it has been released and pressed again. ESC is
// not gated: it need only be the last key pressed.

#include <array>
#include <cstdint>

namespace vorline::converter {

// How long a held key waits before repeating: about 0.4 s.
inline constexpr int kRepeatDelayTicks = 7;

enum class TextCommand {
  kNone,         // nothing applies: the next pass begins at once
  kReclip,       // Space: back to capture mode
  kRotateLeft,   // Left
  kRotateRight,  // Right
  kDetailUp,     // Up, detail < 8
  kDetailDown,   // Down, detail > 1
  kQuit,         // the last key pressed is ESC
  kReverse,      // N
  kWrite,        // Enter: write the file and end
};

// The gated keys, in the order of their tests.
enum class GatedKey { kSpace, kLeft, kRight, kUp, kDown, kN, kEnter };
inline constexpr int kGatedKeyCount = 7;

// What one pass read from the kit.
struct KeySnapshot {
  std::array<bool, kGatedKeyCount> down{};  // indexed by GatedKey
  int last_key = 0;
  std::uint16_t now = 0;  // tick count, low 16 bits

  bool is_down(GatedKey k) const { return down[static_cast<std::size_t>(k)]; }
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
  std::array<KeyGate, kGatedKeyCount> keys{};
  friend bool operator==(const TextKeyGates&, const TextKeyGates&) = default;
};

// Gates for the start of text mode: every key as not yet seen, and Enter blocked until it
// is first seen up.
TextKeyGates initial_text_gates();

struct TextDecision {
  TextCommand command = TextCommand::kNone;
  TextKeyGates gates;
};

// The command this pass gives, and the gates for the next pass.
TextDecision decide_text_command(const KeySnapshot& keys, const TextKeyGates& gates,
                                 std::int16_t detail);

}  // namespace vorline::converter
