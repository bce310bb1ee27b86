// The whole program on the simulated machine: the help path, the exit sequence, text mode's
// keys and the two key mends (Enter held over from the grab, one tap acting once).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/keyboard.h"
#include "kit/sim_device.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

namespace scan = kit::scan;
using test::SimMachine;
using test::TempDir;

const char kHelpText[] =
    "usage: vorline image.pcx filename.txt\r\n"
    "\r\n"
    "VORLINE v1.0 - text art from PCX pictures, by the vorline developers\r\n"
    "\r\n"
    "CAPTURE MODE:\r\n"
    "Use arrow keys to move box.\r\n"
    "Press Enter to grab image\r\n"
    "Press ESC to quit\r\n"
    "\r\n"
    "TEXT MODE:\r\n"
    "U/D arrow....adjust detail\r\n"
    "L/R arrow....change characters\r\n"
    "N............reverse image\r\n"
    "Enter........write text file\r\n"
    "Space........reclip image\r\n"
    "ESC..........exit program\r\n";

struct HelpCase {
  const char* name;
  // Prepares the picture argument in `dir`; empty means no arguments at all.
  std::function<std::string(const TempDir& dir)> picture;
  // The line on standard error after the help text, from the picture argument.
  std::function<std::string(const std::string& picture)> line;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpPathTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpPathTest, PrintsHelpAndEndsWithStatusOneTouchingNothing) {
  TempDir dir;
  SimMachine m;
  const std::string picture = GetParam().picture(dir);
  ::testing::internal::CaptureStderr();
  const int status = picture.empty() ? m.run({}) : m.run({picture, dir.file("out.txt")});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(m.device.console(), kHelpText);
  EXPECT_EQ(err, GetParam().line(picture));
  EXPECT_EQ(m.device.takeovers(), 0);
  EXPECT_EQ(m.kit.get_video_mode(), kit::kColorTextMode);
  EXPECT_EQ(m.kit.screen().mode_epoch(), 0u);
  EXPECT_FALSE(test::exists(dir.file("out.txt")));
}

// A file of `name` in `dir` holding `bytes` and a few more, as a picture of that format
// starts.
std::function<std::string(const TempDir&)> file_of(const char* name, std::string bytes) {
  return [name, bytes](const TempDir& d) {
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    data.resize(data.size() + 32, 0);
    test::write_bytes(d.file(name), data);
    return d.file(name);
  };
}

std::function<std::string(const std::string&)> says(const std::string& what) {
  return [what](const std::string& picture) { return "vorline: " + picture + what + "\n"; };
}

// "vorline: P is a FORMAT picture, not PCX; `vorline-prep P P.pcx` makes one".
std::function<std::string(const std::string&)> prep_advice(const char* format) {
  return [format](const std::string& picture) {
    const std::string pcx = picture.substr(0, picture.rfind('.')) + ".pcx";
    return "vorline: " + picture + " is a " + format + " picture, not PCX; `vorline-prep " +
           picture + " " + pcx + "` makes one\n";
  };
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, HelpPathTest,
    ::testing::Values(
        HelpCase{"no_arguments", [](const TempDir&) { return std::string(); },
                 [](const std::string&) {
                   return "vorline: no picture named: vorline takes a PCX picture and a text "
                          "file's name\n"s;
                 }},
        HelpCase{"missing_file", [](const TempDir& d) { return d.file("absent.pcx"); },
                 says(": No such file or directory")},
        HelpCase{"empty_file",
                 [](const TempDir& d) {
                   test::write_bytes(d.file("empty.pcx"), {});
                   return d.file("empty.pcx");
                 },
                 says(": is empty")},
        HelpCase{"first_byte_not_10",
                 [](const TempDir& d) {
                   auto bytes = kit::encode_pcx(test::band_picture());
                   bytes[0] = 11;
                   test::write_bytes(d.file("bad.pcx"), bytes);
                   return d.file("bad.pcx");
                 },
                 says(": not a PCX picture (its first byte is 0x0b)")},
        HelpCase{"a_folder", [](const TempDir& d) { return d.path(); }, says(": is a folder")},
        HelpCase{"png", file_of("cat.png", "\x89PNG\r\n\x1a\n"), prep_advice("PNG")},
        HelpCase{"jpeg", file_of("IMG_1.JPG", "\xff\xd8\xff\xe0"), prep_advice("JPEG")},
        HelpCase{"gif", file_of("a.gif", "GIF89a"), prep_advice("GIF")},
        HelpCase{"webp", file_of("a.webp", "RIFF\x10\0\0\0WEBPVP8 "s), prep_advice("WebP")},
        HelpCase{"heic",
                 file_of("a.heic",
                         "\0\0\0\x18"
                         "ftypheic"s),
                 prep_advice("HEIC")},
        HelpCase{"bmp", file_of("a.bmp", "BM6\0"s), prep_advice("BMP")},
        HelpCase{"tiff", file_of("a.tif", "II*\0"s), prep_advice("TIFF")},
        HelpCase{"png_named_pcx", file_of("cat.pcx", "\x89PNG\r\n\x1a\n"),
                 [](const std::string& picture) {
                   const std::string stem = picture.substr(0, picture.size() - 4);
                   return "vorline: " + picture + " is a PNG picture, not PCX; `vorline-prep " +
                          picture + " " + stem + "-picture.pcx` makes one\n";
                 }},
        HelpCase{"png_with_a_space", file_of("my cat.png", "\x89PNG\r\n\x1a\n"),
                 [](const std::string& picture) {
                   const std::string stem = picture.substr(0, picture.size() - 4);
                   return "vorline: " + picture + " is a PNG picture, not PCX; `vorline-prep '" +
                          picture + "' '" + stem + ".pcx'` makes one\n";
                 }},
        // Options typed by habit: no such file, so the help text, and a line that says why.
        HelpCase{"help_option", [](const TempDir&) { return "--help"s; },
                 says(" is not a picture: vorline takes a PCX picture and a text file's name")},
        HelpCase{"version_option", [](const TempDir&) { return "--version"s; },
                 says(" is not a picture: vorline takes a PCX picture and a text file's name")}),
    test::CaseName());

