#include "terminal/device/environment.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace vorline::terminal {
namespace {

std::string variable(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// The locale the environment names for the character type, as setlocale(LC_CTYPE, "")
// reads it: LC_ALL, else LC_CTYPE, else LANG.
std::string ctype_locale_name() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::string v = variable(name);
    if (!v.empty()) {
      return v;
    }
  }
  return "C";
}

// Whether a locale's name says UTF-8 in its character set part ("C.UTF-8", "en_GB.utf8").
bool names_utf8(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  std::string set;
  for (const char c : name.substr(dot + 1, name.find('@') - dot - 1)) {
    if (c != '-') {
      set.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return set == "utf8";
}

// The locale's character set, as nl_langinfo(CODESET) gives it after setlocale(LC_CTYPE,
// ""), without changing the program's own locale. A statically linked program cannot load
// the system's locales (its every locale reads as ASCII), so a name that says UTF-8 counts
// as UTF-8 too.
std::string locale_codeset() {
  const std::string name = ctype_locale_name();
  locale_t named = ::newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  std::string codeset =
      named != static_cast<locale_t>(nullptr) ? ::nl_langinfo_l(CODESET, named) : "ANSI_X3.4-1968";
  if (named != static_cast<locale_t>(nullptr)) {
    ::freelocale(named);
  }
  return names_utf8(name) ? std::string("UTF-8") : codeset;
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
  env.vorline_clipboard = variable("VORLINE_CLIPBOARD");
  env.codeset = locale_codeset();
  env.no_color = !variable("NO_COLOR").empty();
  return env;
}

}  // namespace vorline::terminal
