// write_all on a pipe: every byte through a full non-blocking descriptor (as the terminal's
// is), and the errno of a write that fails.

#include "kit/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <thread>

namespace vorline::test {
namespace {

TEST(WriteAll, GoesOnThroughAFullNonBlockingPipeUntilEveryByteIsTaken) {
  for (const bool non_blocking : {false, true}) {
    SCOPED_TRACE(non_blocking ? "non-blocking" : "blocking");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    if (non_blocking) {
      ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    }
    // Sixteen times what a pipe holds, read slowly in small pieces: short writes and EAGAIN.
    std::string sent(std::size_t{1} << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 4096);
    std::string received;
    std::thread reader([&] {
      char piece[1000];
      for (ssize_t n; (n = ::read(fds[0], piece, sizeof piece)) > 0;) {
        received.append(piece, static_cast<std::size_t>(n));
      }
    });
    const std::optional<kit::Failure> failed = kit::write_all(fds[1], sent);
    EXPECT_FALSE(failed) << failed->reason();
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
  }
}

TEST(WriteAll, ReturnsTheErrnoOfTheWriteThatFailed) {
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old), 0);  // EPIPE instead of the signal
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const std::optional<kit::Failure> failed =
      kit::write_all(fds[1], std::string_view("no one reads this"));
  ASSERT_TRUE(failed);
  EXPECT_STREQ(failed->what, "write");
  EXPECT_EQ(failed->error, EPIPE);
  ::close(fds[1]);
  ::sigaction(SIGPIPE, &old, nullptr);
}

// A reader that has stopped: the write with a deadline gives up at it, with what fitted
// written, and leaves the descriptor blocking as it found it; one that reads gets it all.
TEST(WriteAllUntil, GivesUpAtTheDeadlineOnAReaderThatStopped) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string sent(std::size_t{1} << 20, 'x');  // far more than a pipe holds
  const std::int64_t start = kit::monotonic_ns();
  const std::optional<kit::Failure> failed =
      kit::write_all_until(fds[1], sent, start + 200'000'000);
  const std::int64_t took = kit::monotonic_ns() - start;
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error, ETIMEDOUT);
  EXPECT_GE(took, 200'000'000);
  EXPECT_EQ(::fcntl(fds[1], F_GETFL) & O_NONBLOCK, 0) << "left non-blocking";

  std::string received;
  std::thread reader([&] {
    char piece[4096];
    for (ssize_t n; (n = ::read(fds[0], piece, sizeof piece)) > 0;) {
      received.append(piece, static_cast<std::size_t>(n));
    }
  });
  const std::optional<kit::Failure> written =
      kit::write_all_until(fds[1], "the rest", kit::monotonic_ns() + 5'000'000'000);
  EXPECT_FALSE(written) << written->reason();
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(received.ends_with("the rest"));
}

}  // namespace
}  // namespace vorline::test
