// The text file: its 1,944 bytes, replacing an existing file safely, the outputs refused before
// the terminal is taken, and a write that fails at Enter keeping the art in text mode.

#include "converter/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "converter/program_state.h"
#include "kit/keyboard.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

namespace scan = kit::scan;
using test::TempDir;

// Grab at 100 ms (Enter let go at 200 ms), optionally N at 1000 ms, write at 2000 ms. No
// output means no second argument.
int run_and_write(test::SimMachine& m, const std::string& picture,
                  const std::optional<std::string>& output, bool reverse = false) {
  m.device.press(100, scan::kEnter);
  m.device.release(200, scan::kEnter);
  if (reverse) m.device.tap(1000, scan::kN);
  m.device.tap(2000, scan::kEnter);
  return output ? m.run({picture, *output}) : m.run({picture});
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_pcx(picture_, test::make_picture(320, 200, [](int x, int y) {
                      return static_cast<std::uint8_t>((x + y) % 64);  // all dark
                    }));
  }
  TempDir dir_;
  std::string picture_ = dir_.file("dark.pcx");
};

TEST_F(TextFileTest, DarkAreaWrites24LinesOfSpacesOrOfNAfterReversal) {
  for (const bool reverse : {false, true}) {
    test::SimMachine m;
    const std::string out = dir_.file(reverse ? "n.txt" : "spaces.txt");
    ASSERT_EQ(run_and_write(m, picture_, {out}, reverse), 0);
    std::string expected;
    for (int r = 0; r < 24; ++r) expected += std::string(79, reverse ? 'N' : ' ') + "\r\n";
    const std::string got = test::read_file(out);
    EXPECT_EQ(got.size(), kTextFileBytes);
    EXPECT_EQ(got, expected) << "reverse " << reverse;
    EXPECT_TRUE(m.device.console().ends_with(test::exit_sequence_bytes()));
  }
}

TEST_F(TextFileTest, ReplacesAnExistingFileKeepingItsPermissions) {
  const std::string out = dir_.file("old.txt");
  test::write_bytes(out, std::vector<std::uint8_t>(5000, 'x'));
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
  test::SimMachine m;
  ASSERT_EQ(run_and_write(m, picture_, {out}), 0);
  EXPECT_EQ(test::read_file(out), test::band_text("    ", "\r\n"));
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file is left beside it.
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"dark.pcx", "old.txt"}));
}

TEST_F(TextFileTest, ReplacingKeepsTheOwnerWhereThatIsAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  const std::string out = dir_.file("theirs.txt");
  test::write_bytes(out, {'x'});
  ASSERT_EQ(::chown(out.c_str(), 1234, 5678), 0);
  test::SimMachine m;
  ASSERT_EQ(run_and_write(m, picture_, {out}), 0);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(st.st_size, static_cast<off_t>(kTextFileBytes));
}

