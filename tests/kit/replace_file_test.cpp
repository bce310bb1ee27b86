// Writing a whole file: every kind of target, the names the file system accepts, a file size
// limit, and whether two names are one file. Real files, in a child process where the limit
// would end the test itself.

#include "kit/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/converter_harness.h"

namespace vorline::test {
namespace {

const std::string kNew(1944, 'n');

struct TargetCase {
  const char* name;
  // Makes the target in the directory and returns its path.
  std::function<std::string(const TempDir&)> make;
  const char* failure;  // "" when the write succeeds
  // The entries the directory must hold afterwards: nothing else, no temporary file.
  std::vector<std::string> entries;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

std::string old_file(const TempDir& d, const std::string& name) {
  write_bytes(d.file(name), {'o', 'l', 'd'});
  return d.file(name);
}

const TargetCase kTargets[] = {
    {"new_file", [](const TempDir& d) { return d.file("new.txt"); }, "", {"new.txt"}},
    {"existing_file", [](const TempDir& d) { return old_file(d, "old.txt"); }, "", {"old.txt"}},
    // A name as long as the file system accepts: the temporary's name does not grow with it.
    {"name_of_240",
     [](const TempDir& d) { return d.file(std::string(240, 'a')); },
     "",
     {std::string(240, 'a')}},
    {"name_of_255_replaced",
     [](const TempDir& d) { return old_file(d, std::string(255, 'b')); },
     "",
     {std::string(255, 'b')}},
    {"name_of_256",
     [](const TempDir& d) { return d.file(std::string(256, 'c')); },
     "File name too long",
     {}},
    // Opened without waiting: no reader is an error at once, not a hang.
    {"pipe_without_reader",
     [](const TempDir& d) {
       EXPECT_EQ(::mkfifo(d.file("pipe").c_str(), 0600), 0);
       return d.file("pipe");
     },
     "no reader",
     {"pipe"}},
    {"device", [](const TempDir&) { return std::string("/dev/null"); }, "", {}},
    {"full_device",
     [](const TempDir&) { return std::string("/dev/full"); },
     "No space left on device",
     {}},
};

class ReplaceFile : public testing::TestWithParam<TargetCase> {};

TEST_P(ReplaceFile, WritesOrSaysWhyAndLeavesNothingBehind) {
  const TargetCase& c = GetParam();
  TempDir dir;
  const std::string target = c.make(dir);
  const std::optional<kit::Failure> failed = kit::replace_file(target, kNew);
  EXPECT_EQ(failed ? failed->reason() : "", c.failure);
  EXPECT_EQ(dir.entries(), c.entries);
  if (!failed && target.starts_with(dir.path())) {
    EXPECT_EQ(read_file(target), kNew);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplaceFile, testing::ValuesIn(kTargets), CaseName());

// ulimit -f: the write fails with "File too large" instead of SIGXFSZ ending the process, the
// old file stays whole and the temporary file is gone.
TEST(ReplaceFileLimit, AFileSizeLimitIsAnOrdinaryFailure) {
  TempDir dir;
  const std::string target = old_file(dir, "old.txt");
  const std::string big(4096, 'x');
  const int status = in_child([&] {
    const rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    const std::optional<kit::Failure> failed = kit::replace_file(target, big);
    return failed && failed->error == EFBIG ? 0 : 11;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.txt"});
}

struct SameFileCase {
  const char* name;
  // Makes a second name for dir/picture.pcx (or for another file) and returns it.
  std::function<std::string(const TempDir&)> other;
  bool same;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }

const SameFileCase kSameFile[] = {
    {"same_name", [](const TempDir& d) { return d.file("picture.pcx"); }, true},
    {"other_spelling", [](const TempDir& d) { return d.path() + "/./picture.pcx"; }, true},
    {"hard_link",
     [](const TempDir& d) {
       EXPECT_EQ(::link(d.file("picture.pcx").c_str(), d.file("hard.pcx").c_str()), 0);
       return d.file("hard.pcx");
     },
     true},
    {"symbolic_link",
     [](const TempDir& d) {
       EXPECT_EQ(::symlink("picture.pcx", d.file("soft.txt").c_str()), 0);
       return d.file("soft.txt");
     },
     true},
    {"a_copy", [](const TempDir& d) { return old_file(d, "copy.pcx"); }, false},
    {"not_there_yet", [](const TempDir& d) { return d.file("art.txt"); }, false},
};

class NamesSameFile : public testing::TestWithParam<SameFileCase> {};

TEST_P(NamesSameFile, ByNameOrByDeviceAndInode) {
  TempDir dir;
  const std::string picture = old_file(dir, "picture.pcx");
  EXPECT_EQ(kit::names_same_file(picture, GetParam().other(dir)), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Names, NamesSameFile, testing::ValuesIn(kSameFile), CaseName());

}  // namespace
}  // namespace vorline::test
