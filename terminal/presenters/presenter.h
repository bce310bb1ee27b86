#pragma once
// A presenter turns the graphics screen into the bytes that show it on the terminal's
// alternate screen. Each kind of terminal gets the best one it can show: Unicode blocks in
// 24-bit colour everywhere, sixel or kitty graphics where the terminal draws pixels.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "kit/mouse.h"
#include "kit/screen.h"

namespace vorline::terminal {

// The terminal window: its size in cells and, where known, in pixels per cell.
struct CellGeometry {
  int cols = 80;
  int rows = 24;
  int cell_px_w = 0;  // 0: unknown
  int cell_px_h = 0;
  friend bool operator==(const CellGeometry&, const CellGeometry&) = default;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // The window size is known or has changed: the next draw repaints everything.
  virtual void resize(const CellGeometry& geometry) = 0;
  // Appends to `out` the bytes that bring the alternate screen from what this presenter
  // last drew to `screen` (which is in the graphics mode). Sends only what changed.
  virtual void draw(const kit::Screen& screen, std::string& out) = 0;
  // The program leaves the graphics screen: appends what removes everything this presenter
  // put up (images, placements) and forgets what it drew.
  virtual void leave(std::string& out) = 0;
  // Appends what takes away everything this presenter has up now, without forgetting it:
  // the restore that runs on a signal or a crash sends these bytes as they were last set.
  virtual void removal(std::string& out) const { (void)out; }
  // How many window rows, from the top, the picture reaches into as the last draw placed
  // it; the rows below are free for a line of text. The whole window unless told.
  virtual int picture_rows() const { return 1 << 30; }
  // The screen pixel that cell (col, row), counted from 0, shows as the last draw placed
  // the picture; nothing when the cell is outside it.
  virtual std::optional<kit::ScreenPixel> screen_pixel(int col, int row) const = 0;

  // A frame of a few hundred kilobytes may go to the terminal in parts while it is made, so
  // that the terminal reads the first part while the rest is encoded: `send` sends what
  // `out` holds so far and empties it. Where the writes are cut does not change the bytes.
  // Not set (the tests, the tools): the whole frame stays in `out`.
  using SendPart = std::function<void(std::string& out)>;
  void set_send_part(SendPart send) { send_part_ = std::move(send); }

 protected:
  // Sends what `out` holds once it is worth a write of its own: a part smaller than the
  // pseudo-terminal's buffer (about 12 KB on Linux) goes in without waiting, and the next
  // is made while the terminal reads it.
  void send_part(std::string& out) const {
    if (send_part_ && out.size() >= kPartBytes) {
      send_part_(out);
    }
  }
  static constexpr std::size_t kPartBytes = 8192;

 private:
  SendPart send_part_;
};

}  // namespace vorline::terminal
