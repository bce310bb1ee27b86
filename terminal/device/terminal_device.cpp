#include "terminal/device/terminal_device.h"

#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "kit/keyboard.h"
#include "kit/screen.h"
#include "kit/signals_held.h"
#include "kit/write_all.h"
#include "terminal/device/job_control.h"
#include "terminal/device/restore.h"
#include "terminal/device/tty.h"
#include "terminal/encoders/osc52.h"
#include "terminal/geometry/hint_rows.h"
#include "terminal/geometry/preview_layout.h"
#include "terminal/input/mouse_report.h"
#include "terminal/session/display_plan.h"
#include "terminal/session/session.h"
#include "terminal/session/takeover.h"
#include "terminal/text/ascii_only.h"

namespace vorline::terminal {

namespace {

// How long the way out waits for a terminal that reads nothing before it goes on.
constexpr std::int64_t kWayOutWriteLimitNs = 1'000'000'000;

constexpr const char* kClear = "\x1b[0m\x1b[2J";

volatile sig_atomic_t g_resized = 0;
extern "C" void on_resize(int) { g_resized = 1; }
struct sigaction g_previous_winch {};

void watch_resizes(bool on) {
  if (on) {
    struct sigaction sa {};
    sa.sa_handler = on_resize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a resize wakes the wait
    ::sigaction(SIGWINCH, &sa, &g_previous_winch);
  } else {
    ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
  }
}

// The signals a wait is for besides input: a new window size, and the end of a stop.
sigset_t wait_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGCONT);
  return set;
}

kit::MouseInput::Kind mouse_kind(MouseEvent event) {
  switch (event) {
    case MouseEvent::kPress:
      return kit::MouseInput::Kind::kPress;
    case MouseEvent::kRelease:
      return kit::MouseInput::Kind::kRelease;
    case MouseEvent::kMotion:
      return kit::MouseInput::Kind::kMotion;
    case MouseEvent::kWheel:
      break;
  }
  return kit::MouseInput::Kind::kWheel;
}

// Whether the graphics screen asks for mouse reports: not where a lone ESC would then be held
// (the mouse_holds_escape quirk). The capture screen's hint offers the mouse where it does.
bool asks_for_mouse(const TerminalProfile& profile) { return !profile.quirks.mouse_holds_escape; }

}  // namespace

std::string capture_title(PresenterKind kind) {
  return std::string("\x1b]2;vorline - ") + presenter_row(kind).title + "\x1b\\";
}

TerminalDevice::TerminalDevice(Environment env, Files files)
    : env_(std::move(env)), files_(files) {}

