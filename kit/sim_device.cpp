#include "kit/sim_device.h"

#include <algorithm>
#include <cmath>

#include "kit/keyboard.h"

namespace vorline::kit {

namespace {
// Each look at the clock or the keys costs a little virtual time, so that even a loop that
// never waits moves the clock and hits the time limit instead of hanging the test.
constexpr std::int64_t kPollCostNs = 1'000;

std::int64_t ms_to_ns(double ms) { return static_cast<std::int64_t>(std::llround(ms * 1e6)); }
}  // namespace

void SimDevice::schedule(std::int64_t at_ns, std::uint8_t byte) {
  const KeyByte kb{at_ns, byte};
  const auto pos =
      std::upper_bound(timeline_.begin() + static_cast<std::ptrdiff_t>(next_), timeline_.end(), kb,
                       [](const KeyByte& a, const KeyByte& b) { return a.at_ns < b.at_ns; });
  timeline_.insert(pos, kb);
}

void SimDevice::press(double at_ms, int scan_code) {
  schedule(ms_to_ns(at_ms), static_cast<std::uint8_t>(scan_code & 0x7F));
}

void SimDevice::release(double at_ms, int scan_code) {
  schedule(ms_to_ns(at_ms), static_cast<std::uint8_t>((scan_code & 0x7F) | scan::kReleaseBit));
}

void SimDevice::tap(double at_ms, int scan_code, double hold_ms) {
  press(at_ms, scan_code);
  release(at_ms + hold_ms, scan_code);
}

void SimDevice::mouse(double at_ms, const MouseInput& input) {
  const TimedMouse m{ms_to_ns(at_ms), input};
  const auto pos =
      std::upper_bound(mouse_.begin() + static_cast<std::ptrdiff_t>(next_mouse_), mouse_.end(), m,
                       [](const TimedMouse& a, const TimedMouse& b) { return a.at_ns < b.at_ns; });
  mouse_.insert(pos, m);
}

void SimDevice::read_mouse(std::vector<MouseInput>& out) {
  // Read with the keys, at the time read_keys() left.
  if (!taken_) {
    return;
  }
  while (next_mouse_ < mouse_.size() && mouse_[next_mouse_].at_ns <= now_) {
    out.push_back(mouse_[next_mouse_].input);
    ++next_mouse_;
  }
}

void SimDevice::check_limit() const {
  if (now_ > limit_ns_) {
    throw SimulationRunaway("simulated program still running after " +
                            std::to_string(limit_ns_ / 1'000'000) + " ms of virtual time");
  }
}

void SimDevice::take_keyboard(bool on) {
  if (on) {
    ++takeovers_;
    // Keys "typed" before the takeover never reach the program.
    while (next_ < timeline_.size() && timeline_[next_].at_ns <= now_) {
      ++next_;
    }
    while (next_mouse_ < mouse_.size() && mouse_[next_mouse_].at_ns <= now_) {
      ++next_mouse_;
    }
  } else {
    ++handbacks_;
  }
  taken_ = on;
}

void SimDevice::present(const Screen& screen) {
  if (on_present) {
    on_present(screen, now_);
  }
}

void SimDevice::write_console(std::string_view bytes) { console_.append(bytes); }

void SimDevice::read_keys(std::vector<std::uint8_t>& out) {
  now_ += kPollCostNs;
  check_limit();
  if (!taken_) {
    return;
  }
  while (next_ < timeline_.size() && timeline_[next_].at_ns <= now_) {
    out.push_back(timeline_[next_].byte);
    ++next_;
  }
}

std::int64_t SimDevice::now_ns() { return now_; }

void SimDevice::wait_until(std::int64_t deadline_ns) {
  // Sleep to the deadline, or wake early for a key that arrives first. A wait without a
  // deadline and no key to come would last for ever: it ends the run at the time limit.
  std::int64_t wake = std::min(deadline_ns, limit_ns_ + 1);
  if (taken_ && next_ < timeline_.size()) {
    wake = std::min(wake, timeline_[next_].at_ns);
  }
  if (taken_ && next_mouse_ < mouse_.size()) {
    wake = std::min(wake, mouse_[next_mouse_].at_ns);
  }
  now_ = std::max(now_ + kPollCostNs, wake);
  check_limit();
}

}  // namespace vorline::kit
