#pragma once
// The takeover's questions and the readers of their answers, one row each: what asks, on
// which screen, whether this terminal is asked (from the profile so far), and how the reply
// is read into the profile. A new reply is one row here.
//
// The questions go out in two bursts, each ended by DA1 (CSI c), which every terminal
// answers, and answers after everything asked before it:
//  - on the user's normal screen, before anything else is sent, only what the takeover must
//    know there: the kitty keyboard protocol (its flags are pushed on the normal screen too)
//    and the terminal's name (XTVERSION), which may reveal a multiplexer or a terminal that
//    must not be asked more;
//  - on the alternate screen, everything a terminal might print as text if it does not know
//    it (urxvt and zutty print the kitty graphics query): it goes with the alternate screen.
//    The kitty keyboard query is asked again there, after the flags were pushed, because
//    some terminals accept the push and then report no releases.

#include <span>
#include <string>
#include <string_view>

#include "terminal/input/reply.h"
#include "terminal/profile/terminal_profile.h"

namespace vorline::terminal {

enum class Burst : std::uint8_t { kNormalScreen, kAlternateScreen, kEvery };

struct ReplyReader {
  const char* what;        // the answer it reads
  std::string_view query;  // the question that asks for it
  Burst burst;             // where the question goes
  // Whether a terminal with this profile so far is asked.
  bool (*asked)(const TerminalProfile& so_far);
  // Reads `reply` into the profile's answers (or identity) if it is the answer this row
  // reads; false otherwise.
  bool (*take)(const Reply& reply, TerminalProfile& profile);
};

std::span<const ReplyReader> reply_readers();

// The questions of `burst` for a terminal with this profile so far, ended by DA1; empty when
// DA1 would be the only one.
std::string burst_queries(Burst burst, const TerminalProfile& so_far);

// Each reply goes to the first reader that takes it; false when none did.
bool read_reply(const Reply& reply, TerminalProfile& profile);

// The questions, for the tests and the emulated terminals of the tools.
inline constexpr std::string_view kKittyKeyboardQuery = "\x1b[?u";
inline constexpr std::string_view kXtversionQuery = "\x1b[>q";
// A 1 x 1 RGB image that is only checked, never stored (a=q); kitty graphics terminals
// answer ESC _ G i=31;OK ESC \, others ignore it (or print it).
inline constexpr std::string_view kKittyGraphicsQuery =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// XTSMGRAPHICS: the number of sixel colour registers, then the sixel image size in force.
inline constexpr std::string_view kSixelGeometryQueries = "\x1b[?1;1;0S\x1b[?2;1;0S";
// The cell size in pixels (CSI 16 t), then the text area in pixels (CSI 14 t) for terminals
// that only answer that one.
inline constexpr std::string_view kCellSizeQueries = "\x1b[16t\x1b[14t";
// iTerm2's own question for the cell size in points and the points-to-pixels scale.
inline constexpr std::string_view kReportCellSizeQuery = "\x1b]1337;ReportCellSize\x1b\\";
inline constexpr std::string_view kPrimaryAttributesQuery = "\x1b[c";

}  // namespace vorline::terminal