TEST(ProgramStart, FileThatIsJustTheByte10Passes) {
  TempDir dir;
  test::write_bytes(dir.file("ten.pcx"), {10});
  SimMachine m;
  m.device.tap(100, scan::kEsc);
  EXPECT_EQ(m.run({dir.file("ten.pcx"), dir.file("out.txt")}), 0);
  EXPECT_EQ(m.device.takeovers(), 1);
  EXPECT_EQ(m.device.console(), test::exit_sequence_bytes());
}

TEST(ProgramEnd, EscInCaptureModeRunsTheExitSequence) {
  TempDir dir;
  test::write_pcx(dir.file("p.pcx"), test::band_picture());
  SimMachine m;
  m.device.tap(300, scan::kEsc);
  EXPECT_EQ(m.run({dir.file("p.pcx"), dir.file("out.txt")}), 0);
  // Nothing but the exit sequence reaches the console: erase display, line end, title, empty line.
  EXPECT_EQ(m.device.console(), test::exit_sequence_bytes());
  EXPECT_EQ(m.device.takeovers(), 1);
  EXPECT_EQ(m.device.releases_of_keyboard(), 1);
  EXPECT_FALSE(m.device.keyboard_taken());
  EXPECT_EQ(m.kit.get_video_mode(), kit::kColorTextMode);
  EXPECT_FALSE(test::exists(dir.file("out.txt")));
}

TEST(ProgramEnd, KeyboardIsGivenBackWhenTheRunIsStopped) {
  TempDir dir;
  test::write_pcx(dir.file("p.pcx"), test::band_picture());
  SimMachine m;
  m.device.set_time_limit_ms(500);
  EXPECT_THROW(m.run({dir.file("p.pcx"), dir.file("out.txt")}), kit::SimulationRunaway);
  EXPECT_FALSE(m.device.keyboard_taken());
}

// A run on the band picture: Enter at 100 ms grabs (let go at 200 ms), then `keys` in text
// mode, then Enter at `write_at` ms writes the file.
class TextModeRun : public ::testing::Test {
 protected:
  void SetUp() override { test::write_pcx(dir_.file("p.pcx"), test::band_picture()); }
  int run() { return m_.run({dir_.file("p.pcx"), dir_.file("out.txt")}); }
  void grab_at_start() {
    m_.device.press(100, scan::kEnter);
    m_.device.release(200, scan::kEnter);
  }
  std::string written() { return test::read_file(dir_.file("out.txt")); }
  // Text pictures printed after the first grab: reprints and regrabs.
  long later_pictures() {
    const auto size = static_cast<long>(m_.device.console().size()) -
                      static_cast<long>(test::exit_sequence_bytes().size());
    return size / 1944 - 1;
  }

  TempDir dir_;
  SimMachine m_;
};

TEST_F(TextModeRun, EscEndsTextModeEvenWhenLetGoAtOnce) {
  grab_at_start();
  m_.device.tap(1000, scan::kEsc, 0);
  EXPECT_EQ(run(), 0);
  const std::string& console = m_.device.console();
  EXPECT_EQ(console, test::band_text(" ig$", "\r\n") + test::exit_sequence_bytes());
  EXPECT_FALSE(test::exists(dir_.file("out.txt")));
}

