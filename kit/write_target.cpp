#include "kit/write_target.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vorline::kit {

namespace {

// Linux's own limit on the links one lookup follows.
constexpr int kMostLinks = 40;

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

// The link's text, or nothing when `path` is not a symbolic link.
std::optional<std::string> link_text(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    return std::nullopt;
  }
  std::vector<char> text(PATH_MAX);
  const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
  if (n < 0 || static_cast<std::size_t>(n) >= text.size()) {
    return std::nullopt;
  }
  return std::string(text.data(), static_cast<std::size_t>(n));
}

bool may_write(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A new file can be made in a folder the user may write to and search.
std::optional<Failure> folder_refusal(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    return failed("stat");
  }
  if (!S_ISDIR(st.st_mode)) {
    return Failure{"stat", ENOTDIR};
  }
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return failed("folder");
  }
  return std::nullopt;
}

}  // namespace

std::string write_destination(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    const std::optional<std::string> text = link_text(at);
    if (!text) {
      return at;
    }
    if (text->empty()) {
      return path;
    }
    at = text->front() == '/' ? *text : folder_of(at) + "/" + *text;
  }
  return path;
}

std::optional<Failure> write_refusal(const std::string& path) {
  if (path.empty()) {
    return Failure{"stat", ENOENT};
  }
  const std::string target = write_destination(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      return failed("stat");
    }
    // The name is free: the file is made in its folder. A link to a name that is still free
    // after 40 links loops: stat says ELOOP above.
    return folder_refusal(folder_of(target));
  }
  if (S_ISDIR(st.st_mode)) {
    return Failure{"stat", EISDIR};
  }
  if (!may_write(target)) {
    return failed("access");
  }
  if (S_ISREG(st.st_mode)) {
    return folder_refusal(folder_of(target));
  }
  return std::nullopt;
}

}  // namespace vorline::kit
