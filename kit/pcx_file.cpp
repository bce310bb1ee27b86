// The file side of the PCX calls: opens the picture, reads only what the screen needs and
// closes it again on every path.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "kit/detail/pcx_decoder.h"
#include "kit/failure.h"
#include "kit/pcx.h"
#include "kit/pcx_show_cache.h"

namespace vorline::kit {

namespace {

// Image data is read in pieces of this size until the last shown row is decoded, so a large
// picture costs little more than the part of it that fits on the screen.
constexpr std::size_t kChunkSize = std::size_t{64} * 1024;

// Owns a descriptor opened for reading and closes it when it goes out of scope.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) {
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open; it changes nothing for
    // a regular file. A FIFO then fails at the first positioned read.
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd_ < 0 && errno == EINTR);
  }
  ~ReadOnlyFile() {
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool is_open() const { return fd_ >= 0; }

  // Reads up to out.size() bytes at `offset`, through short reads and interruptions. Returns
  // how many were read (fewer only at the end of the file), or the failure, as on a
  // directory.
  OrFailure<std::size_t> read_at(std::span<std::uint8_t> out, off_t offset) const {
    std::size_t got = 0;
    while (got < out.size()) {
      const ssize_t n =
          ::pread(fd_, out.data() + got, out.size() - got, offset + static_cast<off_t>(got));
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        return failed("pread");
      }
      if (n == 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

  // What identifies the content of a regular file; nothing for anything else, which then
  // has no palette block and is never kept.
  std::optional<FileIdentity> regular_identity() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::int64_t>(st.st_size),
                        st.st_mtim.tv_sec,
                        st.st_mtim.tv_nsec,
                        st.st_ctim.tv_sec,
                        st.st_ctim.tv_nsec};
  }

 private:
  int fd_ = -1;
};

}  // namespace

PcxCheck check_pcx_file(const std::string& path, std::span<std::uint8_t, kPcxHeaderSize> header) {
  std::fill(header.begin(), header.end(), std::uint8_t{0});
  const ReadOnlyFile file(path);
  if (!file.is_open()) {
    return PcxCheck::kCannotOpen;
  }
  const OrFailure<std::size_t> got = file.read_at(header, 0);
  if (!got) {
    return PcxCheck::kNotPicture;
  }
  return pcx_header_status(std::span<const std::uint8_t>(header.data(), *got));
}

PcxDraw show_pcx_file(const std::string& path, Screen& screen) {
  PcxShowCache none;
  return show_pcx_file(path, screen, none);
}

PcxDraw show_pcx_file(const std::string& path, Screen& screen, PcxShowCache& cache,
                      PcxShown* shown) {
  PcxShown ignored;
  PcxShown& told = shown != nullptr ? *shown : ignored;
  told = PcxShown{};
  // A kept picture was drawn whole.
  const auto kept = [&] {
    told = PcxShown{cache.rows() > 0, cache.rows(), cache.rows()};
    return PcxDraw::kDrawn;
  };
  const ReadOnlyFile file(path);
  // A file that was shown whole before and can no longer be read (removed, cut short,
  // replaced by something that is not a picture while the program ran) shows as it was:
  // the user chose the picture they saw, not a blank screen.
  if (!file.is_open()) {
    return cache.replay_kept(path, screen) ? kept() : PcxDraw::kCannotOpen;
  }
  // One fstat tells whether the kept picture is this file's content as it is now.
  const std::optional<FileIdentity> identity = file.regular_identity();
  if (identity && cache.replay(*identity, screen)) {
    return kept();
  }

  std::array<std::uint8_t, kPcxHeaderSize> header{};
  const OrFailure<std::size_t> got = file.read_at(header, 0);
  // A header that cannot be read whole does not say where the picture goes.
  if (!got || *got != kPcxHeaderSize || pcx_header_status(header) != PcxCheck::kPasses) {
    return cache.replay_kept(path, screen) ? kept() : PcxDraw::kNoValidHeader;
  }

  const PcxLayout layout = pcx_layout(header);
  // The palette block sits at the very end, so it is read on its own rather than by reading
  // the whole file.
  const off_t size = identity ? static_cast<off_t>(identity->size) : 0;
  bool palette_loaded = false;
  if (size >= static_cast<off_t>(kPcxPaletteBlockSize)) {
    std::array<std::uint8_t, kPcxPaletteBlockSize> block{};
    const OrFailure<std::size_t> read =
        file.read_at(block, size - static_cast<off_t>(kPcxPaletteBlockSize));
    if (read && *read == kPcxPaletteBlockSize) {
      palette_loaded = apply_pcx_palette(layout, block, screen);
    }
  }

  PcxRowDecoder decoder(layout, screen);
  if (!decoder.done()) {
    std::vector<std::uint8_t> chunk(kChunkSize);
    off_t offset = static_cast<off_t>(kPcxHeaderSize);
    while (!decoder.done()) {
      const OrFailure<std::size_t> n = file.read_at(chunk, offset);
      if (!n || *n == 0) {
        break;
      }
      decoder.feed(std::span<const std::uint8_t>(chunk.data(), *n));
      offset += static_cast<off_t>(*n);
    }
  }
  if (!decoder.done() && cache.replay_kept(path, screen)) {
    return kept();
  }
  told = PcxShown{layout.draws_anything(), layout.draws_anything() ? layout.shown_rows : 0,
                  layout.draws_anything() ? decoder.rows_done() : 0};
  if (identity && decoder.done()) {
    cache.keep(
        path, *identity,
        ShownArea{layout.left, layout.top, layout.draws_anything() ? layout.written_width : 0,
                  layout.draws_anything() ? layout.shown_rows : 0},
        palette_loaded ? &screen.palette() : nullptr, screen);
  }
  decoder.finish();
  return PcxDraw::kDrawn;
}

}  // namespace vorline::kit
