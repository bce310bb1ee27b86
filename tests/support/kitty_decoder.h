#pragma once
// A small terminal that understands just what the kitty presenter writes: cursor positioning
// (CSI row ; col H, and one step with CSI A ... D) and kitty graphics commands (transmit RGB, zlib
// or raw, or indexed PNG, in chunks; place with a source rectangle, pixel offsets and z; delete by
// id, placement or all). It keeps the images and placements and composes them into a pixel window.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorline::test {

class KittyWindow {
 public:
  using Rgb = std::array<std::uint8_t, 3>;

  KittyWindow(int cols, int rows, int cell_w, int cell_h);

  // Runs the bytes; false, with the reason in error(), on anything it does not understand or
  // that breaks the protocol's rules (a chunk over 4096 bytes, a command that would answer).
  bool feed(std::string_view bytes);
  const std::string& error() const { return error_; }

  // What a window pixel shows: the topmost placement over it; nothing where there is none.
  std::optional<Rgb> at(int x, int y) const;

  std::size_t image_count() const { return images_.size(); }
  std::size_t placement_count() const { return placements_.size(); }
  // Transmissions (images sent) over the whole run.
  int transmissions() const { return transmissions_; }

 private:
  struct Image {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> rgb;
  };
  struct Placement {
    int image = 0;
    int id = 0;
    int px = 0;  // window pixel of the top-left corner
    int py = 0;
    int x = 0, y = 0, w = 0, h = 0;  // source rectangle
    int z = 0;
    long order = 0;
  };

  bool fail(std::string message);
  bool command(std::string_view keys, std::string_view payload);
  bool finish_transmission();
  void compose() const;

  int cols_, rows_, cell_w_, cell_h_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  std::map<int, Image> images_;
  std::vector<Placement> placements_;
  long next_order_ = 0;
  int transmissions_ = 0;
  // A chunked transmission under way: its first command's keys and the payload so far.
  bool loading_ = false;
  std::map<char, std::string> load_keys_;
  std::string load_payload_;
  std::string error_;
  mutable bool dirty_ = true;
  mutable std::vector<std::optional<Rgb>> composed_;
};

}  // namespace vorline::test
