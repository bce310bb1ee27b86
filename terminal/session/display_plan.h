#pragma once
// Which screen a present goes to and what it changes on the way: the alternate screen shows
// either the graphics screen (drawn by the presenter, with our title where the terminal
// keeps a title stack) or the text screen (drawn by the text presenter). A pure decision
// from what is up now; the device takes the steps, in the order of the fields.

#include "terminal/profile/quirks.h"

namespace vorline::terminal {

// What the alternate screen shows before a present, as the device keeps it.
struct DisplayNow {
  bool text_up = false;  // the text presenter draws the alternate screen
  bool images = false;   // the graphics screen is up (the session holds the presenter's images)
  bool titled = false;   // our title is shown over the user's, which waits on the title stack
  bool resized = false;  // the window changed size since its size was last taken
};

struct DisplayPlan {
  // The text screen: the presenter takes its images away and the user's title comes back.
  bool leave_graphics = false;
  // The alternate screen is cleared of the other screen's cells.
  bool clear = false;
  // The window's size is taken anew (and the resize counts as seen). For the graphics
  // screen this chooses the presenter for the new size and draws the hint lines afresh; for
  // the text screen it fits the text presenter to it.
  bool take_window = false;
  // A presenter chosen anew for a new size is named in the title, where ours is shown.
  bool retitle = false;
  // The graphics screen comes up: our title first (where the terminal keeps a title stack
  // and prints no string it does not know), then the presenter's images.
  bool enter_title = false;
  bool enter_images = false;
  friend bool operator==(const DisplayPlan&, const DisplayPlan&) = default;
};

// The plan for presenting the graphics screen (`graphics`) or the text screen.
DisplayPlan plan_present(bool graphics, const DisplayNow& now, const Quirks& quirks);

}  // namespace vorline::terminal
