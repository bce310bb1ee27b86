// The real program's lines on standard error before it takes the terminal: names and settings
// that carry terminal sequences reach the user's screen as visible text, and targets the
// user could not write are refused with "Permission denied", also for a user who is not root.
// Each run is the vorline binary in a session of its own with no terminal: what it refuses,
// it refuses before it would need one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kit/pcx_writer.h"
#include "support/converter_harness.h"

namespace vorline::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `argv` (argv[0] the program's path) with `env` added to a bare environment, in
// `dir`, standard input from /dev/null and the outputs into files there.
Outcome run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& dir) {
  const fs::path out = dir / ".stdout", err = dir / ".stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int in_fd = ::open("/dev/null", O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
        ::dup2(err_fd, 2) < 0 || ::chdir(dir.c_str()) != 0) {
      ::_exit(126);
    }
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TERM=xterm-256color"};
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  Outcome r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    r.status = WEXITSTATUS(status);
  }
  r.out = slurp(out);
  r.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// A folder every user may enter, with a picture every user may read.
class StartMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
    write_pcx(picture(), band_picture());
  }
  std::string picture() const { return dir_.file("bands.pcx"); }
  TempDir dir_;
};

// ---- Names and settings with terminal sequences, through every message before the
// terminal is taken ----

constexpr const char* kTitleSequence = "\x1b]2;pwned\a\x1b[31mRED";
constexpr const char* kTitleShown = "\\033]2;pwned\\a\\033[31mRED";

struct HostileCase {
  const char* name;
  // Makes what the run needs in the folder; returns the arguments after the program's name.
  std::function<std::vector<std::string>(const TempDir&)> args;
  std::vector<std::string> env;
  int status;
  // The line on standard error (the whole of it), from the folder's path.
  std::function<std::string(const TempDir&)> line;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileNames : public StartMessages, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileNames, ReachStandardErrorAsVisibleText) {
  const HostileCase& c = GetParam();
  std::vector<std::string> argv = {VORLINE_BINARY};
  const std::vector<std::string> args = c.args(dir_);
  argv.insert(argv.end(), args.begin(), args.end());
  const Outcome r = run(argv, c.env, dir_.path());
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.err, c.line(dir_));
  for (const char control : {'\x1b', '\a', '\x9b'}) {
    EXPECT_EQ(r.err.find(control), std::string::npos) << "a control byte reached the terminal";
  }
}

