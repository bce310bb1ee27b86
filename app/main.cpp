// Temporary entry point while the converter and the terminal device are being written.
#include <cstdio>

#if __has_include("converter/driver.h") && __has_include("terminal/terminal_device.h")
#include "converter/driver.h"
#include "kit/kit.h"
#include "terminal/terminal_device.h"

int main(int argc, char** argv) {
  vorline::terminal::TerminalDevice device;
  vorline::kit::Kit kit(device);
  try {
    return vorline::converter::run_program(argc, argv, kit);
  } catch (const vorline::kit::DeviceUnavailable& e) {
    std::fprintf(stderr, "vorline: %s\n", e.what());
    return 2;
  }
}
#else
int main() {
  std::fprintf(stderr, "vorline: not built yet\n");
  return 2;
}
#endif