TEST_F(TextFileTest, NewFileGetsTheUsualPermissions) {
  const mode_t old_mask = ::umask(027);
  test::SimMachine m;
  const int status = run_and_write(m, picture_, {dir_.file("new.txt")});
  ::umask(old_mask);
  ASSERT_EQ(status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(dir_.file("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(TextFileTest, WritingThroughASymlinkReplacesTheFileItNames) {
  test::write_bytes(dir_.file("real.txt"), {'o', 'l', 'd'});
  ASSERT_EQ(::symlink("real.txt", dir_.file("link.txt").c_str()), 0);
  test::SimMachine m;
  ASSERT_EQ(run_and_write(m, picture_, {dir_.file("link.txt")}), 0);
  struct stat st {};
  ASSERT_EQ(::lstat(dir_.file("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(test::read_file(dir_.file("real.txt")).size(), kTextFileBytes);
}

TEST_F(TextFileTest, DeviceIsWrittenDirectlyNotReplaced) {
  test::SimMachine m;
  ASSERT_EQ(run_and_write(m, picture_, {"/dev/null"}), 0);
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// An output that would lose the work at the end, or lose something the user has, is refused
// before the terminal is taken: status 2, one line that says why, nothing touched.
struct RefusalCase {
  const char* name;
  // Prepares the output argument; none means no second argument.
  std::function<std::optional<std::string>(const TempDir&)> output;
  // The line on standard error, from the picture's and the output's names.
  std::function<std::string(const std::string& picture, const std::string& out)> line;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

std::function<std::string(const std::string&, const std::string&)> cannot_write(int err) {
  return [err](const std::string&, const std::string& out) {
    return "vorline: cannot write " + out + ": " + std::strerror(err) + "\n";
  };
}

class OutputRefused : public TextFileTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OutputRefused, BeforeTheTerminalIsTakenWithStatus2) {
  const RefusalCase& c = GetParam();
  const std::optional<std::string> out = c.output(dir_);
  const std::vector<std::string> before = dir_.entries();
  const std::string picture_bytes = test::read_file(picture_);
  test::SimMachine m;
  ::testing::internal::CaptureStderr();
  const int status = run_and_write(m, picture_, out);
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, 2);
  EXPECT_EQ(err, c.line(picture_, out.value_or("")));
  EXPECT_EQ(m.device.takeovers(), 0);
  EXPECT_EQ(m.device.console(), "");
  EXPECT_EQ(dir_.entries(), before) << "something was made or removed";
  EXPECT_EQ(test::read_file(picture_), picture_bytes);
}

std::optional<std::string> another_picture(const TempDir& d, const std::string& name) {
  test::write_pcx(d.file(name), test::band_picture());
  return d.file(name);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, OutputRefused,
    ::testing::Values(
        RefusalCase{"no_second_argument",
                    [](const TempDir&) { return std::optional<std::string>(); },
                    [](const std::string& picture, const std::string&) {
                      return "vorline: no text file named: vorline takes a PCX picture and a "
                             "text file's name (vorline " +
                             picture + " art.txt)\n";
                    }},
        RefusalCase{
            "missing_folder",
            [](const TempDir& d) { return std::optional<std::string>(d.file("nowhere/out.txt")); },
            cannot_write(ENOENT)},
        RefusalCase{"under_a_plain_file",
                    [](const TempDir& d) {
                      test::write_bytes(d.file("plain"), {'x'});
                      return std::optional<std::string>(d.file("plain/out.txt"));
                    },
                    cannot_write(ENOTDIR)},
        RefusalCase{"target_is_a_folder",
                    [](const TempDir& d) {
                      ::mkdir(d.file("sub").c_str(), 0755);
                      return std::optional<std::string>(d.file("sub"));
                    },
                    cannot_write(EISDIR)},
        // `vorline *.pcx` in a folder of two pictures: the second is not replaced by text.
        RefusalCase{"another_pcx_picture",
                    [](const TempDir& d) { return another_picture(d, "test_card.pcx"); },
                    [](const std::string&, const std::string& out) {
                      return "vorline: " + out +
                             " is a PCX picture; name a text file to write, so that the "
                             "picture is kept\n";
                    }},
        RefusalCase{"link_to_another_pcx_picture",
                    [](const TempDir& d) {
                      another_picture(d, "card.pcx");
                      EXPECT_EQ(::symlink("card.pcx", d.file("art.txt").c_str()), 0);
                      return std::optional<std::string>(d.file("art.txt"));
                    },
                    [](const std::string&, const std::string& out) {
                      return "vorline: " + out +
                             " is a PCX picture; name a text file to write, so that the "
                             "picture is kept\n";
                    }},
        RefusalCase{"dangling_link_into_a_missing_folder",
                    [](const TempDir& d) {
                      EXPECT_EQ(::symlink("gone/art.txt", d.file("link.txt").c_str()), 0);
                      return std::optional<std::string>(d.file("link.txt"));
                    },
                    cannot_write(ENOENT)},
        RefusalCase{"links_in_a_loop",
                    [](const TempDir& d) {
                      EXPECT_EQ(::symlink("b.txt", d.file("a.txt").c_str()), 0);
                      EXPECT_EQ(::symlink("a.txt", d.file("b.txt").c_str()), 0);
                      return std::optional<std::string>(d.file("a.txt"));
                    },
                    cannot_write(ELOOP)}),
    test::CaseName());

// Names that are text files, or that only look like pictures from the outside, are written.
TEST_F(TextFileTest, TextFilesThatStartLikeAPictureAreWritten) {
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"starts_with_an_empty_line.txt", {'\n', 'a', 'r', 't', '\n'}},
      {"named_like_a_picture.pcx", {'o', 'l', 'd'}},
      {"empty.txt", {}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    test::write_bytes(dir_.file(name), bytes);
    test::SimMachine m;
    ASSERT_EQ(run_and_write(m, picture_, {dir_.file(name)}), 0);
    EXPECT_EQ(test::read_file(dir_.file(name)).size(), kTextFileBytes);
  }
}

// A dangling link names the file to make, as `echo x > link` and editors take it: the link
// stays and the file it names is written.
TEST_F(TextFileTest, ADanglingLinkHasTheFileItNamesWritten) {
  ASSERT_EQ(::mkdir(dir_.file("art").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("art/new.txt", dir_.file("link.txt").c_str()), 0);
  test::SimMachine m;
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(run_and_write(m, picture_, {dir_.file("link.txt")}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vorline: wrote " + dir_.file("link.txt") + " (24 lines, 1,944 bytes)\n");
  struct stat st {};
  ASSERT_EQ(::lstat(dir_.file("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(test::read_file(dir_.file("art/new.txt")).size(), kTextFileBytes);
}

// A write that fails at Enter keeps the art: the reason on the hint line, text mode goes on;
// ESC then ends without the file and says why, with status 2.
TEST_F(TextFileTest, AWriteThatFailsAtEnterKeepsTextModeUntilEsc) {
  test::SimMachine m;
  // The hint shown after the failed Enter at 2000 ms, up to ESC at 3000 ms.
  std::string hint_after_enter;
  m.device.on_present = [&](const kit::Screen& screen, std::int64_t now_ns) {
    if (now_ns > 2'000'000'000 && now_ns < 3'000'000'000) hint_after_enter = screen.hint();
  };
  m.device.tap(3000, scan::kEsc);
  ::testing::internal::CaptureStderr();
  const int status = run_and_write(m, picture_, {"/dev/full"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string failure = std::string("cannot write /dev/full: ") + std::strerror(ENOSPC);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(hint_after_enter, std::string("cannot write: ") + std::strerror(ENOSPC) +
                                  "  Enter tries again  ESC or q quits  /dev/full");
  EXPECT_GE(m.device.now_ms(), 3000.0) << "ended before ESC";
  EXPECT_EQ(err, "vorline: " + failure + "\nvorline: nothing written\n");
  EXPECT_TRUE(m.device.console().ends_with(test::exit_sequence_bytes()));
  EXPECT_FALSE(m.device.keyboard_taken());
}

// Enter tries again: the folder removed while the user worked fails the first write, and
// the second, once it is back, writes the file.
TEST_F(TextFileTest, EnterTriesAgainAfterAFailedWrite) {
  const std::string folder = dir_.file("art");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  test::SimMachine m;
  bool removed = false;
  bool made_again = false;
  // Each N reprints the art, and the present after it changes the folder.
  m.device.on_present = [&](const kit::Screen&, std::int64_t now_ns) {
    if (!removed && now_ns > 1'000'000'000) removed = ::rmdir(folder.c_str()) == 0;
    if (!made_again && now_ns > 2'500'000'000) made_again = ::mkdir(folder.c_str(), 0755) == 0;
  };
  m.device.tap(1000, scan::kN);
  m.device.tap(2500, scan::kN);
  m.device.tap(3000, scan::kEnter);
  ::testing::internal::CaptureStderr();
  const int status = run_and_write(m, picture_, {folder + "/out.txt"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(removed && made_again);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err, "vorline: wrote " + folder + "/out.txt (24 lines, 1,944 bytes)\n");
  EXPECT_EQ(test::read_file(folder + "/out.txt").size(), kTextFileBytes);
}

TEST_F(TextFileTest, ReadOnlyFolderIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::string ro = dir_.file("ro");
  ASSERT_EQ(::mkdir(ro.c_str(), 0555), 0);
  test::SimMachine m;
  ::testing::internal::CaptureStderr();
  const int status = run_and_write(m, picture_, {ro + "/out.txt"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err, "vorline: cannot write " + ro + "/out.txt: " + std::strerror(EACCES) + "\n");
  ::chmod(ro.c_str(), 0755);
}

}  // namespace
}  // namespace vorline::converter
