#pragma once
// What the program has put the terminal in, as one list of states in the order they were
// entered. Each state's entering and leaving bytes are written once, here; leaving goes
// through the list backwards, so the normal way out and the restore that runs on a signal
// or a crash undo the same things in the same order.

#include <string>
#include <string_view>
#include <vector>

#include "terminal/presenters/presenter.h"

namespace vorline::terminal {

enum class SessionState : std::uint8_t {
  kKittyMain,       // kitty keyboard flags pushed on the normal screen
  kAlternate,       // the alternate screen, cursor hidden
  kKittyAlternate,  // kitty keyboard flags pushed on the alternate screen, which keeps its own
  kTitle,           // the user's window title pushed on the title stack, ours shown
  kImages,          // what the presenter has up (sixel or kitty images, placements)
  kMouse,           // mouse reports on (the graphics screen only: text stays selectable)
};

class Session {
 public:
  // Appends the bytes that enter `state` and puts it last in the list. `title` is the title
  // escape for kTitle.
  void enter(SessionState state, std::string& out, std::string_view title = {});
  // Leaves `state` and every state entered after it, the latest first, appending the bytes,
  // and then shows the cursor if the alternate screen was among them. The presenter takes
  // its images away and forgets them. Nothing when not in `state`.
  void leave(SessionState state, Presenter* presenter, std::string& out);
  bool in(SessionState state) const;
  // The bytes that undo every state now entered, for the restore: they end a sequence or a
  // string a signal cut short, leave the states the latest first (the presenter's images as
  // its removal() says, or every kitty image when that is too long), and show the cursor.
  std::string undo_bytes(const Presenter* presenter) const;
  // Forgets every state (the restore has undone them).
  void clear() { states_.clear(); }

 private:
  std::vector<SessionState> states_;
};

}  // namespace vorline::terminal
