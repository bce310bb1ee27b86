#pragma once
// The clipboard sequence, OSC 52, which xterm defined and many terminals take: the text as
// base64 in `ESC ] 52 ; c ; ... ST`, "c" naming the clipboard. Inside tmux a sequence
// reaches the terminal outside only through tmux's passthrough, `ESC P tmux ; ... ST`
// with every ESC of the sequence doubled; inside GNU screen, which drops OSC 52, through
// DCS strings (`ESC P ... ST`) whose bodies screen passes on as they are, each short enough
// for its string buffer.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorline::terminal {

// The OSC 52 sequence that puts `text` on the clipboard.
std::string osc52_copy(std::string_view text);

// `sequence` wrapped for tmux to pass on to the terminal outside it.
std::string tmux_passthrough(std::string_view sequence);

// The longest DCS body sent to GNU screen: its string buffer holds 768 bytes.
inline constexpr std::size_t kScreenPassthroughPart = 512;
// An OSC `sequence` (ended by ST) in DCS strings for GNU screen to pass on: in parts of at
// most kScreenPassthroughPart bytes, which the terminal outside reads as one OSC, ended by
// BEL there, since an ST inside a DCS string would end the DCS.
std::string screen_passthrough(std::string_view sequence);

}  // namespace vorline::terminal
