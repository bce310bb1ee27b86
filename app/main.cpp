// vorline: the program on the real terminal.
#include <cstdio>

#include "converter/driver.h"
#include "kit/kit.h"
#include "terminal/terminal_device.h"

int main(int argc, char** argv) {
  vorline::terminal::TerminalDevice device;
  vorline::kit::Kit kit(device);
  try {
    return vorline::converter::run_program(argc, argv, kit);
  } catch (const vorline::kit::DeviceUnavailable& e) {
    // Refused before anything was touched: the terminal is as it was.
    std::fprintf(stderr, "vorline: %s\n", e.what());
    return 2;
  }
}
