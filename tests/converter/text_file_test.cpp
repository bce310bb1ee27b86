// The text file: its 1,944 bytes, replacing an existing file safely, and every way a write
// can fail being reported after the exit sequence with status 2.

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

struct FailCase {
  const char* name;
  // Prepares the output argument; none means no second argument.
  std::function<std::optional<std::string>(const TempDir&)> output;
  std::string file;  // as the message names it; "" for the output argument itself
  std::string reason;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public TextFileTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(WriteFailure, ReportedOnStandardErrorAfterTheExitSequenceWithStatus2) {
  const FailCase& c = GetParam();
  const std::optional<std::string> out = c.output(dir_);
  const std::vector<std::string> before = dir_.entries();
  test::SimMachine m;
  ::testing::internal::CaptureStderr();
  const int status = run_and_write(m, picture_, out);
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, 2);
  const std::string file = c.file.empty() ? out.value_or("") : c.file;
  EXPECT_EQ(err, "vorline: cannot write " + file + ": " + c.reason + "\n");
  EXPECT_TRUE(m.device.console().ends_with(test::exit_sequence_bytes()));
  EXPECT_FALSE(m.device.keyboard_taken());
  EXPECT_EQ(dir_.entries(), before) << "something was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteFailure,
    ::testing::Values(
        FailCase{"no_second_argument", [](const TempDir&) { return std::optional<std::string>(); },
                 "(none)", "no output file was named"},
        FailCase{
            "missing_folder",
            [](const TempDir& d) { return std::optional<std::string>(d.file("nowhere/out.txt")); },
            "", std::strerror(ENOENT)},
        FailCase{"under_a_plain_file",
                 [](const TempDir& d) {
                   test::write_bytes(d.file("plain"), {'x'});
                   return std::optional<std::string>(d.file("plain/out.txt"));
                 },
                 "", std::strerror(ENOTDIR)},
        FailCase{"target_is_a_folder",
                 [](const TempDir& d) {
                   ::mkdir(d.file("sub").c_str(), 0755);
                   return std::optional<std::string>(d.file("sub"));
                 },
                 "", std::strerror(EISDIR)},
        FailCase{"full_disk",
                 [](const TempDir&) { return std::optional<std::string>("/dev/full"); }, "",
                 std::strerror(ENOSPC)}),
    test::CaseName());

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
