#include "terminal/input/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "terminal/input/scan_codes.h"

namespace vorline::terminal {
namespace {

using A = KeyAction;
namespace k = key;

constexpr std::int64_t kMs = 1'000'000;

KeyEvent legacy(std::uint32_t key) { return {key, A::kPress, false, false}; }
KeyEvent csi(std::uint32_t key) { return {key, A::kPress, true, false}; }
KeyEvent event(std::uint32_t key, A action) { return {key, action, true, true}; }

std::string describe(const std::vector<KeyEvent>& keys) {
  std::string s;
  for (const KeyEvent& e : keys) {
    s += std::to_string(e.key) + "/" + std::to_string(static_cast<int>(e.action)) +
         (e.csi ? "c" : "") + (e.event_given ? "e" : "") + " ";
  }
  return s;
}

// Whole inputs read at once, then settled after the timeout: what keys they give.
struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> keys;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DecodeKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(DecodeKeys, GivesTheseKeysAndNoReplies) {
  const KeyCase& c = GetParam();
  KeyDecoder d;
  Decoded out;
  d.feed(c.bytes, 0, out);
  d.expire(KeyDecoder::kEscTimeoutNs, out);
  EXPECT_EQ(describe(out.keys), describe(c.keys));
  EXPECT_TRUE(out.replies.empty());
  EXPECT_FALSE(d.pending());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeKeys,
    testing::Values(
        // Legacy bytes.
        KeyCase{"printable",
                "aZ5!~ ",
                {legacy('a'), legacy('Z'), legacy('5'), legacy('!'), legacy('~'), legacy(' ')}},
        KeyCase{"cr_and_lf_are_enter", "\r\n", {legacy(k::kEnter), legacy(k::kEnter)}},
        KeyCase{"tab_backspace",
                "\t\x7f\x08",
                {legacy(k::kTab), legacy(k::kBackspace), legacy(k::kBackspace)}},
        KeyCase{"ctrl_c_is_the_c_key", "\x03", {legacy('c')}},
        KeyCase{"ctrl_z_and_ctrl_backslash", "\x1a\x1c", {legacy('z'), legacy('\\')}},
        KeyCase{"lone_escape", "\x1b", {legacy(k::kEscape)}},
        KeyCase{"two_escapes", "\x1b\x1b", {legacy(k::kEscape), legacy(k::kEscape)}},
        KeyCase{"escape_then_letter", "\x1bq", {legacy(k::kEscape), legacy('q')}},
        KeyCase{"escape_then_bracket_alone", "\x1b[", {legacy(k::kEscape), legacy('[')}},
        KeyCase{"utf8_character", "\xc3\xa9", {legacy(0xE9)}},
        // Legacy sequences: cursor keys in normal and application mode, the keypad.
        KeyCase{"csi_arrows",
                "\x1b[A\x1b[B\x1b[C\x1b[D",
                {csi(k::kUp), csi(k::kDown), csi(k::kRight), csi(k::kLeft)}},
        KeyCase{"ss3_arrows",
                "\x1bOA\x1bOB\x1bOC\x1bOD",
                {legacy(k::kUp), legacy(k::kDown), legacy(k::kRight), legacy(k::kLeft)}},
        KeyCase{"modified_arrow", "\x1b[1;5C", {csi(k::kRight)}},
        KeyCase{"ss3_keypad_enter_and_digits",
                "\x1bOM\x1bOp\x1bOy\x1bOk",
                {legacy(k::kKpEnter), legacy(k::kKp0), legacy(k::kKp0 + 9), legacy(k::kKpAdd)}},
        KeyCase{"keypad_five_without_numlock", "\x1b[E", {csi(k::kKpBegin)}},
        KeyCase{"tilde_keys",
                "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[15~\x1b[24~",
                {csi(k::kInsert), csi(k::kDelete), csi(k::kPageUp), csi(k::kPageDown),
                 csi(k::kF1 + 4), csi(k::kF12)}},
        KeyCase{"linux_console_f1", "\x1b[[A", {legacy(k::kF1)}},
        KeyCase{"shift_tab", "\x1b[Z", {csi(k::kTab)}},
        // The kitty keyboard protocol, forms seen from kitty with flags 11.
        KeyCase{"kitty_press_without_event", "\x1b[D", {csi(k::kLeft)}},
        KeyCase{"kitty_arrow_repeat_and_release",
                "\x1b[1;1:2D\x1b[1;1:3D",
                {event(k::kLeft, A::kRepeat), event(k::kLeft, A::kRelease)}},
        KeyCase{"kitty_enter_press_release",
                "\x1b[13u\x1b[13;1:3u",
                {csi(k::kEnter), event(k::kEnter, A::kRelease)}},
        KeyCase{"kitty_escape_press_release",
                "\x1b[27u\x1b[27;1:3u",
                {csi(k::kEscape), event(k::kEscape, A::kRelease)}},
        KeyCase{"kitty_explicit_press", "\x1b[97;1:1u", {event('a', A::kPress)}},
        KeyCase{"kitty_shift_a", "\x1b[57441u\x1b[97;2u", {csi(k::kLeftShift), csi('a')}},
        KeyCase{"kitty_ctrl_c", "\x1b[57442u\x1b[99;5u", {csi(k::kLeftControl), csi('c')}},
        KeyCase{"kitty_alternate_keys_and_text", "\x1b[97:65;2:3;65u", {event('a', A::kRelease)}},
        KeyCase{"kitty_keypad_left_release", "\x1b[57417;1:3u", {event(k::kKpLeft, A::kRelease)}},
        KeyCase{"kitty_two_arrows",
                "\x1b[C\x1b[B\x1b[1;1:3C\x1b[1;1:3B",
                {csi(k::kRight), csi(k::kDown), event(k::kRight, A::kRelease),
                 event(k::kDown, A::kRelease)}},
        KeyCase{"kitty_tilde_release", "\x1b[3;1:3~", {event(k::kDelete, A::kRelease)}}),
    [](const testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

// The modifier field of a CSI key, in the legacy and the kitty encodings, and the Ctrl that
// a control character is typed with: Shift and Ctrl are what the big steps of the box read,
// and Ctrl tells Ctrl-C from c.
TEST(DecodeModifiers, EachKeyCarriesTheModifiersItNames) {
  struct Case {
    const char* bytes;
    std::uint32_t key;
    std::uint8_t mods;
  };
  const Case cases[] = {
      {"\x1b[1;2C", k::kRight, mod::kShift},  // xterm's Shift+Right
      {"\x1b[1;5D", k::kLeft, mod::kCtrl},
      {"\x1b[1;6A", k::kUp, mod::kShift | mod::kCtrl},
      {"\x1b[1;3B", k::kDown, mod::kAlt},
      {"\x1b[1;2:2C", k::kRight, mod::kShift},  // kitty: a repeat under Shift
      {"\x1b[1;5:3B", k::kDown, mod::kCtrl},    // kitty: a release under Ctrl
      {"\x1b[H", k::kHome, 0},
      {"\x1b[F", k::kEnd, 0},
      {"\x1b[1;2H", k::kHome, mod::kShift},
      {"\x1b[5~", k::kPageUp, 0},
      {"\x1b[6;5~", k::kPageDown, mod::kCtrl},
      {"\x1b[6;5:3~", k::kPageDown, mod::kCtrl},
      {"\x1b[97;2u", 'a', mod::kShift},
      {"\x1b[97;65u", 'a', 0},  // Caps Lock's bit is no modifier
      {"\x1b[C", k::kRight, 0},
      {"\x1b[Z", k::kTab, mod::kShift},
      // Legacy bytes: a control character is typed with Ctrl (Ctrl-C copies nothing where
      // c copies), except those with keys of their own.
      {"\x03", 'c', mod::kCtrl},
      {"c", 'c', 0},
      {"C", 'C', 0},
      {"\x01", 'a', mod::kCtrl},
      {"\x1a", 'z', mod::kCtrl},
      {"\x1c", '\\', mod::kCtrl},
      {"\r", k::kEnter, 0},
      {"\n", k::kEnter, 0},
      {"\t", k::kTab, 0},
      {"\x08", k::kBackspace, 0},
      {"\x7f", k::kBackspace, 0},
      {"\x1b[99;5u", 'c', mod::kCtrl},  // kitty: Ctrl-C
      {"\x1b[99u", 'c', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    KeyDecoder d;
    Decoded out;
    d.feed(c.bytes, 0, out);
    d.expire(KeyDecoder::kEscTimeoutNs, out);
    ASSERT_EQ(out.keys.size(), 1u);
    EXPECT_EQ(out.keys[0].key, c.key);
    EXPECT_EQ(static_cast<int>(out.keys[0].mods), static_cast<int>(c.mods));
  }
}

// Replies and strings the terminal sends that are never keys.
struct ReplyCase {
  const char* name;
  std::string bytes;
  ReplyKind kind;
  int value;
};
// gtest names the case in its messages by this, not by the bytes of the struct.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class DecodeReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(DecodeReplies, IsOneReplyAndNoKey) {
  const ReplyCase& c = GetParam();
  KeyDecoder d;
  Decoded out;
  d.feed(c.bytes, 0, out);
  d.expire(KeyDecoder::kStringTimeoutNs, out);
  EXPECT_TRUE(out.keys.empty()) << describe(out.keys);
  ASSERT_EQ(out.replies.size(), 1u);
  EXPECT_EQ(out.replies[0].kind, c.kind);
  EXPECT_EQ(out.replies[0].bytes, c.bytes);
  EXPECT_EQ(out.replies[0].value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeReplies,
    testing::Values(ReplyCase{"kitty_flags_zero", "\x1b[?0u", ReplyKind::kKittyFlags, 0},
                    ReplyCase{"kitty_flags_eleven", "\x1b[?11u", ReplyKind::kKittyFlags, 11},
                    ReplyCase{"da1_kitty", "\x1b[?62;c", ReplyKind::kPrimaryAttributes, 0},
                    ReplyCase{"da1_xterm", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
                              ReplyKind::kPrimaryAttributes, 0},
                    ReplyCase{"da2", "\x1b[>1;4000;0c", ReplyKind::kOther, 0},
                    ReplyCase{"xtsmgraphics", "\x1b[?2;0;960;600S", ReplyKind::kOther, 0},
                    ReplyCase{"cell_size_report", "\x1b[6;19;8t", ReplyKind::kOther, 0},
                    ReplyCase{"cursor_position_report", "\x1b[24;80R", ReplyKind::kOther, 0},
                    ReplyCase{"mode_report", "\x1b[?1049;2$y", ReplyKind::kOther, 0},
                    ReplyCase{"osc_bel", "\x1b]11;rgb:0000/0000/0000\x07", ReplyKind::kOther, 0},
                    ReplyCase{"osc_st", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\", ReplyKind::kOther, 0},
                    ReplyCase{"kitty_graphics_apc", "\x1b_Gi=31;OK\x1b\\", ReplyKind::kOther, 0},
                    ReplyCase{"dcs", "\x1bP1$r0m\x1b\\", ReplyKind::kOther, 0}),
    [](const testing::TestParamInfo<ReplyCase>& p) { return std::string(p.param.name); });

TEST(KeyDecoder, RepliesAmongKeysStayOutOfTheKeys) {
  KeyDecoder d;
  Decoded out;
  d.feed("a\x1b[?1u\x1b[Cb\x1b[?62;c\r", 0, out);
  EXPECT_EQ(describe(out.keys),
            describe({legacy('a'), csi(k::kRight), legacy('b'), legacy(k::kEnter)}));
  ASSERT_EQ(out.replies.size(), 2u);
  EXPECT_EQ(out.replies[0].kind, ReplyKind::kKittyFlags);
  EXPECT_EQ(out.replies[1].kind, ReplyKind::kPrimaryAttributes);
}

// A sequence split over several reads is put together again; bytes, read times and what
// must have come out after each read.
TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  struct Step {
    std::string bytes;
    std::int64_t at_ns;
    std::size_t keys_so_far;
    std::size_t replies_so_far;
  };
  const std::vector<Step> steps = {
      {"\x1b", 0, 0, 0},                 // could be ESC or the start of a sequence
      {"[1;1", 2 * kMs, 0, 0},           // still a sequence
      {":3D", 4 * kMs, 1, 0},            // a release of Left
      {"\x1b[?6", 5 * kMs, 1, 0},        // half a DA1 reply
      {"2;c\x1b_Gi=1;", 6 * kMs, 1, 1},  // the reply, and half an APC string
      {"OK\x1b", 7 * kMs, 1, 1},         // its ESC \ not yet whole
      {"\\x", 8 * kMs, 2, 2},            // string done, then a key
  };
  KeyDecoder d;
  Decoded out;
  for (const Step& s : steps) {
    d.feed(s.bytes, s.at_ns, out);
    d.expire(s.at_ns, out);
    EXPECT_EQ(out.keys.size(), s.keys_so_far) << "after " << s.at_ns / kMs << " ms";
    EXPECT_EQ(out.replies.size(), s.replies_so_far) << "after " << s.at_ns / kMs << " ms";
  }
  ASSERT_EQ(out.keys.size(), 2u);
  EXPECT_EQ(out.keys[0], event(k::kLeft, A::kRelease));
  EXPECT_EQ(out.keys[1], legacy('x'));
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, LoneEscapeWaitsForItsTimeout) {
  KeyDecoder d;
  Decoded out;
  d.feed("\x1b", 10 * kMs, out);
  EXPECT_TRUE(out.keys.empty());
  EXPECT_EQ(d.deadline(), 10 * kMs + KeyDecoder::kEscTimeoutNs);
  d.expire(10 * kMs + KeyDecoder::kEscTimeoutNs - 1, out);
  EXPECT_TRUE(out.keys.empty());
  d.expire(10 * kMs + KeyDecoder::kEscTimeoutNs, out);
  ASSERT_EQ(out.keys.size(), 1u);
  EXPECT_EQ(out.keys[0], legacy(k::kEscape));
  EXPECT_EQ(d.deadline(), kit::kNoDeadline);
}

TEST(KeyDecoder, BytesAfterTheTimeoutDoNotJoinTheEscape) {
  // ESC read alone, "[A" read only after the timeout: two keys and an arrow would be wrong
  // either way, but the ESC the user pressed must not vanish into a sequence.
  KeyDecoder d;
  Decoded out;
  d.feed("\x1b", 0, out);
  d.feed("[A", KeyDecoder::kEscTimeoutNs + kMs, out);
  EXPECT_EQ(describe(out.keys), describe({legacy(k::kEscape), legacy('['), legacy('A')}));
}

TEST(KeyDecoder, UnfinishedSequencesAreDroppedNotTyped) {
  struct Case {
    std::string bytes;
    std::int64_t settle_ns;
  };
  const Case cases[] = {
      {"\x1b[1;5", KeyDecoder::kEscTimeoutNs},
      {"\x1b]11;rgb:00", KeyDecoder::kStringTimeoutNs},
      {"\x1b_Gi=31", KeyDecoder::kStringTimeoutNs},
      {"\xe2\x96", KeyDecoder::kEscTimeoutNs},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    Decoded out;
    d.feed(c.bytes, 0, out);
    d.expire(c.settle_ns - 1, out);
    EXPECT_TRUE(d.pending());
    d.expire(c.settle_ns, out);
    EXPECT_TRUE(out.keys.empty()) << describe(out.keys);
    EXPECT_FALSE(d.pending());
  }
}

// Strings and sequences longer than the decoder keeps, in one read or in many, ended or
// not: nothing inside one is ever a key, and the keys after its end are read as ever.
struct LongCase {
  const char* name;
  std::vector<std::string> reads;  // read one after another at the same moment
  std::vector<KeyEvent> keys;
  std::size_t replies;
};

std::string filler(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; s.size() < n; ++i) s += "pq\r 7;:"[i % 7];
  return s;
}

// `whole` cut into reads of `size` bytes.
std::vector<std::string> in_reads(const std::string& whole, std::size_t size) {
  std::vector<std::string> reads;
  for (std::size_t at = 0; at < whole.size(); at += size) reads.push_back(whole.substr(at, size));
  return reads;
}

const std::string kLong = filler(70'000);
const std::size_t kMax = KeyDecoder::kMaxPending;

const LongCase kLongCases[] = {
    // The fault this guards against: the string outgrew the buffer, which was cleared, and
    // the CR that followed was read as Enter.
    {"unended_dcs_then_cr", {"\x1bP>|" + kLong, "\r"}, {}, 0},
    {"unended_dcs_and_cr_in_one_read", {"\x1bP>|" + kLong + "\r"}, {}, 0},
    {"unended_dcs_in_reads", in_reads("\x1bP>|" + kLong + "\r", 4096), {}, 0},
    {"dcs_then_st_then_keys",
     {"\x1bP>|" + kLong + "\x1b\\\ra"},
     {legacy(k::kEnter), legacy('a')},
     0},
    {"dcs_in_reads_then_st_then_keys",
     in_reads("\x1bP>|" + kLong + "\x1b\\\ra", 1000),
     {legacy(k::kEnter), legacy('a')},
     0},
    {"st_split_across_reads", {"\x1bP" + kLong + "\x1b", "\\a"}, {legacy('a')}, 0},
    {"osc_ended_by_bel", in_reads("\x1b]11;" + kLong + "\x07z", 512), {legacy('z')}, 0},
    {"apc_broken_off_by_a_key_sequence",
     in_reads("\x1b_G" + kLong + "\x1b[Ax", 3000),
     {csi(k::kUp), legacy('x')},
     0},
    {"escape_after_the_end_of_a_read_starts_a_sequence",
     {"\x1b_G" + kLong + "\x1b", "[B"},
     {csi(k::kDown)},
     0},
    {"csi_of_many_digits_then_a_key",
     in_reads("\x1b[" + std::string(70'000, '1') + "ub", 777),
     {legacy('b')},
     0},
    {"csi_broken_off_by_cr",
     {"\x1b[" + std::string(70'000, '2') + "\rq"},
     {legacy(k::kEnter), legacy('q')},
     0},
    // The limit itself: a string of exactly that many bytes is a reply, one more is dropped.
    {"string_at_the_limit_is_a_reply", {"\x1bP" + std::string(kMax - 4, 'x') + "\x1b\\"}, {}, 1},
    {"string_past_the_limit_is_dropped", {"\x1bP" + std::string(kMax - 3, 'x') + "\x1b\\"}, {}, 0},
    // Short strings end at an ESC that starts a sequence too.
    {"short_string_broken_off_by_an_arrow", {"\x1bPab\x1b[Ac"}, {csi(k::kUp), legacy('c')}, 0},
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class LongSequences : public testing::TestWithParam<LongCase> {};

TEST_P(LongSequences, AreNeverKeys) {
  const LongCase& c = GetParam();
  KeyDecoder d;
  Decoded out;
  for (const std::string& r : c.reads) d.feed(r, 0, out);
  d.expire(KeyDecoder::kStringTimeoutNs, out);
  EXPECT_EQ(describe(out.keys), describe(c.keys));
  EXPECT_EQ(out.replies.size(), c.replies);
  EXPECT_FALSE(d.pending());
}

INSTANTIATE_TEST_SUITE_P(Table, LongSequences, testing::ValuesIn(kLongCases),
                         [](const testing::TestParamInfo<LongCase>& p) {
                           return std::string(p.param.name);
                         });

// A long string that never ends and then stops coming: once nothing has come for the
// string timeout, keys are read again.
TEST(KeyDecoder, KeysComeBackAfterALongStringStops) {
  KeyDecoder d;
  Decoded out;
  d.feed("\x1bP>|" + kLong, 0, out);
  d.feed("more of it", 100 * kMs, out);
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(d.deadline(), 100 * kMs + KeyDecoder::kStringTimeoutNs);
  d.feed("a", 100 * kMs + KeyDecoder::kStringTimeoutNs - 1, out);  // still inside it
  EXPECT_TRUE(out.keys.empty()) << describe(out.keys);
  d.feed("b", 100 * kMs + 2 * KeyDecoder::kStringTimeoutNs, out);
  EXPECT_EQ(describe(out.keys), describe({legacy('b')}));
  EXPECT_FALSE(d.pending());
}

// An ESC at the end of one read inside a string, then a sequence in the next: the string
// ends there, and the sequence waits its own timeout from when it went on.
TEST(KeyDecoder, ASequenceThatBreaksAStringOffWaitsFromItsOwnRead) {
  KeyDecoder d;
  Decoded out;
  d.feed("\x1b]11;rgb\x1b", 0, out);
  d.feed("[", 100 * kMs, out);
  EXPECT_EQ(d.deadline(), 100 * kMs + KeyDecoder::kEscTimeoutNs);
  d.feed("A", 110 * kMs, out);
  EXPECT_EQ(describe(out.keys), describe({csi(k::kUp)}));
  EXPECT_TRUE(out.replies.empty());
}

TEST(KeyDecoder, ABrokenSequenceDoesNotSwallowTheNextKey) {
  KeyDecoder d;
  Decoded out;
  d.feed("\x1b[12\rq", 0, out);  // CR cannot be part of a CSI sequence
  EXPECT_EQ(describe(out.keys), describe({legacy(k::kEnter), legacy('q')}));
}

TEST(KeyDecoder, EveryKeyEventMapsToTheScanCodeOfItsKey) {
  // Both arrows, both Enters, Space, ESC and N, as every form of terminal sends them.
  struct Case {
    std::string bytes;
    int scan;
  };
  const Case cases[] = {
      {"\x1b[A", 72},    {"\x1bOA", 72},   {"\x1b[57419u", 72}, {"\x1bOx", 72},
      {"\x1b[D", 75},    {"\x1bOD", 75},   {"\x1b[57417u", 75}, {"\x1bOt", 75},
      {"\x1b[C", 77},    {"\x1bOC", 77},   {"\x1b[57418u", 77}, {"\x1bOv", 77},
      {"\x1b[B", 80},    {"\x1bOB", 80},   {"\x1b[57420u", 80}, {"\x1bOr", 80},
      {"\r", 28},        {"\x1bOM", 28},   {"\x1b[13u", 28},    {"\x1b[57414u", 28},
      {" ", 57},         {"\x1b[32u", 57}, {"n", 49},           {"N", 49},
      {"\x1b[110u", 49}, {"\x1b[27u", 1},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    Decoded out;
    d.feed(c.bytes, 0, out);
    ASSERT_EQ(out.keys.size(), 1u) << testing::PrintToString(c.bytes);
    EXPECT_EQ(scan_code_for(out.keys[0].key), c.scan) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace vorline::terminal
