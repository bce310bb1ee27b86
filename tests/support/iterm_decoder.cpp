/*
 * Plays the part of a terminal window that shows inline images, and keeps the pixels they leave.
 * feed() splits the bytes into escape sequences: CSI ones move the cursor or erase, and OSC 1337
 * ones go to image(), which checks the arguments, decodes the PNG and paints it from the cursor's
 * cell. Anything outside this small set makes feed() return false with the reason in error_. What
 * earlier sequences did stays in place then, and cursor and pixels carry over from one call to the
 * next.
 */
#include "support/iterm_decoder.h"

#include <algorithm>
#include <charconv>
#include <variant>

#include "support/indexed_png_reader.h"
#include "terminal/encoders/base64.h"

namespace vorline::test {
namespace {

// The whole text must be a number: empty text, "12px" and a value too large for int all give
// nullopt.
std::optional<int> whole_number(std::string_view text) {
  int v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

// One entry for each pixel of the window, row by row, all starting as nullopt, which means no
// image covers that pixel.
ItermWindow::ItermWindow(int cols, int rows, int cell_w, int cell_h)
    : cols_(cols),
      rows_(rows),
      cell_w_(cell_w),
      cell_h_(cell_h),
      pixels_(static_cast<std::size_t>(cols * cell_w) * static_cast<std::size_t>(rows * cell_h)) {}

// Returns false so that a caller can record the message and give up in one statement.
bool ItermWindow::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

// Pixel coordinates, not cells. They are not checked, so x must lie in 0 to cols * cell_w - 1 and
// y in 0 to rows * cell_h - 1.
std::optional<ItermWindow::Rgb> ItermWindow::at(int x, int y) const {
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(cols_ * cell_w_) +
                 static_cast<std::size_t>(x)];
}

bool ItermWindow::empty() const {
  return std::none_of(pixels_.begin(), pixels_.end(), [](const auto& p) { return p.has_value(); });
}

bool ItermWindow::image(std::string_view args, std::string_view payload) {
  // The -1 of a missing or malformed number matches no real file or image size, so the comparisons
  // below reject it.
  int width = -1, height = -1, size = -1;
  // These defaults hold when the argument is absent: a sender has to state inline=1 and a
  // preserveAspectRatio other than 1 to get past the checks after the loop.
  bool inline_image = false, stretch = true, moves_cursor = true;
  while (!args.empty()) {
    const std::size_t semi = args.find(';');
    const std::string_view arg = args.substr(0, semi);
    args = semi == std::string_view::npos ? std::string_view() : args.substr(semi + 1);
    const std::size_t eq = arg.find('=');
    if (eq == std::string_view::npos) return fail("argument without a value");
    const std::string_view key = arg.substr(0, eq);
    std::string_view value = arg.substr(eq + 1);
    if (key == "inline") {
      inline_image = value == "1";
    } else if (key == "size") {
      size = whole_number(value).value_or(-1);
    } else if (key == "width" || key == "height") {
      if (!value.ends_with("px")) return fail("a size not in pixels");
      value.remove_suffix(2);
      (key == "width" ? width : height) = whole_number(value).value_or(-1);
    } else if (key == "preserveAspectRatio") {
      // True here means the aspect ratio is kept, which is refused below.
      stretch = value == "1";
    } else if (key == "doNotMoveCursor") {
      moves_cursor = value != "1";
    } else if (key != "name") {
      return fail("unknown argument " + std::string(key));
    }
  }
  if (!inline_image) return fail("a file download, not an inline image");
  if (stretch) return fail("the aspect ratio kept: the image could be scaled");
  const auto file = terminal::base64_decode(payload);
  if (!file) return fail("payload is not base64");
  // The size argument counts the bytes of the decoded file, not of its base64 text.
  if (static_cast<int>(file->size()) != size) return fail("size= differs from the file's");
  auto png = read_indexed_png(*file);
  if (std::holds_alternative<std::string>(png)) return fail(std::get<std::string>(png));
  const IndexedPng& img = std::get<IndexedPng>(png);
  if (img.w != width || img.h != height) return fail("shown at another size than its own");
  // Rounded up to whole cells: 20 pixels across cells 8 wide take (20 + 7) / 8 = 3 cells.
  const int cells_w = (img.w + cell_w_ - 1) / cell_w_;
  const int cells_h = (img.h + cell_h_ - 1) / cell_h_;
  if (cursor_col_ + cells_w > cols_ || cursor_row_ + cells_h > rows_) {
    return fail("image beyond the window");
  }
  const int x0 = cursor_col_ * cell_w_;
  const int y0 = cursor_row_ * cell_h_;
  // The loops cover whole cells, so the part of the last column and row beyond the image is reset
  // to nullopt. With 20 pixels in three cells of 8, that is x = 20 to 23, and whatever was there
  // before is gone.
  for (int y = 0; y < cells_h * cell_h_; ++y) {
    for (int x = 0; x < cells_w * cell_w_; ++x) {
      std::optional<Rgb> px;
      if (x < img.w && y < img.h) {
        const std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.w) +
                                    static_cast<std::size_t>(x));
        px = Rgb{img.rgb[at], img.rgb[at + 1], img.rgb[at + 2]};
      }
      pixels_[static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(cols_ * cell_w_) +
              static_cast<std::size_t>(x0 + x)] = px;
    }
  }
  ++images_;
  if (moves_cursor) {
    // Below the image: on the last row's next line, which scrolls if there is none.
    if (cursor_row_ + cells_h >= rows_) return fail("the image scrolled the screen");
    cursor_row_ += cells_h;
    cursor_col_ = 0;
  }
  return true;
}

