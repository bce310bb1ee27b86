#pragma once
// The clipboard sequence, OSC 52, which xterm defined and many terminals take: the text as
// base64 in `ESC ] 52 ; c ; ... ST`, "c" naming the clipboard. Inside tmux a sequence
// reaches the terminal outside only through tmux's passthrough, `ESC P tmux ; ... ST`
// with every ESC of the sequence doubled.

#include <string>
#include <string_view>

namespace vorline::terminal {

// The OSC 52 sequence that puts `text` on the clipboard.
std::string osc52_copy(std::string_view text);

// `sequence` wrapped for tmux to pass on to the terminal outside it.
std::string tmux_passthrough(std::string_view sequence);

}  // namespace vorline::terminal
