#pragma once
// A simulated machine for tests: keys pressed and released on a timeline, a virtual clock
// that moves only when the program waits or polls, console bytes captured, every frame
// the program shows observable. Runs are deterministic, and a program that keeps running
// past the time limit is stopped with SimulationRunaway instead of hanging the test.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/device.h"
#include "kit/screen.h"

namespace vorline::kit {

class SimulationRunaway : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SimDevice : public Device {
 public:
  // A keyboard byte (scan code, top bit for a release) that arrives at a virtual time.
  struct KeyByte {
    std::int64_t at_ns;
    std::uint8_t byte;
  };

  // Timeline, in milliseconds of virtual time from the start of the run.
  void press(double at_ms, int scan_code);
  void release(double at_ms, int scan_code);
  // Press, then release hold_ms later.
  void tap(double at_ms, int scan_code, double hold_ms = 80.0);
  // What the mouse does at a virtual time, already in screen pixels.
  void mouse(double at_ms, const MouseInput& input);

  // Whether the simulated machine has a clipboard that copy_text() reaches (default: none).
  void set_clipboard(bool reachable) { clipboard_ = reachable; }
  // Every text copied, in order (only where the clipboard is reachable).
  const std::vector<std::string>& copies() const { return copies_; }

  // The run is stopped once virtual time passes this (default: 10 minutes).
  void set_time_limit_ms(double ms) { limit_ns_ = static_cast<std::int64_t>(ms * 1e6); }
  // Called on every present, with the screen and the virtual time.
  std::function<void(const Screen&, std::int64_t now_ns)> on_present;

  const std::string& console() const { return console_; }
  // The bytes the program last said its way out prints (set_exit_text).
  const std::string& exit_text() const { return exit_text_; }
  int takeovers() const { return takeovers_; }
  int releases_of_keyboard() const { return handbacks_; }
  bool keyboard_taken() const { return taken_; }
  double now_ms() const { return static_cast<double>(now_) / 1e6; }

  // Device
  void take_keyboard(bool on) override;
  void present(const Screen& screen) override;
  void write_console(std::string_view bytes) override;
  void set_exit_text(std::string_view bytes) override { exit_text_.assign(bytes); }
  void read_keys(std::vector<std::uint8_t>& out) override;
  void read_mouse(std::vector<MouseInput>& out) override;
  bool reports_mouse() override { return true; }  // the timeline's mouse
  std::int64_t now_ns() override;
  void wait_until(std::int64_t deadline_ns) override;
  bool can_copy_text() override { return clipboard_; }
  void copy_text(std::string_view text) override {
    if (clipboard_) {
      copies_.emplace_back(text);
    }
  }

 private:
  void schedule(std::int64_t at_ns, std::uint8_t byte);
  void check_limit() const;

  std::vector<KeyByte> timeline_;  // kept sorted by time, stable for equal times
  std::size_t next_ = 0;
  struct TimedMouse {
    std::int64_t at_ns;
    MouseInput input;
  };
  std::vector<TimedMouse> mouse_;  // kept sorted by time, stable for equal times
  std::size_t next_mouse_ = 0;
  std::int64_t now_ = 0;
  std::int64_t limit_ns_ = 600'000'000'000;
  std::string console_;
  std::string exit_text_;
  bool taken_ = false;
  int takeovers_ = 0;
  int handbacks_ = 0;
  bool clipboard_ = false;
  std::vector<std::string> copies_;
};

}  // namespace vorline::kit
