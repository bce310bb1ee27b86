#pragma once
// The controlling terminal as the old PC's display and keyboard.
//
// - Display: /dev/tty. While the keyboard is taken both screens are on the terminal's
//   alternate screen with the cursor hidden: mode 20 drawn by a presenter, any other mode the
//   80 x 25 text screen (terminal/text/text_presenter.h), each with the key hints
//   below it where the window has a row to spare. The user's normal screen is not written;
//   once the keyboard is given back, what the text screen gains (the exit sequence's line
//   end and title line) is printed below what it shows (text_transcript.h).
// - Console output: standard output. On the terminal it is shown through the text screen;
//   redirected, it goes out byte for byte while the screens and the keys stay on the
//   terminal.
// - Keyboard: raw mode with signals off. Keys become PC scan codes. Where the terminal speaks
//   the kitty keyboard protocol, presses and releases are exact; elsewhere a key is held
//   while its bytes keep coming (terminal/input/key_delivery.h).
// - Clipboard: OSC 52 where the profile's clipboard route says the terminal takes it
//   (profile/clipboard_route.h), through tmux's or GNU screen's passthrough inside them.
// - Every way out puts the terminal back (terminal/device/restore.h). A stop from outside
//   gives it back too, and after SIGCONT the next device call takes it again and redraws.

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/device.h"
#include "terminal/device/environment.h"
#include "terminal/input/key_decoder.h"
#include "terminal/input/key_delivery.h"
#include "terminal/input/keys_down.h"
#include "terminal/presenters/presenter.h"
#include "terminal/presenters/presenter_table.h"
#include "terminal/profile/terminal_profile.h"
#include "terminal/session/capture_screen.h"
#include "terminal/session/display_plan.h"
#include "terminal/session/session.h"
#include "terminal/session/takeover.h"
#include "terminal/text/hint_line.h"
#include "terminal/text/preview_pane.h"
#include "terminal/text/text_presenter.h"
#include "terminal/text/text_transcript.h"

namespace vorline::terminal {

// The window title shown while the capture screen is up, naming the presenter.
std::string capture_title(PresenterKind kind);

class TerminalDevice final : public kit::Device {
 public:
  // How long the takeover waits at most for the terminal's replies; it ends as soon as the
  // DA1 answer arrives, which every terminal gives.
  static constexpr std::int64_t kProbeTimeoutNs = 1'000'000'000;

  // Where the device reads and writes.
  struct Files {
    int console = 1;    // the console output (standard output, which may be redirected)
    int terminal = -1;  // the terminal to take over; -1: the controlling terminal (/dev/tty)
  };

  // Touches nothing. `env` is what the environment said when the program started; a
  // terminal descriptor in `files` stays the caller's (the device works on a copy).
  TerminalDevice(Environment env, Files files);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  void take_keyboard(bool on) override;
  void present(const kit::Screen& screen) override;
  void write_console(std::string_view bytes) override;
  void set_exit_text(std::string_view bytes) override;
  void read_keys(std::vector<std::uint8_t>& out) override;
  void read_mouse(std::vector<kit::MouseInput>& out) override;
  bool reports_mouse() override;
  std::int64_t now_ns() override;
  void wait_until(std::int64_t deadline_ns) override;
  bool needs_present() override;
  bool can_copy_text() override;
  void copy_text(std::string_view text) override;

  const TerminalProfile& profile() const { return profile_; }

