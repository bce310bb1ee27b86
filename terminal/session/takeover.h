#pragma once
// The takeover's conversation with the terminal, as a state machine with no I/O: which
// questions go out on which screen, when a burst has its answers, when to stop asking, and
// the profile built from what came back. The device drives it: it sends what a step holds,
// feeds the replies it reads to take() while awaiting(), and asks for the next step when
// the burst is answered or its time is up.
//
// The order, for every terminal:
//  1. the normal screen's questions (reply_readers.h), ended by DA1, before anything else;
//  2. the kitty keyboard flags pushed on the normal screen, where the answers say the
//     terminal speaks the protocol;
//  3. the alternate screen entered (with the flags pushed there too, as it keeps its own);
//  4. the alternate screen's questions, ended by DA1, only if DA1 was answered on the normal
//     screen (a terminal that did not answer it in time would not answer more either);
//  5. after them, the alternate screen cleared of anything a terminal printed of what it
//     did not know.
// Steps 1 and 4 are left out when the profile so far has nothing to ask there.

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/device/environment.h"
#include "terminal/input/reply.h"
#include "terminal/presenters/presenter.h"
#include "terminal/profile/terminal_profile.h"
#include "terminal/session/session.h"

namespace vorline::terminal {

struct TakeoverStep {
  // Bytes for the terminal: questions, the screens' entering bytes, or the clear. Where the
  // step entered session states the restore's bytes are brought up to date before they go.
  std::string bytes;
  // The bytes are questions: the replies are fed to take() until awaiting() is false or the
  // time for an answer is up.
  bool asks = false;
  // The takeover is complete: nothing to send, profile() is final.
  bool done = false;
};

class Takeover {
 public:
  explicit Takeover(Environment env);

  // The next step, once the last step's bytes are sent and, if they asked, the answers came
  // or their time is up. `session` is entered as the step says; `window` is the window now
  // (a cell size told only as the text area in pixels is divided by its cells).
  TakeoverStep next(Session& session, const CellGeometry& window);
  // A reply read while a burst awaits its answers; every reply is kept for the profile.
  void take(Reply reply);
  // The burst sent last has not had its DA1 answer yet.
  bool awaiting() const { return awaiting_; }

  const TerminalProfile& profile() const { return profile_; }

 private:
  enum class Stage : std::uint8_t {
    kStart,
    kNormalAsked,
    kPushed,
    kAlternateEntered,
    kAlternateAsked,
    kCleared,
  };

  Environment env_;
  Stage stage_ = Stage::kStart;
  bool awaiting_ = false;
  TerminalProfile profile_;
  std::vector<Reply> replies_;  // every reply to the takeover's questions, in order
};

}  // namespace vorline::terminal
