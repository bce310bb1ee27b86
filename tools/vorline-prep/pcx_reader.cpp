#include "pcx_reader.h"

#include <array>
#include <vector>

#include "luminance.h"
#include "prepare.h"
#include "resample.h"

namespace vorline::prep {
namespace {

constexpr std::size_t kHeader = 128;
constexpr std::size_t kPaletteBlock = 769;  // the marker 12, then 256 red, green, blue

std::uint16_t word_at(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}

GreyRead refused(ReadStatus status, const char* why) { return {status, why, {}}; }

// Decodes the run-length coded data one scan line at a time. Runs may cross from one scan
// line into the next, as some writers let them.
class ScanLines {
 public:
  ScanLines(std::span<const std::uint8_t> data, std::size_t line_bytes)
      : data_(data), line_(line_bytes) {}

  // The next scan line, or nothing when the data ends first.
  const std::vector<std::uint8_t>* next() {
    std::size_t filled = 0;
    while (filled < line_.size()) {
      if (run_left_ > 0) {
        const std::size_t n = std::min(run_left_, line_.size() - filled);
        std::fill_n(line_.begin() + static_cast<std::ptrdiff_t>(filled), n, run_value_);
        filled += n;
        run_left_ -= n;
        continue;
      }
      if (at_ >= data_.size()) {
        return nullptr;
      }
      const std::uint8_t b = data_[at_++];
      if (b >= 0xc0) {
        if (at_ >= data_.size()) {
          return nullptr;
        }
        run_left_ = b & 0x3fu;
        run_value_ = data_[at_++];
      } else {
        line_[filled++] = b;
      }
    }
    return &line_;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::vector<std::uint8_t> line_;
  std::size_t at_ = 0;
  std::size_t run_left_ = 0;
  std::uint8_t run_value_ = 0;
};

}  // namespace

bool looks_like_pcx(std::span<const std::uint8_t> head) {
  if (head.size() < 4 || head[0] != 10 || head[2] != 1) {
    return false;
  }
  const std::uint8_t version = head[1];
  const std::uint8_t bits = head[3];
  return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
         (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

GreyRead read_pcx_grey(std::span<const std::uint8_t> file, bool enlarge) {
  if (file.size() < kHeader) {
    return refused(ReadStatus::kDamaged, "truncated");
  }
  const unsigned bits = file[3];
  const unsigned planes = file[65];
  const int width = word_at(file, 8) - word_at(file, 4) + 1;
  const int height = word_at(file, 10) - word_at(file, 6) + 1;
  const std::size_t per_plane = word_at(file, 66);
  if (width <= 0 || height <= 0) {
    return refused(ReadStatus::kDamaged, "no pixels");
  }
  const bool indexed_8 = bits == 8 && planes == 1;
  const bool rgb = bits == 8 && (planes == 3 || planes == 4);
  // Black and white, or 16 colours in planes. Without a plane every scan line is empty and
  // never runs out, so a header of a few bytes would stand for a picture of 4000 million
  // pixels, all black, read for seconds.
  const bool planar_16 = bits == 1 && planes >= 1 && planes <= 4;
  const bool packed_16 = bits == 4 && planes == 1;
  if (!indexed_8 && !rgb && !planar_16 && !packed_16) {
    return refused(ReadStatus::kUnsupported, "a PCX of a kind that is not read");
  }
  if (per_plane * 8 < static_cast<std::size_t>(width) * bits) {
    return refused(ReadStatus::kDamaged, "scan lines shorter than the picture");
  }

  // The colours: the 256 at the end for 8-bit pictures (without them, index i is grey i),
  // the 16 in the header for 16-colour ones, black and white for one plane of one bit.
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  std::size_t data_end = file.size();
  if (indexed_8) {
    const bool has_block =
        file.size() >= kHeader + kPaletteBlock && file[file.size() - kPaletteBlock] == 12;
    for (std::size_t i = 0; i < 256; ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        palette[i][c] =
            has_block ? file[file.size() - 768 + i * 3 + c] : static_cast<std::uint8_t>(i);
      }
    }
    if (has_block) {
      data_end -= kPaletteBlock;
    }
  } else if (bits == 1 && planes == 1) {
    palette[1] = {255, 255, 255};
  } else {
    for (std::size_t i = 0; i < 16; ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        palette[i][c] = file[16 + i * 3 + c];
      }
    }
  }
  const std::array<float, 256>& lin = linear_of_8bit();
  std::array<float, 256> index_light{};
  for (std::size_t i = 0; i < 256; ++i) {
    index_light[i] = luminance_over_black(lin, palette[i][0], palette[i][1], palette[i][2], 255);
  }

  const Size to = working_size(width, height, enlarge);
  AreaResampler resampler({width, height}, to);
  std::vector<float> row(static_cast<std::size_t>(width));
  ScanLines lines(file.subspan(kHeader, data_end - kHeader), per_plane * planes);
  const auto w = static_cast<std::size_t>(width);
  for (int y = 0; y < height; ++y) {
    const std::vector<std::uint8_t>* line = lines.next();
    if (line == nullptr) {
      return refused(ReadStatus::kDamaged, "truncated");
    }
    const std::uint8_t* p = line->data();
    for (std::size_t x = 0; x < w; ++x) {
      if (indexed_8) {
        row[x] = index_light[p[x]];
      } else if (rgb) {
        row[x] = luminance_over_black(lin, p[x], p[per_plane + x], p[2 * per_plane + x], 255);
      } else if (packed_16) {
        const std::uint8_t b = p[x / 2];
        row[x] = index_light[x % 2 == 0 ? b >> 4 : b & 0x0fu];
      } else {
        unsigned index = 0;
        for (unsigned plane = 0; plane < planes; ++plane) {
          const unsigned bit = (unsigned{p[plane * per_plane + x / 8]} >> (7 - x % 8)) & 1u;
          index |= bit << plane;
        }
        row[x] = index_light[index];
      }
    }
    resampler.add_row(row);
  }
  return {ReadStatus::kOk, {}, {to, resampler.take_result()}};
}

}  // namespace vorline::prep
