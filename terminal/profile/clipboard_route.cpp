/*
 * Settles the route by order of precedence: refusals first, then the multiplexer, then the
 * terminal's own quirk.
 */
#include "terminal/profile/clipboard_route.h"

namespace vorline::terminal {

ClipboardRoute clipboard_route(const Environment& env, const TerminalIdentity& identity,
                               const Quirks& quirks) {
  // `cannot_show` wins even over VORLINE_CLIPBOARD=1.
  if (env.vorline_clipboard == "0" || quirks.cannot_show) {
    return ClipboardRoute::kNone;
  }
  const bool asked = env.vorline_clipboard == "1";
  if (identity.multiplexer == "tmux") {
    return asked ? ClipboardRoute::kTmux : ClipboardRoute::kNone;
  }
  if (identity.multiplexer == "screen") {
    return asked ? ClipboardRoute::kScreen : ClipboardRoute::kNone;
  }
  // Reached only outside tmux and screen, the one place where the quirk alone is enough.
  return asked || quirks.clipboard ? ClipboardRoute::kDirect : ClipboardRoute::kNone;
}

}  // namespace vorline::terminal
