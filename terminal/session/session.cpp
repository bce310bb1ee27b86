#include "terminal/session/session.h"

#include <algorithm>

namespace vorline::terminal {
namespace {

// Disambiguate (1), report event types (2), report all keys as escape codes (8). Without 8,
// Enter, Tab and Backspace would come as plain bytes on release too.
constexpr std::string_view kKittyPush = "\x1b[>11u";
constexpr std::string_view kKittyPop = "\x1b[<u";
constexpr std::string_view kEnterAlternate = "\x1b[?1049h\x1b[?25l";
// After the switch back, the rest of the screen from the cursor down is erased: on the user's
// normal screen that is the blank space below their last line, and on a terminal that
// ignores the alternate screen (GNU screen with altscreen off) it is what text mode left
// there, its hint among it, which the closing lines would otherwise be printed over.
constexpr std::string_view kLeaveAlternate = "\x1b[0m\x1b[?1049l\x1b[J";
// The cursor, hidden with the alternate screen, comes back last, after every state left.
constexpr std::string_view kShowCursor = "\x1b[?25h";
// The window title is pushed on the terminal's title stack while the capture screen is up
// and popped when it goes, so the user's own title comes back.
constexpr std::string_view kPushTitle = "\x1b[22;0t";
constexpr std::string_view kPopTitle = "\x1b[23;0t";
// Mouse reports: presses and releases (1000), motion with a button held (1002), in the SGR
// encoding (1006); off in the opposite order.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Kitty graphics images left by a presenter whose list of them did not fit the restore.
constexpr std::string_view kDeleteAllImages = "\x1b_Ga=d,d=A,q=2\x1b\\";
constexpr std::size_t kMaxRemovalBytes = 120;
// ESC ends any sequence, and ESC \ any string; in between frames it does nothing.
constexpr std::string_view kEndString = "\x1b\\";

// The bytes that leave `state`. Images: the presenter's leave() on the way out, or for the
// restore what `undoing`'s removal() says.
void append_leave(SessionState state, Presenter* leaving, const Presenter* undoing,
                  std::string& out) {
  switch (state) {
    case SessionState::kKittyMain:
    case SessionState::kKittyAlternate:
      out += kKittyPop;
      return;
    case SessionState::kAlternate:
      out += kLeaveAlternate;
      return;
    case SessionState::kTitle:
      out += kPopTitle;
      return;
    case SessionState::kMouse:
      out += kMouseOff;
      return;
    case SessionState::kImages:
      if (leaving != nullptr) {
        leaving->leave(out);
      } else if (undoing != nullptr) {
        std::string removal;
        undoing->removal(removal);
        out += removal.size() <= kMaxRemovalBytes ? std::string_view(removal) : kDeleteAllImages;
      }
      return;
  }
}

}  // namespace

void Session::enter(SessionState state, std::string& out, std::string_view title) {
  switch (state) {
    case SessionState::kKittyMain:
    case SessionState::kKittyAlternate:
      out += kKittyPush;
      break;
    case SessionState::kAlternate:
      out += kEnterAlternate;
      break;
    case SessionState::kTitle:
      out += kPushTitle;
      out += title;
      break;
    case SessionState::kImages:
      break;  // the presenter draws them
    case SessionState::kMouse:
      out += kMouseOn;
      break;
  }
  states_.push_back(state);
}

void Session::leave(SessionState state, Presenter* presenter, std::string& out) {
  const auto at = std::find(states_.begin(), states_.end(), state);
  if (at == states_.end()) {
    return;
  }
  const auto keep = static_cast<std::size_t>(at - states_.begin());
  bool cursor_hidden = false;
  while (states_.size() > keep) {
    cursor_hidden = cursor_hidden || states_.back() == SessionState::kAlternate;
    append_leave(states_.back(), presenter, nullptr, out);
    states_.pop_back();
  }
  if (cursor_hidden) {
    out += kShowCursor;
  }
}

bool Session::in(SessionState state) const {
  return std::find(states_.begin(), states_.end(), state) != states_.end();
}

std::string Session::undo_bytes(const Presenter* presenter) const {
  std::string s(kEndString);
  for (auto it = states_.rbegin(); it != states_.rend(); ++it) {
    append_leave(*it, nullptr, presenter, s);
  }
  s += kShowCursor;
  return s;
}

}  // namespace vorline::terminal
