#include "image_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

constexpr const char* kTooLarge = "larger than 256 MiB";
constexpr std::uint64_t kMostPixelsPerByte = 16384;

// stb_image reads through these callbacks rather than from memory: past the end of the data
// its reads give zeros, which would turn a picture cut short into one filled with black.
// The reader notes a request for bytes after the end.
struct BoundedReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  std::size_t fill_size = 0;  // how much stb_image's buffer asks for
  bool past_end = false;
};

int read_bytes(void* user, char* out, int size) {
  auto& r = *static_cast<BoundedReader*>(user);
  const std::size_t wanted = size > 0 ? static_cast<std::size_t>(size) : 0;
  const std::size_t n = std::min(wanted, r.bytes.size() - r.at);
  // stb_image fills its buffer a buffer's worth at a time (its first read is one), and a
  // short fill is just the last piece; but a fill with nothing left, or a short read of a
  // block of pixel data, is data the picture needed and the file did not have.
  if (r.fill_size == 0) {
    r.fill_size = wanted;
  }
  if ((n == 0 && wanted > 0) || (n < wanted && wanted != r.fill_size)) {
    r.past_end = true;
  }
  std::memcpy(out, r.bytes.data() + r.at, n);
  r.at += n;
  return static_cast<int>(n);
}

void skip_bytes(void* user, int n) {
  auto& r = *static_cast<BoundedReader*>(user);
  if (n < 0) {
    const std::size_t back = static_cast<std::size_t>(-static_cast<long>(n));
    r.at = back > r.at ? 0 : r.at - back;
    return;
  }
  const std::size_t left = r.bytes.size() - r.at;
  if (static_cast<std::size_t>(n) > left) {
    r.past_end = true;
  }
  r.at += std::min(static_cast<std::size_t>(n), left);
}

int at_end(void* user) {
  const auto& r = *static_cast<BoundedReader*>(user);
  return r.at >= r.bytes.size() ? 1 : 0;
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
  // O_NONBLOCK: a named pipe without a writer opens at once instead of waiting for one.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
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
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    return read_failure("not a file or a pipe");
  }
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxInputBytes) {
    return read_failure(kTooLarge);
  }
  // The reads wait for a pipe's writer as usual; one without a writer reads as empty.
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  FileBytes result;
  if (S_ISREG(st.st_mode)) {
    result.bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  // A pipe has no size to go by, and a file may grow while it is read: read in chunks until
  // the end, and no further than the limit.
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
      return read_failure(kTooLarge);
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
    return decode_failure(ReadStatus::kUnreadable, kTooLarge);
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
    return decode_failure(ReadStatus::kDamaged,
                          reason.empty() ? "cannot be decoded" : std::string(reason));
  }
  if (width <= 0 || height <= 0) {
    return decode_failure(ReadStatus::kDamaged, "no pixels");
  }
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxInputPixels) {
    return decode_failure(ReadStatus::kUnreadable, "more than 100 million pixels");
  }
  // No format read here packs more pixels into a byte than this (deflate's longest match
  // on 1-bit PNG rows gives about 8,300; GIF's fullest LZW table about 2,600), so fewer bytes
  // cannot hold the picture the header declares: refused before its memory is taken.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
      static_cast<std::uint64_t>(bytes.size()) * kMostPixelsPerByte) {
    return decode_failure(ReadStatus::kDamaged, "truncated");
  }
  const stbi_io_callbacks callbacks{read_bytes, skip_bytes, at_end};
  BoundedReader reader{bytes};
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_callbacks(&callbacks, &reader, &width, &height, &channels, 4));
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return decode_failure(ReadStatus::kDamaged, reason ? reason : "cannot be decoded");
  }
  if (reader.past_end) {
    return decode_failure(ReadStatus::kDamaged, "truncated");
  }
  DecodedImage result;
  result.image.width = width;
  result.image.height = height;
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  result.image.rgba.assign(pixels.get(), pixels.get() + size);
  return result;
}

}  // namespace vorline::prep
