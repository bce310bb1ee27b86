// Every way out gives the terminal back as it was: ESC, Enter, signals, exceptions, stops from
// outside and their continues, a terminal that closes or reads nothing.

#include <gtest/gtest.h>

#include "program/pty_program.h"

namespace vorline::test {
namespace {

// Whatever way the program ends, the user's screen is as it was, with the exit sequence's
// line end and title line printed below it, and after a key the line that says whether the
// text was written.
TEST_F(PtyTest, TheUserScreenIsKeptOnEveryWayOut) {
  struct Way {
    const char* name;
    bool grab;         // in text mode, else in capture mode
    const char* keys;  // keys that end it, or
    int signal;        // a signal from outside
    bool writes;
    const char* closing;  // the line that says what became of the text, if any
  };
  const std::string written = "vorline: wrote " + text_path().string() + " (24 lines, 1,944 bytes)";
  const Way ways[] = {
      {"escape in capture mode", false, "\x1b", 0, false, "vorline: nothing written"},
      {"escape in text mode", true, "\x1b", 0, false, "vorline: nothing written"},
      {"enter in text mode", true, "\r", 0, true, written.c_str()},
      {"sigterm in capture mode", false, nullptr, SIGTERM, false, nullptr},
      {"sigterm in text mode", true, nullptr, SIGTERM, false, nullptr},
  };
  const std::string before = "$ ls\r\nbands.pcx\r\n$ vorline bands.pcx out.txt\r\n";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::error_code ec;
    fs::remove(text_path(), ec);
    PtyOptions o = options(false);
    PtyProcess p(o);
    wait_capture_screen(p);
    if (way.grab) {
      const std::size_t mark = p.output_size();
      p.send("\r");
      wait_text(p, mark);
      let_go();
    }
    if (way.signal != 0) {
      p.signal(way.signal);
    } else {
      p.send(way.keys);
    }
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
    EXPECT_EQ(fs::exists(text_path()), way.writes);
    const AnsiGrid grid = screen_of(p, o.cols, o.rows, before);
    EXPECT_FALSE(grid.alternate());
    std::string want = "$ ls\r\nbands.pcx\r\n$ vorline bands.pcx out.txt\r\n\r\n" +
                       std::string(kTitleLine) + "\r\n\r\n";
    int rows = 6;
    if (way.closing != nullptr) {
      want += std::string(way.closing) + "\r\n";
      ++rows;
    }
    for (int r = rows; r < o.rows; ++r) want += "\r\n";
    EXPECT_EQ(rows_shown(grid, o.rows), want);
    EXPECT_EQ(grid.cursor_row(), rows);
    EXPECT_EQ(grid.cursor_col(), 0);
  }
}

// A terminal that stops reading (a paused terminal, a stuck ssh link) while a held key keeps
// the program drawing: its writes fill the pseudo-terminal and wait. A signal then still
// ends it within about the restore's second, with the terminal's settings put back and the
// signal's status, instead of staying alive until the terminal reads again.
TEST_F(PtyTest, ATerminalThatReadsNothingDoesNotHoldTheEndingSignal) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    PtyOptions o = options(false);
    o.cols = 200;
    o.rows = 50;
    PtyProcess p(o);
    wait_capture_screen(p);
    p.pause_reading(true);
    hold_legacy(p, "\x1b[C", 100);  // 4 s of moves, far more than the terminal holds
    const auto sent = std::chrono::steady_clock::now();
    p.signal(sig);
    const auto status = p.wait_exit(milliseconds(3000));
    const auto took = std::chrono::steady_clock::now() - sent;
    const termios settings = p.settings();
    p.pause_reading(false);
    ASSERT_TRUE(status) << "still alive 3 s after the signal";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
    EXPECT_LT(took, milliseconds(3000));
    EXPECT_TRUE(same_settings(settings, p.initial_settings()));
  }
}

