// vorline-prep: writing the output: modes, refused targets, links, pipes, a size limit, signals.
// Built only where vorline-prep is.

#ifdef VORLINE_PREP_BINARY

#include "output_file.h"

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
#include "prepare.h"
#include "support/prep_harness.h"
#include "tone.h"
#include "tone_placement.h"

namespace vorline::prep {
namespace {

namespace fs = std::filesystem;
using namespace harness;  // NOLINT(google-build-using-namespace)

// ---------------------------------------------------------------------------------------
// The output file.

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(PrepOutput, NewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
  TempDir dir;
  const std::string input = (kFixtures / "gradient.png").string();
  const mode_t old_mask = ::umask(027);
  const RunResult created = run_prep({input, (dir / "new.pcx").string()}, dir);
  ::umask(old_mask);
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(mode_of(dir / "new.pcx"), 0640u);

  write_bytes(dir / "old.pcx", {'o', 'l', 'd'});
  ::chmod((dir / "old.pcx").c_str(), 0604);
  const RunResult replaced = run_prep({input, (dir / "old.pcx").string()}, dir);
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(mode_of(dir / "old.pcx"), 0604u);
  EXPECT_EQ(read_bytes(dir / "old.pcx"), read_bytes(dir / "new.pcx"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"new.pcx", "old.pcx"}));
}

// An output that would lose the user a file is refused before anything is read or written:
// status 2, a message that says why, and every file as it was.
struct RefusedTargetCase {
  const char* name;
  const char* output;  // in the test's folder; "photo.png" is the input
  const char* message_part;
};

TEST(PrepOutput, AnOutputThatIsTheInputIsRefused) {
  const RefusedTargetCase cases[] = {
      // Was: status 0 and the photo replaced by its grey picture.
      {"the same name", "photo.png", "is the input picture"},
      {"another spelling of the name", "./photo.png", "is the input picture"},
      {"a hard link to the input", "hard.png", "is the input picture"},
      {"a symbolic link to the input", "soft.pcx", "is the input picture"},
  };
  for (const RefusedTargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::vector<std::uint8_t> photo = read_bytes(kFixtures / "gradient.png");
    write_bytes(dir / "photo.png", photo);
    ASSERT_EQ(::link((dir / "photo.png").c_str(), (dir / "hard.png").c_str()), 0);
    fs::create_symlink("photo.png", dir / "soft.pcx");
    const std::vector<std::string> before = dir.names();
    const RunResult result =
        run_prep({(dir / "photo.png").string(), (dir / c.output).string()}, dir);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.message_part), std::string::npos) << result.err;
    EXPECT_EQ(read_bytes(dir / "photo.png"), photo);
    EXPECT_EQ(dir.names(), before);
  }
}

// A file the user may not write is refused as the shell's `>` would refuse it; the rename
// that replaces a file would otherwise ignore its mode. The tests run as root, who may write
// anything, so vorline-prep runs here as the user nobody (setpriv, util-linux).
TEST(PrepOutput, AFileTheUserMayNotWriteIsRefused) {
  if (::access("/usr/bin/setpriv", X_OK) != 0 || ::geteuid() != 0) {
    GTEST_SKIP() << "needs root and setpriv to run vorline-prep as another user";
  }
  TempDir dir;
  // nobody's own folder, as a user's is: the temporary beside the file can be made there.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
  write_bytes(dir / "photo.png", read_bytes(kFixtures / "gradient.png"));
  ASSERT_EQ(::chmod((dir / "photo.png").c_str(), 0644), 0);
  const auto as_nobody = [&dir](const fs::path& output) {
    return run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                VORLINE_PREP_BINARY, (dir / "photo.png").string(), output.string()},
               dir);
  };
  for (const mode_t mode : {mode_t{0444}, mode_t{0644}}) {
    SCOPED_TRACE(mode);
    write_bytes(dir / "keep.pcx", {'o', 'l', 'd'});
    ASSERT_EQ(::chown((dir / "keep.pcx").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((dir / "keep.pcx").c_str(), mode), 0);
    const RunResult result = as_nobody(dir / "keep.pcx");
    if (mode == 0444) {
      // Was: status 0, and keep.pcx the new picture, still mode 0444.
      EXPECT_EQ(result.status, 2);
      EXPECT_NE(result.err.find("keep.pcx': Permission denied"), std::string::npos) << result.err;
      EXPECT_EQ(read_text(dir / "keep.pcx"), "old");
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_NE(read_text(dir / "keep.pcx"), "old");
    }
  }
}

TEST(PrepOutput, ALinkHasTheFileItNamesReplaced) {
  TempDir dir;
  write_bytes(dir / "real.pcx", {'o', 'l', 'd'});
  fs::create_symlink("real.pcx", dir / "link.pcx");
  const RunResult result =
      run_prep({(kFixtures / "gradient.png").string(), (dir / "link.pcx").string()}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.pcx"));
  EXPECT_EQ(read_bytes(dir / "real.pcx")[0], 10);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.pcx", "real.pcx"}));
}

TEST(PrepOutput, APipeIsWrittenDirectly) {
  TempDir dir;
  const fs::path fifo = dir / "pipe.pcx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader must be there for the writer's open to succeed; the whole file fits in the
  // pipe's buffer, so it is read after the program ends.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const RunResult result = run_prep({(kFixtures / "gradient.png").string(), fifo.string()}, dir);
  std::vector<std::uint8_t> received;
  std::uint8_t chunk[4096];
  for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) {
    received.insert(received.end(), chunk, chunk + n);
  }
  ::close(reader);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"pipe.pcx"}));

  const RunResult to_file =
      run_prep({(kFixtures / "gradient.png").string(), (dir / "file.pcx").string()}, dir);
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(received, read_bytes(dir / "file.pcx"));
}

// ulimit -f 10: the picture does not fit. Was: killed by SIGXFSZ with the temporary left.
TEST(PrepOutput, AFileSizeLimitIsAnErrorAndLeavesTheOldFile) {
  TempDir dir;
  write_bytes(dir / "out.pcx", {'o', 'l', 'd'});
  const RunResult result =
      run({"/bin/sh", "-c", "ulimit -f 10; exec \"$0\" \"$@\"", VORLINE_PREP_BINARY,
           (kFixtures / "gradient.png").string(), (dir / "out.pcx").string()},
          dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot write '" + (dir / "out.pcx").string() + "': File too large"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(read_text(dir / "out.pcx"), "old");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.pcx"});
}

// Every signal that ends the process, arriving while the temporary file is being written:
// vorline-prep's handlers remove it and the signal still ends the process.
TEST(PrepOutput, ASignalWhileWritingLeavesNoTemporaryFile) {
  for (const int sig : TemporaryRemovedOnSignals::kSignals) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    const pid_t pid = ::fork();
    if (pid == 0) {
      const rlimit no_core{0, 0};  // the signals that dump core need not
      ::setrlimit(RLIMIT_CORE, &no_core);
      const TemporaryRemovedOnSignals cleanup;
      const kit::PendingTemporary temp(dir.path());
      if (temp.fd() >= 0 && ::write(temp.fd(), "half", 4) == 4) {
        ::raise(sig);
      }
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vorline::prep

#endif  // VORLINE_PREP_BINARY
