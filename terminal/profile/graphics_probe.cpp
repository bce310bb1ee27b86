/*
 * Collects the terminal's replies into caps_ one at a time, then derives a cell size from them.
 * take() sorts replies by introducer, and its result says whether the reply was one of the probe's
 * own, not whether the answer was favourable. Once done() holds, further replies are turned down.
 */
#include "terminal/profile/graphics_probe.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "terminal/profile/reported_figures.h"

namespace vorline::terminal {

bool GraphicsProbe::take_csi(const Reply& r) {
  if (!r.numeric || !r.intermediates.empty()) {
    return false;
  }
  const std::vector<int>& p = r.numbers;
  if (r.marker == '?' && r.final_byte == 'c') {
    // Device attributes: the first number is the terminal class, the rest its features.
    caps_.answered = true;
    // The search skips the class: 62;4;22 means sixel, while a 4 in first place does not count.
    caps_.sixel = std::find(p.begin() + 1, p.end(), 4) != p.end();
    return true;
  }
  if (r.marker == '?' && r.final_byte == 'S' && p.size() >= 2) {
    // XTSMGRAPHICS: item; status (0 success); values.
    if (p[1] == 0 && p[0] == 1 && p.size() >= 3) {
      caps_.colour_registers = believed_count(p[2], kMaxColourRegisters);
    }
    if (p[1] == 0 && p[0] == 2 && p.size() >= 4) {
      const int w = believed_count(p[2], kMaxImageExtentPx);
      const int h = believed_count(p[3], kMaxImageExtentPx);
      // The limits are kept as a pair: if either is not positive both become 0, which reads as not
      // told.
      caps_.sixel_max_w = w > 0 && h > 0 ? w : 0;
      caps_.sixel_max_h = w > 0 && h > 0 ? h : 0;
    }
    // A failed status is still consumed; it just leaves caps_ as it was.
    return p[0] == 1 || p[0] == 2;
  }
  if (r.marker == 0 && r.final_byte == 't' && p.size() >= 3) {
    if (p[0] == 6) {
      // The reply gives height before width: 6;20;10 is a cell 10 wide and 20 high.
      const CellPixels cell = believed_cell(p[2], p[1]);
      caps_.cell_px_w = cell.w;
      caps_.cell_px_h = cell.h;
      return true;
    }
    if (p[0] == 4) {
      caps_.text_px_h = p[1];
      caps_.text_px_w = p[2];
      return true;
    }
  }
  return false;
}

bool GraphicsProbe::take_apc(const Reply& r) {
  // Kitty graphics answer: G keys ; message
  std::string_view body = r.body;
  if (body.empty() || body.front() != 'G') {
    return false;
  }
  body.remove_prefix(1);
  const std::size_t semi = body.find(';');
  const std::string_view keys = body.substr(0, semi);
  // Without a semicolon the whole body is keys and the message is empty, so it cannot count as OK.
  const std::string_view message = semi == std::string_view::npos ? "" : body.substr(semi + 1);
  bool ours = false;
  std::size_t at = 0;
  while (at <= keys.size()) {
    std::size_t end = keys.find(',', at);
    if (end == std::string_view::npos) {
      end = keys.size();
    }
    // Whole keys are compared, so "i=310" does not match. For "i=31,p=1" the passes start at 0 and
    // 5, and 9 ends the loop.
    if (keys.substr(at, end - at) == "i=31") {
      ours = true;
    }
    at = end + 1;
  }
  if (!ours) {
    return false;
  }
  // Any other message for this id is consumed too, and records that there is no support.
  caps_.kitty_graphics = message == "OK";
  return true;
}

bool GraphicsProbe::take(const Reply& reply) {
  if (done()) {
    return false;
  }
  if (reply.introducer == '[') {
    return take_csi(reply);
  }
  if (reply.introducer == '_') {
    return take_apc(reply);
  }
  return false;
}

CellGeometry with_cell_pixels(CellGeometry g, const GraphicsCaps& caps) {
  // Width and height are taken together: if only one is known, both are replaced, so they never
  // come from different sources.
  if (g.cell_px_w > 0 && g.cell_px_h > 0) {
    return g;
  }
  if (caps.cell_px_w > 0 && caps.cell_px_h > 0) {
    g.cell_px_w = caps.cell_px_w;
    g.cell_px_h = caps.cell_px_h;
  } else {
    const CellPixels cell = cell_of_area(caps.text_px_w, caps.text_px_h, g.cols, g.rows);
    g.cell_px_w = cell.w;
    g.cell_px_h = cell.h;
  }
  return g;
}

}  // namespace vorline::terminal
