#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vorline::prep {
namespace {

std::string error_text(int error) { return std::strerror(error); }

// Writes everything, going on after short writes and interruptions; errno on failure.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

mode_t new_file_mode() {
  // umask can only be read by setting it; set it straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

std::optional<std::string> write_in_place(const std::string& path,
                                          std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    return error_text(errno);
  }
  const int write_error = write_all(fd, bytes);
  const int close_error = ::close(fd) == 0 ? 0 : errno;
  if (write_error != 0) {
    return error_text(write_error);
  }
  if (close_error != 0) {
    return error_text(close_error);
  }
  return std::nullopt;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

// Makes the rename itself durable. A directory that cannot be opened or synced does not
// undo a write that has already happened, so this is best effort.
void sync_directory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::string> write_file_replacing(const std::string& path,
                                                std::span<const std::uint8_t> bytes) {
  if (path.empty()) {
    return error_text(ENOENT);
  }
  std::string target = path;
  mode_t mode = new_file_mode();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      return write_in_place(path, bytes);
    }
    mode = st.st_mode & 07777;
    // Replace the file a link names, not the link.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (resolved) {
      target = resolved.get();
    }
  } else if (errno != ENOENT) {
    return error_text(errno);
  }

  const std::string directory = directory_of(target);
  const std::string name = target.substr(target.rfind('/') + 1);
  std::string temp_path = (directory == "/" ? "" : directory) + "/." + name + ".XXXXXX";
  std::vector<char> temp_name(temp_path.begin(), temp_path.end());
  temp_name.push_back('\0');
  const int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) {
    return error_text(errno);
  }
  temp_path = temp_name.data();

  int error = 0;
  if (::fchmod(fd, mode) != 0) {
    error = errno;
  }
  if (error == 0) {
    error = write_all(fd, bytes);
  }
  if (error == 0 && ::fsync(fd) != 0) {
    error = errno;
  }
  if (::close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && ::rename(temp_path.c_str(), target.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temp_path.c_str());
    return error_text(error);
  }
  sync_directory(directory);
  return std::nullopt;
}

}  // namespace vorline::prep