TerminalDevice::~TerminalDevice() {
  try {
    take_keyboard(false);
  } catch (...) {
    restore::run();  // whatever failed, the terminal goes back
  }
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void TerminalDevice::take_keyboard(bool on) {
  if (on == taken_) {
    return;
  }
  if (!on) {
    const job_control::StopsHeld held;
    await_releases();
    // The presenter takes its images away; the restore undoes every other state.
    std::string bytes;
    session_.leave(SessionState::kImages, presenter_.get(), bytes);
    // The way out gets a second from a terminal that reads nothing, as the restore does.
    if (fd_ >= 0 && !bytes.empty()) {
      (void)kit::write_all_until(fd_, bytes, kit::monotonic_ns() + kWayOutWriteLimitNs);
    }
    restore::run();
    restore::disarm();
    watch_resizes(false);
    taken_ = false;
    session_.clear();
    text_up_ = false;
    graphics_drawn_ = false;
    handed_back_ = true;
    // From here on the text screen is followed on the normal screen, from where the last
    // screen presented left it (present() starts the transcript there). The descriptor
    // stays open for that.
    repaint_ = false;
    return;
  }

  // A terminal that cannot show the picture is refused before anything is written to it.
  if (build_profile(env_, {}).quirks.cannot_show) {
    throw kit::DeviceUnavailable("this terminal (TERM=" + env_.term + ") cannot show the picture");
  }
  const kit::OrFailure<int> opened = open_terminal(files_.terminal);
  if (!opened) {
    throw kit::DeviceUnavailable("no terminal: " + opened.failure().reason());
  }
  const int fd = *opened;
  // A program started in the background touches nothing until it is brought to the front.
  if (const auto failure = job_control::wait_for_foreground(fd)) {
    ::close(fd);
    throw kit::DeviceUnavailable("no terminal: /dev/tty: " + failure->reason());
  }
  // From here on a stop from outside waits until the takeover is complete.
  const job_control::StopsHeld held;
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) {
    const kit::Failure failure = kit::failed("tcgetattr");
    ::close(fd);
    throw kit::DeviceUnavailable("no terminal: /dev/tty: " + failure.reason());
  }
  restore::arm(fd, saved);
  session_.clear();
  restore::set_bytes(session_.undo_bytes(nullptr));
  raw_ = raw_settings(saved);
  // TCSAFLUSH drops what was typed before the takeover.
  if (::tcsetattr(fd, TCSAFLUSH, &raw_) != 0) {
    const kit::Failure failure = kit::failed("tcsetattr");
    restore::disarm();
    ::close(fd);
    throw kit::DeviceUnavailable("no terminal: raw mode: " + failure.reason());
  }
  ::tcflush(fd, TCIFLUSH);
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
  taken_ = true;
  console_on_tty_ = same_terminal(files_.console, fd_);
  restore::set_ending_bytes(console_on_tty_ ? exit_text_ : std::string());
  g_resized = 0;
  watch_resizes(true);
  transcript_ = TextTranscript();  // nothing shown yet

  decoder_ = KeyDecoder();
  delivery_ = KeyDelivery();
  keys_down_.clear();
  restore_bytes_.clear();
  probe();
  geometry_ = window_geometry(fd_);
  kind_ = choose_presenter(profile_, picture_area(geometry_));
  make_presenter_for(picture_area(geometry_));
  preview_layout_ = PreviewLayout{};
  graphics_drawn_ = false;
}

void TerminalDevice::make_presenter_for(const CellGeometry& area) {
  presenter_ = make_presenter(kind_, profile_, area);
  presenter_->set_send_part([this](std::string& part) {
    // The restore covers what the part puts up (an image begun) before it goes.
    update_restore();
    send(part);
    part.clear();
  });
}

void TerminalDevice::await_answers(Takeover& takeover) {
  const std::int64_t deadline = monotonic_ns() + kProbeTimeoutNs;
  Decoded got;
  std::string bytes;
  while (takeover.awaiting()) {
    const std::int64_t now = monotonic_ns();
    if (now >= deadline) {
      break;
    }
    const bool ready = wait_readable(fd_, deadline - now);
    bytes.clear();
    if (!read_pending(fd_, bytes) || (ready && bytes.empty())) {
      end_if_hung_up();
    }
    got.clear();
    decoder_.feed(bytes, monotonic_ns(), got);
    for (Reply& r : got.replies) {
      takeover.take(std::move(r));
    }
    // Keys typed while the terminal answers are real keys: they wait for the first read.
    early_keys_.insert(early_keys_.end(), got.keys.begin(), got.keys.end());
  }
}

void TerminalDevice::probe() {
  early_keys_.clear();
  Takeover takeover(env_);
  for (TakeoverStep step = takeover.next(session_, window_geometry(fd_)); !step.done;
       step = takeover.next(session_, window_geometry(fd_))) {
    // The restore covers what the step entered before the terminal is told of it.
    update_restore();
    send(step.bytes);
    if (step.asks) {
      await_answers(takeover);
    }
  }
  profile_ = takeover.profile();
  if (releases_reported()) {
    job_control::set_releases_reported();
  }
  text_.set_colour_depth(profile_.colours);
  text_.set_terminal_colours(env_.no_color);
}

std::string_view TerminalDevice::shown_text(const std::string& text, std::string& ascii) const {
  if (profile_.charset == CharacterSet::kUtf8) {
    return text;
  }
  ascii = ascii_only(text);
  return ascii;
}

bool TerminalDevice::releases_reported() const {
  return session_.in(SessionState::kKittyMain) &&
         profile_.keyboard == KeyboardProtocol::kKittyReleases;
}

