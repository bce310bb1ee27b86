#include "converter/text_mode.h"

#include <cstddef>

#include "converter/character_fit.h"
#include "converter/key_hints.h"
#include "converter/text_keys.h"
#include "converter/text_picture.h"

namespace vorline::converter {

namespace {

// One pass reads every key of the table in its order, so that each gated key sees its
// releases even in passes that an earlier key ends. The time matters only to a key that is
// down (how long it has been held); with every key up the clock is left unread, so that an
// idle loop sleeps until a key comes instead of waking at every tick.
KeySnapshot read_keys(kit::Kit& kit) {
  KeySnapshot keys;
  bool any_down = false;
  bool last_key_read = false;
  for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
    const TextKey& key = kTextKeys[i];
    if (key.repeat == KeyRepeat::kLastPressed) {
      // Once a pass for all the keys that need only be pressed last (ESC, q): a question
      // asked again before a key comes lets the kit sleep.
      if (!last_key_read) {
        keys.last_key = kit.last_key();
        last_key_read = true;
      }
    } else {
      keys.down[i] = kit.key_down(key.scan_code) != 0;
      any_down = any_down || keys.down[i];
    }
  }
  if (any_down) {
    keys.now = kit.tick_count();
  }
  return keys;
}

}  // namespace

TextModeEnd text_mode(ProgramState& state, kit::Kit& kit) {
  TextKeyGates gates = initial_text_gates();
  bool after_ctrl_c = false;
  for (;;) {
    const KeySnapshot keys = read_keys(kit);
    const TextDecision decision = decide_text_command(keys, gates, state.detail);
    gates = decision.gates;
    // The hint changes only as Ctrl-C (C) comes and goes as the last key, so a hint the
    // caller set (a failed write's reason) stays until then.
    if ((keys.last_key == kit::scan::kC) != after_ctrl_c) {
      after_ctrl_c = !after_ctrl_c;
      kit.set_hint(text_hint(state, after_ctrl_c));
    }
    switch (decision.command) {
      case TextCommand::kNone:
        break;
      case TextCommand::kReclip:
        return TextModeEnd::kReclip;
      case TextCommand::kRotateLeft:
        rotate_ramp_left(state);
        kit.wait_ticks(1);
        print_text_image(state, kit);
        break;
      case TextCommand::kRotateRight:
        rotate_ramp_right(state);
        kit.wait_ticks(1);
        print_text_image(state, kit);
        break;
      case TextCommand::kDetailUp:
        ++state.detail;
        kit.wait_ticks(2);
        if (!grab_levels(state, kit)) {
          return TextModeEnd::kPictureLost;
        }
        break;
      case TextCommand::kDetailDown:
        --state.detail;
        kit.wait_ticks(2);
        if (!grab_levels(state, kit)) {
          return TextModeEnd::kPictureLost;
        }
        break;
      case TextCommand::kQuit:
        return TextModeEnd::kQuit;
      case TextCommand::kReverse:
        reverse_levels(state);
        kit.wait_ticks(2);
        print_text_image(state, kit);
        break;
      case TextCommand::kWrite:
        return TextModeEnd::kWrite;
      case TextCommand::kFitCharacters:
        fit_characters(state, kit);
        break;
    }
  }
}

}  // namespace vorline::converter
