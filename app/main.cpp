// vorline: the program on the real terminal.
#include <unistd.h>

#include "converter/driver.h"
#include "kit/visible_text.h"
#include "terminal/device/environment.h"
#include "terminal/device/run_on_terminal.h"
#include "terminal/profile/terminal_profile.h"

int main(int argc, char** argv) {
  const vorline::terminal::Environment env = vorline::terminal::process_environment();
  // Names in messages are shown in the terminal's character set, before the first message.
  vorline::kit::set_visible_text_utf8(vorline::terminal::is_utf8_codeset(env.codeset));
  // The console is standard output; the picture and the keys are the controlling terminal.
  return vorline::terminal::run_on_terminal(
      env, {.console = STDOUT_FILENO, .terminal = -1},
      [&](vorline::kit::Kit& kit) { return vorline::converter::run_program(argc, argv, kit); });
}
