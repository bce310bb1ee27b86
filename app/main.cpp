// vorline: the program on the real terminal.
#include <unistd.h>

#include "converter/driver.h"
#include "terminal/device/environment.h"
#include "terminal/device/run_on_terminal.h"

int main(int argc, char** argv) {
  // The console is standard output; the picture and the keys are the controlling terminal.
  return vorline::terminal::run_on_terminal(
      vorline::terminal::process_environment(), {.console = STDOUT_FILENO, .terminal = -1},
      [&](vorline::kit::Kit& kit) { return vorline::converter::run_program(argc, argv, kit); });
}
