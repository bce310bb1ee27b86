// The picture changing under the program while it runs: removed, cut short or replaced after
// it was shown. The art is made from the picture the user saw, or the program ends saying
// so; never blank art written with status 0.

#include "converter/picture_show.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit/keyboard.h"
#include "kit/pcx.h"
#include "kit/pcx_writer.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

namespace scan = kit::scan;
using kit::PcxDraw;
using test::TempDir;

// Whether a later show's result means the picture is gone, against the first show's.
struct LostCase {
  const char* name;
  PcxDraw first;
  PcxDraw now;
  bool lost;
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class PictureLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(PictureLost, ALaterShowThatDrawsLessThanTheFirstHasLostThePicture) {
  EXPECT_EQ(picture_lost(GetParam().first, GetParam().now), GetParam().lost);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureLost,
    ::testing::Values(
        LostCase{"drawn_again", PcxDraw::kDrawn, PcxDraw::kDrawn, false},
        LostCase{"gone", PcxDraw::kDrawn, PcxDraw::kCannotOpen, true},
        LostCase{"header_spoilt", PcxDraw::kDrawn, PcxDraw::kNoValidHeader, true},
        // A file of just the byte 10 draws nothing from the start, as designed.
        LostCase{"never_drawable", PcxDraw::kNoValidHeader, PcxDraw::kNoValidHeader, false},
        LostCase{"never_drawable_then_gone", PcxDraw::kNoValidHeader, PcxDraw::kCannotOpen, true},
        LostCase{"gone_before_the_first_show", PcxDraw::kCannotOpen, PcxDraw::kCannotOpen, true}),
    test::CaseName());

// What happens to the picture in text mode, between the grab and the fresh grab of Down.
struct ChangeCase {
  const char* name;
  bool starts_cut_short;  // the picture's data ends half-way from the start
  std::function<void(const std::string& picture)> change;
  bool art_from_the_first_picture;  // else: ends with status 2 and no file
};

void cut_short(const std::string& picture) { ASSERT_EQ(::truncate(picture.c_str(), 3000), 0); }

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class PictureChanged : public ::testing::TestWithParam<ChangeCase> {};

// Grab at 100 ms, N at 1000 ms (where the change is made), Down at 1500 ms (a fresh grab),
// Enter at 2500 ms; returns the status.
int run_with_change(test::SimMachine& m, const std::string& picture, const std::string& out,
                    const std::function<void(const std::string&)>& change) {
  bool changed = false;
  m.device.on_present = [&](const kit::Screen&, std::int64_t now_ns) {
    if (!changed && change && now_ns > 1'000'000'000) {
      change(picture);
      changed = true;
    }
  };
  m.device.press(100, scan::kEnter);
  m.device.release(200, scan::kEnter);
  m.device.tap(1000, scan::kN);
  m.device.tap(1500, scan::kDown);
  m.device.tap(2500, scan::kEnter);
  return m.run({picture, out});
}

TEST_P(PictureChanged, ArtComesFromThePictureShownOrTheRunEndsSayingSo) {
  const ChangeCase& c = GetParam();
  TempDir dir;
  const std::string picture = dir.file("p.pcx");
  const auto write_picture = [&] {
    test::write_pcx(picture, test::band_picture());
    if (c.starts_cut_short) cut_short(picture);
  };
  write_picture();
  test::SimMachine untouched;
  ASSERT_EQ(run_with_change(untouched, picture, dir.file("want.txt"), nullptr), 0);
  const std::string want = test::read_file(dir.file("want.txt"));
  ASSERT_NE(want.find_first_not_of(" \r\n"), std::string::npos) << "the fixture gives blank art";

  write_picture();
  test::SimMachine m;
  ::testing::internal::CaptureStderr();
  const int status = run_with_change(m, picture, dir.file("out.txt"), c.change);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(m.device.console().ends_with(test::exit_sequence_bytes()));
  if (c.art_from_the_first_picture) {
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(test::read_file(dir.file("out.txt")), want);
    return;
  }
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(test::exists(dir.file("out.txt")));
  EXPECT_EQ(err, "vorline: " + picture +
                     " can no longer be read (removed or changed while vorline ran); nothing "
                     "written\n");
}

INSTANTIATE_TEST_SUITE_P(
    MidRun, PictureChanged,
    ::testing::Values(
        ChangeCase{"removed", false, [](const std::string& p) { std::remove(p.c_str()); }, true},
        ChangeCase{"cut_short", false, cut_short, true},
        ChangeCase{"replaced_by_text", false,
                   [](const std::string& p) {
                     test::write_bytes(p, {'h', 'i', '\n'});
                   },
                   true},
        ChangeCase{"replaced_by_an_empty_file", false,
                   [](const std::string& p) { test::write_bytes(p, {}); }, true},
        // Never shown whole, so never kept: nothing to make the art from once it is gone.
        ChangeCase{"cut_short_from_the_start_then_removed", true,
                   [](const std::string& p) { std::remove(p.c_str()); }, false}),
    test::CaseName());

// The capture hint says when the picture was not drawn whole, and how much of it was.
struct NoteCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> file;
  std::string note;  // what the hint ends with after the box position
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

// One grey level all over: every scan line of 320 bytes codes as the same 12 bytes.
std::vector<std::uint8_t> flat_picture_cut_after(int rows) {
  std::vector<std::uint8_t> bytes =
      kit::encode_pcx(test::make_picture(320, 200, [](int, int) { return std::uint8_t{100}; }));
  bytes.resize(kit::kPcxHeaderSize + static_cast<std::size_t>(rows) * 12);
  return bytes;
}

class PictureNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(PictureNote, TheCaptureHintSaysWhatWasNotDrawn) {
  const NoteCase& c = GetParam();
  TempDir dir;
  test::write_bytes(dir.file("p.pcx"), c.file());
  test::SimMachine m;
  std::string hint;
  m.device.on_present = [&](const kit::Screen& screen, std::int64_t) {
    if (screen.graphics()) hint = screen.hint();
  };
  m.device.tap(300, scan::kEsc);
  ASSERT_EQ(m.run({dir.file("p.pcx"), dir.file("out.txt")}), 0);
  const std::string box = "box at 0,0";
  ASSERT_NE(hint.find(box), std::string::npos) << hint;
  // The note comes right after the box's place, before the keys that step the box.
  EXPECT_EQ(hint.substr(hint.find(box) + box.size()),
            c.note + "  Shift/Ctrl+arrows 8/32  Home/End/PgUp/PgDn edges  click or drag to place");
}

INSTANTIATE_TEST_SUITE_P(
    Hints, PictureNote,
    ::testing::Values(
        NoteCase{"whole", [] { return kit::encode_pcx(test::band_picture()); }, ""},
        NoteCase{"data_ends_at_row_37", [] { return flat_picture_cut_after(37); },
                 "  the picture ends at row 37"},
        NoteCase{"header_only", [] { return flat_picture_cut_after(0); },
                 "  the picture ends at row 0"},
        // Passes the check at the start, as the old kit's did, but says where nothing is.
        NoteCase{"just_the_byte_10", [] { return std::vector<std::uint8_t>{10}; },
                 "  the picture's header cannot be drawn"},
        NoteCase{"bounds_backwards",
                 [] {
                   std::vector<std::uint8_t> bytes = kit::encode_pcx(test::band_picture());
                   bytes[8] = 0;  // Xmax below Xmin
                   bytes[9] = 0;
                   bytes[4] = 10;
                   return bytes;
                 },
                 "  the picture's header cannot be drawn"}),
    test::CaseName());

}  // namespace
}  // namespace vorline::converter