// A terminal that ignores the alternate screen (GNU screen as Debian ships it, altscreen off)
// keeps the text screen and its hint after the way out: the closing lines must still start
// on a clean line with nothing of the hint left beside or below them.
TEST_F(PtyTest, WithoutAnAlternateScreenTheClosingLinesStartClean) {
  struct Way {
    const char* name;
    const char* keys;  // in text mode: Enter writes, ESC does not
    int signal;
  };
  const Way ways[] = {
      {"enter", "\r", 0},
      {"escape", "\x1b", 0},
      {"sigterm", nullptr, SIGTERM},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::error_code ec;
    fs::remove(text_path(), ec);
    PtyOptions o = options(false);
    o.term = "screen";
    o.environment = {"STY=1234.pts-0.host"};
    PtyProcess p(o);
    wait_capture_screen(p);
    const std::size_t mark = p.output_size();
    p.send("\r");
    wait_text(p, mark);
    let_go();
    if (way.signal != 0) {
      p.signal(way.signal);
    } else {
      p.send(way.keys);
    }
    ASSERT_TRUE(p.wait_exit());
    expect_restored(p);
    // The screen as such a terminal shows it: the switches to and from the alternate screen
    // do nothing.
    std::string out = p.output();
    for (const std::string_view ignored : {"\x1b[?1049h", "\x1b[?1049l"}) {
      for (auto at = out.find(ignored); at != std::string::npos; at = out.find(ignored)) {
        out.erase(at, ignored.size());
      }
    }
    AnsiGrid grid(o.cols, o.rows);
    grid.feed(out);
    int title_row = -1;
    for (int r = 0; r < o.rows; ++r) {
      if (grid.text(r).find("VORLINE v1.0") != std::string::npos) title_row = r;
    }
    ASSERT_GE(title_row, 0) << rows_shown(grid, o.rows);
    EXPECT_EQ(grid.text(title_row), kTitleLine);
    for (int r = title_row + 1; r < o.rows; ++r) {
      const std::string row = grid.text(r);
      EXPECT_TRUE(row.empty() || row.starts_with("vorline: ")) << "row " << r << ": " << row;
    }
  }
}

// The terminal's identity comes from the real takeover burst: its XTVERSION answer, read
// through the terminal, over what the environment says; a multiplexer that names itself
// keeps the pixels away.
TEST_F(PtyTest, TheTerminalNamesItselfInTheTakeoverBurst) {
  struct Case {
    const char* xtversion;  // "": the terminal does not answer
    const char* term;
    const char* name;
    const char* version;
    bool blocks_pixels;
  };
  const Case cases[] = {
      {"kitty(0.26.5)", "xterm-kitty", "kitty", "0.26.5", false},
      {"XTerm(379)", "xterm-256color", "xterm", "379", false},
      {"", "xterm-256color", "xterm", "", false},
      {"tmux 3.3a", "xterm-256color", "tmux", "3.3a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xtversion);
    PtyOptions o = options(false);
    o.xtversion = c.xtversion;
    o.term = c.term;
    o.run_in_child = [c]() noexcept {
      // Only TERM and the answers count here, whatever the tests run in.
      terminal::Environment env = terminal::process_environment();
      env.term_program.clear();
      env.tmux.clear();
      env.sty.clear();
      terminal::TerminalDevice device(env, {});
      device.take_keyboard(true);
      const terminal::TerminalProfile f = device.profile();
      device.take_keyboard(false);
      const bool right = f.identity.name == c.name && f.identity.version == c.version &&
                         f.quirks.blocks_pixels == c.blocks_pixels;
      ::_exit(right ? 0 : 1);
    };
    PtyProcess p(o);
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(p.modes().kitty_main, 0);
  }
}

// The ways out that the program itself never takes, on the device itself: an exception that
// nobody catches (std::terminate), and exit() while the terminal is held (atexit).
TEST_F(PtyTest, AnUncaughtExceptionOrAnExitRestoresTheTerminal) {
  struct Case {
    const char* name;
    void (*end)();
    bool aborts;
  };
  const Case cases[] = {
      {"uncaught exception", [] { throw std::runtime_error("nobody catches this"); }, true},
      {"exit", [] { std::exit(3); }, false},
  };
  for (const bool kitty : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kitty ? ", kitty" : ", legacy"));
      PtyOptions o = options(kitty);
      if (kitty) {
        o.graphics = PtyGraphics::kKitty;  // kitty itself: images to take away too
      }
      const std::string picture = picture_path().string();
      o.run_in_child = [picture, end = c.end]() noexcept {
        terminal::TerminalDevice device(terminal::process_environment(), {});
        kit::Kit kit(device);
        kit.install_key_handler(true);
        kit.set_video_mode(kit::kGraphicsMode);
        kit.show_pcx(picture, 0);
        kit.key_down(kit::scan::kEsc);  // a pause point: the screen is shown
        end();                          // throwing out of noexcept: std::terminate
      };
      PtyProcess p(o);
      if (kitty) {
        ASSERT_TRUE(p.wait_for("\x1b_Ga=t"));
      } else {
        wait_capture_screen(p);
      }
      const auto status = p.wait_exit();
      ASSERT_TRUE(status);
      EXPECT_EQ(p.modes().images_left_on_leaving, 0);
      EXPECT_TRUE(p.modes().kitty_images.empty());
      if (c.aborts) {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT) << *status;
      } else {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3) << *status;
      }
      expect_restored(p);
    }
  }
}

