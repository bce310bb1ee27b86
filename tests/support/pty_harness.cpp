/*
 * Runs a program on a pseudo-terminal and plays the terminal at its other end, recording output,
 * answering queries and tracking modes. The constructor opens the pty, forks and starts the reader
 * thread; there read_loop appends to out_, and scan_locked turns complete sequences into changes
 * of modes_ and replies. The test's thread waits on cv_, and mu_ guards the output, modes and
 * flags the two threads share. wait_exit and wait_stopped reap the child; ended then saves what it
 * left in the terminal and closes slave_, which lets the reader come to the end.
 */
#include "support/pty_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace vorline::test {

namespace {

// Reports errno, so it must be called straight after the call that failed.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

// Each screen has its own stack of keyboard flags, as in the kitty protocol. The last one pushed
// is in force, and an empty stack means 0.
int TerminalModes::kitty_flags() const {
  const std::vector<int>& s = alternate ? alternate_stack : main_stack;
  return s.empty() ? 0 : s.back();
}

PtyProcess::PtyProcess(PtyOptions options) : options_(std::move(options)) {
  cols_ = options_.cols;
  rows_ = options_.rows;
  // O_NOCTTY keeps this from becoming the test runner's controlling terminal. O_CLOEXEC keeps the
  // master out of the program, where an open copy would hold the terminal up after hang_up closes
  // this one.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    fail("posix_openpt");
  }
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    fail("grantpt");
  }
  const char* slave_name = ::ptsname(master_);
  if (slave_name == nullptr) {
    fail("ptsname");
  }
  // ptsname returns a buffer that a later call may overwrite, hence the copy.
  const std::string slave_path = slave_name;
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(options_.cols);
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  ws.ws_xpixel = static_cast<unsigned short>(options_.xpixel);
  ws.ws_ypixel = static_cast<unsigned short>(options_.ypixel);
  // Set before the fork, so the program finds the right size at its first look.
  if (::ioctl(master_, TIOCSWINSZ, &ws) != 0) {
    fail("TIOCSWINSZ");
  }
  // The harness keeps the terminal open itself, so its settings stay as the program left
  // them after it ends (the last close would reset them).
  slave_ = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    fail("open slave");
  }
  // Taken before the fork, when the program cannot have changed anything yet.
  if (::tcgetattr(slave_, &initial_) != 0) {
    fail("tcgetattr");
  }

  if (!options_.typed_ahead.empty()) {
    // Written before the fork, so the bytes already wait in the terminal's input when the program
    // first reads.
    const ssize_t w = ::write(master_, options_.typed_ahead.data(), options_.typed_ahead.size());
    if (w != static_cast<ssize_t>(options_.typed_ahead.size())) {
      fail("typing ahead");
    }
  }

  std::vector<std::string> argv_storage;
  argv_storage.push_back(options_.program);
  for (const std::string& a : options_.args) {
    argv_storage.push_back(a);
  }
  // These point into argv_storage, which must not grow from here on, or the strings would move.
  std::vector<char*> argv;
  argv.reserve(argv_storage.size() + 1);
  for (std::string& a : argv_storage) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) {
    fail("fork");
  }
  if (pid_ == 0) {
    // The child: a session of its own with the pty as its controlling terminal.
    ::setsid();
    ::close(slave_);
    // Opened anew after setsid and without O_NOCTTY: on Linux that alone makes it the new
    // session's controlling terminal, and the ioctl below asks for it outright.
    const int slave = ::open(slave_path.c_str(), O_RDWR);
    if (slave < 0) {
      ::_exit(126);
    }
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    // Only standard output goes to the file; input and errors stay on the terminal.
    if (!options_.stdout_path.empty()) {
      const int out = ::open(options_.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
      }
    }
    // If the open gave 0, 1 or 2, the descriptor is itself one of the standard three and must stay
    // open.
    if (slave > 2) {
      ::close(slave);
    }
    if (!options_.cwd.empty() && ::chdir(options_.cwd.c_str()) != 0) {
      ::_exit(126);
    }
    // As a terminal starts a shell: every signal at its default action and none blocked,
    // whatever the test runner was started with (a background job ignores SIGINT).
    for (int sig = 1; sig < NSIG; ++sig) {
      ::signal(sig, SIG_DFL);
    }
    // This has to follow the loop above, which would undo it. An ignored signal stays ignored
    // across exec, while a handler would not survive it.
    for (const int sig : options_.ignored_signals) {
      ::signal(sig, SIG_IGN);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Signals that dump core must not leave core files behind.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::setenv("TERM", options_.term.c_str(), 1);
    ::unsetenv("TMUX");
    ::unsetenv("STY");
    // What the tests run in says nothing of this terminal's colours, name or clipboard.
    for (const char* name : {"COLORTERM", "TERM_PROGRAM", "TERM_PROGRAM_VERSION", "VORLINE_COLOURS",
                             "VORLINE_CLIPBOARD"}) {
      ::unsetenv(name);
    }
    // A UTF-8 locale, as a terminal's shell usually has, whatever the tests run in.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // Done last, so that a test's own variables win over those set and cleared above. putenv keeps
    // the pointer instead of copying, and options_ lives on in the child until exec.
    for (const std::string& v : options_.environment) {
      ::putenv(const_cast<char*>(v.c_str()));
    }
    // Test code can run in place of a program. The _exit after it keeps the child from running on
    // into the test runner's own code and exit handlers.
    if (options_.run_in_child) {
      options_.run_in_child();
      ::_exit(0);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Started after the fork, so the child cannot inherit mu_ locked by a reader that does not exist
  // there.
  reader_ = std::thread([this] { read_loop(); });
}

// Reaps the program, killing it first if it still runs. The reader is joined before master_ is
// closed, as it would otherwise poll a closed descriptor, or one whose number is in use again.
PtyProcess::~PtyProcess() {
  if (!wait_exit(milliseconds(0))) {
    ::kill(pid_, SIGKILL);
    wait_exit(milliseconds(5000));
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  if (reader_.joinable()) {
    reader_.join();
  }
  if (slave_ >= 0) {
    ::close(slave_);
  }
  if (master_ >= 0) {
    ::close(master_);
  }
}

// Closing the master is what makes the kernel send SIGHUP to the program. The reader uses master_,
// so it is stopped first; after that nobody else would set eof_, and without it ended would wait
// out its full timeout.
void PtyProcess::hang_up() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  reader_.join();
  ::close(master_);
  master_ = -1;
  std::lock_guard<std::mutex> lock(mu_);
  eof_ = true;
  cv_.notify_all();
}

// While paused, output fills the pty until the program's writes block, as on a terminal that
// hangs. The reader looks at the flag once a pass, so one more read may still go through after
// this returns.
void PtyProcess::pause_reading(bool paused) {
  std::lock_guard<std::mutex> lock(mu_);
  paused_ = paused;
}

// A write may take only part of the bytes, so the loop goes on with the rest. An error other than
// an interruption drops what is left without a word to the caller.
void PtyProcess::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(master_, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
}

void PtyProcess::signal(int sig) { ::kill(pid_, sig); }

// The ioctl makes the kernel send SIGWINCH to the program when the size changes. cols_ and rows_
// are changed before it, so a size query sent in answer to the signal gets the new size.
void PtyProcess::resize(int cols, int rows, int xpixel, int ypixel) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    cols_ = cols;
    rows_ = rows;
  }
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_xpixel = static_cast<unsigned short>(xpixel);
  ws.ws_ypixel = static_cast<unsigned short>(ypixel);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

// Follows images by id without decoding them. It runs with mu_ held and only appends to replies,
// which scan_locked writes out at its end.
void PtyProcess::graphics_command_locked(std::string_view body, std::string& replies) {
  // Keys up to ';', comma-separated k=v.
  const std::string_view keys = body.substr(0, body.find(';'));
  // The protocol's defaults: a command without a transmits, and a delete without d is aimed at all
  // placements.
  char action = 't';
  char what = 'a';
  int id = 0;
  bool more = false;
  std::size_t at = 0;
  while (at < keys.size()) {
    std::size_t end = keys.find(',', at);
    if (end == std::string_view::npos) {
      end = keys.size();
    }
    const std::string_view kv = keys.substr(at, end - at);
    // The length test also makes value[0] below valid.
    if (kv.size() >= 3 && kv[1] == '=') {
      const std::string value(kv.substr(2));
      switch (kv[0]) {
        case 'a':
          action = value[0];
          break;
        case 'd':
          what = value[0];
          break;
        case 'i':
          id = std::atoi(value.c_str());
          break;
        case 'm':
          more = value == "1";
          break;
        default:
          break;
      }
    }
    at = end + 1;
  }
  // Continuation chunks carry no action, so without this the default 't' would count each one as
  // another transmission under id 0.
  if (loading_image_) {
    // A continuation chunk: only m (and q) are given.
    loading_image_ = more;
    return;
  }
  switch (action) {
    case 'q':
      ++modes_.kitty_graphics_queries;
      // The query is counted on every kind of terminal but answered only by a kitty one.
      if (options_.graphics == PtyGraphics::kKitty) {
        replies += "\x1b_Gi=" + std::to_string(id) + ";OK\x1b\\";
      }
      break;
    case 't':
    case 'T':
      if (options_.graphics == PtyGraphics::kKitty) {
        modes_.kitty_images.insert(id);
        ++modes_.kitty_transmissions;
      }
      loading_image_ = more;
      break;
    case 'd':
      // Only the upper-case forms free images. The lower-case ones take away placements, which are
      // not tracked here, so they change nothing.
      if (what == 'A') {
        modes_.kitty_images.clear();
      } else if (what == 'I') {
        modes_.kitty_images.erase(id);
      }
      break;
    default:
      break;
  }
}

// Gives the reply to one CSI query, or an empty string where this terminal has none. Pixel sizes
// are cells times cell size: 80 columns of 10 pixels give a width of 800.
std::string PtyProcess::csi_reply_locked(const std::string& params, char final_byte) {
  const PtyGraphics g = options_.graphics;
  const std::string w = std::to_string(cols_ * options_.cell_w);
  const std::string h = std::to_string(rows_ * options_.cell_h);
  if (final_byte == 'c' && (params.empty() || params == "0")) {
    ++modes_.attribute_queries;
    // The 4 in this list announces sixel graphics; the two replies below leave it out.
    if (g == PtyGraphics::kSixel) {
      return "\x1b[?63;1;2;4;6;9;15;16;22;28c";
    }
    return options_.kitty || g == PtyGraphics::kKitty ? "\x1b[?62;c"
                                                      : "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  }
  if (final_byte == 'S' && g == PtyGraphics::kSixel) {
    // Item 1 asks for the number of colour registers and item 2 for the largest sixel image. The 0
    // after the item number in the reply means success.
    if (params == "?1;1;0") {
      return "\x1b[?1;0;1024S";
    }
    if (params == "?2;1;0") {
      return "\x1b[?2;0;" + w + ";" + h + "S";
    }
  }
  if (final_byte == 't' && g != PtyGraphics::kBlocks) {  // every pixel terminal
    // 16 asks for the size of a cell and 14 for that of the text area, in pixels. The replies
    // begin with 6 and 4 and give the height before the width.
    if (params == "16") {
      return "\x1b[6;" + std::to_string(options_.cell_h) + ";" + std::to_string(options_.cell_w) +
             "t";
    }
    if (params == "14") {
      return "\x1b[4;" + h + ";" + w + "t";
    }
  }
  // 22;0 saves the title and 23;0 restores it, so a depth of 0 at the end means they balanced, and
  // a negative one means a restore too many.
  if (final_byte == 't' && params == "22;0") {
    ++modes_.title_depth;
  } else if (final_byte == 't' && params == "23;0") {
    --modes_.title_depth;
  }
  return {};
}

// The reader thread's body, which runs until stop_ is set or the terminal comes to its end. The
// poll waits at most 10 ms, so a stop or a pause is noticed soon even when the program is silent.
void PtyProcess::read_loop() {
  char buf[65536];
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stop_) {
        return;
      }
      // A new pass means that whatever the pass before it read has been scanned; read_all_sent
      // relies on this.
      ++passes_;
      cv_.notify_all();
    }
    if (paused()) {
      std::this_thread::sleep_for(milliseconds(10));
      continue;
    }
    pollfd pfd{master_, POLLIN, 0};
    if (::poll(&pfd, 1, 10) <= 0) {
      continue;
    }
    const ssize_t r = ::read(master_, buf, sizeof buf);
    if (r < 0 && errno == EINTR) {
      continue;
    }
    std::lock_guard<std::mutex> lock(mu_);
    if (r <= 0) {
      // EIO: every copy of the terminal is closed and all it was sent has been read.
      eof_ = true;
      cv_.notify_all();
      return;
    }
    out_.append(buf, static_cast<std::size_t>(r));
    scan_locked();
    cv_.notify_all();
  }
}

