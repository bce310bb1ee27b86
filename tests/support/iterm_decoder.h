#pragma once
// A small terminal that understands just what the iTerm2 inline images presenter writes:
// cursor positioning (CSI row ; col H, one step with CSI A ... D), erasing the display (CSI 2 J)
// and inline images (OSC 1337 ; File=inline=1;size=N;width=Wpx;height=Hpx;... : base64 PNG, ended
// by BEL or ST). An image is drawn at the cursor's cell over whole cells, as iTerm2 and WezTerm do:
// every cell it reaches into shows the image's pixels and nothing else.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorline::test {

class ItermWindow {
 public:
  using Rgb = std::array<std::uint8_t, 3>;

  ItermWindow(int cols, int rows, int cell_w, int cell_h);

  // Runs the bytes; false, with the reason in error(), on anything it does not understand,
  // an image that would not fit the window or would move the cursor below it (a scroll).
  bool feed(std::string_view bytes);
  const std::string& error() const { return error_; }

  // What a window pixel shows; nothing where no image is.
  std::optional<Rgb> at(int x, int y) const;
  // Images drawn over the whole run.
  int images() const { return images_; }
  bool empty() const;

 private:
  bool fail(std::string message);
  bool image(std::string_view args, std::string_view payload);

  int cols_, rows_, cell_w_, cell_h_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  int images_ = 0;
  std::vector<std::optional<Rgb>> pixels_;
  std::string error_;
};

}  // namespace vorline::test
