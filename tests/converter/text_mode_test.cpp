// Text mode's c on the simulated machine: the lines it copies are the file's lines, Ctrl-C
// copies nothing, and the hint line says what happened.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/keyboard.h"
#include "kit/sim_device.h"
#include "support/converter_harness.h"

namespace vorline::converter {
namespace {

namespace scan = kit::scan;

// The file's lines as the clipboard gets them: LF ends in place of CR LF.
std::string lf_lines(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

struct Key {
  double at_ms;
  int scan_code;
  bool ctrl = false;  // Ctrl held around it
};

struct CopyCase {
  const char* name;
  bool clipboard;         // the machine reaches a clipboard
  std::vector<Key> keys;  // in text mode, before Enter writes the file
  int copies;             // how many copies were made; the last is the file's lines
  const char* hint;       // what the hint line said last before Enter (its start)
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class TextCopy : public testing::TestWithParam<CopyCase> {};

TEST_P(TextCopy, CopiesTheFilesLinesOnlyForAPlainC) {
  const CopyCase& c = GetParam();
  test::TempDir dir;
  test::write_pcx(dir.file("p.pcx"), test::band_picture());
  const std::string out = dir.file("out.txt");
  test::SimMachine m;
  m.device.set_clipboard(c.clipboard);
  m.device.tap(200, scan::kEnter);  // the grab
  double end = 1000;
  for (const Key& k : c.keys) {
    if (k.ctrl) m.device.press(k.at_ms - 20, scan::kCtrl);
    m.device.tap(k.at_ms, k.scan_code);
    if (k.ctrl) m.device.release(k.at_ms + 100, scan::kCtrl);
    end = k.at_ms + 500;
  }
  m.device.tap(end, scan::kEnter);
  // The hint on the text screen's last present before the write.
  std::string hint_before_enter;
  m.device.on_present = [&, end](const kit::Screen& s, std::int64_t now) {
    if (!s.graphics() && static_cast<double>(now) / 1e6 < end) hint_before_enter = s.hint();
  };
  EXPECT_EQ(m.run({dir.file("p.pcx"), out}), 0);
  ASSERT_EQ(static_cast<int>(m.device.copies().size()), c.copies);
  if (c.copies > 0) {
    EXPECT_EQ(m.device.copies().back(), lf_lines(test::read_file(out)));
  }
  EXPECT_TRUE(hint_before_enter.starts_with(c.hint)) << hint_before_enter;
}

const CopyCase kCopyCases[] = {
    {"c_copies", true, {{1000, scan::kC}}, 1, "copied to the clipboard  U/D detail 8"},
    {"c_after_reverse_and_a_rotation",
     true,
     {{1000, scan::kN}, {1500, scan::kLeft}, {2000, scan::kC}},
     1,
     "copied to the clipboard"},
    {"c_after_a_detail_change", true, {{1000, scan::kDown}, {1600, scan::kC}}, 1, "copied"},
    // N twice: the picture is again the one copied, and the line no longer says so.
    {"copied_goes_with_the_next_key",
     true,
     {{1000, scan::kC}, {1500, scan::kN}, {2000, scan::kN}},
     1,
     "U/D detail 8  L/R chars  A fits  N reverse  c copies  Space reclip"},
    {"each_press_copies_the_picture_then_shown",
     true,
     {{1000, scan::kC}, {1500, scan::kRight}, {2000, scan::kC}},
     2,
     "copied"},
    {"ctrl_c_copies_nothing",
     true,
     {{1000, scan::kC, true}},
     0,
     "Ctrl-C does not quit: ESC or q quits  Enter writes"},
    {"c_after_ctrl_c_copies", true, {{1000, scan::kC, true}, {1600, scan::kC}}, 1, "copied"},
    {"no_clipboard_says_so",
     false,
     {{1000, scan::kC}},
     0,
     "no copy: this terminal is not known to take OSC 52 (VORLINE_CLIPBOARD=1 sends it)"},
    {"no_clipboard_offers_no_c",
     false,
     {{1000, scan::kN}},
     0,
     "U/D detail 8  L/R chars  A fits  N reverse  Space reclip  ESC or q quits"},
};
INSTANTIATE_TEST_SUITE_P(Table, TextCopy, testing::ValuesIn(kCopyCases), test::CaseName());

}  // namespace
}  // namespace vorline::converter