// Goes through the output added since scanned_, with mu_ held. An incomplete sequence leaves
// scanned_ at its ESC, so the next read takes it up from the start, and one split over two reads
// still counts once.
void PtyProcess::scan_locked() {
  std::string replies;
  while (scanned_ < out_.size()) {
    const std::size_t esc = out_.find('\x1b', scanned_);
    if (esc == std::string::npos) {
      scanned_ = out_.size();
      break;
    }
    if (esc + 1 >= out_.size()) {
      scanned_ = esc;
      break;
    }
    if (out_[esc + 1] == '_' || out_[esc + 1] == ']' || out_[esc + 1] == 'P') {
      // A string: APC (kitty graphics), OSC (the title), DCS (a sixel image), up to ST; an
      // OSC may end with BEL.
      std::size_t end = out_.find("\x1b\\", esc + 2);
      std::size_t len = 2;
      if (out_[esc + 1] == ']') {
        const std::size_t bel = out_.find('\a', esc + 2);
        // npos is larger than any position, so a BEL also ends the string when no ST has come. A
        // BEL beyond the ST belongs to later output.
        if (bel != std::string::npos && bel < end) {
          end = bel;
          len = 1;
        }
      }
      if (end == std::string::npos) {
        scanned_ = esc;  // wait for the rest of the string
        break;
      }
      const std::string_view body = std::string_view(out_).substr(esc + 2, end - esc - 2);
      // Graphics and other strings sent here would reach the shell's own screen, so they are
      // counted; the title strings, 0 and 2, are let through.
      if (!modes_.alternate && (out_[esc + 1] == '_' || out_[esc + 1] == ']') &&
          !body.starts_with("2;") && !body.starts_with("0;")) {
        ++modes_.strings_on_normal_screen;
      }
      if (out_[esc + 1] == '_' && !body.empty() && body[0] == 'G') {
        graphics_command_locked(body.substr(1), replies);
      } else if (out_[esc + 1] == 'P' && options_.graphics == PtyGraphics::kSixel &&
                 body.find('q') != std::string_view::npos) {
        modes_.sixels_up = true;
      } else if (out_[esc + 1] == ']' && options_.graphics == PtyGraphics::kInlineImages &&
                 body.starts_with("1337;File=")) {
        modes_.sixels_up = true;
      } else if (out_[esc + 1] == ']' && (body.starts_with("2;") || body.starts_with("0;"))) {
        modes_.title = std::string(body.substr(2));
      }
      scanned_ = end + len;
      continue;
    }
    if (out_[esc + 1] != '[') {
      scanned_ = esc + 1;
      continue;
    }
    std::size_t i = esc + 2;
    // Parameter and intermediate bytes lie from 0x20 to 0x3F, so the first byte outside that range
    // is the final one.
    while (i < out_.size() && static_cast<unsigned char>(out_[i]) >= 0x20 &&
           static_cast<unsigned char>(out_[i]) <= 0x3F) {
      ++i;
    }
    if (i >= out_.size()) {
      scanned_ = esc;  // wait for the rest of the sequence
      break;
    }
    if (out_[i] == '\x1b') {
      scanned_ = i;  // cut short: as in a terminal, an ESC starts a new sequence
      continue;
    }
    const std::string params = out_.substr(esc + 2, i - esc - 2);
    const char final_byte = out_[i];
    scanned_ = i + 1;
    // Pushes and pops act on the stack of the screen in use, so flags pushed on one screen and
    // popped on the other show up as entries left over.
    std::vector<int>& stack = modes_.alternate ? modes_.alternate_stack : modes_.main_stack;
    if (final_byte == 'u' && params == "?") {
      ++modes_.kitty_queries;
      if (options_.kitty) {
        // Without releases, bit 2 (reporting event types) is masked out as if the terminal did not
        // know it: flags 3 are answered as 1.
        const int flags = modes_.kitty_flags() & (options_.kitty_releases ? ~0 : ~2);
        replies += "\x1b[?" + std::to_string(flags) + "u";
      }
    } else if (final_byte == 'u' && !params.empty() && params[0] == '>') {
      stack.push_back(std::atoi(params.c_str() + 1));
    } else if (final_byte == 'u' && !params.empty() && params[0] == '<') {
      // The count is 1 when none is given, and popping more than the stack holds just empties it.
      const int n = params.size() > 1 ? std::atoi(params.c_str() + 1) : 1;
      for (int k = 0; k < n && !stack.empty(); ++k) {
        stack.pop_back();
      }
    } else if (final_byte == 'q' && params == ">" &&
               (!options_.xtversion.empty() || options_.graphics == PtyGraphics::kInlineImages)) {
      const std::string name = options_.xtversion.empty() ? "iTerm2 3.5.0" : options_.xtversion;
      replies += "\x1bP>|" + name + "\x1b\\";
    } else if (final_byte == 'c' || final_byte == 'S' || final_byte == 't') {
      replies += csi_reply_locked(params, final_byte);
    } else if ((final_byte == 'h' || final_byte == 'l') && params == "?1049") {
      const bool on = final_byte == 'h';
      // Only a real change of screen counts; a second ?1049h in a row does not.
      if (on && !modes_.alternate) {
        ++modes_.entered_alternate;
      }
      if (!on && modes_.alternate) {
        // Counted at the moment of leaving, as a later deletion would come too late. Kitty images
        // count one each, and sixel or inline images count one together.
        modes_.images_left_on_leaving =
            static_cast<int>(modes_.kitty_images.size()) + (modes_.sixels_up ? 1 : 0);
        modes_.sixels_up = false;  // the alternate screen goes with them
      }
      modes_.alternate = on;
    } else if (final_byte == 'J' && params == "2") {
      // Erasing the screen wipes sixel and inline images with the cells they cover. The kitty
      // images stay listed until they are deleted by command.
      modes_.sixels_up = false;
    } else if ((final_byte == 'h' || final_byte == 'l') && params == "?25") {
      modes_.cursor_visible = final_byte == 'h';
    } else if ((final_byte == 'h' || final_byte == 'l') &&
               (params == "?1000" || params == "?1002" || params == "?1006")) {
      // substr drops the '?'. The condition above lets only three numbers through, so stoi cannot
      // throw.
      const int mode = std::stoi(params.substr(1));
      if (final_byte == 'h') {
        modes_.mouse_modes.insert(mode);
        modes_.mouse_on_normal_screen += modes_.alternate ? 0 : 1;
      } else {
        modes_.mouse_modes.erase(mode);
      }
    }
  }
  modes_.kitty_main = static_cast<int>(modes_.main_stack.size());
  modes_.kitty_alternate = static_cast<int>(modes_.alternate_stack.size());
  if (!replies.empty() && !options_.silent) {
    // A terminal answers in order, right away.
    const ssize_t w = ::write(master_, replies.data(), replies.size());
    (void)w;
  }
}