void TerminalDevice::send(const std::string& bytes) {
  if (fd_ >= 0 && !bytes.empty() && kit::write_all(fd_, bytes) && taken_) {
    end_if_hung_up();
  }
}

void TerminalDevice::end_if_hung_up() {
  if (hung_up(fd_)) {
    restore::end_as_signal(SIGHUP);
  }
}

void TerminalDevice::present(const kit::Screen& screen) {
  if (fd_ < 0) {
    return;
  }
  const job_control::StopsHeld held;
  take_back_after_stop();
  repaint_ = false;
  frame_.clear();
  if (!taken_) {
    // After the keyboard is given back the text screen is followed on the normal screen.
    if (handed_back_ && console_on_tty_) {
      transcript_.follow(screen.text(), frame_);
      if (profile_.charset != CharacterSet::kUtf8) {
        frame_ = ascii_only(frame_);
      }
      send(frame_);
    }
    return;
  }
  if (!session_.in(SessionState::kAlternate)) {
    session_.enter(SessionState::kAlternate, frame_);
    if (session_.in(SessionState::kKittyMain)) {
      session_.enter(SessionState::kKittyAlternate, frame_);
    }
    g_resized = 0;
  }
  if (screen.graphics()) {
    show_graphics(screen, frame_);
    // With the preview over the picture, the picture waits, its images taken down.
    if (preview_layout_.side != PreviewSide::kOver) {
      presenter_->draw(screen, frame_);
    }
    draw_beside_picture(screen, frame_);
    graphics_drawn_ = true;
  } else {
    show_text(frame_);
    text_.draw(screen.text(), shown_text(screen.hint(), ascii_hint_), frame_);
  }
  // The restore bytes cover the alternate screen and every image before the terminal is
  // told of them.
  update_restore();
  send(frame_);
  // What the user saw on the alternate screen: should the keyboard be given back now, the
  // transcript on the normal screen goes on from here.
  transcript_.start(screen.text());
}

void TerminalDevice::draw_beside_picture(const kit::Screen& screen, std::string& out) {
  const PreviewLayout& layout = preview_layout_;
  const std::string_view hint = shown_text(screen.hint(), ascii_hint_);
  if (layout.side == PreviewSide::kOver) {
    // Where text mode shows the text and its hints.
    hint_.draw(text_hint_row(geometry_.rows, true), hint, geometry_.cols, out);
    next_hint_.draw(-1, {}, geometry_.cols, out);
    preview_.draw(screen.preview(), 0, 0, geometry_.cols, geometry_.rows, text_.colours(), out);
    return;
  }
  // The hints on the rows kept below the picture, which end where its part of the window
  // ends: the picture may leave more rows free than were kept for them (a wide window).
  const int part_rows = layout.picture.rows;
  const int below = std::min(presenter_->picture_rows(), picture_area(layout.picture).rows);
  const int hint_row = below < part_rows ? below : -1;
  const int top = preview_top(layout, hint_row);
  hint_.draw(hint_row, hint, hint_cols(layout, geometry_.cols, hint_row, top), out);
  const bool reminder = capture_hint_rows(part_rows) > 1 && !screen.next_hint().empty();
  const int reminder_row = reminder ? below + 1 : -1;
  next_hint_.draw(reminder_row, shown_text(screen.next_hint(), ascii_next_hint_),
                  hint_cols(layout, geometry_.cols, reminder_row, top), out);
  if (layout.side != PreviewSide::kNone) {
    preview_.draw(screen.preview(), layout.col, top, geometry_.cols, geometry_.rows,
                  text_.colours(), out);
  }
}

DisplayNow TerminalDevice::display_now() const {
  return {.text_up = text_up_,
          .images = session_.in(SessionState::kImages),
          .titled = session_.in(SessionState::kTitle),
          .resized = g_resized != 0};
}

