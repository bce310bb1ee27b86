// The one temporary file a write may have pending: its name, one at a time, and a real signal
// while it exists, in a child process since the signal ends it.

#include "kit/pending_temporary.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/converter_harness.h"

namespace vorline::test {
namespace {

extern "C" void remove_and_end(int sig) {
  kit::remove_pending_temporary();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// A signal that ends the process while the temporary file is being written: a handler that
// calls remove_pending_temporary() leaves the directory as it was.
TEST(PendingTemporary, ASignalHandlerRemovesIt) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    const int status = in_child([&] {
      ::signal(sig, remove_and_end);
      kit::PendingTemporary temp(dir.path());
      if (temp.fd() < 0 || ::write(temp.fd(), "half", 4) != 4) return 10;
      ::raise(sig);
      return 11;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  }
}

TEST(PendingTemporary, HasAShortNameOfFixedLengthAndIsGoneUnlessCommitted) {
  TempDir dir;
  {
    const kit::PendingTemporary temp(dir.path());
    ASSERT_GE(temp.fd(), 0);
    const std::vector<std::string> names = dir.entries();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with(".vorline-")) << names[0];
    EXPECT_EQ(names[0].size(), 15u);
    // One at a time: a second is refused and leaves the first alone.
    const kit::PendingTemporary second(dir.path());
    EXPECT_EQ(second.fd(), -1);
    ASSERT_TRUE(second.failure());
    EXPECT_EQ(second.failure()->error, EBUSY);
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  kit::remove_pending_temporary();  // nothing pending: does nothing
}

}  // namespace
}  // namespace vorline::test