// A failure that reaches the top of the program, as main runs it: the terminal is back
// before the one-line message, so the message stays on the user's screen, and the status
// is 2, whatever was thrown. A program that returns with the keyboard still taken has the
// device give it back after the kit (and the screen it owns) is gone: the terminal is back
// as well, and the sanitizer builds see no read of the kit's screen from there.
TEST_F(PtyTest, AFailureIsReportedAfterTheTerminalIsBack) {
  struct Case {
    const char* name;
    void (*fail)();       // nullptr: the program returns 7, the keyboard still taken
    const char* message;  // nullptr: nothing is printed
    int status;
  };
  const Case cases[] = {
      {"std::exception", [] { throw std::runtime_error("the picture went away"); },
       "vorline: the picture went away", 2},
      {"anything else", [] { throw 42; }, "vorline: stopped by an unknown failure", 2},
      {"a return with the keyboard taken", nullptr, nullptr, 7},
  };
  for (const bool kitty : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kitty ? ", kitty" : ", legacy"));
      PtyOptions o = options(kitty);
      const std::string picture = picture_path().string();
      o.run_in_child = [picture, fail = c.fail]() {
        ::_exit(terminal::run_on_terminal(terminal::process_environment(), {}, [&](kit::Kit& kit) {
          kit.install_key_handler(true);
          kit.set_video_mode(kit::kGraphicsMode);
          kit.show_pcx(picture, 0);
          kit.key_down(kit::scan::kEsc);  // a pause point: the screen is shown
          if (fail != nullptr) {
            fail();
          }
          return 7;
        }));
      };
      PtyProcess p(o);
      wait_capture_screen(p);
      const auto status = p.wait_exit();
      ASSERT_TRUE(status);
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << *status;
      expect_restored(p);
      const std::string out = p.output();
      const std::string tail = out.substr(out.size() - std::min<std::size_t>(out.size(), 200));
      if (c.message == nullptr) {
        EXPECT_EQ(out.find("vorline:"), std::string::npos) << tail;
        continue;
      }
      const std::size_t message = out.rfind(c.message);
      ASSERT_NE(message, std::string::npos) << tail;
      EXPECT_GT(message, out.rfind(kLeaveAlternate));
    }
  }
}

