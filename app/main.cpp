// vorline: the program on the real terminal.
#include "converter/driver.h"
#include "terminal/environment.h"
#include "terminal/run_on_terminal.h"

int main(int argc, char** argv) {
  return vorline::terminal::run_on_terminal(
      vorline::terminal::process_environment(),
      [&](vorline::kit::Kit& kit) { return vorline::converter::run_program(argc, argv, kit); });
}