// Returns the offset just past the match, which can be given as from to the next wait so that the
// same output is not matched twice; nothing on a timeout.
std::optional<std::size_t> PtyProcess::wait_for(std::string_view needle, std::size_t from,
                                                milliseconds timeout) {
  return wait_for_count(needle, 1, from, timeout);
}

std::optional<std::size_t> PtyProcess::wait_for_count(std::string_view needle, int count,
                                                      std::size_t from, milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  std::optional<std::size_t> found;
  cv_.wait_for(lock, timeout, [&] {
    // Each wake-up searches again from the start, so a needle split over two reads is found.
    // Matches do not overlap: "aa" is found twice in "aaaa", and the result is then 4.
    std::size_t pos = from;
    for (int k = 0; k < count; ++k) {
      const std::size_t at = out_.find(needle, pos);
      if (at == std::string::npos) {
        return false;
      }
      pos = at + needle.size();
    }
    found = pos;
    return true;
  });
  return found;
}

// Gives the raw wait status, to be taken apart with WIFEXITED and its kin. A child can be reaped
// only once, so the status is kept for later calls. The clock is looked at after waitpid, so a
// timeout of 0 still checks once.
std::optional<int> PtyProcess::wait_exit(milliseconds timeout) {
  if (status_) {
    return status_;
  }
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      ended(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= end) {
      return std::nullopt;
    }
    ::usleep(2000);
  }
}

