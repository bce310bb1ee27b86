#include "converter/text_keys.h"

#include <cstddef>

#include "converter/program_state.h"
#include "kit/keyboard.h"

namespace vorline::converter {

namespace {

// text_key_row finds a key by its scan code, so no key may have two rows.
constexpr bool one_row_per_key() {
  for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
    if (text_key_row(kTextKeys[i].scan_code) != i) {
      return false;
    }
  }
  return true;
}
static_assert(one_row_per_key());

// Brings a gate up to date with what this pass saw of its key.
void observe(KeyGate& gate, bool down, std::uint16_t now) {
  if (!down) {
    gate = KeyGate{};  // a release also lifts a hold-over block
    return;
  }
  if (!gate.down) {
    gate.down = true;
    gate.acted = false;
    gate.repeating = false;
    gate.since = now;
  }
  // Elapsed ticks count modulo 65536, like the BIOS counter; once a key repeats it keeps
  // repeating, so a wrap of the counter during a long hold does not pause it.
  const auto held = static_cast<std::uint16_t>(now - gate.since);
  if (held >= kRepeatDelayTicks) {
    gate.repeating = true;
  }
}

// A key applies when it is down and either has not acted since it went down or has been
// down for the repeat delay (a plain press never repeats).
bool ready(const KeyGate& gate, KeyRepeat repeat) {
  const bool again = gate.repeating && repeat != KeyRepeat::kPlainPress;
  return gate.down && !gate.blocked && (!gate.acted || again);
}

// Up and Down apply only while the detail can still move their way.
bool detail_allows(TextCommand command, std::int16_t detail) {
  switch (command) {
    case TextCommand::kDetailUp:
      return detail < kMaxDetail;
    case TextCommand::kDetailDown:
      return detail > kMinDetail;
    default:
      return true;
  }
}

}  // namespace

TextKeyGates initial_text_gates() {
  TextKeyGates gates;
  for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
    gates.keys[i].blocked = kTextKeys[i].repeat == KeyRepeat::kFreshPress;
  }
  return gates;
}

TextDecision decide_text_command(const KeySnapshot& keys, const TextKeyGates& gates,
                                 std::int16_t detail) {
  TextDecision out;
  out.gates = gates;
  for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
    if (kTextKeys[i].repeat != KeyRepeat::kLastPressed) {
      observe(out.gates.keys[i], keys.down[i], keys.now);
    }
  }

  // The tests in their fixed order; the first that applies is the command of the pass.
  // Each is asked only if every earlier one did not apply, so a key passed over keeps the
  // right to act at its first chance.
  for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
    const TextKey& key = kTextKeys[i];
    if (!detail_allows(key.command, detail)) {
      continue;
    }
    if (key.repeat == KeyRepeat::kLastPressed) {
      if (keys.last_key != key.scan_code) {
        continue;
      }
    } else {
      KeyGate& gate = out.gates.keys[i];
      if (!ready(gate, key.repeat)) {
        continue;
      }
      gate.acted = true;
      if (key.repeat == KeyRepeat::kPlainPress && keys.ctrl) {
        continue;  // Ctrl with the key: spent, and the later tests are made
      }
    }
    out.command = key.command;
    break;
  }
  return out;
}

}  // namespace vorline::converter
