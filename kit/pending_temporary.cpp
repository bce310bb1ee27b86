/*
 * Creates a uniquely named file in a directory, then either renames it onto its target or removes
 * it. The path and flag are process-wide, so one file can be pending at a time and a signal
 * handler can delete it without reaching the object.
 */
#include "kit/pending_temporary.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "kit/signals_held.h"

namespace vorline::kit {

namespace {

constexpr std::string_view kTemplateName = "/.vorline-XXXXXX";

// The path of the pending file. Written only while g_pending is false, so a handler never
// reads it half-written.
char g_path[PATH_MAX];
std::atomic<bool> g_pending{false};

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

}  // namespace

PendingTemporary::PendingTemporary(const std::string& directory) {
  if (g_pending.load()) {
    failure_ = Failure{"create the temporary file", EBUSY};  // one at a time
    return;
  }
  const std::string_view dir = directory == "/" ? std::string_view() : std::string_view(directory);
  // Equality is refused to leave room for the terminating zero: with a 4096-byte buffer and the
  // 16-character template, 4079 characters of directory fit.
  if (dir.size() + kTemplateName.size() >= sizeof g_path) {
    failure_ = Failure{"create the temporary file", ENAMETOOLONG};
    return;
  }
  std::memcpy(g_path, dir.data(), dir.size());
  std::memcpy(g_path + dir.size(), kTemplateName.data(), kTemplateName.size());
  g_path[dir.size() + kTemplateName.size()] = '\0';

  // A signal between creating the file and setting the flag would leave a file the handler does
  // not know about.
  const SignalsHeld held(SignalsHeld::every());
  fd_ = ::mkostemp(g_path, O_CLOEXEC);
  if (fd_ < 0) {
    failure_ = failed("mkostemp");
    return;
  }
  g_pending.store(true);
  registered_ = true;
}

PendingTemporary::~PendingTemporary() { discard(); }

void PendingTemporary::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!registered_) {
    return;  // never created, or already renamed or removed
  }
  registered_ = false;
  const SignalsHeld held(SignalsHeld::every());
  // The exchange lets either this call or the handler see true, not both.
  if (g_pending.exchange(false)) {
    ::unlink(g_path);
  }
}

std::optional<Failure> PendingTemporary::commit(const std::string& target) {
  if (fd_ < 0) {
    return failure_ ? *failure_ : Failure{"commit", EBADF};
  }
  // EINTR after close leaves the descriptor closed; anything else is a failed write-back.
  const int closed = ::close(fd_);
  // Cleared before discard() can run, which would otherwise close the same descriptor number
  // twice.
  fd_ = -1;
  if (closed != 0 && errno != EINTR) {
    const Failure close_failed = failed("close");
    discard();
    return close_failed;
  }
  // Once renamed, the temporary name is no longer this object's, so signals wait until the flag is
  // down.
  const SignalsHeld held(SignalsHeld::every());
  if (::rename(g_path, target.c_str()) != 0) {
    const Failure rename_failed = failed("rename");
    ::unlink(g_path);
    g_pending.store(false);
    registered_ = false;
    return rename_failed;
  }
  g_pending.store(false);
  registered_ = false;
  return std::nullopt;
}

void remove_pending_temporary() noexcept {
  if (g_pending.exchange(false)) {
    ::unlink(g_path);
  }
}

}  // namespace vorline::kit
