/*
 * Opens an input picture, tells its format by its first bytes and sends the decoded rows to the
 * sink that builds the result. Both read_grey_picture overloads wrap their source in an
 * InputSource and meet in grey_from, which reads a PCX file whole and gives the rest to
 * decode_picture; read_whole_picture goes to decode_picture directly. decode_picture tries the
 * PNG, JPEG or PNM decoder and turns to libvips when that one hands over or no signature matched.
 * The sinks' results are taken only after a decoder reports kDone.
 */
#include "picture_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "decoded_rows.h"
#include "input_source.h"
#include "jpeg_decoder.h"
#include "kit/failure.h"
#include "pcx_reader.h"
#include "picture_decoders.h"
#include "picture_rows.h"
#include "png_decoder.h"
#include "pnm_decoder.h"
#include "rows_on_a_thread.h"
#include "srgb_rows.h"
#include "vips_decoder.h"

namespace vorline::prep {
namespace {

// ---------------------------------------------------------------------------------------
// The input file.

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  // The source is left at -1, so that the descriptor is closed once, by its last owner.
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

struct OpenedInput {
  Fd fd;
  bool regular = false;
};

// A regular file or a named pipe, opened without waiting for a pipe's writer.
kit::OrFailure<OpenedInput> open_input(const std::string& path) {
  int fd;
  do {
    // Without O_NONBLOCK, opening a named pipe would wait until a writer came; O_NOCTTY keeps a
    // terminal given as the path from becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return kit::failed("open");
  }
  // Owned from here on, so that the early returns below close it.
  OpenedInput input{Fd(fd), false};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return kit::failed("fstat");
  }
  // Opening a directory read-only succeeds, so it is refused here, with the error a failed open
  // would give.
  if (S_ISDIR(st.st_mode)) {
    return kit::Failure{"open", EISDIR};
  }
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    return kit::Failure{"not a file or a pipe", 0};
  }
  // The reads wait for a pipe's writer as usual; one without a writer reads as empty.
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  input.regular = S_ISREG(st.st_mode);
  return input;
}

bool starts_with(std::span<const std::uint8_t> head, std::initializer_list<std::uint8_t> magic) {
  return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

// A PCX file is read whole, as it is stored (its palette is at the end), at most this much.
constexpr std::size_t kMaxWholeFileBytes = std::size_t{256} << 20;

// Appends the rest of the input to `file`. An empty optional means success; a value is the failure
// to return. The limit is checked before a chunk is added, so `file` never grows past 268,435,456
// bytes, and a file of exactly that size is still read.
std::optional<GreyRead> read_whole_file(InputSource& input, std::vector<std::uint8_t>& file) {
  std::array<std::uint8_t, 1 << 16> chunk{};
  for (;;) {
    const std::ptrdiff_t n = input.read(chunk.data(), chunk.size());
    if (n < 0) {
      return GreyRead{ReadStatus::kUnreadable, kit::Failure{"read", errno}.reason(), {}};
    }
    if (n == 0) {
      return std::nullopt;
    }
    if (file.size() + static_cast<std::size_t>(n) > kMaxWholeFileBytes) {
      return GreyRead{ReadStatus::kUnreadable, "larger than 256 MiB", {}};
    }
    file.insert(file.end(), chunk.begin(), chunk.begin() + n);
  }
}

GreyRead grey_from(InputSource& input, const std::string* path, bool enlarge,
                   std::uint64_t max_pixels) {
  const std::span<const std::uint8_t> head = input.head(4);
  if (looks_like_pcx(head)) {
    std::vector<std::uint8_t> file;
    if (auto failed = read_whole_file(input, file)) {
      return *failed;
    }
    return read_pcx_grey(file, enlarge);
  }
  GreyRows rows(enlarge);
  const DecodeResult result = decode_picture(input, path, rows, max_pixels);
  if (result.kind != DecodeResult::Kind::kDone) {
    return {result.status, result.error, {}};
  }
  return {ReadStatus::kOk, {}, rows.take()};
}

}  // namespace

DecodeResult decode_picture(InputSource& input, const std::string* path, RowSink& rows,
                            std::uint64_t max_pixels) {
  const std::span<const std::uint8_t> head = input.head(8);
  if (head.empty()) {
    return DecodeResult::failed(ReadStatus::kUnsupported, "the file is empty");
  }
  // The colours and the rows' own work on a second thread, while the decoder decodes.
  SrgbRows srgb(rows);
  RowsOnAThread sink(srgb);
  // Stays a hand-over when no signature matches, which sends the picture to libvips.
  DecodeResult result = DecodeResult::hand_over();
  if (starts_with(head, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) {
    result = decode_png(input, sink, max_pixels);
  } else if (starts_with(head, {0xff, 0xd8, 0xff})) {
    result = decode_jpeg(input, sink, max_pixels);
  } else if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') {
    result = decode_pnm(input, sink, max_pixels);
  }
  // Finished on success and failure alike, before the result is returned and before a second sink
  // is set on the same `rows`.
  sink.finish();
  if (result.kind != DecodeResult::Kind::kHandOver) {
    return result;
  }
  // A decoder that hands over must not have passed anything to `rows` yet: decode_png and
  // decode_pnm do so before their first call to the sink and before stop_keeping(). These rows go
  // to `rows` without SrgbRows between.
  RowsOnAThread vips_sink(rows);
  result = decode_with_vips(input, path, vips_sink, max_pixels);
  vips_sink.finish();
  return result;
}

GreyRead read_grey_picture(const std::string& path, bool enlarge) {
  auto opened = open_input(path);
  if (!opened) {
    return {ReadStatus::kUnreadable, opened.failure().reason(), {}};
  }
  // `opened` keeps the descriptor open and is declared first, so it is closed only after `input`
  // is gone.
  InputSource input = InputSource::of_descriptor(opened->fd.fd, opened->regular);
  return grey_from(input, &path, enlarge, kMaxInputPixels);
}

GreyRead read_grey_picture(std::span<const std::uint8_t> bytes, bool enlarge,
                           std::uint64_t max_pixels) {
  if (bytes.empty()) {
    return {ReadStatus::kUnsupported, "the file is empty", {}};
  }
  InputSource input = InputSource::of_memory(bytes);
  return grey_from(input, nullptr, enlarge, max_pixels);
}

// PCX has no branch of its own here as it has in grey_from: its first byte, 10, matches no
// signature in decode_picture, so it goes to libvips.
WholeRead read_whole_picture(const std::string& path) {
  auto opened = open_input(path);
  if (!opened) {
    return {ReadStatus::kUnreadable, opened.failure().reason(), {}};
  }
  InputSource input = InputSource::of_descriptor(opened->fd.fd, opened->regular);
  WholeRows rows;
  const DecodeResult result = decode_picture(input, &path, rows, kMaxWholePixels);
  if (result.kind != DecodeResult::Kind::kDone) {
    return {result.status, result.error, {}};
  }
  return {ReadStatus::kOk, {}, rows.take()};
}

}  // namespace vorline::prep
