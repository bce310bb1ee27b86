#include "image_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#define STBI_NO_STDIO
#include <stb_image.h>

namespace vorline::prep {
namespace {

FileBytes read_failure(std::string error) {
  FileBytes result;
  result.status = ReadStatus::kUnreadable;
  result.error = std::move(error);
  return result;
}

DecodedImage decode_failure(ReadStatus status, std::string error) {
  DecodedImage result;
  result.status = status;
  result.error = std::move(error);
  return result;
}

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

}  // namespace

FileBytes read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return read_failure(std::strerror(errno));
  }
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return read_failure(std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    return read_failure(std::strerror(EISDIR));
  }
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxInputBytes) {
    return read_failure("larger than 1 GiB");
  }
  FileBytes result;
  // A pipe or a device has no size to go by, so read in chunks until the end.
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return read_failure(std::strerror(errno));
    }
    if (n == 0) {
      break;
    }
    if (result.bytes.size() + static_cast<std::size_t>(n) > kMaxInputBytes) {
      return read_failure("larger than 1 GiB");
    }
    result.bytes.insert(result.bytes.end(), chunk, chunk + n);
  }
  return result;
}

DecodedImage decode_image(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    return decode_failure(ReadStatus::kUnsupported, "the file is empty");
  }
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return decode_failure(ReadStatus::kUnreadable, "larger than 1 GiB");
  }
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header alone says whether the format is known and how large the picture is.
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
    const std::string_view reason = stbi_failure_reason() ? stbi_failure_reason() : "";
    if (reason == "unknown image type") {
      return decode_failure(ReadStatus::kUnsupported,
                            "not a PNG, JPEG, BMP, GIF, TGA or PNM picture");
    }
    return decode_failure(ReadStatus::kDamaged, std::string(reason));
  }
  if (width <= 0 || height <= 0) {
    return decode_failure(ReadStatus::kDamaged, "no pixels");
  }
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxInputPixels) {
    return decode_failure(ReadStatus::kUnreadable, "more than 100 million pixels");
  }
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4));
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return decode_failure(ReadStatus::kDamaged, reason ? reason : "cannot be decoded");
  }
  DecodedImage result;
  result.image.width = width;
  result.image.height = height;
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  result.image.rgba.assign(pixels.get(), pixels.get() + size);
  return result;
}

}  // namespace vorline::prep
