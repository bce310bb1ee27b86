#include "terminal/device/run_on_terminal.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "terminal/device/terminal_device.h"
#include "terminal/profile/colour_depth.h"

namespace vorline::terminal {

namespace {

void report(const char* what) { std::fprintf(stderr, "vorline: %s\n", what); }

}  // namespace

int run_on_terminal(Environment env, TerminalDevice::Files files,
                    const std::function<int(kit::Kit&)>& program) {
  if (!env.vorline_colours.empty() && !parse_colour_depth(env.vorline_colours)) {
    const std::string what =
        "VORLINE_COLOURS is \"" + env.vorline_colours + "\": it takes 24bit, 256 or 16";
    report(what.c_str());
    return 2;
  }
  // The device lives inside the try block: by the time a handler runs, its destructor has
  // left the alternate screen and given the terminal its settings back.
  try {
    TerminalDevice device(std::move(env), files);
    kit::Kit kit(device);
    return program(kit);
  } catch (const std::exception& e) {
    report(e.what());
  } catch (...) {
    report("stopped by an unknown failure");
  }
  return 2;
}

}  // namespace vorline::terminal