// Every way out, on both kinds of terminal.
struct WayOut {
  const char* name;
  int signal;               // 0: by keys
  const char* legacy_keys;  // keys that end the program in capture mode
  const char* kitty_keys;
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class WaysOut : public PtyTest, public testing::WithParamInterface<std::tuple<WayOut, bool>> {};

TEST_P(WaysOut, RestoreTheTerminal) {
  const auto& [way, kitty] = GetParam();
  PtyProcess p(options(kitty));
  wait_capture_screen(p);
  if (kitty) {
    ASSERT_EQ(p.modes().kitty_alternate, 1);
  }
  ASSERT_EQ(p.modes().mouse_modes, kMouseModes);
  if (way.signal != 0) {
    p.signal(way.signal);
  } else {
    p.send(kitty ? way.kitty_keys : way.legacy_keys);
  }

  const auto status = p.wait_exit();
  ASSERT_TRUE(status) << "still running";
  if (way.signal != 0) {
    EXPECT_TRUE(WIFSIGNALED(*status)) << *status;
    EXPECT_EQ(WTERMSIG(*status), way.signal);
    // Nothing comes after the restore: the output ends with it.
    const std::string out = p.output();
    // The restore ends by printing on the normal screen what the exit sequence would have.
    const std::string tail = (kitty ? "\x1b[<u\x1b[0m\x1b[?1049l\x1b[J\x1b[<u\x1b[?25h"
                                    : "\x1b[0m\x1b[?1049l\x1b[J\x1b[?25h") +
                             std::string("\r\n") + kTitleLine + "\r\n\r\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  } else {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
  expect_restored(p);
}

// Every signal whose default action ends the process: the ones sent from outside, the
// limits' and timers', the real-time ones and the faults.
const WayOut kWays[] = {
    {"escape", 0, "\x1b", "\x1b[27u\x1b[27;1:3u"}, {"sigterm", SIGTERM, nullptr, nullptr},
    {"sighup", SIGHUP, nullptr, nullptr},          {"sigint", SIGINT, nullptr, nullptr},
    {"sigquit", SIGQUIT, nullptr, nullptr},        {"sigpipe", SIGPIPE, nullptr, nullptr},
    {"sigusr1", SIGUSR1, nullptr, nullptr},        {"sigusr2", SIGUSR2, nullptr, nullptr},
    {"sigalrm", SIGALRM, nullptr, nullptr},        {"sigvtalrm", SIGVTALRM, nullptr, nullptr},
    {"sigprof", SIGPROF, nullptr, nullptr},        {"sigxcpu", SIGXCPU, nullptr, nullptr},
    {"sigxfsz", SIGXFSZ, nullptr, nullptr},        {"sigio", SIGIO, nullptr, nullptr},
    {"sigpwr", SIGPWR, nullptr, nullptr},          {"sigstkflt", SIGSTKFLT, nullptr, nullptr},
    {"sigrtmin", SIGRTMIN, nullptr, nullptr},      {"sigrtmax", SIGRTMAX, nullptr, nullptr},
    {"sigsegv", SIGSEGV, nullptr, nullptr},        {"sigbus", SIGBUS, nullptr, nullptr},
    {"sigfpe", SIGFPE, nullptr, nullptr},          {"sigill", SIGILL, nullptr, nullptr},
    {"sigtrap", SIGTRAP, nullptr, nullptr},        {"sigsys", SIGSYS, nullptr, nullptr},
    {"sigabrt", SIGABRT, nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(All, WaysOut, testing::Combine(testing::ValuesIn(kWays), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<WayOut, bool>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "_kitty" : "_legacy");
                         });

// Kitty sends a key's release with the flags in force at its press, whenever the key comes
// up. So on every way out by keys the last key's release, and those of keys held with it,
// come after the program has decided to end; popped too early, the flags would leave them
// for the shell to read as `CSI 27;1:3u`.
TEST_F(PtyTest, NoKeyReleaseIsLeftForTheShell) {
  struct Case {
    const char* name;
    bool to_text_mode;    // grab first (Enter pressed and released at once)
    const char* press;    // the keys that end the program, pressed and held
    const char* release;  // their releases, sent once the program has begun to end
    bool writes;          // the way out writes the text file
  };
  const Case cases[] = {
      {"escape in capture mode", false, "\x1b[27u", "\x1b[27;1:3u", false},
      {"escape in text mode", true, "\x1b[27u", "\x1b[27;1:3u", false},
      {"enter writing the file", true, "\x1b[13u", "\x1b[13;1:3u", true},
      {"escape with an arrow and shift held", false, "\x1b[D\x1b[57441;2u\x1b[27;2u",
       "\x1b[27;2:3u\x1b[57441;2:3u\x1b[1;1:3D", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(text_path(), ec);
    PtyProcess p(options(true));
    wait_capture_screen(p);
    if (c.to_text_mode) {
      const std::size_t mark = p.output_size();
      p.send(kKittyEnter);
      EXPECT_FALSE(wait_text(p, mark).empty());
      let_go();
    }
    // The program acts on the press at once; the keys come up a moment later.
    p.send(c.press);
    std::this_thread::sleep_for(milliseconds(100));
    p.send(c.release);
    const auto status = p.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    expect_restored(p);
    EXPECT_EQ(p.left_for_shell(), "");
    EXPECT_EQ(fs::exists(text_path()), c.writes);
  }
}

// Whether the stop handler has begun (SIGTSTP taken, so held back and no longer pending,
// and the process asleep: in the handler's wait), or has already stopped the process.
bool in_stop_handler_or_stopped(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  char state = '?';
  unsigned long long pending = 0;
  unsigned long long blocked = 0;
  for (std::string line; std::getline(status, line);) {
    const auto mask = [&line] { return std::stoull(line.substr(line.find(':') + 1), nullptr, 16); };
    if (line.rfind("State:", 0) == 0) {
      state = line[line.find_first_not_of(" \t", 6)];
    } else if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      pending |= mask();
    } else if (line.rfind("SigBlk:", 0) == 0) {
      blocked = mask();
    }
  }
  const unsigned long long tstp = 1ULL << (SIGTSTP - 1);
  return state == 'T' || (state == 'S' && (pending & tstp) == 0 && (blocked & tstp) != 0);
}

// A stop from outside while keys are down: their releases come after the stop was sent,
// and are read before the flags go, so the shell that has the terminal meanwhile finds none.
// The keys' presses have been read by the program, or are still unread when the stop comes
// (sent with it): the stop waits for those too.
TEST_F(PtyTest, AStopWaitsForTheKeysDownToComeUp) {
  for (const bool read_first : {true, false}) {
    SCOPED_TRACE(read_first ? "presses read before the stop" : "presses sent with the stop");
    PtyProcess p(options(true));
    ASSERT_TRUE(p.wait_for("box at 0,0"));  // the first frame, whole
    const std::size_t mark = p.output_size();
    p.send("\x1b[C\x1b[B");  // Right and Down held
    if (read_first) {
      ASSERT_TRUE(p.wait_for("1,1", mark));  // the box has moved
    }
    p.signal(SIGTSTP);
    const auto until = std::chrono::steady_clock::now() + milliseconds(5000);
    while (!in_stop_handler_or_stopped(p.pid()) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    std::this_thread::sleep_for(milliseconds(100));  // the keys come up a moment later
    p.send("\x1b[1;1:3C\x1b[1;1:3B");
    ASSERT_TRUE(p.wait_stopped()) << "not stopped";
    EXPECT_TRUE(same_settings(p.settings(), p.initial_settings()));
    EXPECT_EQ(p.take_input(), "");
    EXPECT_EQ(p.modes().kitty_main, 0);

    p.signal(SIGCONT);
    ASSERT_TRUE(p.wait_for(kEnterAlternate, mark));
    let_go();
    p.send("\x1b[27u\x1b[27;1:3u");
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    expect_restored(p);
    EXPECT_EQ(p.left_for_shell(), "");
  }
}

// A stop from outside (kill -TSTP, a background job's SIGTTIN or SIGTTOU, kill -STOP), the
// shell's own settings while the job is stopped, then SIGCONT, as fg sends it.
struct StopCase {
  const char* name;
  int signal;
  bool caught;  // SIGSTOP cannot be: the terminal stays as it was until SIGCONT
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// Stopped in capture mode, or with the grab's text shown (text mode): the same screen comes
// back.
class StopAndContinue : public PtyTest,
                        public testing::WithParamInterface<std::tuple<StopCase, bool, bool>> {};

TEST_P(StopAndContinue, GivesTheTerminalBackAndTakesItAgain) {
  const auto& [stop, kitty, text_mode] = GetParam();
  PtyOptions o = options(kitty);
  if (kitty) {
    o.graphics = PtyGraphics::kKitty;  // images to take away and to send again
  }
  // Terminals that name themselves and keep a title stack: the title goes and comes back too.
  o.xtversion = kitty ? "kitty(0.26.5)" : "XTerm(379)";
  const char* drawn = kitty ? "\x1b_Ga=t" : "\xe2\x96";
  PtyProcess p(o);
  const auto entered = p.wait_for(kEnterAlternate);
  ASSERT_TRUE(entered);
  ASSERT_TRUE(p.wait_for(drawn, *entered));
  if (text_mode) {
    const std::size_t grab = p.output_size();
    p.send(kitty ? kKittyEnter : "\r");
    ASSERT_EQ(wait_text(p, grab), expected_text(0, 0, 8, false, 0));
    let_go();
  }
  const termios raw = p.settings();
  ASSERT_FALSE(same_settings(raw, p.initial_settings()));

  const std::size_t before_stop = p.output_size();
  p.signal(stop.signal);
  ASSERT_TRUE(p.wait_stopped()) << "not stopped";
  if (stop.caught) {
    // Read while it is stopped: the terminal is back exactly as on the way out. (What it
    // wrote before it stopped may still be on its way through the harness's reader.)
    const auto left = p.wait_for(kLeaveAlternate, before_stop);
    ASSERT_TRUE(left) << "the alternate screen was not left";
    EXPECT_TRUE(p.wait_for("\x1b[?25h", *left));
    const TerminalModes m = p.modes();
    EXPECT_FALSE(m.alternate);
    EXPECT_TRUE(m.cursor_visible);
    EXPECT_EQ(m.kitty_main, 0);
    EXPECT_EQ(m.kitty_alternate, 0);
    EXPECT_TRUE(m.kitty_images.empty());
    EXPECT_EQ(m.images_left_on_leaving, 0);
    EXPECT_EQ(m.title_depth, 0);
    EXPECT_TRUE(m.mouse_modes.empty());
    EXPECT_TRUE(same_settings(p.settings(), p.initial_settings()));
    // The program goes on: the title line that ends it is not printed.
    EXPECT_EQ(p.output().find(kTitleLine, before_stop), std::string::npos);
  }
  p.set_settings(p.initial_settings());  // the shell's, while the job is stopped

  const std::size_t mark = p.output_size();
  p.signal(SIGCONT);
  const auto again = p.wait_for(kEnterAlternate, mark);
  ASSERT_TRUE(again) << "the alternate screen is not taken again";
  if (text_mode) {
    EXPECT_EQ(wait_text(p, *again), expected_text(0, 0, 8, false, 0)) << "no redraw";
  } else {
    ASSERT_TRUE(p.wait_for(drawn, *again)) << "no redraw";
  }
  TerminalModes m = p.modes();
  EXPECT_TRUE(m.alternate);
  EXPECT_EQ(m.kitty_main, kitty ? 1 : 0);
  EXPECT_EQ(m.kitty_alternate, kitty ? 1 : 0);
  EXPECT_EQ(m.title_depth, text_mode ? 0 : 1);
  // The mouse is reported again on the capture screen only.
  EXPECT_EQ(m.mouse_modes, text_mode ? std::set<int>{} : kMouseModes);
  EXPECT_TRUE(same_settings(p.settings(), raw)) << "not in raw mode again";

  // The keys work as before: in capture mode the box moves and Enter grabs; in text mode N
  // reverses the text; then Enter writes it.
  std::string want;
  if (text_mode) {
    const std::size_t command = p.output_size();
    p.send(kitty ? "\x1b[110u\x1b[110;1:3u" : "n");
    want = expected_text(0, 0, 8, true, 0);
    EXPECT_EQ(wait_text(p, command), want);
  } else {
    hold_right(p, kitty, milliseconds(200), 6);
    let_go();
    const std::size_t grab = p.output_size();
    p.send(kitty ? kKittyEnter : "\r");
    const auto box = find_box(wait_text(p, grab), 8, false, 0);
    ASSERT_TRUE(box);
    EXPECT_GT(box->x, 0);
    want = expected_text(box->x, 0, 8, false, 0);
  }
  let_go();
  p.send(kitty ? kKittyEnter : "\r");
  const auto status = p.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(read_file(text_path()), want);
  expect_restored(p);
  m = p.modes();
  EXPECT_TRUE(m.kitty_images.empty());
  EXPECT_EQ(m.title_depth, 0);
}

const StopCase kStops[] = {
    {"sigtstp", SIGTSTP, true},
    {"sigttin", SIGTTIN, true},
    {"sigttou", SIGTTOU, true},
    {"sigstop", SIGSTOP, false},
};

INSTANTIATE_TEST_SUITE_P(Stops, StopAndContinue,
                         testing::Combine(testing::ValuesIn(kStops), testing::Bool(),
                                          testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<StopCase, bool, bool>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "_kitty" : "_legacy") +
                                  (std::get<2>(p.param) ? "_text" : "_capture");
                         });

// The terminal window closes under the program: it ends as SIGHUP ends it, also when it was
// started with SIGHUP ignored (nohup), where only the dead terminal tells: every read finds
// nothing at once, and a program that takes that for "no key yet" spins for ever.
TEST_F(PtyTest, AClosedTerminalEndsTheProgramAsAHangup) {
  struct Case {
    const char* name;
    bool nohup;
    bool text_mode;  // the grab's text is shown, capture mode is over
  };
  const Case cases[] = {
      {"capture mode", false, false},
      {"capture mode under nohup", true, false},
      {"text mode under nohup", true, true},
  };
  for (const bool kitty : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kitty ? ", kitty" : ", legacy"));
      PtyOptions o = options(kitty);
      if (c.nohup) {
        o.ignored_signals = {SIGHUP};
      }
      PtyProcess p(o);
      const std::size_t drawn = wait_capture_screen(p);
      if (c.text_mode) {
        p.send(kitty ? kKittyEnter : "\r");
        wait_text(p, drawn);
      }
      p.hang_up();
      const auto status = p.wait_exit(milliseconds(5000));
      ASSERT_TRUE(status) << "still running on a closed terminal";
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
      EXPECT_FALSE(fs::exists(text_path()));
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
          << "a file left beside the picture";
    }
  }
}

}  // namespace
}  // namespace vorline::test
