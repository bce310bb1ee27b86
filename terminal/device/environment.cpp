#include "terminal/device/environment.h"

#include <cstdlib>

namespace vorline::terminal {
namespace {

std::string variable(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

Environment process_environment() {
  Environment env;
  env.term = variable("TERM");
  env.term_program = variable("TERM_PROGRAM");
  env.term_program_version = variable("TERM_PROGRAM_VERSION");
  env.tmux = variable("TMUX");
  env.sty = variable("STY");
  env.colorterm = variable("COLORTERM");
  env.vorline_colours = variable("VORLINE_COLOURS");
  return env;
}

}  // namespace vorline::terminal
