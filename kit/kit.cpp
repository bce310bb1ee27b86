#include "kit/kit.h"

#include "kit/clock.h"
#include "kit/pcx.h"

namespace vorline::kit {

Kit::Kit(Device& device) : device_(device) {}

std::int16_t Kit::get_video_mode() const { return screen_.mode(); }

void Kit::set_video_mode(std::int16_t mode) {
  screen_.set_mode(mode);
  changed_ = true;
}

PcxCheck Kit::check_pcx_header(const std::string& path, PcxHeader& header) {
  return check_pcx_file(path, header);
}

PcxDraw Kit::show_pcx(const std::string& path, int flags) {
  (void)flags;  // only flags 0 (draw at the header's position) exist
  if (!screen_.graphics()) {
    return PcxDraw::kDrawn;
  }
  changed_ = true;
  return show_pcx_file(path, screen_, shown_, &last_shown_);
}

void Kit::set_color(int color) { screen_.set_color(color); }

void Kit::draw_box_xor(std::int16_t min_x, std::int16_t max_x, std::int16_t min_y,
                       std::int16_t max_y) {
  if (!screen_.graphics()) {
    return;
  }
  screen_.draw_box_xor(min_x, max_x, min_y, max_y);
  changed_ = true;
}

void Kit::clear_page() {
  screen_.clear_page();
  changed_ = true;
}

std::int16_t Kit::get_pixel(std::int16_t x, std::int16_t y) const {
  return screen_.get_pixel(x, y);
}

void Kit::install_key_handler(bool on) {
  if (on == keyboard_.installed()) {
    return;
  }
  if (on) {
    device_.take_keyboard(true);  // may refuse before anything is touched
    keyboard_.install(true);
  } else {
    keyboard_.install(false);
    device_.take_keyboard(false);
  }
}

bool Kit::pump_keys() {
  key_bytes_.clear();
  device_.read_keys(key_bytes_);
  for (const std::uint8_t b : key_bytes_) {
    keyboard_.feed(b);
  }
  const std::size_t had = mouse_.size();
  device_.read_mouse(mouse_);
  for (std::size_t i = had; i < mouse_.size(); ++i) {
    const MouseInput& m = mouse_[i];
    mouse_state_.at = m.at;
    if (m.button == 0 && m.kind == MouseInput::Kind::kPress) {
      mouse_state_.left_down = true;
    } else if (m.button == 0 && m.kind == MouseInput::Kind::kRelease) {
      mouse_state_.left_down = false;
    }
  }
  return !key_bytes_.empty() || mouse_.size() != had;
}

void Kit::present_if_changed() {
  if (!changed_ && !device_.needs_present()) {
    return;
  }
  changed_ = false;
  device_.present(screen_);
}

void Kit::poll(int slot) {
  present_if_changed();
  const auto bit = static_cast<std::size_t>(slot);
  if (pump_keys()) {
    // The questions asked before this one were answered without these keys: each is asked
    // once more before a sleep. Otherwise a press that comes at the last question of a pass
    // would have the loop sleep at the first question of the next one, and that sleep could
    // last until the key's release, before the pass reaches the key.
    asked_since_sleep_.reset();
  }
  if (!asked_since_sleep_.test(bit)) {
    asked_since_sleep_.set(bit);
    return;
  }
  // Nothing a polling loop can see changes before the next clock tick, unless a key comes,
  // a held key's hold ends or the window changes size, and the device wakes for each of
  // those on its own. A loop that read the clock since the last sleep may act on the next
  // tick, so it sleeps until that tick; one that did not (a loop waiting for keys alone)
  // sleeps until the device wakes it. Without the keyboard nothing would wake it.
  const bool tick_matters = clock_read_since_sleep_ || !keyboard_.installed();
  device_.wait_until(tick_matters ? time_of_tick(ticks_at(device_.now_ns()) + 1) : kNoDeadline);
  pump_keys();
  asked_since_sleep_.reset();
  asked_since_sleep_.set(bit);
  clock_read_since_sleep_ = false;
}

int Kit::key_down(int scan_code) {
  poll(scan_code & 0xFF);
  return keyboard_.key_down(scan_code);
}

int Kit::last_key() {
  poll(kLastKeySlot);
  return keyboard_.last_key();
}

const std::vector<Strike>& Kit::take_strikes() {
  poll(kStrikesSlot);
  keyboard_.take_strikes(strikes_);
  return strikes_;
}

const std::vector<MouseInput>& Kit::take_mouse() {
  poll(kMouseSlot);
  mouse_taken_.swap(mouse_);
  mouse_.clear();
  return mouse_taken_;
}

void Kit::wait_ticks(std::int16_t n) {
  if (n <= 0) {
    return;
  }
  present_if_changed();
  const std::uint16_t start = tick_count();
  for (;;) {
    pump_keys();
    present_if_changed();  // a resize while it waits is drawn at once
    const std::int64_t now = device_.now_ns();
    const std::int64_t tick = ticks_at(now);
    if (ticks_between(start, static_cast<std::uint16_t>(tick & 0xFFFF)) >= n) {
      return;
    }
    device_.wait_until(time_of_tick(tick + 1));
    asked_since_sleep_.reset();
  }
}

std::uint16_t Kit::tick_count() {
  clock_read_since_sleep_ = true;
  return static_cast<std::uint16_t>(ticks_at(device_.now_ns()) & 0xFFFF);
}

void Kit::reset_screen() {
  if (screen_.graphics()) {
    return;
  }
  print("\x1b[2J");
  // The text screen's console driver acts on the sequence; were the cursor not home
  // afterwards, the page would be filled with spaces instead, the cursor left where it is.
  const TextScreen& text = screen_.text();
  if (text.cursor_col() != 0 || text.cursor_row() != 0) {
    screen_.text().fill();
  }
  screen_.note_text_cleared();
  changed_ = true;
}

const std::string& Kit::console_bytes(std::string_view text) {
  console_buffer_.clear();
  console_buffer_.reserve(text.size() + text.size() / 32 + 2);
  for (const char c : text) {
    if (c == '\n') {
      console_buffer_.push_back('\r');
    }
    console_buffer_.push_back(c);
  }
  return console_buffer_;
}

void Kit::print(std::string_view text) {
  const std::string& bytes = console_bytes(text);
  // The bytes go to standard output as they are, and into the text screen, which is on
  // the display once the call returns.
  screen_.text().write(bytes);
  device_.write_console(bytes);
  changed_ = true;
  present_if_changed();
}

void Kit::set_hint(std::string_view hint) {
  if (hint == screen_.hint()) {
    return;
  }
  screen_.set_hint(hint);
  changed_ = true;
}

void Kit::set_next_hint(std::string_view hint) {
  if (hint == screen_.next_hint()) {
    return;
  }
  screen_.set_next_hint(hint);
  changed_ = true;
}

void Kit::set_preview(std::string_view text) {
  if (text == screen_.preview()) {
    return;
  }
  screen_.set_preview(text);
  changed_ = true;
}

void Kit::set_preview_toggled(bool toggled) {
  if (toggled == screen_.preview_toggled()) {
    return;
  }
  screen_.set_preview_toggled(toggled);
  changed_ = true;
}

void Kit::set_exit_text(std::string_view text) { device_.set_exit_text(console_bytes(text)); }

}  // namespace vorline::kit
