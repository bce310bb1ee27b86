// The PCX writer: a header other readers accept, scan lines coded on their own, and the
// palette block where readers look for it.

#include "kit/pcx_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "kit/pcx.h"

namespace vorline::kit {
namespace {

using Bytes = std::vector<std::uint8_t>;

int word(const Bytes& f, std::size_t at) { return f[at] | (f[at + 1] << 8); }

PcxPicture picture(int w, int h, std::uint16_t x_min = 0, std::uint16_t y_min = 0) {
  PcxPicture p;
  p.width = w;
  p.height = h;
  p.x_min = x_min;
  p.y_min = y_min;
  for (int i = 0; i < w * h; ++i) {
    // Long runs, single bytes and bytes of 192 and more.
    p.indices.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? 200 + i % 50 : (i / 70) * 3));
  }
  return p;
}

TEST(PcxWriter, HeaderDescribesThePicture) {
  struct Case {
    int w, h;
    std::uint16_t x_min, y_min;
    bool grey;
    int bytes_per_line;
  };
  for (const Case c : {Case{320, 200, 0, 0, true, 320}, Case{5, 3, 8, 4, false, 6},
                       Case{1, 1, 65535, 0, true, 2}}) {
    PcxPicture p = picture(c.w, c.h, c.x_min, c.y_min);
    if (c.grey) {
      p.palette = grey_palette();
    }
    const Bytes f = encode_pcx(p);
    ASSERT_GE(f.size(), kPcxHeaderSize);
    EXPECT_EQ(f[0], 10);
    EXPECT_EQ(f[1], 5);  // version
    EXPECT_EQ(f[2], 1);  // run-length encoding
    EXPECT_EQ(f[3], 8);  // bits per pixel
    EXPECT_EQ(word(f, 4), c.x_min);
    EXPECT_EQ(word(f, 6), c.y_min);
    EXPECT_EQ(word(f, 8), c.x_min + c.w - 1);
    EXPECT_EQ(word(f, 10), c.y_min + c.h - 1);
    EXPECT_GT(word(f, 12), 0);  // dots per inch
    EXPECT_GT(word(f, 14), 0);
    EXPECT_EQ(f[65], 1);  // planes
    EXPECT_EQ(word(f, 66), c.bytes_per_line);
    EXPECT_EQ(word(f, 68), c.grey ? 2 : 1);
  }
}

TEST(PcxWriter, EachScanLineIsCodedOnItsOwn) {
  // An odd width gets a padding byte; no run reaches past the end of a line, none is longer
  // than 63, and every byte of 192 and more is written as a run.
  for (const int width : {1, 2, 63, 64, 65, 127, 319, 320, 1001}) {
    const PcxPicture p = picture(width, 4);
    const Bytes f = encode_pcx(p);
    const auto bpl = static_cast<std::size_t>(word(f, 66));
    ASSERT_EQ(bpl % 2, 0u);
    std::size_t at = kPcxHeaderSize;
    for (int y = 0; y < p.height; ++y) {
      Bytes line;
      while (line.size() < bpl) {
        ASSERT_LT(at, f.size());
        const std::uint8_t b = f[at++];
        if (b >= 0xC0) {
          const std::size_t n = b & 0x3F;
          ASSERT_GE(n, 1u);
          ASSERT_LE(line.size() + n, bpl) << "run crosses the end of line " << y;
          line.insert(line.end(), n, f[at++]);
        } else {
          line.push_back(b);
        }
      }
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(line[static_cast<std::size_t>(x)],
                  p.indices[static_cast<std::size_t>(y * width + x)]);
      }
    }
    EXPECT_EQ(at, f.size()) << "width " << width << ": bytes after the image data";
  }
}

TEST(PcxWriter, PaletteBlockIsTheLast769Bytes) {
  PcxPicture p = picture(10, 10);
  p.palette = grey_palette();
  (*p.palette)[3] = Rgb8{1, 2, 250};
  const Bytes f = encode_pcx(p);
  const std::size_t block = f.size() - 769;
  EXPECT_EQ(f[block], 12);
  EXPECT_EQ(f[block + 10], 1);      // colour 3, red
  EXPECT_EQ(f[block + 12], 250);    // colour 3, blue
  EXPECT_EQ(f[f.size() - 1], 255);  // colour 255, blue
}

TEST(PcxWriter, RefusesPicturesItCannotDescribe) {
  PcxPicture empty = picture(0, 3);
  EXPECT_THROW(encode_pcx(empty), std::invalid_argument);
  PcxPicture short_indices = picture(4, 4);
  short_indices.indices.pop_back();
  EXPECT_THROW(encode_pcx(short_indices), std::invalid_argument);
  PcxPicture past_65535 = picture(2, 1, 65535);
  EXPECT_THROW(encode_pcx(past_65535), std::invalid_argument);
}

}  // namespace
}  // namespace vorline::kit
