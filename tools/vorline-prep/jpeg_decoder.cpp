#include "jpeg_decoder.h"

// clang-format off
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exif_orientation.h"

namespace vorline::prep {
namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

// The decoder's source: the input read a buffer at a time. At the end of the data it hands
// the decoder an end marker, as libjpeg asks, and notes that the picture was cut short.
struct Source {
  jpeg_source_mgr manager{};
  InputSource* input = nullptr;
  std::vector<std::uint8_t> buffer;
  bool ended = false;
  bool read_failed = false;
};

// Where an error or a warning jumps to, and its message.
struct Errors {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
};

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr info) {
  auto* source = reinterpret_cast<Source*>(info->src);
  const std::ptrdiff_t got = source->input->read(source->buffer.data(), source->buffer.size());
  if (got > 0) {
    source->manager.next_input_byte = source->buffer.data();
    source->manager.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
  }
  source->ended = true;
  source->read_failed = got < 0;
  static const JOCTET kEnd[] = {0xff, JPEG_EOI};
  source->manager.next_input_byte = kEnd;
  source->manager.bytes_in_buffer = sizeof kEnd;
  return TRUE;
}

void skip_input_data(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<Source*>(info->src);
  while (count > 0) {
    if (source->manager.bytes_in_buffer == 0) {
      (void)fill_input_buffer(info);
      if (source->ended) {
        return;
      }
    }
    const std::size_t n =
        std::min(static_cast<std::size_t>(count), source->manager.bytes_in_buffer);
    source->manager.next_input_byte += n;
    source->manager.bytes_in_buffer -= n;
    count -= static_cast<long>(n);
  }
}

[[noreturn]] void error_exit(j_common_ptr info) {
  auto* errors = reinterpret_cast<Errors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// A warning (level -1) is damage, as an error is; the trace messages (levels 0 and up) are
// not.
void emit_message(j_common_ptr info, int level) {
  if (level < 0) {
    error_exit(info);
  }
}

struct Decompress {
  jpeg_decompress_struct info{};
  Errors errors;
  Source source;
  bool created = false;
  ~Decompress() {
    if (created) {
      jpeg_destroy_decompress(&info);
    }
  }
};

// What the part under setjmp found; it holds nothing that needs destroying, as a longjmp
// out of the decoder skips destructors.
struct Header {
  Size stored;
  int orientation = 1;
  JOCTET* icc = nullptr;
  unsigned int icc_length = 0;
};

DecodeStage run(Decompress& d, RowSink& sink, std::uint64_t max_pixels, Header& header,
                std::vector<std::uint8_t>& row) {
  jpeg_decompress_struct& info = d.info;
  volatile DecodeStage stage = DecodeStage::kHeader;
  if (setjmp(d.errors.jump) != 0) {
    return stage;
  }
  jpeg_create_decompress(&info);
  d.created = true;
  info.src = &d.source.manager;
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
  (void)jpeg_read_header(&info, TRUE);
  header.stored = {static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK ||
      (info.num_components != 1 && info.num_components != 3)) {
    return DecodeStage::kHandOver;
  }
  if (refuse_by_size(header.stored, max_pixels)) {
    return DecodeStage::kTooLarge;
  }
  // The first APP1 that holds EXIF data counts, as in other readers.
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
        std::memcmp(m->data, "Exif\0", 6) == 0) {
      header.orientation = exif_orientation_of_app1({m->data, m->data_length});
      break;
    }
  }
  if (!jpeg_read_icc_profile(&info, &header.icc, &header.icc_length)) {
    header.icc = nullptr;
    header.icc_length = 0;
  }
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  info.scale_num = 1;
  info.scale_denom = 1;
  if (const std::optional<Size> final = sink.final_size(header.stored, header.orientation)) {
    info.scale_denom = static_cast<unsigned>(jpeg_shrink(header.stored, *final));
  }
  (void)jpeg_start_decompress(&info);
  stage = DecodeStage::kRows;
  d.source.input->stop_keeping();
  const RowLayout layout{static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                         info.output_components, false};
  row.resize(static_cast<std::size_t>(info.output_width) *
             static_cast<std::size_t>(info.output_components));
  sink.begin(layout, {header.icc, header.icc_length});
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) {
      return DecodeStage::kRows;
    }
    sink.row(row.data());
  }
  // The rest of the file (what follows the last scan) is not read: it would change nothing.
  return DecodeStage::kDone;
}

}  // namespace

DecodeResult decode_jpeg(InputSource& input, RowSink& sink, std::uint64_t max_pixels) {
  Decompress d;
  d.info.err = jpeg_std_error(&d.errors.manager);
  d.errors.manager.error_exit = error_exit;
  d.errors.manager.emit_message = emit_message;
  d.source.input = &input;
  d.source.buffer.resize(kBufferBytes);
  d.source.manager.init_source = init_source;
  d.source.manager.fill_input_buffer = fill_input_buffer;
  d.source.manager.skip_input_data = skip_input_data;
  d.source.manager.resync_to_restart = jpeg_resync_to_restart;
  d.source.manager.term_source = term_source;
  Header header;
  std::vector<std::uint8_t> row;
  const DecodeStage stage = run(d, sink, max_pixels, header, row);
  std::free(header.icc);
  return result_of(stage, header.stored, max_pixels,
                   {d.source.read_failed, d.source.ended, d.errors.message});
}

}  // namespace vorline::prep