void TerminalDevice::show_graphics(const kit::Screen& screen, std::string& out) {
  const DisplayPlan plan = plan_present(true, display_now(), profile_.quirks);
  if (plan.clear) {
    out += kClear;
    text_up_ = false;
    graphics_drawn_ = false;
  }
  if (plan.take_window) {
    g_resized = 0;
    const PresenterKind was = kind_;
    take_geometry(screen, out);
    hint_.forget();
    next_hint_.forget();
    if (plan.retitle && kind_ != was) {
      out += capture_title(kind_);
    }
  } else {
    // The same window, but the preview came, went or was turned round (Tab).
    const CaptureScreen capture = choose_capture_screen(
        profile_, geometry_, !screen.preview().empty(), screen.preview_toggled());
    if (capture.layout != preview_layout_) {
      lay_out(capture, out);
    }
  }
  if (plan.enter_title) {
    session_.enter(SessionState::kTitle, out, capture_title(kind_));
  }
  if (plan.enter_images) {
    session_.enter(SessionState::kImages, out);
    // The mouse is reported on the graphics screen only, and goes with its images.
    if (asks_for_mouse(profile_)) {
      session_.enter(SessionState::kMouse, out);
    }
  }
}

void TerminalDevice::show_text(std::string& out) {
  const DisplayPlan plan = plan_present(false, display_now(), profile_.quirks);
  if (plan.leave_graphics) {
    // Leaving the title leaves the images entered after it.
    session_.leave(session_.in(SessionState::kTitle) ? SessionState::kTitle : SessionState::kImages,
                   presenter_.get(), out);
  }
  if (plan.clear) {
    out += kClear;
    graphics_drawn_ = false;
  }
  if (plan.take_window) {
    g_resized = 0;
    geometry_ = window_geometry(fd_);
    text_.resize(geometry_);
    text_up_ = true;
  }
}

void TerminalDevice::take_geometry(const kit::Screen& screen, std::string& out) {
  geometry_ = window_geometry(fd_);
  const CaptureScreen capture = choose_capture_screen(
      profile_, geometry_, !screen.preview().empty(), screen.preview_toggled());
  if (capture.layout.side != PreviewSide::kNone || preview_layout_.side != PreviewSide::kNone) {
    lay_out(capture, out);
    return;
  }
  preview_layout_ = capture.layout;
  const CellGeometry area = picture_area(geometry_);
  const PresenterKind kind = choose_presenter(profile_, area);
  if (kind != kind_) {
    // The old presenter takes its images away; the new one starts on a clear screen.
    presenter_->leave(out);
    out += "\x1b[0m\x1b[2J";
    kind_ = kind;
    make_presenter_for(area);
    return;
  }
  presenter_->resize(with_cell_pixels(area, profile_));
}

void TerminalDevice::lay_out(const CaptureScreen& capture, std::string& out) {
  if (graphics_drawn_) {
    presenter_->leave(out);
    out += kClear;
    graphics_drawn_ = false;
  }
  preview_layout_ = capture.layout;
  kind_ = capture.kind;
  make_presenter_for(picture_area(capture.layout.picture));
  hint_.forget();
  next_hint_.forget();
  preview_.forget();
}

void TerminalDevice::push_kitty_flags() {
  std::string push;
  session_.enter(SessionState::kKittyMain, push);
  update_restore();
  send(push);
}

void TerminalDevice::update_restore() {
  std::string bytes = session_.undo_bytes(presenter_.get());
  if (bytes != restore_bytes_) {
    restore::set_bytes(bytes);
    restore_bytes_.swap(bytes);
  }
}

void TerminalDevice::forget_resize_before_first_screen() {
  if (g_resized != 0 && !session_.in(SessionState::kAlternate)) {
    g_resized = 0;  // the first screen asks the size when it comes up
  }
}

bool TerminalDevice::needs_present() {
  // present() takes the new size, and draws everything again after a stop.
  return taken_ && (repaint_ || (g_resized != 0 && session_.in(SessionState::kAlternate)));
}

bool TerminalDevice::can_copy_text() {
  return taken_ && profile_.clipboard != ClipboardRoute::kNone;
}

void TerminalDevice::copy_text(std::string_view text) {
  if (!can_copy_text()) {
    return;
  }
  const job_control::StopsHeld held;
  take_back_after_stop();
  const std::string sequence = osc52_copy(text);
  switch (profile_.clipboard) {
    case ClipboardRoute::kTmux:
      send(tmux_passthrough(sequence) + sequence);
      break;
    case ClipboardRoute::kScreen:
      send(screen_passthrough(sequence));
      break;
    case ClipboardRoute::kDirect:
    case ClipboardRoute::kNone:
      send(sequence);
      break;
  }
}