std::string named(const char* prefix, const char* suffix) {
  return std::string(prefix) + kTitleSequence + suffix;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, HostileNames,
    ::testing::Values(
        HostileCase{"missing_picture",
                    [](const TempDir& d) {
                      return std::vector<std::string>{d.file(named("x", ".pcx")), "out.txt"};
                    },
                    {},
                    1,
                    [](const TempDir& d) {
                      return "vorline: " + d.path() + "/x" + kTitleShown +
                             ".pcx: No such file or directory\n";
                    }},
        HostileCase{"png_given_for_the_picture",
                    [](const TempDir& d) {
                      write_bytes(d.file(named("p", ".png")),
                                  {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0});
                      return std::vector<std::string>{named("p", ".png"), "out.txt"};
                    },
                    {},
                    1,
                    [](const TempDir&) {
                      const std::string p = std::string("'p") + kTitleShown;
                      return "vorline: p" + std::string(kTitleShown) +
                             ".png is a PNG picture, not PCX; `vorline-prep " + p + ".png' " + p +
                             ".pcx'` makes one\n";
                    }},
        HostileCase{
            "output_in_a_missing_folder",
            [](const TempDir& d) {
              return std::vector<std::string>{d.file("bands.pcx"), named("/nonexistent/", ".txt")};
            },
            {},
            2,
            [](const TempDir&) {
              return "vorline: cannot write /nonexistent/" + std::string(kTitleShown) +
                     ".txt: No such file or directory\n";
            }},
        HostileCase{"output_a_link_to_the_picture",
                    [](const TempDir& d) {
                      EXPECT_EQ(::symlink("bands.pcx", d.file(named("x", ".txt")).c_str()), 0);
                      return std::vector<std::string>{"bands.pcx", named("x", ".txt")};
                    },
                    {},
                    2,
                    [](const TempDir&) {
                      return "vorline: x" + std::string(kTitleShown) +
                             ".txt is the picture itself; name another file for the text\n";
                    }},
        HostileCase{"output_another_picture",
                    [](const TempDir& d) {
                      write_pcx(d.file(named("card", ".pcx")), band_picture());
                      return std::vector<std::string>{"bands.pcx", named("card", ".pcx")};
                    },
                    {},
                    2,
                    [](const TempDir&) {
                      return "vorline: card" + std::string(kTitleShown) +
                             ".pcx is a PCX picture; name a text file to write, so that the "
                             "picture is kept\n";
                    }},
        HostileCase{"no_output_named",
                    [](const TempDir& d) {
                      std::filesystem::copy_file(d.file("bands.pcx"), d.file(named("b", ".pcx")));
                      return std::vector<std::string>{named("b", ".pcx")};
                    },
                    {},
                    2,
                    [](const TempDir&) {
                      return "vorline: no text file named: vorline takes a PCX picture and a "
                             "text file's name (vorline 'b" +
                             std::string(kTitleShown) + ".pcx' art.txt)\n";
                    }},
        HostileCase{"colours_setting",
                    [](const TempDir& d) {
                      return std::vector<std::string>{d.file("bands.pcx"), "out.txt"};
                    },
                    {std::string("VORLINE_COLOURS=") + kTitleSequence + "\x1b[2J"},
                    2,
                    [](const TempDir&) {
                      return "vorline: VORLINE_COLOURS is \"" + std::string(kTitleShown) +
                             "\\033[2J\": it takes 24bit, 256 or 16\n";
                    }},
        // U+201B ends in 0x9b, which a terminal that does not read UTF-8 takes as CSI.
        HostileCase{"utf8_name_in_a_utf8_locale",
                    [](const TempDir& d) {
                      return std::vector<std::string>{d.file("caf\xc3\xa9.pcx"), "out.txt"};
                    },
                    {"LC_ALL=C.UTF-8"},
                    1,
                    [](const TempDir& d) {
                      return "vorline: " + d.path() +
                             "/caf\xc3\xa9.pcx: No such file or directory\n";
                    }},
        HostileCase{
            "utf8_name_in_an_ascii_locale",
            [](const TempDir& d) {
              return std::vector<std::string>{d.file("caf\xc3\xa9\xe2\x80\x9b.pcx"), "out.txt"};
            },
            {"LC_ALL=C"},
            1,
            [](const TempDir& d) {
              return "vorline: " + d.path() +
                     "/caf\\303\\251\\342\\200\\233.pcx: No such file or directory\n";
            }}),
    [](const ::testing::TestParamInfo<HostileCase>& p) { return std::string(p.param.name); });

// ---- Targets a user who is not root could not write ----

// The argv prefix that runs a program as the unprivileged user `nobody`, or empty when the
// tests already run as an ordinary user; nullopt when they run as root with no way to drop.
std::optional<std::vector<std::string>> as_ordinary_user() {
  if (::geteuid() != 0) {
    return std::vector<std::string>{};
  }
  if (::access("/usr/bin/setpriv", X_OK) != 0) {
    return std::nullopt;
  }
  return std::vector<std::string>{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                  "--clear-groups", "--"};
}

constexpr uid_t kNobody = 65534;