void PtyProcess::ended(int status) {
  status_ = status;
  // The settings as the program left them, then the harness's own copy of the terminal is
  // closed: the reader sees the end once it has read everything the program wrote.
  ::tcgetattr(slave_, &final_);
  // What the program left unread would go to the shell next. It can be read only through slave_,
  // so this comes before the close.
  left_for_shell_ = take_input();
  ::close(slave_);
  slave_ = -1;
  std::unique_lock<std::mutex> lock(mu_);
  // A terminal that reads nothing never gets to the end.
  cv_.wait_for(lock, paused_ ? milliseconds(0) : milliseconds(5000), [&] { return eof_; });
}

// WUNTRACED makes waitpid report a stop as well as an end. False means that the program ended or
// did not stop in time; a wait_exit(0) afterwards tells which, as an end has been recorded by
// then.
bool PtyProcess::wait_stopped(milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (r == pid_ && WIFSTOPPED(status)) {
      read_all_sent();
      return true;
    }
    if (r == pid_) {
      ended(status);  // it ended instead
      return false;
    }
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    ::usleep(2000);
  }
}

// Tries up to 5000 times, about five seconds, and then returns all the same, as when a paused
// reader leaves output waiting.
void PtyProcess::read_all_sent() {
  // The program, stopped, sends nothing more. Once nothing is left to read, the reader's next
  // pass begins after it has taken in whatever its last read got.
  for (int i = 0; i < 5000; ++i) {
    std::uint64_t seen = 0;
    {
      std::lock_guard<std::mutex> lock(mu_);
      seen = passes_;
    }
    pollfd pfd{master_, POLLIN, 0};
    if (::poll(&pfd, 1, 0) == 0) {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait_for(lock, milliseconds(1000), [&] { return passes_ != seen || eof_; });
      return;
    }
    ::usleep(1000);
  }
}