struct TapCase {
  const char* name;
  std::vector<int> taps;  // one tap each, 1 s apart, held 150 ms (two to three ticks)
  const char* chars;      // how the four bands print in the written file
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class OneTapActsOnce : public TextModeRun, public ::testing::WithParamInterface<TapCase> {};

TEST_P(OneTapActsOnce, FileShowsExactlyOneActionPerTap) {
  grab_at_start();
  double at = 1000;
  for (const int key : GetParam().taps) {
    m_.device.tap(at, key, 150);
    at += 1000;
  }
  m_.device.tap(at, scan::kEnter);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(written(), test::band_text(GetParam().chars, "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OneTapActsOnce,
    ::testing::Values(TapCase{"nothing", {}, " ig$"}, TapCase{"right", {scan::kRight}, " +XW"},
                      TapCase{"right_twice", {scan::kRight, scan::kRight}, " :OU"},
                      TapCase{"left", {scan::kLeft}, " lm&"}, TapCase{"n", {scan::kN}, "NWX+"},
                      TapCase{"n_twice", {scan::kN, scan::kN}, " ig$"},
                      TapCase{"down", {scan::kDown}, " +OS"},
                      TapCase{"down_up", {scan::kDown, scan::kUp}, " ig$"},
                      TapCase{"up_at_8_does_nothing", {scan::kUp}, " ig$"},
                      // N reverses; Down grabs afresh (unreversed) at detail 7; Right
                      // rotates; Space goes back to capture mode, and the Enter there grabs
                      // again: detail and rotation survive.
                      TapCase{"detail_and_rotation_survive",
                              {scan::kN, scan::kDown, scan::kRight, scan::kSpace, scan::kEnter},
                              " :IQ"}),
    test::CaseName());

struct HoldCase {
  const char* name;
  int key;
  double hold_ms;
  long min_actions;
  long max_actions;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HeldKeyRepeats : public TextModeRun, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HeldKeyRepeats, ActsOnceThenAgainAfterTheRepeatDelay) {
  // The delay is 7 ticks (385 ms). Then N repeats every pass, one pass lasting its 2-tick
  // wait; Right every tick.
  const HoldCase& c = GetParam();
  grab_at_start();
  m_.device.press(1000, c.key);
  m_.device.release(1000 + c.hold_ms, c.key);
  m_.device.tap(1000 + c.hold_ms + 500, scan::kEsc);
  ASSERT_EQ(run(), 0);
  EXPECT_GE(later_pictures(), c.min_actions);
  EXPECT_LE(later_pictures(), c.max_actions);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldKeyRepeats,
    ::testing::Values(HoldCase{"n_within_delay", scan::kN, 330, 1, 1},
                      HoldCase{"n_1500ms", scan::kN, 1500, 9, 12},
                      HoldCase{"right_within_delay", scan::kRight, 330, 1, 1},
                      HoldCase{"right_1500ms", scan::kRight, 1500, 19, 22},
                      // Up at detail 8 cannot act; Down steps 8 -> 1 and stops there.
                      HoldCase{"down_to_1", scan::kDown, 5000, 7, 7}),
    test::CaseName());

TEST_F(TextModeRun, EnterHeldOverFromTheGrabDoesNotWrite) {
  m_.device.press(100, scan::kEnter);
  m_.device.release(1500, scan::kEnter);  // long after the text picture is up
  m_.device.tap(2500, scan::kEsc);
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(test::exists(dir_.file("out.txt")));
  EXPECT_EQ(later_pictures(), 0);
}

TEST_F(TextModeRun, EnterWritesOnceReleasedAndPressedAgain) {
  m_.device.press(100, scan::kEnter);
  m_.device.release(1500, scan::kEnter);
  m_.device.tap(2500, scan::kEnter);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(written(), test::band_text(" ig$", "\r\n"));
  EXPECT_GE(m_.device.now_ms(), 2500);
  EXPECT_EQ(m_.device.console(), test::band_text(" ig$", "\r\n") + test::exit_sequence_bytes());
}

TEST_F(TextModeRun, ArrowStillHeldFromCaptureModeActsInTextMode) {
  // A uniform picture, so the box position does not matter: all level 8, 'i'; one right
  // rotation makes it '+'.
  test::write_pcx(dir_.file("p.pcx"),
                  test::make_picture(320, 200, [](int, int) { return std::uint8_t{100}; }));
  m_.device.press(100, scan::kRight);
  m_.device.press(400, scan::kEnter);
  m_.device.release(500, scan::kRight);
  m_.device.release(600, scan::kEnter);
  m_.device.tap(1500, scan::kEnter);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(written(), test::band_text("++++", "\r\n"));
}

}  // namespace
}  // namespace vorline::converter
