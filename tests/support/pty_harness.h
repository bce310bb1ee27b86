#pragma once
// Runs a program in a pseudo-terminal the way a user's terminal would: a fixed window size,
// the program's output read as it comes, keys sent as the terminal would send them, and the
// queries the program asks answered, either as a terminal with the kitty keyboard protocol
// or as one without, and as a terminal that draws sixels or kitty graphics, or neither. While
// reading, it follows what the output does to the terminal's modes (alternate screen, cursor,
// keyboard protocol flags) so a test can check what state the program left the terminal in.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "terminal/presenters/presenter_table.h"

namespace vorline::test {

using std::chrono::milliseconds;

// The emulated terminal answers the graphics questions as a terminal that makes the program
// choose this presenter of the table (terminal/presenters/presenter_table.h): blocks as a
// plain xterm (DA1 without 4, no kitty graphics answer); sixel as xterm -ti vt340 (DA1 with
// 4, XTSMGRAPHICS, CSI 16 t and 14 t); kitty as kitty (the a=q query answered OK, CSI 16 t
// and 14 t); inline images as iTerm2 (it names itself, CSI 16 t and 14 t).
using PtyGraphics = terminal::PresenterKind;

struct PtyOptions {
  std::string program;
  std::vector<std::string> args;  // after the program's name
  int cols = 100;
  int rows = 40;
  int xpixel = 0;  // window size in pixels, as TIOCGWINSZ reports it (0: unknown)
  int ypixel = 0;
  // Answer CSI ? u with the current flags, as a terminal with the kitty keyboard protocol.
  bool kitty = false;
  // With `kitty`: false for a terminal that takes the push but keeps event types (flag 2)
  // off, so that it reports no releases, and says so when asked again.
  bool kitty_releases = true;
  PtyGraphics graphics = PtyGraphics::kBlocks;
  // Answers no question at all (as a link that drops them, or a terminal that knows none).
  bool silent = false;
  // The cell size in pixels the terminal answers to CSI 16 t (with graphics only).
  int cell_w = 10;
  int cell_h = 20;
  std::string term = "xterm-256color";  // TERM in the program's environment
  // What the terminal answers to XTVERSION (CSI > q), as DCS > | text ST; empty: no answer.
  std::string xtversion;
  // More of it, as NAME=value (TMUX, STY, COLORTERM, TERM_PROGRAM(_VERSION),
  // VORLINE_COLOURS and VORLINE_CLIPBOARD are otherwise unset; LC_ALL is C.UTF-8).
  std::vector<std::string> environment;
  // Where the program's standard output goes instead of the terminal (empty: the terminal).
  std::string stdout_path;
  std::string cwd;
  // Typed before the program starts: waiting in the terminal's input when it begins.
  std::string typed_ahead;
  // Signals the program starts with ignored, as nohup starts it with SIGHUP ignored.
  std::vector<int> ignored_signals;
  // Run this in the child instead of the program (then _exit(0)): for driving the device
  // itself in ways the program offers none, such as an uncaught exception.
  std::function<void()> run_in_child;
};

// The terminal's modes as the program's output has set them.
struct TerminalModes {
  bool alternate = false;
  bool cursor_visible = true;
  int kitty_main = 0;  // depth of each screen's keyboard flag stack
  int kitty_alternate = 0;
  int entered_alternate = 0;  // how often the alternate screen was entered
  int kitty_queries = 0;
  int attribute_queries = 0;
  int kitty_graphics_queries = 0;
  // APC and OSC strings other than the window title sent while the normal screen was shown:
  // a terminal that does not know them prints them there, under the user's lines.
  int strings_on_normal_screen = 0;
  // Kitty graphics images sent and not deleted since, by id.
  std::set<int> kitty_images;
  int kitty_transmissions = 0;
  // The window title and the depth of the title stack (CSI 22 t pushes, CSI 23 t pops).
  std::string title;
  int title_depth = 0;
  // Pixel images still up when the alternate screen was last left: kitty images not
  // deleted, or 1 for sixels or inline images drawn and not erased (CSI 2 J) since.
  int images_left_on_leaving = 0;
  bool sixels_up = false;  // sixel or inline images
  // The mouse reporting modes (1000, 1002, 1006) the last change of each left on, and how
  // often one was turned on while the normal screen was shown.
  std::set<int> mouse_modes;
  int mouse_on_normal_screen = 0;
  // Flags in force on the screen now shown.
  int kitty_flags() const;
  std::vector<int> main_stack;
  std::vector<int> alternate_stack;
};

class PtyProcess {
 public:
  explicit PtyProcess(PtyOptions options);  // throws std::runtime_error if it cannot start
  ~PtyProcess();                            // kills the program if it still runs
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return pid_; }
  void send(std::string_view bytes);
  // The terminal stops reading what the program sends (a paused terminal, a stuck link),
  // or reads again: the program's writes fill the pseudo-terminal's buffer and wait.
  void pause_reading(bool paused);
  void signal(int sig);
  // The terminal window closes: the master side of the pseudo-terminal is closed, which
  // hangs the terminal up. Output after that is lost, and the settings can no longer be read.
  void hang_up();
  // The user resizes the window: the program gets SIGWINCH. The pixel size is what
  // TIOCGWINSZ reports from then on (0: unknown).
  void resize(int cols, int rows, int xpixel = 0, int ypixel = 0);

