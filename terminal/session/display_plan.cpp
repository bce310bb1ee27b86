#include "terminal/session/display_plan.h"

namespace vorline::terminal {

DisplayPlan plan_present(bool graphics, const DisplayNow& now, const Quirks& quirks) {
  DisplayPlan plan;
  if (!graphics) {
    plan.leave_graphics = now.images || now.titled;
    // The text screen is drawn whole on a clear screen when it comes up or the window
    // changed; otherwise only what changed is sent.
    plan.clear = plan.take_window = !now.text_up || now.resized;
    return plan;
  }
  if (!now.images) {
    plan.clear = now.text_up;
    plan.take_window = true;
    plan.enter_title = !quirks.prints_unknown_strings && quirks.title_stack;
    plan.enter_images = true;
  } else if (now.resized) {
    plan.take_window = true;
    plan.retitle = now.titled;
  }
  return plan;
}

}  // namespace vorline::terminal
