/*
 * Decodes a PNG row by row through libpng's callbacks and error jumps. decode_png owns the libpng
 * structs, the read buffer and the row, while run does the work: header, checks, conversion to
 * whole 8-bit or 16-bit samples, then the rows into the sink. libpng pulls its input through
 * read_data, and an error goes from on_error by longjmp back to the setjmp in run, which returns
 * the stage reached. Objects with destructors therefore live in decode_png, outside the frames the
 * jump leaves.
 */
#include "png_decoder.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "exif_orientation.h"

namespace vorline::prep {
namespace {

// libpng asks for a few bytes at a time; the input is read in larger pieces.
constexpr std::size_t kBufferBytes = 1 << 16;

// The bytes from `at` up to `filled` are read but not yet given to libpng; when the two are equal
// the buffer is used up.
struct Reader {
  InputSource* input = nullptr;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kBufferBytes);
  std::size_t at = 0;
  std::size_t filled = 0;
  bool ended = false;
  bool read_failed = false;
  bool in_rows = false;  // warnings count as damage once the rows are read
  char message[256] = {};
};

// Copies the text, cut to 255 characters, because libpng's string need not outlive the error.
void note(Reader& reader, const char* text) {
  std::snprintf(reader.message, sizeof reader.message, "%s", text);
}

// libpng expects exactly `length` bytes or no return at all. A request may span several buffers:
// 100,000 bytes from an empty one take 65,536 and then 34,464 when the reads come back full.
void read_data(png_structp png, png_bytep into, std::size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  while (length > 0) {
    if (reader->at == reader->filled) {
      const std::ptrdiff_t got = reader->input->read(reader->buffer.data(), reader->buffer.size());
      if (got <= 0) {
        reader->ended = true;
        // A failed read and an early end raise the same error; this flag tells them apart.
        reader->read_failed = got < 0;
        png_error(png, "truncated");
      }
      reader->at = 0;
      reader->filled = static_cast<std::size_t>(got);
    }
    const std::size_t n = std::min(length, reader->filled - reader->at);
    std::memcpy(into, reader->buffer.data() + reader->at, n);
    reader->at += n;
    into += n;
    length -= n;
  }
}

void on_error(png_structp png, png_const_charp text) {
  note(*static_cast<Reader*>(png_get_error_ptr(png)), text);
  // libpng requires that an error handler never returns.
  png_longjmp(png, 1);
}

// A warning about a chunk before the rows (a broken profile, say) leaves that chunk out, as
// other readers do; one while the rows are read is damage.
void on_warning(png_structp png, png_const_charp text) {
  auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
  if (reader->in_rows) {
    on_error(png, text);
  }
}

struct Read {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Read() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

struct Header {
  Size stored;
  int orientation = 1;
};

DecodeStage run(Read& r, Reader& reader, RowSink& sink, std::uint64_t max_pixels, Header& header,
                std::vector<std::uint8_t>& row) {
  png_structp png = r.png;
  png_infop info = r.info;
  // Volatile because it changes after setjmp: a plain local would have an indeterminate value once
  // longjmp comes back here.
  volatile DecodeStage stage = DecodeStage::kHeader;
  if (setjmp(png_jmpbuf(png)) != 0) {
    return stage;
  }
#ifdef PNG_SKIP_sRGB_CHECK_PROFILE
  png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
#endif
  // Pictures larger than libpng's default million pixels a side are read too (the limits
  // are checked below); metadata chunks up to 50 MiB, at most 100 of them.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_chunk_malloc_max(png, 50 * 1024 * 1024);
  png_set_chunk_cache_max(png, 100);
  png_set_read_fn(png, &reader, read_data);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colour = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  header.stored = {static_cast<int>(std::min<png_uint_32>(width, 0x7fffffff)),
                   static_cast<int>(std::min<png_uint_32>(height, 0x7fffffff))};
  // Decided before the sink is called and before stop_keeping(), so that libvips can still start
  // from the first byte.
  if (interlace != PNG_INTERLACE_NONE) {
    return DecodeStage::kHandOver;
  }
  if (refuse_by_size(header.stored, max_pixels)) {
    return DecodeStage::kTooLarge;
  }
  png_uint_32 exif_length = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exif_length, &exif) != 0 && exif != nullptr) {
    header.orientation = exif_orientation({exif, exif_length});
  }
  (void)sink.final_size(header.stored, header.orientation);

  // The palette type carries the colour bit too, so it counts as 3 bands, and as 4 with
  // transparency; grey with a transparent colour makes 2.
  int bands = (colour & PNG_COLOR_MASK_COLOR) != 0 ? 3 : 1;
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
    png_set_tRNS_to_alpha(png);
    ++bands;
  } else if ((colour & PNG_COLOR_MASK_ALPHA) != 0) {
    ++bands;
  }
  // Packed samples of 1, 2 or 4 bits are scaled to the full range, so that white in a 1-bit
  // picture becomes 255, not 1.
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  const bool sixteen = depth > 8;
  if (sixteen) {
    png_set_swap(png);  // to the host's order (little-endian here)
  }
  png_read_update_info(png, info);
  const std::size_t row_bytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(bands) * (sixteen ? 2 : 1);
  // png_read_row writes as many bytes as libpng has worked out, so a `row` of another size could
  // be overrun. For 100 pixels of 16-bit RGBA both must say 100 * 4 * 2 = 800.
  if (png_get_rowbytes(png, info) != row_bytes) {
    note(reader, "unreadable PNG header");
    return DecodeStage::kHeader;
  }
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profile_length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profile_length) == 0) {
    profile = nullptr;
    profile_length = 0;
  }
  // An error from here on returns kRows instead of kHeader, and a warning now ends the decoding as
  // well.
  stage = DecodeStage::kRows;
  reader.in_rows = true;
  reader.input->stop_keeping();
  row.resize(row_bytes);
  // The profile's bytes belong to `info` and go when decode_png returns.
  sink.begin({header.stored.width, header.stored.height, bands, sixteen},
             {profile, profile_length});
  // The same buffer is filled again for each row, so its samples hold only until the next
  // png_read_row.
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    sink.row(row.data());
  }
  // What follows the last row (the end chunk, text after the data) is not read.
  return DecodeStage::kDone;
}

}  // namespace

DecodeResult decode_png(InputSource& input, RowSink& sink, std::uint64_t max_pixels) {
  Reader reader;
  reader.input = &input;
  Read r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
  if (r.png == nullptr) {
    return DecodeResult::failed(ReadStatus::kUnreadable, "out of memory");
  }
  r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) {
    return DecodeResult::failed(ReadStatus::kUnreadable, "out of memory");
  }
  Header header;
  // Kept here rather than in run, so that its memory is freed even when an error jumps out of the
  // row loop.
  std::vector<std::uint8_t> row;
  return result_of(run(r, reader, sink, max_pixels, header, row), header.stored, max_pixels,
                   {reader.read_failed, reader.ended, reader.message});
}

}  // namespace vorline::prep
