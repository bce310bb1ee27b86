// visible_text: what a name or a setting becomes before it reaches the terminal. Each row is a
// kind of text that could move the cursor, retitle the window, hide part of itself or be read
// as another name if it were printed raw.

#include "kit/visible_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace vorline::test {
namespace {

struct VisibleCase {
  const char* name;
  std::string_view text;
  std::string_view shown;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.name; }

class VisibleText : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleText, ShowsEveryByteAsATerminalPrintsIt) {
  EXPECT_EQ(kit::visible_text(GetParam().text), GetParam().shown);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Names, VisibleText,
    ::testing::Values(
        VisibleCase{"plain_ascii", "art.txt", "art.txt"},
        VisibleCase{"spaces_and_quotes", "my 'art' \"x\".txt", "my 'art' \"x\".txt"},
        VisibleCase{"utf8_two_bytes", "caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
        VisibleCase{"utf8_three_and_four_bytes", "\xe2\x82\xac\xf0\x9f\x98\x80",
                    "\xe2\x82\xac\xf0\x9f\x98\x80"},
        VisibleCase{"highest_code_point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        VisibleCase{"title_and_colour_sequences", "x\x1b]2;pwned\a\x1b[31mRED.txt",
                    "x\\033]2;pwned\\a\\033[31mRED.txt"},
        VisibleCase{"c_escapes", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
        VisibleCase{"other_controls_and_del", "\x01\x1f\x7f", "\\001\\037\\177"},
        VisibleCase{"nul_inside", "a\0b"sv, "a\\000b"},
        VisibleCase{"backslash_doubled", "a\\033b", "a\\\\033b"},
        VisibleCase{"c1_control_csi",
                    "a\xc2\x9b"
                    "2J",
                    "a\\302\\2332J"},
        VisibleCase{"right_to_left_override", "txt.\xe2\x80\xaegpj", "txt.\\342\\200\\256gpj"},
        VisibleCase{"isolate", "\xe2\x81\xa6x\xe2\x81\xa9", "\\342\\201\\246x\\342\\201\\251"},
        VisibleCase{"latin1_byte", "caf\xe9.txt", "caf\\351.txt"},
        VisibleCase{"stray_continuation", "\x80x", "\\200x"},
        VisibleCase{"cut_off_at_the_end", "a\xe2\x82", "a\\342\\202"},
        VisibleCase{"cut_off_before_ascii", "\xe2\x82x", "\\342\\202x"},
        VisibleCase{"overlong_slash", "\xc0\xaf", "\\300\\257"},
        VisibleCase{"overlong_three_bytes", "\xe0\x80\xaf", "\\340\\200\\257"},
        VisibleCase{"surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
        VisibleCase{"past_the_last_code_point", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
        VisibleCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<VisibleCase>& row) { return std::string(row.param.name); });

// Whatever the bytes, what comes out is printable ASCII or valid UTF-8 that acts on nothing:
// every byte pattern of one and two bytes, and each lead byte before every continuation.
TEST(VisibleTextAnyBytes, NothingComesOutThatATerminalActsOn) {
  auto check = [](const std::string& in) {
    const std::string out = kit::visible_text(in);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      ASSERT_FALSE(b < 0x20 || b == 0x7F) << "control byte out of " << testing::PrintToString(in);
      if (b == 0xC2 && i + 1 < out.size()) {
        const auto next = static_cast<unsigned char>(out[i + 1]);
        ASSERT_FALSE(next >= 0x80 && next <= 0x9F) << "C1 out of " << testing::PrintToString(in);
      }
    }
    // Read back as the quoting says, the text is the one that went in.
    std::string back;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] != '\\') {
        back.push_back(out[i]);
        continue;
      }
      const char e = out[++i];
      const std::string_view named = "abtnvfr\\";
      const std::string_view bytes = "\a\b\t\n\v\f\r\\";
      if (const auto at = named.find(e); at != std::string_view::npos) {
        back.push_back(bytes[at]);
      } else {
        back.push_back(
            static_cast<char>((e - '0') * 64 + (out[i + 1] - '0') * 8 + (out[i + 2] - '0')));
        i += 2;
      }
    }
    ASSERT_EQ(back, in);
  };
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      check(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
  }
}

// A terminal that does not read UTF-8 takes each byte above 0x7f on its own, and 0x9b (the
// last byte of U+201B) begins a control sequence there: every such byte is shown escaped.
TEST(VisibleTextWithoutUtf8, ShowsEveryByteAboveAsciiEscaped) {
  struct Utf8Again {
    ~Utf8Again() { kit::set_visible_text_utf8(true); }
  } utf8_again;
  kit::set_visible_text_utf8(false);
  EXPECT_EQ(kit::visible_text("caf\xc3\xa9 \xe2\x80\x9b.txt"), "caf\\303\\251 \\342\\200\\233.txt");
  EXPECT_EQ(kit::visible_text("plain \\ \x1b.txt"), "plain \\\\ \\033.txt");
}

}  // namespace
}  // namespace vorline::test
