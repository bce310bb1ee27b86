#include "terminal/device/run_on_terminal.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "kit/visible_text.h"
#include "terminal/device/terminal_device.h"
#include "terminal/profile/colour_depth.h"

namespace vorline::terminal {

namespace {

// What reaches standard error may hold what the user typed or set: shown visibly.
void report(const std::string& what) {
  std::fprintf(stderr, "vorline: %s\n", kit::visible_text(what).c_str());
}

}  // namespace

int run_on_terminal(Environment env, TerminalDevice::Files files,
                    const std::function<int(kit::Kit&)>& program) {
  if (!env.vorline_colours.empty() && !parse_colour_depth(env.vorline_colours)) {
    report("VORLINE_COLOURS is \"" + env.vorline_colours + "\": it takes 24bit, 256 or 16");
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
