#pragma once
// The device line: everything the kit needs from the machine it runs on. A simulated device
// serves the tests; the terminal device serves users. Nothing above the kit sees this.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kit/mouse.h"
#include "kit/no_deadline.h"

namespace vorline::kit {

class Screen;

// The device cannot do its job at all (no terminal, say). Thrown only by take_keyboard(true),
// before the device has touched anything.
class DeviceUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Device {
 public:
  virtual ~Device() = default;

  // Keyboard takeover begins (true) or ends (false). From the start, keys reach the kit as
  // scan-code bytes; keys typed before it are never delivered.
  virtual void take_keyboard(bool on) = 0;

  // Brings what the user sees up to date with the screen: its mode, pixels, palette and
  // outlines, and the text screen. Called at the program's pause points, and after console
  // output. The device keeps no reference to `screen`: the kit that owns it may be gone
  // before the device is (and the device gives the keyboard back in its destructor).
  virtual void present(const Screen& screen) = 0;

  // Whether the device has lost what it showed (the window changed size; the terminal was
  // taken back after a stop), so the screen must be presented again though it did not
  // change. The kit asks at every pause point.
  virtual bool needs_present() { return false; }

  // Console output (standard output), already in its final bytes.
  virtual void write_console(std::string_view bytes) = 0;

  // The console output that the program's way out prints after clearing the text screen,
  // in its final bytes. A device that is stopped from outside (a signal), where that way
  // out cannot run, shows these bytes in its place.
  virtual void set_exit_text(std::string_view bytes) { (void)bytes; }

  // Whether copy_text() reaches the user's clipboard: a device that cannot tell (a terminal
  // not known to take it) says no.
  virtual bool can_copy_text() { return false; }
  // Puts `text` on the user's clipboard, where can_copy_text(); does nothing elsewhere.
  virtual void copy_text(std::string_view text) { (void)text; }

  // Appends the keyboard bytes that arrived since the last call: a scan code for a press,
  // the code with the top bit set for a release.
  virtual void read_keys(std::vector<std::uint8_t>& out) = 0;

  // Appends what the mouse did since the last call, where the terminal reports it on the
  // graphics screen: its places in screen pixels, read with the keys by read_keys().
  virtual void read_mouse(std::vector<MouseInput>& out) { (void)out; }
  // Whether the graphics screen gets the mouse at all: a device that never asks for its
  // reports says no, so that the user is not offered it.
  virtual bool reports_mouse() { return false; }

  // Monotonic time in nanoseconds.
  virtual std::int64_t now_ns() = 0;

  // Sleeps until `deadline_ns` or until input may be waiting, whichever is first. While the
  // keyboard is taken, the device also wakes on its own for whatever changes the keys it
  // delivers (a key's hold ending) or the screen it shows (a new window size), so
  // kNoDeadline (no_deadline.h) is a wait for the first of those.
  virtual void wait_until(std::int64_t deadline_ns) = 0;
};

}  // namespace vorline::kit
