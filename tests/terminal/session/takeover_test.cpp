#include "terminal/session/takeover.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/input/key_decoder.h"
#include "terminal/presenters/presenter_table.h"
#include "terminal/profile/reply_readers.h"

namespace vorline::terminal {
namespace {

// The replies as the device gets them: framed by the key decoder from the bytes read.
std::vector<Reply> framed(std::string_view bytes) {
  KeyDecoder decoder;
  Decoded got;
  decoder.feed(bytes, 0, got);
  decoder.expire(KeyDecoder::kStringTimeoutNs, got);
  EXPECT_TRUE(got.keys.empty());
  return got.replies;
}

std::string recorded(const char* file) {
  const std::filesystem::path path =
      std::filesystem::path(VORLINE_SOURCE_DIR) / "fuzz/corpus/replies" / file;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The question a reply answers: the query of the first reader that takes it.
std::string_view question_of(const Reply& reply) {
  for (const ReplyReader& row : reply_readers()) {
    TerminalProfile scratch;
    if (row.take(reply, scratch)) {
      return row.query;
    }
  }
  return {};
}

// What the takeover sent, step by step, to a terminal that answers each burst with
// answer(questions), and where it left the session.
struct Conversation {
  std::string normal_questions;     // the first burst
  std::string pushed;               // the bytes between the bursts (flags, alternate screen)
  std::string alternate_questions;  // the second burst
  std::string after;                // what followed the second burst's answers
  std::string all;                  // every byte, in order
  TerminalProfile profile;
  Session session;
};

template <typename Answer>
Conversation converse(const Environment& env, const CellGeometry& window, Answer answer) {
  Conversation c;
  Takeover takeover(env);
  int bursts = 0;
  for (TakeoverStep step = takeover.next(c.session, window); !step.done;
       step = takeover.next(c.session, window)) {
    c.all += step.bytes;
    if (step.asks) {
      EXPECT_TRUE(takeover.awaiting());
      (bursts++ == 0 ? c.normal_questions : c.alternate_questions) = step.bytes;
      for (Reply& r : framed(answer(step.bytes))) {
        takeover.take(std::move(r));
      }
    } else {
      (bursts < 2 ? c.pushed : c.after) += step.bytes;
    }
    EXPECT_LE(bursts, 2) << "more than two bursts";
    if (bursts > 2) {
      break;
    }
  }
  c.profile = takeover.profile();
  return c;
}

std::string entered(std::initializer_list<SessionState> states) {
  Session s;
  std::string out;
  for (const SessionState state : states) {
    s.enter(state, out);
  }
  return out;
}

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (const std::string_view p : parts) {
    s += p;
  }
  return s;
}

const std::string kNormal = cat({kKittyKeyboardQuery, kXtversionQuery, kPrimaryAttributesQuery});
const std::string kClearScreen = "\x1b[0m\x1b[2J";

// A terminal as recorded: each burst is answered with every recorded reply whose question
// it holds, in the recorded order (DA1 ends both).
auto recorded_terminal(const std::vector<Reply>& replies) {
  return [&replies](std::string_view questions) {
    std::string answer;
    for (const Reply& r : replies) {
      const std::string_view q = question_of(r);
      if (!q.empty() && questions.find(q) != std::string_view::npos) {
        answer += r.bytes;
      }
    }
    return answer;
  };
}

const std::string kAltScreen = entered({SessionState::kAlternate});
const std::string kKittyScreens =
    entered({SessionState::kKittyMain, SessionState::kAlternate, SessionState::kKittyAlternate});

// Every terminal whose answers were recorded (the environments and windows of the profile's
// own table), taken over: the questions asked on each screen, what goes between them, and
// the profile it ends with. The kitty keyboard terminals' answer after the push (flags 11)
// and the DA1 the XTVERSION recordings lack follow the recording.
TEST(Takeover, EveryRecordedTerminal) {
  const std::string pixels =
      cat({kKittyGraphicsQuery, kSixelGeometryQueries, kCellSizeQueries, kPrimaryAttributesQuery});
  const std::string kitty_pixels =
      cat({kKittyGraphicsQuery, kSixelGeometryQueries, kCellSizeQueries, kKittyKeyboardQuery,
           kPrimaryAttributesQuery});
  const std::string inline_pixels =
      cat({kKittyGraphicsQuery, kSixelGeometryQueries, kCellSizeQueries, kReportCellSizeQuery,
           kPrimaryAttributesQuery});
  struct Case {
    const char* file;
    Environment env;
    CellGeometry window;
    const char* more;
    std::string normal;     // the questions on the normal screen
    std::string between;    // the kitty flags and the alternate screen
    std::string alternate;  // the questions on the alternate screen ("": none)
    PresenterKind presenter;
    KeyboardProtocol keyboard;
  };
  const PresenterKind blocks = PresenterKind::kBlocks;
  const PresenterKind sixel = PresenterKind::kSixel;
  const KeyboardProtocol legacy = KeyboardProtocol::kLegacy;
  const KeyboardProtocol releases = KeyboardProtocol::kKittyReleases;
  const std::string st_normal = cat({kXtversionQuery, kPrimaryAttributesQuery});
  const std::string st_pixels =
      cat({kKittyGraphicsQuery, kCellSizeQueries, kPrimaryAttributesQuery});
  const Case cases[] = {
      {"xterm_379.txt",
       {.term = "xterm"},
       {100, 40, 6, 13},
       "",
       kNormal,
       kAltScreen,
       pixels,
       blocks,
       legacy},
      {"xterm_ti_vt340.txt",
       {.term = "xterm"},
       {100, 40, 6, 13},
       "",
       kNormal,
       kAltScreen,
       pixels,
       sixel,
       legacy},
      {"mlterm_3_9.txt",
       {.term = "xterm"},
       {100, 40, 10, 22},
       "",
       kNormal,
       kAltScreen,
       pixels,
       sixel,
       legacy},
      {"kitty_0_26.txt",
       {.term = "xterm-kitty"},
       {100, 40, 8, 19},
       "\x1b[?11u\x1b[?62;c",
       kNormal,
       kKittyScreens,
       kitty_pixels,
       PresenterKind::kKitty,
       releases},
      {"foot_1_13.txt",
       {.term = "foot"},
       {100, 40, 0, 0},
       "\x1b[?11u\x1b[?62;4;22c",
       kNormal,
       kKittyScreens,
       kitty_pixels,
       sixel,
       releases},
      {"konsole_22_12.txt",
       {.term = "xterm-256color", .colorterm = "truecolor"},
       {100, 40, 0, 0},
       "",
       kNormal,
       kAltScreen,
       pixels,
       PresenterKind::kKitty,
       legacy},
      {"gnome_terminal_3_46.txt",
       {.term = "xterm-256color", .colorterm = "truecolor"},
       {100, 40, 0, 0},
       "",
       kNormal,
       kAltScreen,
       pixels,
       blocks,
       legacy},
      {"alacritty_0_11.txt",
       {.term = "alacritty"},
       {100, 40, 9, 21},
       "",
       kNormal,
       kAltScreen,
       pixels,
       blocks,
       legacy},
      {"urxvt_9_30.txt",
       {.term = "rxvt-unicode-256color"},
       {100, 40, 0, 0},
       "",
       kNormal,
       kAltScreen,
       pixels,
       blocks,
       legacy},
      {"st_0_9.txt",
       {.term = "st-256color"},
       {100, 40, 0, 0},
       "",
       st_normal,
       kAltScreen,
       st_pixels,
       blocks,
       legacy},
      {"zutty_0_14.txt",
       {.term = "xterm-256color"},
       {100, 40, 0, 0},
       "",
       kNormal,
       kAltScreen,
       pixels,
       blocks,
       legacy},
      {"tmux_3_3a.txt",
       {.term = "tmux-256color", .tmux = "/tmp/tmux-1000/default,1,0"},
       {100, 40, 8, 19},
       "",
       kNormal,
       kAltScreen,
       "",
       blocks,
       legacy},
      {"tmux_3_3a.txt",
       {.term = "screen", .sty = "12.pts-0.host"},
       {100, 40, 6, 13},
       "",
       kNormal,
       kAltScreen,
       "",
       blocks,
       legacy},
      {"xtversion_xterm.txt",
       {.term = "xterm"},
       {100, 40, 6, 13},
       "\x1b[?64;1;2;6;22c",
       kNormal,
       kAltScreen,
       pixels,
       blocks,
       legacy},
      {"xtversion_kitty.txt",
       {.term = "xterm-256color"},
       {100, 40, 8, 19},
       "\x1b[?62;c",
       kNormal,
       kAltScreen,
       pixels,
       blocks,
       legacy},
      {"xtversion_tmux.txt",
       {.term = "xterm-256color"},
       {100, 40, 8, 19},
       "\x1b[?1;2c",
       kNormal,
       kAltScreen,
       "",
       blocks,
       legacy},
      {"xtversion_wezterm.txt",
       {.term = "xterm-256color"},
       {100, 40, 8, 16},
       "\x1b[?65;4;6;18;22c",
       kNormal,
       kAltScreen,
       inline_pixels,
       PresenterKind::kInlineImages,
       legacy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<Reply> replies = framed(recorded(c.file) + c.more);
    const Conversation got = converse(c.env, c.window, recorded_terminal(replies));
    EXPECT_EQ(got.normal_questions, c.normal);
    EXPECT_EQ(got.pushed, c.between);
    EXPECT_EQ(got.alternate_questions, c.alternate);
    // The screen is cleared only of what the second burst may have printed.
    EXPECT_EQ(got.after, c.alternate.empty() ? "" : kClearScreen);
    EXPECT_EQ(got.all, c.normal + c.between + c.alternate + got.after);
    EXPECT_TRUE(got.session.in(SessionState::kAlternate));
    EXPECT_EQ(got.session.in(SessionState::kKittyAlternate), c.between == kKittyScreens);
    EXPECT_TRUE(got.profile.answers.attributes);
    EXPECT_EQ(presenter_row(choose_presenter(got.profile, c.window)).name,
              std::string(presenter_row(c.presenter).name));
    EXPECT_EQ(got.profile.keyboard, c.keyboard);
  }
}

// Terminals that answer too little: each burst's answer is cut short by its time running
// out (the device's wait), and the takeover goes on with what it has.
TEST(Takeover, TerminalsThatAnswerLittle) {
  struct Case {
    const char* what;
    const char* answer;     // to every burst
    std::string alternate;  // the questions asked on the alternate screen
    bool attributes;
  };
  const std::string pixels =
      cat({kKittyGraphicsQuery, kSixelGeometryQueries, kCellSizeQueries, kPrimaryAttributesQuery});
  const Case cases[] = {
      // Not answering DA1 in time, it would not answer more: nothing more is asked.
      {"nothing", "", "", false},
      {"its name, and no DA1", "\x1bP>|XTerm(379)\x1b\\", "", false},
      // DA1 is answered after everything asked before it: the rest was not known.
      {"DA1 only", "\x1b[?1;2c", pixels, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Conversation got = converse({.term = "xterm"}, {80, 25, 0, 0},
                                      [&](std::string_view) { return std::string(c.answer); });
    EXPECT_EQ(got.normal_questions, kNormal);
    EXPECT_EQ(got.pushed, kAltScreen);
    EXPECT_EQ(got.alternate_questions, c.alternate);
    EXPECT_EQ(got.after, c.alternate.empty() ? "" : kClearScreen);
    EXPECT_EQ(got.profile.answers.attributes, c.attributes);
    EXPECT_EQ(got.profile.keyboard, KeyboardProtocol::kLegacy);
    EXPECT_FALSE(got.session.in(SessionState::kKittyMain));
    EXPECT_EQ(choose_presenter(got.profile, {80, 25, 0, 0}), PresenterKind::kBlocks);
  }
}

// A burst is over at its DA1 answer, not before: the replies ahead of it are kept, and
// one that comes after it (a late answer) is still read into the profile.
TEST(Takeover, ABurstEndsAtItsDa1Answer) {
  Session session;
  Takeover takeover({.term = "xterm-kitty"});
  const CellGeometry window{100, 40, 8, 19};
  ASSERT_TRUE(takeover.next(session, window).asks);
  for (Reply& r : framed("\x1b[?0u\x1bP>|kitty(0.26.5)\x1b\\")) {
    takeover.take(std::move(r));
    EXPECT_TRUE(takeover.awaiting());
  }
  for (Reply& r : framed("\x1b[?62;c")) {
    takeover.take(std::move(r));
  }
  EXPECT_FALSE(takeover.awaiting());
  const TakeoverStep push = takeover.next(session, window);
  EXPECT_FALSE(push.asks);
  EXPECT_EQ(push.bytes, entered({SessionState::kKittyMain}));
  EXPECT_TRUE(takeover.profile().answers.kitty_keyboard);
  EXPECT_TRUE(takeover.profile().answers.named_itself);
  EXPECT_FALSE(takeover.next(session, window).asks);  // the alternate screen
  const TakeoverStep second = takeover.next(session, window);
  ASSERT_TRUE(second.asks);
  // The kitty graphics answer comes after the time ran out, before the next step: read.
  for (Reply& r : framed("\x1b_Gi=31;OK\x1b\\")) {
    takeover.take(std::move(r));
  }
  EXPECT_EQ(takeover.next(session, window).bytes, kClearScreen);
  EXPECT_TRUE(takeover.profile().answers.kitty_graphics);
  EXPECT_TRUE(takeover.next(session, window).done);
  EXPECT_TRUE(takeover.next(session, window).done);  // and stays done
}

}  // namespace
}  // namespace vorline::terminal