 private:
  // Reads the replies to the burst just sent into `takeover` until it has its DA1 answer,
  // for at most kProbeTimeoutNs; keys typed meanwhile wait in early_keys_.
  void await_answers(Takeover& takeover);
  // The takeover's questions and screens, as the takeover's steps say (session/takeover.h).
  void probe();
  // The terminal reports key releases: the kitty flags are pushed and flag 2 is in force.
  bool releases_reported() const;
  // Text as this terminal can show it: without UTF-8, ASCII only (made in `ascii`).
  std::string_view shown_text(const std::string& text, std::string& ascii) const;
  void take_input(std::int64_t now);
  // The mouse reports among the replies just read, placed on the graphics screen as the
  // presenter shows it, for read_mouse().
  void take_mouse_reports();
  // Before the kitty flags are popped: reads the terminal until every key still down has
  // been released, for at most kReleaseWaitNs. The events read are dropped.
  void await_releases();
  std::int64_t next_deadline() const;
  // A new window size before anything is shown is taken by the first screen; after that
  // the screen is presented again (needs_present()).
  void forget_resize_before_first_screen();
  // What the alternate screen shows now, for the display's plan (session/display_plan.h).
  DisplayNow display_now() const;
  // The alternate screen goes to the graphics screen or to the text screen, as planned.
  void show_graphics(const kit::Screen& screen, std::string& out);
  void show_text(std::string& out);
  // Takes the window size and cell size anew, and changes presenter when the window now
  // holds more or less than before (a pixel presenter needs room for the 320 x 200 screen).
  void take_geometry(const kit::Screen& screen, std::string& out);
  // The capture screen is laid out anew (session/capture_screen.h): what was drawn goes, and
  // a presenter for the part of the window left to the picture draws it whole.
  void lay_out(const CaptureScreen& capture, std::string& out);
  // The preview and the hints, where the layout puts them, once the picture is drawn.
  void draw_beside_picture(const kit::Screen& screen, std::string& out);
  // The presenter of kind_ for `area`, which sends a long frame in parts as it makes it.
  void make_presenter_for(const CellGeometry& area);
  // Keeps the restore bytes up to date with what the presenter has up.
  void update_restore();
  // The kitty keyboard flags on the normal screen, with the restore told how to take them off.
  void push_kitty_flags();
  void send(const std::string& bytes);
  // After a stop (SIGCONT came), at the next device call: takes the terminal again as at the
  // takeover (raw mode, kitty flags) and asks for the screen afresh (needs_present()).
  void take_back_after_stop();
  // A terminal that has gone ends the program as SIGHUP would (also under nohup): every
  // read would find nothing at once, and the program would spin.
  void end_if_hung_up();

  Environment env_;
  Files files_;
  int fd_ = -1;
  termios raw_{};                  // the settings the keyboard is read in
  bool release_all_keys_ = false;  // after a stop: every key was let go meanwhile
  bool taken_ = false;
  Session session_;           // what the terminal is in
  bool text_up_ = false;      // the text presenter draws the alternate screen
  bool handed_back_ = false;  // the keyboard was taken and given back
  // Standard output is this terminal: console output is shown through the text screen.
  bool console_on_tty_ = false;
  std::string exit_text_;
  bool repaint_ = false;  // the terminal was taken back after a stop: present again

  TerminalProfile profile_;
  std::string ascii_hint_;  // the hints in ASCII, where the terminal takes no UTF-8
  std::string ascii_next_hint_;
  CellGeometry geometry_;
  std::unique_ptr<Presenter> presenter_;
  PresenterKind kind_ = PresenterKind::kBlocks;
  TextPresenter text_;
  HintLine hint_;       // below the graphics screen
  HintLine next_hint_;  // below that: text mode's keys, where text mode has no row for them
  PreviewLayout preview_layout_;  // where the preview is, as the capture screen was laid out
  PreviewPane preview_;
  bool graphics_drawn_ = false;  // something of the capture screen is on the alternate screen
  TextTranscript transcript_;
  std::string restore_bytes_;  // as last given to the restore

  KeyDecoder decoder_;
  Decoded decoded_;
  std::string input_;
  KeyDelivery delivery_;
  KeysDown keys_down_;                  // under the kitty protocol: pressed and not yet released
  std::vector<KeyEvent> early_keys_;    // keys typed during the takeover's probe
  std::vector<kit::MouseInput> mouse_;  // read with the keys, for read_mouse()
  // The last wait: when it ended and whether input was waiting then.
  std::int64_t waited_at_ = 0;
  bool input_ready_ = true;
  // A read right after a wait that found nothing can be left out for this long.
  static constexpr std::int64_t kQuietReadNs = 2'000'000;
  std::string frame_;
};

}  // namespace vorline::terminal
