#pragma once
// What the terminal can draw, asked once at the keyboard takeover, and which presenter that
// gives.
//
// The device writes kGraphicsProbeBurst, then feeds everything the terminal sends back to a
// GraphicsProbe until done() (the DA1 answer, which every terminal gives and which comes
// after the answers to the questions before it) or until about a second has passed. Bytes
// that answer none of the questions (keys typed meanwhile, replies to other questions) are
// handed back in order by take_unclaimed().

#include <string>
#include <string_view>

#include "terminal/presenters/graphics_caps.h"

namespace vorline::terminal {

// In this order:
//  - kitty graphics query: a 1 x 1 RGB image that is only checked, never stored (a=q);
//    kitty graphics terminals answer ESC _ G i=31;OK ESC \, others ignore it;
//  - XTSMGRAPHICS: number of sixel colour registers, then the sixel image size in force;
//  - cell size in pixels (CSI 16 t), then the text area in pixels (CSI 14 t) for terminals
//    that only answer that one;
//  - DA1 (CSI c): attribute 4 means sixel; the answer ends the burst.
inline constexpr std::string_view kGraphicsProbeBurst =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[?1;1;0S"
    "\x1b[?2;1;0S"
    "\x1b[16t"
    "\x1b[14t"
    "\x1b[c";

class GraphicsProbe {
 public:
  // Takes the next bytes from the terminal, in any pieces. Returns done().
  bool feed(std::string_view bytes);
  // The DA1 answer has arrived: nothing more will answer the burst.
  bool done() const { return caps_.answered; }
  // The wait is over: an escape sequence still held back, waiting for its end, is given up
  // and counts as unclaimed.
  void finish();
  const GraphicsCaps& caps() const { return caps_; }
  // The bytes that were no answer to the burst, oldest first; clears them.
  std::string take_unclaimed();

 private:
  // Returns whether the complete control sequence was an answer to the burst.
  bool take_csi(std::string_view seq);
  bool take_apc(std::string_view body);

  GraphicsCaps caps_;
  std::string pending_;
  std::string unclaimed_;
};

// tmux and GNU screen do not pass the graphics through: TMUX or STY set, or TERM saying so.
// Arguments are the environment values, null when unset.
bool inside_multiplexer(const char* tmux, const char* sty, const char* term);

}  // namespace vorline::terminal
