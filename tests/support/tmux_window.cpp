/*
 * Plays the bytes in a tmux server of its own and reads the cells back through shell commands. The
 * frame, a configuration and a small script go into a scratch directory, which is removed at the
 * end whatever the outcome. A detached session runs the script, its pane title is polled until the
 * frame has been taken in, and only then are the cells captured.
 */
#include "support/tmux_window.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vorline::test {

namespace {

// A command that cannot be started gives an empty string, and the exit status is dropped, so
// callers judge by the text alone.
std::string run_and_read(const std::string& command) {
  std::string text;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    pclose(f);
  }
  return text;
}

}  // namespace

std::optional<std::vector<std::string>> show_in_tmux(const std::string& bytes, int cols, int rows) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at once apart, in both directory and server
  // socket.
  const std::string id = "vorline-blocks-" + std::to_string(getpid());
  const fs::path dir = fs::temp_directory_path() / id;
  fs::create_directories(dir);
  std::ofstream(dir / "frame", std::ios::binary) << bytes;
  // A status line would take one of the window's rows.
  std::ofstream(dir / "tmux.conf") << "set -g status off\n";
  // The title is set after the frame in the same stream, so once tmux shows it, tmux has
  // taken in every byte before it.
  std::ofstream(dir / "show.sh") << "cat '" << (dir / "frame").string()
                                 << "'; printf '\\033]2;vorline-done\\033\\\\'; sleep 60\n";
  const std::string tmux = "tmux -L " + id + " -f '" + (dir / "tmux.conf").string() + "'";
  std::optional<std::vector<std::string>> lines;
  if (std::system((tmux + " new-session -d -x " + std::to_string(cols) + " -y " +
                   std::to_string(rows) + " \"sh '" + (dir / "show.sh").string() +
                   "'\" 2>/dev/null")
                      .c_str()) == 0) {
    // At least ten seconds of waiting (500 x 20 ms); after that `lines` stays nullopt.
    for (int tries = 0; tries < 500; ++tries) {
      if (run_and_read(tmux + " display -p '#{pane_title}'") == "vorline-done\n") {
        const std::string text = run_and_read(tmux + " capture-pane -p -e -N");
        lines.emplace();
        std::size_t from = 0;
        for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
          lines->push_back(text.substr(from, nl - from));
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The server leaves its socket behind when killed.
    std::string socket = run_and_read(tmux + " display -p '#{socket_path}'");
    if (!socket.empty() && socket.back() == '\n') socket.pop_back();
    std::system((tmux + " kill-server 2>/dev/null").c_str());
    if (socket.find(id) != std::string::npos) fs::remove(socket);
  }
  fs::remove_all(dir);
  return lines;
}

}  // namespace vorline::test
