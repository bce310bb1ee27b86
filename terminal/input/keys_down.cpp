/*
 * Keeps the held keys in a list without duplicates, so one release lifts a key however often it
 * repeated; an unmatched release changes nothing.
 */
#include "terminal/input/keys_down.h"

#include <algorithm>

namespace vorline::terminal {

void KeysDown::take(const KeyEvent& event, bool kitty) {
  if (!reports_release(event, kitty)) {
    return;
  }
  const auto at = std::find(down_.begin(), down_.end(), event.key);
  if (event.action == KeyAction::kRelease) {
    if (at != down_.end()) {
      down_.erase(at);
    }
  } else if (at == down_.end()) {
    down_.push_back(event.key);
  }
}

}  // namespace vorline::terminal
