#pragma once
// What the terminal can draw, asked once at the keyboard takeover, and which presenter that
// gives.
//
// The device sends these queries in the takeover burst, which DA1 ends, and gives every
// reply the key decoder frames to a GraphicsProbe until done() (the DA1 answer, which every
// terminal gives and which comes after the answers to the questions before it) or until
// about a second has passed. Replies that answer none of these questions are left alone.

#include <string_view>

#include "terminal/input/reply.h"
#include "terminal/profile/graphics_caps.h"

namespace vorline::terminal {

// In this order:
//  - kitty graphics query: a 1 x 1 RGB image that is only checked, never stored (a=q);
//    kitty graphics terminals answer ESC _ G i=31;OK ESC \, others ignore it;
//  - XTSMGRAPHICS: number of sixel colour registers, then the sixel image size in force;
//  - cell size in pixels (CSI 16 t), then the text area in pixels (CSI 14 t) for terminals
//    that only answer that one;
// and after them, last in the burst, DA1 (CSI c): attribute 4 means sixel.
inline constexpr std::string_view kKittyGraphicsQuery =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
inline constexpr std::string_view kSixelGeometryQueries = "\x1b[?1;1;0S\x1b[?2;1;0S";
inline constexpr std::string_view kCellSizeQueries = "\x1b[16t\x1b[14t";

class GraphicsProbe {
 public:
  // Reads one reply the key decoder framed; returns whether it answered the burst. Replies
  // after the DA1 answer answer nothing.
  bool take(const Reply& reply);
  // The DA1 answer has arrived: nothing more will answer the burst.
  bool done() const { return caps_.answered; }
  const GraphicsCaps& caps() const { return caps_; }

 private:
  bool take_csi(const Reply& reply);
  bool take_apc(const Reply& reply);

  GraphicsCaps caps_;
};

}  // namespace vorline::terminal
