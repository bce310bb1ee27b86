#pragma once
// The bytes of an input picture as the decoders read them: a regular file or a named pipe
// read with read() (never mapped), or bytes in memory. A decoder that finds, in the header,
// a picture it leaves to another one hands the source back from its first byte: a file
// seeks, memory starts again, and a pipe replays the bytes kept until a decoder took it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorline::prep {

class InputSource {
 public:
  // `fd` stays the caller's to close; `regular` says whether it can seek.
  static InputSource of_descriptor(int fd, bool regular);
  static InputSource of_memory(std::span<const std::uint8_t> bytes);

  // Up to `n` bytes into `into`: the count, 0 at the end, -1 on a read error (errno set).
  std::ptrdiff_t read(std::uint8_t* into, std::size_t n);

  // The first bytes of the source (fewer when it is shorter), read without consuming them:
  // the next read() still starts at the first byte. Only before any read().
  std::span<const std::uint8_t> head(std::size_t n);

  // Back to the first byte, for another decoder: false when that is no longer possible.
  bool rewind();
  // The decoder that read the header takes the picture: a pipe's bytes need not be kept.
  void stop_keeping() { keeping_ = false; }

  // The whole source's length in bytes where it is known (memory, a regular file).
  std::optional<std::uint64_t> length() const;

  bool from_memory() const { return fd_ < 0; }
  bool regular_file() const { return regular_; }
  int descriptor() const { return fd_; }
  std::span<const std::uint8_t> memory() const { return memory_; }

 private:
  InputSource() = default;
  std::ptrdiff_t read_underlying(std::uint8_t* into, std::size_t n);

  int fd_ = -1;
  bool regular_ = false;
  std::span<const std::uint8_t> memory_;
  std::size_t memory_at_ = 0;
  // For a pipe: every byte read so far while keeping, and how far read() has got in them.
  bool keeping_ = true;
  std::vector<std::uint8_t> kept_;
  std::size_t kept_at_ = 0;
};

}  // namespace vorline::prep
