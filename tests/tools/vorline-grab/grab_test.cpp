// vorline-grab: the text it prints for a box equals the file vorline writes after the same
// box, detail, rotation, reversal and A; its errors and their statuses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "kit/keyboard.h"
#include "kit/screen.h"
#include "support/converter_harness.h"

namespace vorline {
namespace {

namespace scan = kit::scan;
using test::TempDir;

// Runs the vorline-grab binary as a child process and checks its exit status and both output
// streams. One parameterised test drives the simulated program with timed key presses, reads from
// its hint where the box stood, then asks vorline-grab for the same box and compares the text with
// the file written. A second feeds it bad arguments and bad pictures, and a last one checks help
// and version. Each test has its own temporary directory, which holds the caught output beside the
// test's other files.
struct RunResult {
  // Stays -1 when the child could not be started or waited for, so no expected status (0, 1 or 2)
  // matches by accident.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs vorline-grab with `args`, its output and errors caught in files of `dir`.
RunResult run_grab(const std::vector<std::string>& args, const TempDir& dir) {
  const std::string out_path = dir.file("grab.out");
  const std::string err_path = dir.file("grab.err");
  const pid_t pid = ::fork();
  if (pid == 0) {
    // O_TRUNC matters because one test calls run_grab twice with the same directory: the second
    // run must not keep the tail of a longer first output.
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child leaves with _exit, not exit, so that it neither flushes stdio buffers copied from
    // the test process nor runs its exit handlers. Status 126 means the catch files did not open,
    // 127 that execv failed.
    if (out < 0 || err < 0) {
      ::_exit(126);
    }
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    // execv takes pointers to non-const char, hence the casts. The pointers borrow from `args`,
    // which outlives the call.
    argv.push_back(const_cast<char*>(VORLINE_GRAB_BINARY));
    for (const std::string& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  RunResult result;
  int wait_status = 0;
  // The catch files are read only after the child has ended, when its output is complete.
  if (pid < 0 || ::waitpid(pid, &wait_status, 0) != pid) {
    return result;
  }
  // A child killed by a signal gives 128 plus the signal number, as in a shell: signal 11 gives
  // 139, which no case expects.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = test::read_file(out_path);
  result.err = test::read_file(err_path);
  return result;
}

// Drops every carriage return, wherever it stands, which turns CR LF line ends into plain LF.
std::string without_cr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// `taps` and `options` must ask for the same thing, once by keys and once on the command line; the
// test relies on that pairing and does not check it.
struct BoxCase {
  const char* name;
  const char* picture;  // in samples/
  double right_ms;      // how long Right and Down are held in capture mode
  double down_ms;
  std::vector<int> taps;  // in text mode, 1 s apart
  std::vector<std::string> options;
};

// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class GrabEqualsTheFile : public ::testing::TestWithParam<BoxCase> {};

TEST_P(GrabEqualsTheFile, ForTheBoxTheProgramGrabbed) {
  const BoxCase& c = GetParam();
  const std::string picture = std::string(VORLINE_SOURCE_DIR) + "/samples/" + c.picture;
  TempDir dir;
  test::SimMachine m;
  std::string last_capture_hint;
  // Only hints with "box at " are kept, so a later hint without it leaves the last position in
  // place.
  m.device.on_present = [&last_capture_hint](const kit::Screen& screen, std::int64_t) {
    if (screen.hint().find("box at ") != std::string::npos) {
      last_capture_hint = screen.hint();
    }
  };
  // All keys are scheduled before run() starts. Right and Down go down at the same moment, so
  // their holds overlap.
  double at = 100;
  if (c.right_ms > 0) {
    m.device.press(at, scan::kRight);
    m.device.release(at + c.right_ms, scan::kRight);
  }
  if (c.down_ms > 0) {
    m.device.press(at, scan::kDown);
    m.device.release(at + c.down_ms, scan::kDown);
  }
  // Enter comes 500 ms after the longer hold ends, when the box has stopped. For "detail_5" that
  // is 100 + 4000 + 500 = 4600; the taps follow at 5600, 6600 and 7600, and the closing Enter at
  // 8600.
  at += std::max(c.right_ms, c.down_ms) + 500;
  m.device.tap(at, scan::kEnter, 150);
  for (const int key : c.taps) {
    at += 1000;
    m.device.tap(at, key, 150);
  }
  m.device.tap(at + 1000, scan::kEnter);
  ASSERT_EQ(m.run({picture, dir.file("out.txt")}), 0);
  const std::string written = test::read_file(dir.file("out.txt"));
  // An assertion, so a missing or short file ends the test before the comparisons.
  ASSERT_EQ(written.size(), 1944U);

  // Where the box was: the capture hint's "box at X,Y".
  const std::size_t place_at = last_capture_hint.find("box at ") + 7;
  // From "box at 12,34 " this takes "12,34", then x "12" and y "34". They stay text, as they go
  // straight back in as arguments.
  const std::string place =
      last_capture_hint.substr(place_at, last_capture_hint.find(' ', place_at) - place_at);
  const std::string x = place.substr(0, place.find(','));
  const std::string y = place.substr(place.find(',') + 1);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {picture, x, y});
  const RunResult lf = run_grab(args, dir);
  EXPECT_EQ(lf.status, 0) << lf.err;
  // Without --crlf the output has bare LF ends, so the file is compared with its carriage returns
  // removed; with --crlf below, it must match byte for byte.
  EXPECT_EQ(lf.out, without_cr(written)) << "box at " << place;
  args.insert(args.begin(), "--crlf");
  const RunResult crlf = run_grab(args, dir);
  EXPECT_EQ(crlf.status, 0) << crlf.err;
  EXPECT_EQ(crlf.out, written) << "box at " << place;
}

// Each Down tap lowers the detail by one from 8, so three pair with --detail=5 and two with -d 6.
// Right and Left add and take one step of rotation, N pairs with --invert and A with --auto. The
// options mix long, short, joined and separate forms on purpose, so each spelling is exercised.
INSTANTIATE_TEST_SUITE_P(
    Table, GrabEqualsTheFile,
    ::testing::Values(BoxCase{"corner", "shaded_scene.pcx", 0, 0, {}, {}},
                      BoxCase{"moved", "shaded_scene.pcx", 2500, 1500, {}, {}},
                      BoxCase{"far_corner", "test_card.pcx", 20000, 20000, {}, {}},
                      BoxCase{"detail_5",
                              "shaded_scene.pcx",
                              4000,
                              800,
                              {scan::kDown, scan::kDown, scan::kDown},
                              {"--detail=5"}},
                      BoxCase{"rotated_right",
                              "test_card.pcx",
                              1200,
                              3000,
                              {scan::kRight, scan::kRight},
                              {"--rotate", "2"}},
                      BoxCase{"rotated_left",
                              "test_card.pcx",
                              6000,
                              0,
                              {scan::kLeft, scan::kLeft, scan::kLeft},
                              {"-r", "-3"}},
                      BoxCase{"inverted", "shaded_scene.pcx", 3000, 3000, {scan::kN}, {"--invert"}},
                      BoxCase{"all_at_once",
                              "test_card.pcx",
                              9000,
                              2000,
                              {scan::kDown, scan::kDown, scan::kLeft, scan::kN},
                              {"-d", "6", "--rotate=-1", "-i"}},
                      BoxCase{"fitted", "shaded_scene.pcx", 5000, 2500, {scan::kA}, {"--auto"}},
                      BoxCase{"fitted_after_all",
                              "test_card.pcx",
                              3000,
                              4000,
                              {scan::kDown, scan::kRight, scan::kN, scan::kA},
                              {"--detail=7", "--rotate=1", "--invert", "--auto"}}),
    test::CaseName());

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;  // "PIC" stands for a real picture
  // 2 for a bad command line, 1 for a picture that cannot be opened or read.
  int status;
  const char* message;  // part of what standard error says
};

// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class GrabRefuses : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(GrabRefuses, WithAClearMessageAndItsStatus) {
  TempDir dir;
  test::write_bytes(dir.file("empty.pcx"), {});
  // Three bytes that begin like a PCX header but stop short, so the refusal differs from that of
  // the empty file.
  test::write_bytes(dir.file("short.pcx"), {10, 5, 1});
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) {
    if (a == "PIC") {
      args.push_back(std::string(VORLINE_SOURCE_DIR) + "/samples/test_card.pcx");
    } else if (a.ends_with(".pcx")) {
      // Names ending in .pcx mean files in the test's directory; "gone.txt" does not, and is
      // passed on as it stands.
      args.push_back(dir.file(a));
    } else {
      args.push_back(a);
    }
  }
  const RunResult r = run_grab(args, dir);
  EXPECT_EQ(r.status, GetParam().status);
  // An error must leave standard output empty, so a redirected result never holds part of a
  // message.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// 241 is the first X past the limit of 240. "1e2" would be 100, inside Y's range, so it is refused
// for its form. The "--" ends the options, which lets "-1" arrive as X instead of as an option.
INSTANTIATE_TEST_SUITE_P(
    Table, GrabRefuses,
    ::testing::Values(
        ErrorCase{"no_arguments", {}, 2, "expected a picture and the box's X and Y"},
        ErrorCase{"no_y", {"PIC", "3"}, 2, "expected a picture"},
        ErrorCase{"too_many", {"PIC", "1", "2", "3"}, 2, "too many arguments"},
        ErrorCase{
            "x_past_the_edge", {"PIC", "241", "0"}, 2, "X wants a whole number from 0 to 240"},
        ErrorCase{"y_not_a_number", {"PIC", "0", "1e2"}, 2, "Y wants a whole number from 0 to 152"},
        ErrorCase{"negative_x", {"PIC", "--", "-1", "0"}, 2, "X wants"},
        ErrorCase{"detail_0", {"--detail=0", "PIC", "0", "0"}, 2, "--detail wants"},
        ErrorCase{"detail_9", {"-d", "9", "PIC", "0", "0"}, 2, "--detail wants"},
        ErrorCase{"rotate_31", {"--rotate=31", "PIC", "0", "0"}, 2, "--rotate wants"},
        ErrorCase{"rotate_empty", {"--rotate=", "PIC", "0", "0"}, 2, "--rotate wants"},
        ErrorCase{"detail_without_value", {"PIC", "0", "0", "--detail"}, 2, "needs a value"},
        ErrorCase{"unknown_long", {"--bright", "PIC", "0", "0"}, 2, "unknown option '--bright'"},
        ErrorCase{"unknown_short", {"-x", "PIC", "0", "0"}, 2, "unknown option '-x'"},
        ErrorCase{"missing_file", {"gone.txt", "0", "0"}, 1, "cannot open"},
        ErrorCase{"empty_file", {"empty.pcx", "0", "0"}, 1, "is not a PCX picture"},
        ErrorCase{"cut_header", {"short.pcx", "0", "0"}, 1, "has no whole PCX header"}),
    test::CaseName());

TEST(Grab, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  const RunResult help = run_grab({"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: vorline-grab [OPTION]... PICTURE.pcx X Y\n"));
  EXPECT_NE(help.out.find("--auto"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const RunResult version = run_grab({"-V"}, dir);
  EXPECT_EQ(version.status, 0);
  // Only the prefix is compared, so the test holds when the version changes.
  EXPECT_TRUE(version.out.starts_with("vorline-grab "));
}

}  // namespace
}  // namespace vorline
