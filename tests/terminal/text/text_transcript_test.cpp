// The text screen on the normal screen once the program hands it back: what it gained since
// the alternate screen was left, below the user's lines.

#include "terminal/text/text_transcript.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/text_screen.h"

namespace vorline::test {
namespace {

using terminal::TextTranscript;

// What a sequence of console writes, each followed by a look, prints on the normal screen
// once the alternate screen is left with `before` on the text screen.
struct TranscriptCase {
  const char* name;
  std::string before;
  std::vector<std::string> writes;
  std::string printed;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const TranscriptCase& c, std::ostream* os) { *os << c.name; }

class Transcript : public ::testing::TestWithParam<TranscriptCase> {};

TEST_P(Transcript, PrintsWhatTheTextScreenGainsBelowTheUsersLines) {
  const TranscriptCase& c = GetParam();
  kit::TextScreen s;
  s.write(c.before);
  TextTranscript t;
  t.start(s);
  std::string out;
  for (const std::string& w : c.writes) {
    s.write(w);
    t.follow(s, out);
  }
  EXPECT_EQ(out, c.printed);
}

std::string picture_lines() {
  std::string s;
  for (int r = 0; r < 24; ++r) s += std::string(79, 'x') + "\r\n";
  return s;
}

// GCC 12 at -O2 finds an overlapping copy (-Wrestrict) in the "L" + std::to_string(i) of the
// cases below, where there is none: a false positive of its string concatenation.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
INSTANTIATE_TEST_SUITE_P(
    Cases, Transcript,
    ::testing::Values(
        TranscriptCase{"the_exit_sequence_after_a_picture",
                       picture_lines(),
                       {"\x1b[2J", "\r\nTITLE\r\n\r\n"},
                       "\r\nTITLE\r\n\r\n"},
        TranscriptCase{
            "what_was_shown_before_is_not_printed_again", "old\r\n", {"new\r\n"}, "new\r\n"},
        TranscriptCase{"a_line_in_pieces", "", {"ab", "cd", "\r\n"}, "abcd\r\n"},
        TranscriptCase{"trailing_spaces_of_a_finished_line_are_left_out",
                       "",
                       {"a   \r\n", "b   "},
                       "a\r\nb   "},
        TranscriptCase{"lines_that_scrolled_off_unseen_come_out_empty",
                       "",
                       {[] {
                         std::string s;
                         for (int i = 0; i < 27; ++i) s += "L" + std::to_string(i) + "\r\n";
                         return s;
                       }()},
                       [] {
                         std::string s = "\r\n\r\n\r\n";
                         for (int i = 3; i < 27; ++i) s += "L" + std::to_string(i) + "\r\n";
                         return s;
                       }()},
        TranscriptCase{"lines_seen_as_they_come_scroll_without_loss", "",
                       [] {
                         std::vector<std::string> v;
                         for (int i = 0; i < 27; ++i) v.push_back("L" + std::to_string(i) + "\r\n");
                         return v;
                       }(),
                       [] {
                         std::string s;
                         for (int i = 0; i < 27; ++i) s += "L" + std::to_string(i) + "\r\n";
                         return s;
                       }()},
        // UTF-8 as itself, a character cut between two writes printed whole,
        // and a byte that is not UTF-8 made visible.
        TranscriptCase{"utf8_printed_as_itself_and_whole",
                       "",
                       {"caf\xc3", "\xa9 ok\r\n"},
                       "caf\xc3\xa9 ok\r\n"},
        TranscriptCase{
            "a_byte_that_is_not_utf8_made_visible", "", {"caf\xe9\r\n"}, "caf\\351\r\n"}),
    [](const ::testing::TestParamInfo<TranscriptCase>& p) { return std::string(p.param.name); });
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace
}  // namespace vorline::test