  // Waits until the output from offset `from` on contains `needle`; returns the offset just
  // past it, or nullopt after the timeout.
  std::optional<std::size_t> wait_for(std::string_view needle, std::size_t from = 0,
                                      milliseconds timeout = milliseconds(5000));
  // Waits until `count` occurrences of `needle` follow offset `from`; offset past the last.
  std::optional<std::size_t> wait_for_count(std::string_view needle, int count, std::size_t from,
                                            milliseconds timeout);
  // Waits until the program is stopped (by a signal); false after the timeout.
  bool wait_stopped(milliseconds timeout = milliseconds(5000));
  // The exit status as waitpid() gives it, or nullopt if still running after the timeout.
  std::optional<int> wait_exit(milliseconds timeout = milliseconds(5000));

  std::string output() const;
  std::size_t output_size() const;
  TerminalModes modes() const;
  // The terminal's settings as the program sees them, now and as they were at the start.
  termios settings() const;
  // Sets them, as a shell does with its own while a job is stopped.
  void set_settings(const termios& t);
  const termios& initial_settings() const { return initial_; }
  // What the terminal's input held when the program ended, read after its settings: the
  // bytes a shell would read next.
  std::string left_for_shell() const { return left_for_shell_; }
  // What the terminal's input holds now, taken from it, a line not yet ended too: while the
  // program is stopped, what the shell would read.
  std::string take_input();

 private:
  void read_loop();
  bool paused() const {
    std::lock_guard<std::mutex> lock(mu_);
    return paused_;
  }
  void read_all_sent();    // waits until the reader has taken in all the program sent so far
  void ended(int status);  // waitpid() reported the end
  void scan_locked();      // follows modes and answers queries in newly read output
  // A kitty graphics command (the body of ESC _ G ... ESC \, after the G); appends any
  // answer to `replies`.
  void graphics_command_locked(std::string_view body, std::string& replies);
  std::string csi_reply_locked(const std::string& params, char final_byte);

  PtyOptions options_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  termios initial_{};

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::string out_;
  std::size_t scanned_ = 0;
  TerminalModes modes_;
  int cols_ = 0;  // the window as it is now
  int rows_ = 0;
  bool loading_image_ = false;  // a chunked kitty transmission is under way
  bool stop_ = false;
  bool paused_ = false;  // the terminal reads nothing (pause_reading)
  bool eof_ = false;
  std::uint64_t passes_ = 0;  // the reader's passes, each begun after the last read was taken in
  termios final_{};           // the settings when the program ended
  std::string left_for_shell_;
  std::thread reader_;
};

// Two settings are the same for a user: flags, control characters, speeds.
bool same_settings(const termios& a, const termios& b);

}  // namespace vorline::test