// Each call must hold complete sequences, as a partial one is not kept for the next call.
bool ItermWindow::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) return fail("text or a lone ESC");
    if (bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
      if (j >= bytes.size()) return fail("CSI cut short");
      const std::string_view params = bytes.substr(i + 2, j - i - 2);
      if (bytes[j] == 'H') {
        const std::size_t semi = params.find(';');
        // Missing numbers count as 1, so a bare CSI H goes to the top left. The sequence counts
        // from 1, the members from 0.
        const int row = whole_number(params.substr(0, semi)).value_or(1);
        const int col =
            semi == std::string_view::npos ? 1 : whole_number(params.substr(semi + 1)).value_or(1);
        if (row < 1 || col < 1 || row > rows_ || col > cols_) return fail("cursor outside");
        cursor_row_ = row - 1;
        cursor_col_ = col - 1;
      } else if (bytes[j] >= 'A' && bytes[j] <= 'D' && params.empty()) {
        cursor_row_ += bytes[j] == 'B' ? 1 : bytes[j] == 'A' ? -1 : 0;
        cursor_col_ += bytes[j] == 'C' ? 1 : bytes[j] == 'D' ? -1 : 0;
        // Single steps stop at the window's edge, whereas a position outside it given with H is an
        // error.
        cursor_row_ = std::clamp(cursor_row_, 0, rows_ - 1);
        cursor_col_ = std::clamp(cursor_col_, 0, cols_ - 1);
      } else if (bytes[j] == 'J' && params == "2") {
        // Only the pixels are cleared; the cursor stays where it is.
        std::fill(pixels_.begin(), pixels_.end(), std::nullopt);
      } else {
        return fail("unexpected CSI " + std::string(params) + bytes[j]);
      }
      i = j + 1;
      continue;
    }
    if (bytes[i + 1] != ']') return fail("unexpected escape");
    const std::size_t bel = bytes.find('\a', i + 2);
    const std::size_t st = bytes.find("\x1b\\", i + 2);
    // npos is the largest value, so min picks whichever terminator comes first and gives npos only
    // when both are missing.
    const std::size_t end = std::min(bel, st);
    if (end == std::string_view::npos) return fail("OSC cut short");
    const std::string_view body = bytes.substr(i + 2, end - i - 2);
    constexpr std::string_view kHead = "1337;File=";
    if (!body.starts_with(kHead)) return fail("unexpected OSC");
    // Base64 has no colon, so the first one ends the arguments and starts the payload.
    const std::size_t colon = body.find(':');
    if (colon == std::string_view::npos) return fail("File= without a payload");
    if (!image(body.substr(kHead.size(), colon - kHead.size()), body.substr(colon + 1))) {
      return false;
    }
    // BEL is one byte long, ESC backslash two.
    i = end + (end == bel ? 1 : 2);
  }
  return true;
}

}  // namespace vorline::test