// Goes through the harness's own descriptor, so it works only until the program's end has been
// noticed and slave_ closed.
void PtyProcess::set_settings(const termios& t) { ::tcsetattr(slave_, TCSANOW, &t); }

std::string PtyProcess::take_input() {
  // The terminal's own copy, non-canonical for a moment, gives it all without waiting.
  std::string got;
  termios was{};
  if (::tcgetattr(slave_, &was) != 0) {
    return got;
  }
  termios raw = was;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // With VMIN and VTIME both 0 a read returns 0 at once when nothing waits, which ends the loop.
  // Canonical mode would hold back a line that has no newline yet.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(slave_, TCSANOW, &raw) == 0) {
    char buf[4096];
    ssize_t r = 0;
    while ((r = ::read(slave_, buf, sizeof buf)) > 0) {
      got.append(buf, static_cast<std::size_t>(r));
    }
    ::tcsetattr(slave_, TCSANOW, &was);
  }
  return got;
}

// A copy, because the reader may append to out_ and move its storage once the lock is released.
std::string PtyProcess::output() const {
  std::lock_guard<std::mutex> lock(mu_);
  return out_;
}

std::size_t PtyProcess::output_size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return out_.size();
}

TerminalModes PtyProcess::modes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return modes_;
}

// Read from the terminal while the program runs; after its end slave_ is closed, and the settings
// saved by ended are given instead.
termios PtyProcess::settings() const {
  if (status_) {
    return final_;
  }
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

// Compared field by field, since padding in the structure may differ between equal settings. The
// speeds go through their functions, because systems store them differently.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace vorline::test