struct ReadOnlyCase {
  const char* name;
  // Makes the target in the folder (which every user may write to); returns its name.
  std::function<std::string(const TempDir&)> make;
  std::string line_tail;  // after "vorline: cannot write NAME: "
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyTargets : public StartMessages, public ::testing::WithParamInterface<ReadOnlyCase> {};

// The user's file mode and folder mode as the user set them, the program run as that user.
void give_to_the_user(const std::string& path, mode_t mode) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST_P(ReadOnlyTargets, AreRefusedBeforeTheTerminalIsTakenAndKept) {
  const auto prefix = as_ordinary_user();
  if (!prefix) {
    GTEST_SKIP() << "the tests run as root and setpriv is not installed: root may write "
                    "anything, so a refusal cannot be seen";
  }
  const ReadOnlyCase& c = GetParam();
  const std::string target = c.make(dir_);
  const std::string before = slurp(target);
  std::vector<std::string> argv = *prefix;
  argv.insert(argv.end(), {VORLINE_BINARY, picture(), target});
  const Outcome r = run(argv, {}, dir_.path());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, "vorline: cannot write " + target + ": " + c.line_tail + "\n");
  EXPECT_EQ(slurp(target), before) << "the file was replaced";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ReadOnlyTargets,
    ::testing::Values(ReadOnlyCase{"read_only_file",
                                   [](const TempDir& d) {
                                     write_bytes(d.file("keep.txt"), {'k', 'e', 'e', 'p'});
                                     give_to_the_user(d.file("keep.txt"), 0444);
                                     return d.file("keep.txt");
                                   },
                                   std::strerror(EACCES)},
                      ReadOnlyCase{"read_only_file_through_a_link",
                                   [](const TempDir& d) {
                                     write_bytes(d.file("keep.txt"), {'k', 'e', 'e', 'p'});
                                     give_to_the_user(d.file("keep.txt"), 0444);
                                     EXPECT_EQ(::symlink("keep.txt", d.file("link.txt").c_str()),
                                               0);
                                     return d.file("link.txt");
                                   },
                                   std::strerror(EACCES)},
                      ReadOnlyCase{
                          "writable_file_in_a_read_only_folder",
                          [](const TempDir& d) {
                            const std::string ro = d.file("ro");
                            EXPECT_EQ(::mkdir(ro.c_str(), 0755), 0);
                            write_bytes(ro + "/old.txt", {'o', 'l', 'd'});
                            give_to_the_user(ro + "/old.txt", 0644);
                            give_to_the_user(ro, 0555);
                            return ro + "/old.txt";
                          },
                          std::string(std::strerror(EACCES)) +
                              " (its folder cannot be written: the text is made there and renamed "
                              "over it)"},
                      ReadOnlyCase{"new_file_in_a_read_only_folder",
                                   [](const TempDir& d) {
                                     const std::string ro = d.file("ro");
                                     EXPECT_EQ(::mkdir(ro.c_str(), 0755), 0);
                                     give_to_the_user(ro, 0555);
                                     return ro + "/new.txt";
                                   },
                                   std::strerror(EACCES)}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& p) { return std::string(p.param.name); });

#ifdef VORLINE_PREP_BINARY
// vorline-prep writes through the same replace: a read-only picture is not replaced either.
TEST_F(StartMessages, VorlinePrepLeavesAReadOnlyPictureAlone) {
  const auto prefix = as_ordinary_user();
  if (!prefix) {
    GTEST_SKIP() << "the tests run as root and setpriv is not installed: root may write "
                    "anything, so a refusal cannot be seen";
  }
  // A 4 x 2 grey PGM for the input.
  const std::string pgm = "P5\n4 2\n255\n\x10\x40\x80\xc0\x10\x40\x80\xc0";
  write_bytes(dir_.file("in.pgm"), std::vector<std::uint8_t>(pgm.begin(), pgm.end()));
  const std::string target = dir_.file("keep.pcx");
  write_bytes(target, {'k', 'e', 'e', 'p'});
  give_to_the_user(target, 0444);
  std::vector<std::string> argv = *prefix;
  argv.insert(argv.end(), {VORLINE_PREP_BINARY, dir_.file("in.pgm"), target});
  const Outcome r = run(argv, {}, dir_.path());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(std::strerror(EACCES)), std::string::npos) << r.err;
  EXPECT_EQ(slurp(target), "keep");
}
#endif

}  // namespace
}  // namespace vorline::test
