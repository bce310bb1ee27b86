/*
 * Serves a picture's bytes from memory or a descriptor, with kept_ as a replay buffer in front of
 * the descriptor. read() hands out kept_ from kept_at_ on before it turns to read_underlying();
 * head() fills it in advance, and for a pipe rewind() goes back to its start. After
 * stop_keeping(), newly read bytes are no longer stored and a pipe cannot be rewound.
 */
#include "input_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorline::prep {

InputSource InputSource::of_descriptor(int fd, bool regular) {
  InputSource source;
  source.fd_ = fd;
  source.regular_ = regular;
  return source;
}

InputSource InputSource::of_memory(std::span<const std::uint8_t> bytes) {
  InputSource source;
  source.memory_ = bytes;
  return source;
}

std::ptrdiff_t InputSource::read_underlying(std::uint8_t* into, std::size_t n) {
  if (from_memory()) {
    const std::size_t count = std::min(n, memory_.size() - memory_at_);
    std::memcpy(into, memory_.data() + memory_at_, count);
    memory_at_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  for (;;) {
    const ssize_t got = ::read(fd_, into, n);
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

std::ptrdiff_t InputSource::read(std::uint8_t* into, std::size_t n) {
  if (n == 0) {
    return 0;
  }
  // A pipe's kept bytes first, then the pipe again (kept too while keeping).
  if (kept_at_ < kept_.size()) {
    // A request is not topped up from the descriptor: with 12 bytes kept and 100 wanted, this
    // returns 12 and the next call reads on.
    const std::size_t count = std::min(n, kept_.size() - kept_at_);
    std::memcpy(into, kept_.data() + kept_at_, count);
    kept_at_ += count;
    if (!keeping_ && kept_at_ == kept_.size()) {
      kept_.clear();
      kept_.shrink_to_fit();
      kept_at_ = 0;
    }
    return static_cast<std::ptrdiff_t>(count);
  }
  const std::ptrdiff_t got = read_underlying(into, n);
  if (got > 0 && keeping_ && !from_memory() && !regular_) {
    kept_.insert(kept_.end(), into, into + got);
    // The caller already has these bytes, so the position moves past them; otherwise the next
    // read() would give them twice.
    kept_at_ = kept_.size();
  }
  return got;
}

std::span<const std::uint8_t> InputSource::head(std::size_t n) {
  if (from_memory()) {
    return memory_.first(std::min(n, memory_.size()));
  }
  // Kept in the buffer of a pipe (a file too, here): read() hands them out first.
  while (kept_.size() < n) {
    std::uint8_t chunk[256];
    const std::ptrdiff_t got = read_underlying(chunk, std::min(sizeof chunk, n - kept_.size()));
    if (got <= 0) {
      break;
    }
    kept_.insert(kept_.end(), chunk, chunk + got);
  }
  kept_at_ = 0;
  // The view points into kept_, so a later read() that grows or frees the buffer invalidates it.
  return {kept_.data(), kept_.size()};
}

std::optional<std::uint64_t> InputSource::length() const {
  if (from_memory()) {
    return memory_.size();
  }
  struct stat st {};
  if (!regular_ || ::fstat(fd_, &st) != 0 || st.st_size < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(st.st_size);
}

bool InputSource::rewind() {
  if (from_memory()) {
    memory_at_ = 0;
    return true;
  }
  if (regular_) {
    // Seeking brings back the bytes head() put here, so leaving them would deliver them twice.
    kept_.clear();
    kept_at_ = 0;
    return ::lseek(fd_, 0, SEEK_SET) == 0;
  }
  if (!keeping_) {
    return false;
  }
  kept_at_ = 0;
  return true;
}

}  // namespace vorline::prep
