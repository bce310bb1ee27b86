/*
 * Builds the questions sent to the terminal and reads its answers into the profile, both from one
 * table. burst_queries() joins the questions whose row belongs to the burst and whose condition
 * holds for the profile so far; read_reply() offers a reply to the rows in order until one takes
 * it. The second burst depends on the first, so the first one's replies must be read before it is
 * built. Reading changes the answers and the identity but not the quirks, which must be derived
 * again for a new name to count.
 */
#include "terminal/profile/reply_readers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "terminal/profile/reported_figures.h"

namespace vorline::terminal {
namespace {

// A marker of 0 stands for a sequence without one, as in the window reports. Sequences with
// intermediate bytes are refused, since those make a different sequence with the same final byte.
bool plain_csi(const Reply& r, char marker, char final_byte) {
  return r.introducer == '[' && r.numeric && r.intermediates.empty() && r.marker == marker &&
         r.final_byte == final_byte;
}

// A terminal that prints strings it does not know, or a multiplexer that passes no image
// through, is asked no graphics question.
bool asked_for_pixels(const TerminalProfile& p) {
  return !p.quirks.prints_unknown_strings && !p.quirks.blocks_pixels;
}

// Serves both bursts: the answer to the second overwrites kitty_flags with the flags in force
// after the push.
bool take_kitty_flags(const Reply& r, TerminalProfile& p) {
  if (r.kind != ReplyKind::kKittyFlags) {
    return false;
  }
  p.answers.kitty_keyboard = true;
  p.answers.kitty_flags = r.value;
  return true;
}

// Sets named_itself only when the identity overload could read a name; a refused reply leaves the
// profile as it was.
bool take_xtversion(const Reply& r, TerminalProfile& p) {
  if (!terminal::take_xtversion(r, p.identity)) {
    return false;
  }
  p.answers.named_itself = true;
  return true;
}

// Kitty graphics answer: G keys ; message, ours with i=31.
bool take_kitty_graphics(const Reply& r, TerminalProfile& p) {
  std::string_view body = r.body;
  if (r.introducer != '_' || body.empty() || body.front() != 'G') {
    return false;
  }
  body.remove_prefix(1);
  const std::size_t semi = body.find(';');
  // Without a ';', find() gives npos, so everything after the G is taken as keys and the message
  // is empty, which does not count as OK.
  const std::string_view keys = body.substr(0, semi);
  const std::string_view message = semi == std::string_view::npos ? "" : body.substr(semi + 1);
  bool ours = false;
  std::size_t at = 0;
  // Compares whole keys, so i=310 is not taken for ours. With "i=31" the piece ends at 4 and `at`
  // becomes 5, past the size, which ends the loop; empty keys get one pass with an empty piece.
  while (at <= keys.size()) {
    std::size_t end = keys.find(',', at);
    if (end == std::string_view::npos) {
      end = keys.size();
    }
    ours = ours || keys.substr(at, end - at) == "i=31";
    at = end + 1;
  }
  if (!ours) {
    return false;
  }
  // An error message for our image is still our answer: the reply is taken, and kitty_graphics
  // stays false.
  p.answers.kitty_graphics = message == "OK";
  return true;
}

// XTSMGRAPHICS: item; status (0 success); values.
bool take_sixel_geometry(const Reply& r, TerminalProfile& p) {
  const std::vector<int>& n = r.numbers;
  if (!plain_csi(r, '?', 'S') || n.size() < 2 || (n[0] != 1 && n[0] != 2)) {
    return false;
  }
  // A failed status or too few values leaves the figures unchanged, yet the reply is still taken.
  // "1;0;1024" gives 1024 registers.
  if (n[1] == 0 && n[0] == 1 && n.size() >= 3) {
    p.answers.colour_registers = believed_count(n[2], kMaxColourRegisters);
  }
  if (n[1] == 0 && n[0] == 2 && n.size() >= 4) {
    const int w = believed_count(n[2], kMaxImageExtentPx);
    const int h = believed_count(n[3], kMaxImageExtentPx);
    // Both sides are stored or neither: for 1000 x 70000 the height is over the limit and becomes
    // 0, so the width is dropped too.
    p.answers.sixel_max_w = w > 0 && h > 0 ? w : 0;
    p.answers.sixel_max_h = w > 0 && h > 0 ? h : 0;
  }
  return true;
}

// CSI 6 ; h ; w t (the cell) and CSI 4 ; h ; w t (the text area).
bool take_window_report(const Reply& r, TerminalProfile& p) {
  const std::vector<int>& n = r.numbers;
  if (!plain_csi(r, 0, 't') || n.size() < 3) {
    return false;
  }
  if (n[0] == 6) {
    // The report gives the height first, believed_cell() wants the width first: 6;13;6 is a cell 6
    // wide and 13 high.
    const CellPixels cell = believed_cell(n[2], n[1]);
    p.answers.cell_px_w = cell.w;
    p.answers.cell_px_h = cell.h;
    return true;
  }
  if (n[0] == 4) {
    p.answers.text_px_h = n[1];
    p.answers.text_px_w = n[2];
    return true;
  }
  return false;
}

// A decimal figure of ReportCellSize ("17", "7.8125"); negative when it is none.
double decimal(std::string_view text) {
  double v = -1;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up, so "17pt" is refused. from_chars also accepts "inf" and "nan",
  // which isfinite() turns away.
  return err == std::errc() && end == text.data() + text.size() && std::isfinite(v) ? v : -1;
}

// OSC 1337 ; ReportCellSize = height ; width [; scale] ST: points, and pixels per point.
bool take_report_cell_size(const Reply& r, TerminalProfile& p) {
  constexpr std::string_view kHead = "1337;ReportCellSize=";
  std::string_view body = r.body;
  if (r.introducer != ']' || !body.starts_with(kHead)) {
    return false;
  }
  body.remove_prefix(kHead.size());
  // A missing scale counts as 1, while a missing height or width stays -1 and fails the test
  // below. "17;7.8125;2" gives a height of 34 and a width of 15.625 rounded to 16.
  double figures[3] = {-1, -1, 1};
  for (int i = 0; i < 3 && !body.empty(); ++i) {
    const std::size_t semi = body.find(';');
    figures[i] = decimal(body.substr(0, semi));
    body = semi == std::string_view::npos ? std::string_view() : body.substr(semi + 1);
  }
  const auto pixels = [&](double points) {
    const double px = std::round(points * figures[2]);
    // The range is tested before the cast, because converting a double too large for long long is
    // undefined. The 0 given instead makes believed_cell() refuse the cell.
    return px >= 1 && px <= kMaxCellPx ? static_cast<long long>(px) : 0LL;
  };
  const CellPixels cell = figures[0] > 0 && figures[1] > 0 && figures[2] > 0
                              ? believed_cell(pixels(figures[1]), pixels(figures[0]))
                              : CellPixels{};
  p.answers.cell_px_w = cell.w;
  p.answers.cell_px_h = cell.h;
  return true;
}

// DA1: the first number is the terminal class, the rest its features.
bool take_primary_attributes(const Reply& r, TerminalProfile& p) {
  if (r.kind != ReplyKind::kPrimaryAttributes || !plain_csi(r, '?', 'c')) {
    return false;
  }
  p.answers.attributes = true;
  // The class is skipped so that it cannot pass for a feature: ?62;4c means sixel, ?4;6c does not.
  p.answers.sixel = std::find(r.numbers.begin() + 1, r.numbers.end(), 4) != r.numbers.end();
  return true;
}

// The row order is the sending order, so DA1 must stay last to end each burst. The keyboard query
// has two rows with the same reader; the first takes both answers, and the second is there to send
// the question again.
const std::array kReaders = {
    ReplyReader{"the kitty keyboard protocol: CSI ? flags u", kKittyKeyboardQuery,
                Burst::kNormalScreen,
                [](const TerminalProfile& p) { return !p.quirks.ignores_private_marker; },
                take_kitty_flags},
    ReplyReader{
        "the terminal's name and version: DCS > | text ST", kXtversionQuery, Burst::kNormalScreen,
        [](const TerminalProfile& p) { return !p.quirks.prints_unknown_strings; }, take_xtversion},
    ReplyReader{"kitty graphics: APC G i=31;OK ST", kKittyGraphicsQuery, Burst::kAlternateScreen,
                asked_for_pixels, take_kitty_graphics},
    ReplyReader{"XTSMGRAPHICS: CSI ? item ; status ; values S", kSixelGeometryQueries,
                Burst::kAlternateScreen,
                [](const TerminalProfile& p) {
                  // A terminal that ignores the '?' can still get the kitty graphics and cell size
                  // questions, which carry none.
                  return asked_for_pixels(p) && !p.quirks.ignores_private_marker;
                },
                take_sixel_geometry},
    ReplyReader{"the cell and the text area in pixels: CSI 6 ; h ; w t, CSI 4 ; h ; w t",
                kCellSizeQueries, Burst::kAlternateScreen, asked_for_pixels, take_window_report},
    ReplyReader{
        "iTerm2's cell size: OSC 1337 ; ReportCellSize=h;w;scale ST", kReportCellSizeQuery,
        Burst::kAlternateScreen,
        [](const TerminalProfile& p) { return asked_for_pixels(p) && p.quirks.inline_images; },
        take_report_cell_size},
    ReplyReader{"the kitty keyboard flags in force after the push", kKittyKeyboardQuery,
                Burst::kAlternateScreen,
                [](const TerminalProfile& p) { return p.answers.kitty_keyboard; },
                take_kitty_flags},
    ReplyReader{"DA1, which ends every burst: CSI ? class ; features c (4: sixel)",
                kPrimaryAttributesQuery, Burst::kEvery, [](const TerminalProfile&) { return true; },
                take_primary_attributes},
};

}  // namespace

std::span<const ReplyReader> reply_readers() { return kReaders; }

std::string burst_queries(Burst burst, const TerminalProfile& so_far) {
  std::string s;
  for (const ReplyReader& row : kReaders) {
    if ((row.burst == burst || row.burst == Burst::kEvery) && row.asked(so_far)) {
      s += row.query;
    }
  }
  // An empty result means that no DA1 was asked for, so there is no answer to wait for. This
  // happens on the alternate screen under tmux when the kitty keyboard query went unanswered.
  return s == kPrimaryAttributesQuery ? std::string() : s;
}

bool read_reply(const Reply& reply, TerminalProfile& profile) {
  for (const ReplyReader& row : kReaders) {
    if (row.take(reply, profile)) {
      return true;
    }
  }
  return false;
}

}  // namespace vorline::terminal
