#include "pnm_decoder.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vorline::prep {
namespace {

class Bytes {
 public:
  explicit Bytes(InputSource& input) : input_(input), buffer_(1 << 16) {}

  // The next byte, or -1 at the end (or on a read error).
  int next() {
    if (at_ == filled_ && !fill()) {
      return -1;
    }
    return buffer_[at_++];
  }

  // `n` bytes into `into`; false when the data ends first.
  bool take(std::uint8_t* into, std::size_t n) {
    while (n > 0) {
      if (at_ == filled_ && !fill()) {
        return false;
      }
      const std::size_t count = std::min(n, filled_ - at_);
      std::memcpy(into, buffer_.data() + at_, count);
      at_ += count;
      into += count;
      n -= count;
    }
    return true;
  }

  bool read_failed() const { return read_failed_; }
  // How many bytes next() and take() have handed out.
  std::uint64_t consumed() const { return read_before_ + at_; }

 private:
  bool fill() {
    read_before_ += filled_;
    const std::ptrdiff_t got = input_.read(buffer_.data(), buffer_.size());
    read_failed_ = got < 0;
    at_ = 0;
    filled_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return filled_ > 0;
  }

  InputSource& input_;
  std::vector<std::uint8_t> buffer_;
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t read_before_ = 0;  // the bytes of the buffers before this one
  bool read_failed_ = false;
};

// A header number after white space and comments; -1 when there is none or it is too large.
long header_number(Bytes& in, int& after) {
  int c = in.next();
  for (;;) {
    if (c == '#') {
      while (c != '\n' && c != '\r' && c != -1) {
        c = in.next();
      }
    } else if (c != -1 && std::isspace(c) != 0) {
      c = in.next();
    } else {
      break;
    }
  }
  if (c == -1 || std::isdigit(c) == 0) {
    return -1;
  }
  long value = 0;
  while (c != -1 && std::isdigit(c) != 0) {
    value = value * 10 + (c - '0');
    if (value > 0x7fffffff) {
      return -1;
    }
    c = in.next();
  }
  after = c;
  return value;
}

}  // namespace

// The fewest bytes the samples of a `kind` picture can take after its header: a digit each
// and white space between for the text forms (a bitmap's digits may run together), a bit
// each in bytes of whole rows for a binary bitmap, and one or two bytes each otherwise.
std::uint64_t least_sample_bytes(int kind, std::uint64_t width, std::uint64_t height, long maxval) {
  const std::uint64_t pixels = width * height;
  switch (kind) {
    case '1':
      return pixels;
    case '2':
      return 2 * pixels - 1;
    case '3':
      return 6 * pixels - 1;
    case '4':
      return (width + 7) / 8 * height;
    default:
      return pixels * (kind == '6' ? 3 : 1) * (maxval > 255 ? 2 : 1);
  }
}

DecodeResult decode_pnm(InputSource& input, RowSink& sink, std::uint64_t max_pixels) {
  Bytes in(input);
  const int p = in.next();
  const int kind = in.next();
  if (p != 'P' || kind < '1' || kind > '6') {
    return DecodeResult::hand_over();
  }
  const bool bitmap = kind == '1' || kind == '4';
  int after = 0;
  const long width = header_number(in, after);
  const long height = width < 0 ? -1 : header_number(in, after);
  const long maxval = bitmap ? 1 : height < 0 ? -1 : header_number(in, after);
  if (width < 0 || height < 0 || maxval < 0 || after == -1) {
    return DecodeResult::failed(ReadStatus::kDamaged, "truncated or broken header");
  }
  // One white space byte ends the header; then the samples.
  if (std::isspace(after) == 0 || width == 0 || height == 0 || maxval == 0 || maxval > 65535) {
    return DecodeResult::failed(ReadStatus::kDamaged, "truncated or broken header");
  }
  if (auto refusal =
          refuse_by_size({static_cast<int>(width), static_cast<int>(height)}, max_pixels)) {
    return *refusal;
  }
  if (const std::optional<std::uint64_t> length = input.length()) {
    const std::uint64_t left = *length > in.consumed() ? *length - in.consumed() : 0;
    if (left < least_sample_bytes(kind, static_cast<std::uint64_t>(width),
                                  static_cast<std::uint64_t>(height), maxval)) {
      return DecodeResult::failed(ReadStatus::kDamaged, "truncated");
    }
  }
  if ((kind != '5' && kind != '6') || (maxval != 255 && maxval != 65535)) {
    return DecodeResult::hand_over();
  }
  const Size stored{static_cast<int>(width), static_cast<int>(height)};
  (void)sink.final_size(stored, 1);
  const int bands = kind == '5' ? 1 : 3;
  const bool sixteen = maxval == 65535;
  const std::size_t samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(bands);
  std::vector<std::uint8_t> raw(samples * (sixteen ? 2 : 1));
  std::vector<std::uint16_t> wide(sixteen ? samples : 0);
  input.stop_keeping();
  sink.begin({stored.width, stored.height, bands, sixteen}, {});
  for (long y = 0; y < height; ++y) {
    if (!in.take(raw.data(), raw.size())) {
      if (in.read_failed()) {
        return DecodeResult::failed(ReadStatus::kUnreadable, std::strerror(errno));
      }
      return DecodeResult::failed(ReadStatus::kDamaged, "truncated");
    }
    if (sixteen) {
      // Stored most significant byte first.
      for (std::size_t i = 0; i < samples; ++i) {
        wide[i] = static_cast<std::uint16_t>((raw[2 * i] << 8) | raw[2 * i + 1]);
      }
      sink.row(wide.data());
    } else {
      sink.row(raw.data());
    }
  }
  return DecodeResult::done();
}

}  // namespace vorline::prep
