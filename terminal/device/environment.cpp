#include "terminal/device/environment.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace vorline::terminal {
namespace {

std::string variable(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// The locale's character set, as setlocale(LC_CTYPE, "") would make it, without changing
// the program's own locale. A locale the system does not have falls back to "C", as
// setlocale's would.
std::string locale_codeset() {
  locale_t named = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (named == static_cast<locale_t>(nullptr)) {
    named = ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }
  if (named == static_cast<locale_t>(nullptr)) {
    return "ANSI_X3.4-1968";
  }
  std::string codeset = ::nl_langinfo_l(CODESET, named);
  ::freelocale(named);
  return codeset;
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
  env.codeset = locale_codeset();
  env.no_color = !variable("NO_COLOR").empty();
  return env;
}

}  // namespace vorline::terminal
