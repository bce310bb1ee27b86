/*
 * Runs vorline-prep as a child process on files in a throwaway directory and reads its result back
 * as a drawn screen, so that tests can look at pixels and tones. prep_fixture is the whole path:
 * it lists the arguments, run_prep puts the binary in front, run forks and collects status and
 * output, and draw decodes the written file. The other helpers make inputs, look for programs and
 * check the screen.
 */
#pragma once
// What vorline-prep's tests share: files, processes, reading a result back. Built only where
// vorline-prep is.

#ifdef VORLINE_PREP_BINARY

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "bands.h"
#include "dither.h"
#include "equalise.h"
#include "fit.h"
#include "image.h"
#include "kit/pcx.h"
#include "kit/pcx_writer.h"
#include "kit/pending_temporary.h"
#include "kit/screen.h"
#include "options.h"
#include "output_file.h"
#include "prepare.h"
#include "tone.h"
#include "tone_placement.h"

namespace vorline::prep::harness {

namespace fs = std::filesystem;

inline const fs::path kFixtures = fs::path(VORLINE_FIXTURES) / "prep";

// ---------------------------------------------------------------------------------------
// Helpers: files, processes, reading a result back.

inline std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives no bytes, just as an empty file does.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_text(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

// Owns a new directory and removes it with all it holds at the end of its life. It cannot be
// copied, since two owners would remove the same directory.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vorline-prep-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in the buffer itself, so path_ may be taken
    // from it only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    path_ = pattern;
  }
  ~TempDir() {
    // With an error code given, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

  // Sorted, because directory iteration has no set order and tests need a list they can compare.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(path_)) {
      result.push_back(entry.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }

 private:
  fs::path path_;
};

struct RunResult {
  // Stays -1 when fork or waitpid fails, a value that no program's end can give.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program (found on PATH unless the name has a slash) with no standard input,
// collecting its output in files beside the test's other files.
inline RunResult run(const std::vector<std::string>& args, const TempDir& dir) {
  // With files instead of pipes, a program that writes a lot cannot block on a full pipe while the
  // parent sits in waitpid.
  const fs::path out_path = dir / ".stdout";
  const fs::path err_path = dir / ".stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // As in a shell, 126 stands for a failed setup and 127 below for a failed exec. _exit leaves
    // the exit handlers and buffered output copied from the test runner alone.
    if (in < 0 || out < 0 || err < 0) {
      ::_exit(126);
    }
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  RunResult result;
  int wait_status = 0;
  if (pid < 0 || ::waitpid(pid, &wait_status, 0) != pid) {
    return result;
  }
  // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = read_text(out_path);
  result.err = read_text(err_path);
  // Removed so that names() lists what the program left and not these two.
  fs::remove(out_path);
  fs::remove(err_path);
  return result;
}

inline RunResult run_prep(std::vector<std::string> args, const TempDir& dir) {
  args.insert(args.begin(), VORLINE_PREP_BINARY);
  return run(args, dir);
}

// The file as vorline sees it: drawn onto a fresh graphics screen.
inline kit::Screen draw(const std::vector<std::uint8_t>& file) {
  kit::Screen screen;
  screen.set_mode(kit::kGraphicsMode);
  // This records a failure but does not stop the test, so the caller gets the screen back even
  // after a failed decode.
  EXPECT_EQ(kit::draw_pcx(file, screen), kit::PcxDraw::kDrawn);
  return screen;
}

// The grey the palette shows at a pixel, 0 ... 255 (from its 6 bits), and the tone (0 the
// darkest of four) that grey stands for.
inline int shown_grey(const kit::Screen& screen, int x, int y) {
  // Only red is read, which is enough where the entry is a grey. The highest 6-bit value, 63,
  // gives 252.
  return screen.palette()[static_cast<std::size_t>(screen.get_pixel(x, y))].r * 4;
}
// Four bands of 64: the 6-bit greys 0, 21, 42 and 63 become 0, 84, 168 and 252, tones 0 to 3.
inline int tone(const kit::Screen& screen, int x, int y) { return shown_grey(screen, x, y) / 64; }

// Runs vorline-prep on a fixture and draws the result; fails the test if the run fails.
inline kit::Screen prep_fixture(const std::string& fixture, const std::vector<std::string>& options,
                                const TempDir& dir) {
  std::vector<std::string> args = options;
  args.push_back((kFixtures / fixture).string());
  args.push_back((dir / "out.pcx").string());
  const RunResult result = run_prep(args, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  // Any text on standard error fails the test, even when the status is 0.
  EXPECT_EQ(result.err, "");
  return draw(read_bytes(dir / "out.pcx"));
}

// Every pixel outside [x0, x1) x [y0, y1) is black.
inline bool black_outside(const kit::Screen& screen, int x0, int y0, int x1, int y1) {
  for (int y = 0; y < kit::kScreenHeight; ++y) {
    for (int x = 0; x < kit::kScreenWidth; ++x) {
      const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      // Black means colour index 0 here; the palette is not looked at.
      if (!inside && screen.get_pixel(x, y) != 0) {
        return false;
      }
    }
  }
  return true;
}

inline std::optional<std::string> find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) {
    return std::nullopt;
  }
  std::string dirs = path;
  std::size_t start = 0;
  // The <= lets an empty last element be tried: for "/bin:" start reaches 5, the string's size. An
  // empty element leaves the bare name, which is looked up in the current directory.
  while (start <= dirs.size()) {
    // After the last colon find gives npos, which min turns into the string's end.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
    start = end + 1;
  }
  return std::nullopt;
}

// Four bytes a pixel in the order r, g, b, a; a width or height of 0 gives an image without bytes.
inline RgbaImage solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                       std::uint8_t a = 255) {
  RgbaImage image{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    image.rgba.insert(image.rgba.end(), {r, g, b, a});
  }
  return image;
}

}  // namespace vorline::prep::harness

#endif  // VORLINE_PREP_BINARY