void TerminalDevice::write_console(std::string_view bytes) {
  // On the terminal, console output is shown through the text screen (present()).
  if ((taken_ || handed_back_) && console_on_tty_) {
    return;
  }
  const job_control::StopsHeld held;
  take_back_after_stop();
  (void)kit::write_all(files_.console, bytes);  // console output has no one to tell of a failure
}

void TerminalDevice::take_back_after_stop() {
  if (!taken_ || !job_control::take_continued()) {
    return;
  }
  // In the background (continued by bg) the terminal is the shell's: stop again until fg.
  job_control::wait_for_foreground(fd_);
  job_control::take_continued();  // the continue that brought it to the front
  // A stop from outside gave the terminal back before it stopped. SIGSTOP, which no handler
  // sees, left it as it was, and the shell has had it since: give back what is still held,
  // so that every state is left once and entered once.
  restore::run();
  std::string discarded;
  presenter_->leave(discarded);  // its images went with the restore
  session_.clear();
  text_up_ = false;  // the alternate screen comes back blank
  graphics_drawn_ = false;
  restore_bytes_.clear();
  update_restore();
  restore::rearm();
  ::tcsetattr(fd_, TCSANOW, &raw_);
  if (profile_.keyboard != KeyboardProtocol::kLegacy) {
    push_kitty_flags();
    if (releases_reported()) {
      job_control::set_releases_reported();
    }
  }
  // Keys held at the stop were let go while it lasted; what the decoder held back is stale.
  decoder_ = KeyDecoder();
  keys_down_.clear();
  release_all_keys_ = true;
  repaint_ = true;  // the alternate screen comes back blank
}

void TerminalDevice::set_exit_text(std::string_view bytes) {
  // A way out that skips the exit sequence prints it on the normal screen, below what the
  // user had there, as the exit sequence itself would (only where it is the console).
  exit_text_.assign(bytes);
  restore::set_ending_bytes(console_on_tty_ ? exit_text_ : std::string());
}

void TerminalDevice::take_input(std::int64_t now) {
  input_.clear();
  // An idle program polls about once a millisecond, each poll a read and a wait. When the
  // wait just ended with nothing to read, the read is left out: bytes that come after it
  // wake the next wait at once, and are read right after it.
  const bool quiet = !input_ready_ && now - waited_at_ < kQuietReadNs;
  const bool ready = input_ready_;
  input_ready_ = false;
  if (!quiet && (!read_pending(fd_, input_) || (ready && input_.empty()))) {
    end_if_hung_up();  // the wait said there was input, and there was none: the end
  }
  decoded_.clear();
  if (!early_keys_.empty()) {
    decoded_.keys.swap(early_keys_);
    early_keys_.clear();
  }
  if (!input_.empty()) {
    decoder_.feed(input_, now, decoded_);
  }
  decoder_.expire(now, decoded_);
}

void TerminalDevice::read_keys(std::vector<std::uint8_t>& out) {
  if (!taken_) {
    return;
  }
  // Right after a wait that found nothing to read, with no key's time due and no signal
  // seen, there is nothing to read or deliver: the polls of an idle pass cost no system
  // call (holding the stops back is two).
  const std::int64_t now = monotonic_ns();
  if (!input_ready_ && now - waited_at_ < kQuietReadNs && now < next_deadline() && g_resized == 0 &&
      early_keys_.empty() && !release_all_keys_ && !job_control::continued()) {
    return;
  }
  const job_control::StopsHeld held;
  take_back_after_stop();
  if (release_all_keys_) {
    release_all_keys_ = false;
    delivery_ = KeyDelivery();
    for (std::uint8_t code = 1; code < 128; ++code) {
      out.push_back(static_cast<std::uint8_t>(code | kit::scan::kReleaseBit));
    }
  }
  forget_resize_before_first_screen();
  const std::int64_t read_at = monotonic_ns();
  take_input(read_at);
  const bool kitty = releases_reported();
  for (const KeyEvent& e : decoded_.keys) {
    keys_down_.take(e, kitty);
    delivery_.deliver(e, kitty, read_at, out);
  }
  // A stop from outside waits for these to come up before it gives the terminal back.
  job_control::set_keys_down(keys_down_.count());
  delivery_.expire(read_at, out);
  take_mouse_reports();
}

