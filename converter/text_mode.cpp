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
  // Ctrl matters only to a key that is down, and it is itself a key: asked every pass, so
  // that the kit's polls see it.
  keys.ctrl = kit.key_down(kit::scan::kCtrl) != 0;
  return keys;
}

}  // namespace

TextModeEnd text_mode(ProgramState& state, kit::Kit& kit) {
  TextKeyGates gates = initial_text_gates();
  // What the hint line says first, and the last key at that moment: the note goes when
  // another key is pressed, so a hint the caller set (a failed write's reason) stays until
  // a key gives a note of its own.
  TextNote note = TextNote::kNone;
  int noted_key = 0;
  const auto tell = [&](TextNote now, int last_key) {
    note = now;
    noted_key = last_key;
    kit.set_hint(text_hint(state, note, kit.can_copy_text()));
  };
  const std::size_t copy_row = text_key_row(kit::scan::kC);
  for (;;) {
    const KeySnapshot keys = read_keys(kit);
    const TextDecision decision = decide_text_command(keys, gates, state.detail);
    // Ctrl-C: C comes down with Ctrl held, which spends the press without a command.
    const bool ctrl_c = keys.down[copy_row] && !gates.keys[copy_row].down && keys.ctrl;
    gates = decision.gates;
    if (ctrl_c) {
      tell(TextNote::kCtrlC, keys.last_key);
    } else if (note != TextNote::kNone && keys.last_key != noted_key) {
      tell(TextNote::kNone, keys.last_key);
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
      case TextCommand::kCopy:
        if (kit.can_copy_text()) {
          kit.copy_text(render_text_image(state, "\n"));
          tell(TextNote::kCopied, keys.last_key);
        } else {
          tell(TextNote::kNoClipboard, keys.last_key);
        }
        break;
    }
  }
}

}  // namespace vorline::converter
