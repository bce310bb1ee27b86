#pragma once
// tmux as a second terminal emulator for the tests: bytes played in a detached window of a
// given size, and the cells read back as tmux itself holds them.

#include <optional>
#include <string>
#include <vector>

namespace vorline::test {

// Plays `bytes` in a detached tmux window of the given size and returns the window's cells
// as tmux itself reports them (capture-pane with colours), line by line; nullopt when tmux
// does not run here.
std::optional<std::vector<std::string>> show_in_tmux(const std::string& bytes, int cols, int rows);

}  // namespace vorline::test
