// A presenter told to send a long frame in parts (Presenter::set_send_part) sends the same
// bytes as it would have left in one string: the parts in order, then what is left.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "support/test_screens.h"
#include "terminal/presenters/presenter_table.h"

namespace vorline::terminal {
namespace {

TerminalProfile draws_everything() {
  TerminalProfile p;
  p.answers.kitty_graphics = true;
  p.answers.sixel = true;
  p.quirks.inline_images = true;
  p.colours = ColourDepth::kDirect;
  return p;
}

// The bytes of a first frame and of a box move one pixel right, each in one string.
std::vector<std::string> frames_whole(const PresenterRow& row, const CellGeometry& g) {
  const std::unique_ptr<Presenter> p = row.make(draws_everything(), g);
  kit::Screen s = test::noisy_screen(3, 7);
  test::box(s, 100, 60);
  std::vector<std::string> frames(2);
  p->draw(s, frames[0]);
  test::box(s, 100, 60);
  test::box(s, 101, 60);
  p->draw(s, frames[1]);
  return frames;
}

struct Parted {
  std::vector<std::string> frames;  // each frame's parts joined, then what was left in `out`
  std::vector<int> parts;           // parts sent for each frame
};

Parted frames_in_parts(const PresenterRow& row, const CellGeometry& g) {
  const std::unique_ptr<Presenter> p = row.make(draws_everything(), g);
  Parted got{std::vector<std::string>(2), {0, 0}};
  std::size_t frame = 0;
  p->set_send_part([&](std::string& out) {
    got.frames[frame] += out;
    ++got.parts[frame];
    out.clear();
  });
  kit::Screen s = test::noisy_screen(3, 7);
  test::box(s, 100, 60);
  std::string out = "before ";  // what the device put first (screen modes) goes first
  p->draw(s, out);
  got.frames[0] += out;
  frame = 1;
  test::box(s, 100, 60);
  test::box(s, 101, 60);
  out.clear();
  p->draw(s, out);
  got.frames[1] += out;
  return got;
}

TEST(FrameParts, JoinToTheSameBytesForEveryPresenter) {
  const CellGeometry windows[] = {{160, 50, 10, 20}, {100, 40, 8, 16}, {80, 24, 0, 0}};
  for (const PresenterRow& row : presenter_table()) {
    for (const CellGeometry& g : windows) {
      SCOPED_TRACE(testing::Message() << row.name << " in " << g.cols << "x" << g.rows);
      const std::vector<std::string> whole = frames_whole(row, g);
      const Parted parted = frames_in_parts(row, g);
      EXPECT_EQ(parted.frames[0], "before " + whole[0]);
      EXPECT_EQ(parted.frames[1], whole[1]);
    }
  }
}

// The first frame of a noisy picture (hundreds of kilobytes) goes out in parts as it is
// made: sixel's as its bands are encoded, kitty's as its picture is compressed.
TEST(FrameParts, LongFirstFramesGoAsTheyAreMade) {
  for (const PresenterRow& row : presenter_table()) {
    if (row.kind != PresenterKind::kSixel && row.kind != PresenterKind::kKitty) {
      continue;
    }
    SCOPED_TRACE(row.name);
    const Parted parted = frames_in_parts(row, {160, 50, 10, 20});
    EXPECT_GT(parted.parts[0], 1);
  }
}

}  // namespace
}  // namespace vorline::terminal
