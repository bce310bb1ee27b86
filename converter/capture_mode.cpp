#include "converter/capture_mode.h"

#include "converter/box_preview.h"
#include "converter/box_steps.h"
#include "converter/key_hints.h"
#include "converter/mouse_place.h"
#include "converter/picture_show.h"
#include "kit/keyboard.h"

namespace vorline::converter {

namespace {

void draw_outline(kit::Kit& kit, std::int16_t x, std::int16_t y) {
  kit.draw_box_xor(x, static_cast<std::int16_t>(x + kBoxWidth - 1), y,
                   static_cast<std::int16_t>(y + kBoxHeight - 1));
}

}  // namespace

CaptureOutcome capture_mode(ProgramState& state, kit::Kit& kit) {
  CaptureBox& box = state.box;
  box = CaptureBox{};
  kit.set_video_mode(kit::kGraphicsMode);
  kit.set_color(255);
  if (!show_picture(state, kit)) {
    kit.set_video_mode(state.saved_mode);
    return CaptureOutcome::kPictureLost;
  }
  kit.set_preview(box_preview(state, kit));
  kit.set_preview_toggled(state.preview_toggled);
  draw_outline(kit, box.drawn_x, box.drawn_y);
  kit.forget_strikes();  // strokes from before, in text mode, are not steps of this box
  kit.forget_mouse();
  kit.set_hint(capture_hint(box, false, state.picture_note, kit.reports_mouse()));
  kit.set_next_hint(text_keys_reminder(kit.can_copy_text()));

  for (;;) {
    // With Shift or Ctrl held an arrow steps once a stroke (below) and not by the clock.
    const bool stepping = kit.key_down(kit::scan::kLeftShift) != 0 ||
                          kit.key_down(kit::scan::kRightShift) != 0 ||
                          kit.key_down(kit::scan::kCtrl) != 0;
    const BoxPlace before_the_clock{box.x, box.y};
    // All four arrows are asked every pass, so two held arrows move the box diagonally.
    if (!stepping) {
      if (kit.key_down(kit::scan::kUp) != 0 && box.y > 0) {
        --box.y;
      }
      if (kit.key_down(kit::scan::kDown) != 0 && box.y < kBoxMaxY) {
        ++box.y;
      }
      if (kit.key_down(kit::scan::kLeft) != 0 && box.x > 0) {
        --box.x;
      }
      if (kit.key_down(kit::scan::kRight) != 0 && box.x < kBoxMaxX) {
        ++box.x;
      }
    }
    // Each question above may take in new key bytes, so a Shift or Ctrl stroke that came
    // between the modifiers' questions and the arrows' has its arrow seen down without the
    // modifier: a pass that steps does not also move the box by the clock.
    bool stepped = false;
    for (const kit::Strike& strike : kit.take_strikes()) {
      // Tab turns the preview round: over the picture where the window has no room for it
      // beside, hidden where it has.
      if (strike.code == kit::scan::kTab) {
        state.preview_toggled = !state.preview_toggled;
        kit.set_preview_toggled(state.preview_toggled);
      }
      if (!stepped && stroke_step(before_the_clock, strike)) {
        stepped = true;
        box.x = before_the_clock.x;
        box.y = before_the_clock.y;
      }
      if (const auto to = stroke_step(BoxPlace{box.x, box.y}, strike)) {
        box.x = to->x;
        box.y = to->y;
      }
    }
    for (const kit::MouseInput& input : kit.take_mouse()) {
      if (const auto to = mouse_place(BoxPlace{box.x, box.y}, input)) {
        box.x = to->x;
        box.y = to->y;
      }
    }

    if (box.x != box.drawn_x || box.y != box.drawn_y) {
      // The wait paces a held arrow at one pixel per tick.
      kit.wait_ticks(1);
      draw_outline(kit, box.drawn_x, box.drawn_y);
      box.drawn_x = box.x;
      box.drawn_y = box.y;
      // Between the two outlines the screen is the bare picture the grab would read.
      kit.set_preview(box_preview(state, kit));
      draw_outline(kit, box.drawn_x, box.drawn_y);
    }

    if (kit.key_down(kit::scan::kEnter) != 0) {
      draw_outline(kit, box.x, box.y);  // the grab must read the bare picture
      kit.set_preview({});
      return CaptureOutcome::kGrab;
    }
    // Asked once a pass: a question asked again before a key comes lets the kit sleep.
    // q quits as ESC does, as it does in other programs that take the whole terminal.
    const int last = kit.last_key();
    if (last == kit::scan::kEsc || last == kit::scan::kQ) {
      kit.set_preview({});
      kit.set_video_mode(state.saved_mode);
      return CaptureOutcome::kQuit;
    }
    kit.set_hint(capture_hint(box, last == kit::scan::kC, state.picture_note, kit.reports_mouse()));
  }
}

}  // namespace vorline::converter
