/*
 * Works out the terminal and the multiplexer, first from the environment, then from the XTVERSION
 * answer. take_xtversion() overwrites the name and version that identity_from_environment() set,
 * so it has to run second; the TERM value stays, and a multiplexer once found is not cleared.
 */
#include "terminal/profile/terminal_identity.h"

#include <cctype>

namespace vorline::terminal {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // tolower() is undefined for negative values, which a plain char above 127 can be.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// The terminal a TERM value names: "xterm-kitty" is kitty's own, otherwise the part before
// the first '-' ("xterm-256color", "screen.xterm-256color", "tmux-256color").
std::string name_from_term(std::string_view term) {
  if (term == "xterm-kitty") {
    return "kitty";
  }
  const std::size_t end = term.find_first_of("-.");
  return lower(term.substr(0, end));
}

}  // namespace

TerminalIdentity identity_from_environment(const Environment& env) {
  TerminalIdentity id;
  id.term = env.term;
  // tmux is tested first, so it wins when both TMUX and STY are set.
  if (!env.tmux.empty() || env.term.starts_with("tmux")) {
    id.multiplexer = "tmux";
  } else if (!env.sty.empty() || env.term.starts_with("screen")) {
    id.multiplexer = "screen";
  }
  if (!env.term_program.empty()) {
    std::string_view program = env.term_program;
    if (program.ends_with(".app")) {
      program.remove_suffix(4);  // macOS: "iTerm.app"
    }
    id.name = lower(program);
    id.version = env.term_program_version;
  } else {
    id.name = name_from_term(env.term);
  }
  return id;
}

bool take_xtversion(const Reply& reply, TerminalIdentity& identity) {
  std::string_view text = reply.body;
  if (reply.introducer != 'P' || !text.starts_with(">|")) {
    return false;
  }
  text.remove_prefix(2);
  std::string_view name = text;
  std::string_view version;
  const std::size_t open = text.find('(');
  const std::size_t space = text.find(' ');
  // "XTerm(379)" gives xterm and 379; "tmux 3.3a" has no bracket and is split at the space.
  if (open != std::string_view::npos && text.ends_with(')')) {
    name = text.substr(0, open);
    version = text.substr(open + 1, text.size() - open - 2);
  } else if (space != std::string_view::npos) {
    name = text.substr(0, space);
    version = text.substr(space + 1);
  }
  // An empty name is refused before anything is written, so the name from the environment
  // survives.
  if (name.empty()) {
    return false;
  }
  identity.name = lower(name);
  identity.version = std::string(version);
  if (identity.name == "tmux" && identity.multiplexer.empty()) {
    identity.multiplexer = "tmux";
  }
  return true;
}

}  // namespace vorline::terminal