void TerminalDevice::take_mouse_reports() {
  // Reports still in flight as the graphics screen went are dropped with it.
  // Nor is a click aimed at the picture while the preview covers it.
  if (!session_.in(SessionState::kMouse) || preview_layout_.side == PreviewSide::kOver) {
    return;
  }
  for (const Reply& reply : decoded_.replies) {
    const std::optional<MouseReport> report = read_mouse_report(reply);
    if (!report) {
      continue;
    }
    kit::MouseInput input;
    input.kind = mouse_kind(report->event);
    input.button = report->button;
    input.at = presenter_->screen_pixel(report->col - 1, report->row - 1);
    input.wheel_x = report->wheel_x;
    input.wheel_y = report->wheel_y;
    input.shift = report->shift;
    mouse_.push_back(input);
  }
}

bool TerminalDevice::reports_mouse() { return taken_ && asks_for_mouse(profile_); }

void TerminalDevice::read_mouse(std::vector<kit::MouseInput>& out) {
  out.insert(out.end(), mouse_.begin(), mouse_.end());
  mouse_.clear();
}

void TerminalDevice::await_releases() {
  // Kitty encodes a release with the flags in force at the key's press: popped before the
  // release comes, it would reach the shell as CSI 13;1:3u.
  const bool kitty = releases_reported();
  if (!taken_ || !kitty) {
    return;
  }
  const std::int64_t deadline = monotonic_ns() + kReleaseWaitNs;
  Decoded got;
  while (keys_down_.any()) {
    const std::int64_t now = monotonic_ns();
    if (now >= deadline) {
      return;
    }
    const bool ready = wait_readable(fd_, deadline - now);
    input_.clear();
    if ((!read_pending(fd_, input_) || (ready && input_.empty())) && hung_up(fd_)) {
      return;  // nothing more will come; the way out goes on
    }
    got.clear();
    decoder_.feed(input_, monotonic_ns(), got);
    for (const KeyEvent& e : got.keys) {
      keys_down_.take(e, kitty);
    }
  }
}

std::int64_t TerminalDevice::now_ns() { return monotonic_ns(); }

std::int64_t TerminalDevice::next_deadline() const {
  return std::min(decoder_.deadline(), delivery_.deadline());
}

void TerminalDevice::wait_until(std::int64_t deadline_ns) {
  const std::int64_t now = monotonic_ns();
  if (!taken_) {
    if (deadline_ns <= now || deadline_ns == kit::kNoDeadline) {
      return;  // with no input to wait for, nothing would end a wait without a deadline
    }
    const timespec ts{static_cast<time_t>(deadline_ns / 1'000'000'000),
                      static_cast<long>(deadline_ns % 1'000'000'000)};
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    return;
  }
  {
    const job_control::StopsHeld held;
    take_back_after_stop();
  }
  // A resize or a continue that came after the look at their flags would go unseen until
  // something else woke the wait, perhaps never: both are held back from the look until the
  // wait lets them in, and one that came meanwhile ends the wait at once.
  const kit::SignalsHeld wakers(wait_signals());
  // A stop that was held back may have come and gone as the stops were let through.
  if (g_resized != 0 || repaint_ || !early_keys_.empty() || release_all_keys_ ||
      job_control::continued()) {
    return;
  }
  const std::int64_t until = std::min(deadline_ns, next_deadline());
  if (until <= now) {
    return;
  }
  sigset_t during = wakers.before();
  sigdelset(&during, SIGWINCH);
  sigdelset(&during, SIGCONT);
  input_ready_ =
      wait_readable(fd_, until == kit::kNoDeadline ? kit::kNoDeadline : until - now, &during);
  waited_at_ = monotonic_ns();
}

}  // namespace vorline::terminal
