#include "converter/text_keys.h"

#include <cstddef>

#include "converter/program_state.h"
#include "kit/keyboard.h"

namespace vorline::converter {

namespace {

KeyGate& gate_of(TextKeyGates& gates, GatedKey k) {
  return gates.keys[static_cast<std::size_t>(k)];
}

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
  if (held >= kRepeatDelayTicks) gate.repeating = true;
}

// A key applies when it is down and either has not acted since it went down or has been
// down for the repeat delay.
bool ready(const KeyGate& gate) {
  return gate.down && !gate.blocked && (!gate.acted || gate.repeating);
}

}  // namespace

TextKeyGates initial_text_gates() {
  TextKeyGates gates;
  gate_of(gates, GatedKey::kEnter).blocked = true;
  return gates;
}

TextDecision decide_text_command(const KeySnapshot& keys, const TextKeyGates& gates,
                                 std::int16_t detail) {
  TextDecision out;
  out.gates = gates;
  for (int i = 0; i < kGatedKeyCount; ++i) {
    const auto k = static_cast<GatedKey>(i);
    observe(gate_of(out.gates, k), keys.is_down(k), keys.now);
  }

  auto take = [&](GatedKey k) {
    KeyGate& gate = gate_of(out.gates, k);
    if (!ready(gate)) return false;
    gate.acted = true;
    return true;
  };
  // The tests in their fixed order; the first that applies is the command of the pass.
  // Each is asked only if every earlier one did not apply, so a key passed over keeps the
  // right to act at its first chance.
  if (take(GatedKey::kSpace)) {
    out.command = TextCommand::kReclip;
  } else if (take(GatedKey::kLeft)) {
    out.command = TextCommand::kRotateLeft;
  } else if (take(GatedKey::kRight)) {
    out.command = TextCommand::kRotateRight;
  } else if (detail < kMaxDetail && take(GatedKey::kUp)) {
    out.command = TextCommand::kDetailUp;
  } else if (detail > kMinDetail && take(GatedKey::kDown)) {
    out.command = TextCommand::kDetailDown;
  } else if (keys.last_key == kit::scan::kEsc) {
    out.command = TextCommand::kQuit;
  } else if (take(GatedKey::kN)) {
    out.command = TextCommand::kReverse;
  } else if (take(GatedKey::kEnter)) {
    out.command = TextCommand::kWrite;
  }
  return out;
}

}  // namespace vorline::converter
