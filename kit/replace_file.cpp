#include "kit/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/pending_temporary.h"
#include "kit/write_all.h"
#include "kit/write_target.h"

namespace vorline::kit {

namespace {

// While it lives, a file size limit makes write() fail with EFBIG instead of SIGXFSZ ending
// the process with the temporary file left behind.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    restore_ = ::sigaction(SIGXFSZ, &ignore, &old_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (restore_) {
      ::sigaction(SIGXFSZ, &old_, nullptr);
    }
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction old_ {};
  bool restore_ = false;
};

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

mode_t new_file_mode() {
  // The umask can only be read by setting it; set it straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Makes the rename itself durable. The file is in place either way, so this is best effort.
void sync_directory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A device or a pipe cannot be replaced by renaming: write to it as it is. O_NONBLOCK makes
// the open of a pipe without a reader fail at once (ENXIO) instead of waiting for one; the
// writes then wait as usual, so a slow reader gets everything.
std::optional<Failure> write_directly(const std::string& path, const struct stat& st,
                                      std::string_view bytes) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENXIO && S_ISFIFO(st.st_mode)) {
      return Failure{"no reader", 0};
    }
    return failed("open");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  const std::optional<Failure> written = write_all(fd, bytes);
  const std::optional<Failure> closed =
      ::close(fd) == 0 || errno == EINTR ? std::nullopt : std::optional(failed("close"));
  return written ? written : closed;
}

std::optional<Failure> write_by_rename(const std::string& target, const struct stat* existing,
                                       std::string_view bytes) {
  // The temporary file lives in the target's own directory so the rename cannot cross file
  // systems.
  const std::string directory = directory_of(target);
  PendingTemporary temp(directory);
  if (temp.fd() < 0) {
    return temp.failure();
  }

  // The temporary file is 0600; give it what the file it replaces had, or what a newly
  // created file would get.
  const mode_t mode =
      existing != nullptr ? static_cast<mode_t>(existing->st_mode & 07777) : new_file_mode();
  if (existing != nullptr && ::fchown(temp.fd(), existing->st_uid, existing->st_gid) != 0) {
    // Only a privileged user can give the file away; anyone else keeps it as their own,
    // which is what writing a new file would have done.
  }
  // After the owner, since a change of owner may clear the set-id bits.
  if (::fchmod(temp.fd(), mode) != 0) {
    return failed("fchmod");
  }
  if (auto written = write_all(temp.fd(), bytes)) {
    return written;
  }
  if (::fsync(temp.fd()) != 0) {
    return failed("fsync");
  }
  if (auto committed = temp.commit(target)) {
    return committed;
  }
  sync_directory(directory);
  return std::nullopt;
}

}  // namespace

std::optional<Failure> replace_file(const std::string& path, std::string_view bytes) {
  if (path.empty()) {
    return Failure{"open", ENOENT};
  }
  const FileSizeSignalIgnored size_limit_reported;
  // Through symbolic links, the file they name is written, not the link: also a file that
  // does not exist yet.
  const std::string target = write_destination(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      return failed("stat");
    }
    return write_by_rename(target, nullptr, bytes);
  }
  if (!S_ISREG(st.st_mode)) {
    return write_directly(target, st, bytes);
  }
  // The rename needs only the folder's permission; a file the user may not write is left
  // alone all the same, as writing it in place would be refused.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return failed("faccessat");
  }
  return write_by_rename(target, &st, bytes);
}

bool names_same_file(const std::string& a, const std::string& b) {
  if (a == b) {
    return true;
  }
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace vorline::kit
