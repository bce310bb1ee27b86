#include "converter/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "converter/text_picture.h"

namespace vorline::converter {

namespace {

WriteResult failure(const std::string& file, int err) {
  return WriteResult{false, file, std::strerror(err)};
}

// Writes every byte, going on after short writes and interrupted calls. Returns 0 or errno.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// close() can report a failed write-back; EINTR after close leaves the descriptor closed.
int close_checked(int fd) {
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// A device or a pipe cannot be replaced by renaming: write to it as it is.
WriteResult write_directly(const std::string& path, std::string_view bytes) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure(path, errno);
  const int err = write_all(fd, bytes);
  const int close_err = close_checked(fd);
  if (err != 0) return failure(path, err);
  if (close_err != 0) return failure(path, close_err);
  return WriteResult{true, path, {}};
}

WriteResult write_by_rename(const std::string& path, const std::string& target,
                            const struct stat* existing, std::string_view bytes) {
  // The temporary file lives in the target's own directory so the rename cannot cross
  // file systems.
  std::string templ = directory_of(target) + "/." + base_name_of(target) + ".vorline-XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return failure(path, errno);
  const std::string temp(name.data());

  auto fail = [&](int err, bool open) {
    if (open) ::close(fd);
    ::unlink(temp.c_str());
    return failure(path, err);
  };

  // mkstemp makes the file 0600; give it what the file it replaces had, or what a newly
  // created file would get.
  const mode_t mode =
      existing != nullptr ? static_cast<mode_t>(existing->st_mode & 07777) : new_file_mode();
  if (existing != nullptr && ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
    // Only a privileged user can give the file away; anyone else keeps it as their own,
    // which is what writing a new file would have done.
  }
  // After the owner, since a change of owner may clear the set-id bits.
  if (::fchmod(fd, mode) != 0) return fail(errno, true);
  if (const int err = write_all(fd, bytes); err != 0) return fail(err, true);
  if (::fsync(fd) != 0) return fail(errno, true);
  if (const int err = close_checked(fd); err != 0) return fail(err, false);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno, false);

  // Make the rename itself durable; the file is in place either way, so this is best effort.
  const int dir = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return WriteResult{true, path, {}};
}

}  // namespace

std::string text_file_bytes(const ProgramState& state) { return render_text_image(state, "\r\n"); }

WriteResult write_text_file(const ProgramState& state) {
  if (!state.output_path || state.output_path->empty()) {
    if (!state.output_path) return WriteResult{false, "(none)", "no output file was named"};
    return failure(*state.output_path, ENOENT);
  }
  const std::string& path = *state.output_path;
  const std::string bytes = text_file_bytes(state);

  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return write_directly(path, bytes);
    // Through a symbolic link, replace the file it names, not the link.
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
      if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
      }
    }
    return write_by_rename(path, target, &st, bytes);
  }
  if (errno != ENOENT) return failure(path, errno);
  return write_by_rename(path, path, nullptr, bytes);
}

}  // namespace vorline::converter
