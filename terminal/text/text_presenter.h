#pragma once
// The 80 x 25 text screen on the alternate screen, as the old display showed it: light grey
// on black, its top-left corner at the window's. A smaller window cuts it at the right and
// bottom edges (lines are never wrapped, the page is never scrolled), so a window of 24 rows
// shows the 24 rows of a text picture and leaves out the empty cursor row; a larger window
// shows the whole screen with the terminal's own background around it. The key hints go on
// the text screen's last row while it is blank (the cursor row below a text picture), else
// on the row below it (../geometry/hint_rows.h). Only the rows that changed are sent.

#include <array>
#include <string>
#include <string_view>

#include "kit/text_screen.h"
#include "terminal/presenters/presenter.h"
#include "terminal/profile/colour_depth.h"
#include "terminal/text/hint_line.h"

namespace vorline::terminal {

class TextPresenter {
 public:
  // The terminal's colour depth, decided at the takeover; the next draw sends every row.
  void set_colour_depth(ColourDepth depth);
  // `on`: the text screen in the terminal's own colours (NO_COLOR), not the old display's.
  void set_terminal_colours(bool on);
  // The window is known or has changed, or was cleared: the next draw sends every row.
  void resize(const CellGeometry& geometry);
  // Appends the bytes that bring the window from what this presenter last drew to `text`,
  // with `hint` below it where the window has a row to spare.
  void draw(const kit::TextScreen& text, std::string_view hint, std::string& out);

  // The SGR of the text screen's colours, VGA's light grey on black, at `depth`: 24-bit as
  // they are; at 256 colours the nearest cube or ramp indices, as the text blocks have them
  // (the 16 below those are themed); at 16 colours 37 on 40, both below 8, so the Linux
  // console's bold for a bright foreground and its 8 backgrounds never come into it.
  static std::string colours_for(ColourDepth depth);
  // The SGR the text is drawn in: colours_for() the depth, or the terminal's own colours.
  const std::string& colours() const { return colours_; }

 private:
  CellGeometry geometry_;
  ColourDepth depth_ = ColourDepth::kDirect;
  bool terminal_colours_ = false;
  std::string colours_ = colours_for(ColourDepth::kDirect);
  bool drawn_ = false;
  std::array<std::string, kit::kTextRows> shown_;
  HintLine hint_;
};

}  // namespace vorline::terminal
