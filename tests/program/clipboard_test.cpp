// Text mode's c in a pseudo-terminal: the clipboard sequence the terminal is sent, and when
// it is sent at all.

#include <gtest/gtest.h>

#include "program/pty_program.h"
#include "terminal/encoders/base64.h"

namespace vorline::test {
namespace {

// A key as each encoding sends it: legacy bytes, or kitty's press and release.
struct KeyBytes {
  const char* legacy;
  const char* kitty;
};
constexpr KeyBytes kC = {"c", "\x1b[99u\x1b[99;1:3u"};
constexpr KeyBytes kN = {"n", "\x1b[110u\x1b[110;1:3u"};
constexpr KeyBytes kLeft = {"\x1b[D", "\x1b[D\x1b[1;1:3D"};
constexpr KeyBytes kRight = {"\x1b[C", "\x1b[C\x1b[1;1:3C"};
constexpr KeyBytes kDown = {"\x1b[B", "\x1b[B\x1b[1;1:3B"};
constexpr KeyBytes kEnter = {"\r", kKittyEnter};
// Ctrl-C: the control character, or kitty's Ctrl down, c down and up, Ctrl up.
constexpr KeyBytes kCtrlC = {"\x03", "\x1b[57442u\x1b[99;5u\x1b[99;5:3u\x1b[57442;5:3u"};

constexpr const char* kCopied = "copied to the clipboard";
constexpr const char* kOsc52 = "\x1b]52;c;";
constexpr const char* kTmuxOsc52 = "\x1bPtmux;\x1b\x1b]52;c;";

// The terminal the program runs in, as its environment and answers show it.
struct Terminal {
  const char* name;
  bool kitty_keys;
  std::string term;
  std::string xtversion;
  std::vector<std::string> environment;
};

const Terminal kKitty = {"kitty", true, "xterm-kitty", "kitty(0.26.5)", {}};
const Terminal kAlacritty = {"alacritty", false, "alacritty", "", {}};
const Terminal kForced = {"an unknown terminal, VORLINE_CLIPBOARD=1",
                          false,
                          "xterm-256color",
                          "",
                          {"VORLINE_CLIPBOARD=1"}};
const Terminal kTmuxForced = {"tmux, VORLINE_CLIPBOARD=1",
                              false,
                              "tmux-256color",
                              "tmux 3.3a",
                              {"TMUX=/tmp/tmux-0/default,1,0", "VORLINE_CLIPBOARD=1"}};
const Terminal kScreenForced = {"GNU screen, VORLINE_CLIPBOARD=1",
                                false,
                                "screen",
                                "",
                                {"STY=12.pts-0.host", "VORLINE_CLIPBOARD=1"}};

class ClipboardPty : public PtyTest {
 protected:
  PtyOptions options_for(const Terminal& t) const {
    PtyOptions o = options(t.kitty_keys);
    o.term = t.term;
    o.xtversion = t.xtversion;
    o.environment = t.environment;
    return o;
  }
  static void send(PtyProcess& p, const Terminal& t, const KeyBytes& key) {
    p.send(t.kitty_keys ? key.kitty : key.legacy);
  }
  // From the capture screen to text mode's first picture.
  void grab(PtyProcess& p, const Terminal& t) {
    wait_capture_screen(p);
    std::this_thread::sleep_for(milliseconds(200));
    const std::size_t mark = p.output_size();
    send(p, t, kEnter);
    wait_text(p, mark);
    let_go();
  }
  // Enter writes the file; the program ends and the terminal is as it was.
  std::string write_and_end(PtyProcess& p, const Terminal& t) {
    let_go();
    send(p, t, kEnter);
    const auto status = p.wait_exit();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    expect_restored(p);
    return read_file(text_path());
  }
};

// The base64 after `head` up to the ST or BEL that ends it, decoded; nothing when it is not
// there or not base64.
std::optional<std::string> payload_after(std::string_view out, std::string_view head) {
  const std::size_t at = out.find(head);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t from = at + head.size();
  const std::size_t end = out.find_first_of("\x1b\a", from);
  if (end == std::string_view::npos) return std::nullopt;
  const auto bytes = terminal::base64_decode(out.substr(from, end - from));
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// What GNU screen passes on of the DCS strings in `out`: their bodies, one after another.
std::string screen_passes_on(std::string_view out) {
  std::string bodies;
  for (std::size_t at = out.find("\x1bP"); at != std::string_view::npos;
       at = out.find("\x1bP", at + 2)) {
    const std::size_t end = out.find("\x1b\\", at + 2);
    if (end == std::string_view::npos) break;
    bodies += out.substr(at + 2, end - at - 2);
    at = end;
  }
  return bodies;
}

// The file's lines as the clipboard holds them: LF ends in place of CR LF.
std::string lf_lines(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

struct CopyCase {
  const char* name;
  const Terminal* terminal;
  std::vector<KeyBytes> before;  // keys in text mode before c
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopyPayload : public ClipboardPty, public testing::WithParamInterface<CopyCase> {};

// c puts on the clipboard exactly the 24 lines Enter then writes, at the detail, rotation and
// inversion on the screen; the hint line says so.
TEST_P(CopyPayload, IsTheFilesLines) {
  const CopyCase& c = GetParam();
  const Terminal& t = *c.terminal;
  PtyProcess p(options_for(t));
  grab(p, t);
  for (const KeyBytes& key : c.before) {
    const std::size_t mark = p.output_size();
    send(p, t, key);
    wait_text(p, mark);
    let_go();
  }
  const std::size_t mark = p.output_size();
  send(p, t, kC);
  ASSERT_TRUE(p.wait_for(kCopied, mark)) << "no \"copied\" on the hint line";
  const std::string sent = p.output().substr(mark);
  const bool tmux = &t == &kTmuxForced;
  const bool screen = &t == &kScreenForced;
  // Inside GNU screen the sequence is what the terminal outside gets of the DCS strings.
  const std::string outside = screen ? screen_passes_on(sent) : sent;
  const auto copied = payload_after(outside, tmux ? kTmuxOsc52 : kOsc52);
  ASSERT_TRUE(copied) << testing::PrintToString(sent.substr(0, 200));
  if (tmux) {
    // The passthrough first, then the same sequence for tmux's own set-clipboard.
    const std::size_t wrapped_end = sent.find("\x1b\x1b\\\x1b\\");
    ASSERT_NE(wrapped_end, std::string::npos);
    EXPECT_EQ(payload_after(sent.substr(wrapped_end), kOsc52), copied);
  } else {
    EXPECT_EQ(sent.find("\x1bPtmux;"), std::string::npos) << "tmux's passthrough outside tmux";
  }
  if (screen) {
    EXPECT_EQ(sent.find(kOsc52), sent.find(std::string("\x1bP") + kOsc52) + 2)
        << "a sequence screen would drop";
  }
  const std::string file = write_and_end(p, t);
  ASSERT_EQ(file.size(), 1944u);
  EXPECT_EQ(*copied, lf_lines(file));
}

const CopyCase kCopyCases[] = {
    {"kitty_after_the_grab", &kKitty, {}},
    {"kitty_after_a_detail_change", &kKitty, {kDown}},
    {"alacritty_after_a_rotation", &kAlacritty, {kLeft}},
    {"forced_after_an_inversion_and_a_rotation", &kForced, {kN, kLeft}},
    {"tmux_passthrough_after_an_inversion", &kTmuxForced, {kN}},
    {"screen_passthrough_after_a_rotation", &kScreenForced, {kRight}},
};
INSTANTIATE_TEST_SUITE_P(Terminals, CopyPayload, testing::ValuesIn(kCopyCases),
                         [](const testing::TestParamInfo<CopyCase>& i) {
                           return std::string(i.param.name);
                         });

// Where the terminal is not known to take the sequence it is never sent: c says so on the
// hint line, and the hint offers no c.
TEST_F(ClipboardPty, NothingIsSentWhereTheTerminalIsNotKnown) {
  const Terminal terminals[] = {
      {"TERM=xterm-256color alone", false, "xterm-256color", "", {}},
      {"xterm naming itself", false, "xterm", "XTerm(379)", {}},
      {"tmux, kitty outside", true, "tmux-256color", "tmux 3.3a", {"TMUX=/tmp/tmux-0/x,1,0"}},
      {"kitty, VORLINE_CLIPBOARD=0", true, "xterm-kitty", "kitty(0.26.5)", {"VORLINE_CLIPBOARD=0"}},
  };
  for (const Terminal& t : terminals) {
    SCOPED_TRACE(t.name);
    fs::remove(text_path());
    PtyProcess p(options_for(t));
    grab(p, t);
    EXPECT_EQ(p.output().find("c copies"), std::string::npos) << "c offered";
    const std::size_t mark = p.output_size();
    send(p, t, kC);
    ASSERT_TRUE(p.wait_for("no copy: this terminal is not known to take OSC 52", mark));
    write_and_end(p, t);
    const std::string out = p.output();
    EXPECT_EQ(out.find("]52;"), std::string::npos) << "a clipboard sequence was sent";
    EXPECT_EQ(out.find("\x1bPtmux;"), std::string::npos);
  }
}

// Where c copies, both lines that name text mode's keys offer it: the reminder on the capture
// screen of a window with no row for text mode's own hint line, and that hint line itself;
// where it does not, neither does.
TEST_F(ClipboardPty, CIsOfferedOnTheHintLinesOnlyWhereItCopies) {
  const Terminal xterm = {"TERM=xterm-256color alone", false, "xterm-256color", "", {}};
  for (const Terminal* t : {&kKitty, &xterm}) {
    SCOPED_TRACE(t->name);
    const bool offered = t == &kKitty;
    for (const int rows : {24, 40}) {
      SCOPED_TRACE(rows);
      PtyOptions o = options_for(*t);
      o.cols = 100;
      o.rows = rows;
      PtyProcess p(o);
      wait_capture_screen(p);
      std::this_thread::sleep_for(milliseconds(300));
      const std::string reminder = "text mode: U/D detail  L/R chars  A fits  N reverse  " +
                                   std::string(offered ? "c copies  " : "") +
                                   "Space reclip  Enter writes";
      const AnsiGrid capture = screen_of(p, o.cols, o.rows);
      EXPECT_EQ(rows < 25, capture.text(rows - 1) == reminder) << rows_shown(capture, rows);
      if (rows >= 25) {
        const std::size_t mark = p.output_size();
        send(p, *t, kEnter);
        wait_text(p, mark, o.cols, o.rows);
        const std::string line = screen_of(p, o.cols, o.rows).text(24);
        EXPECT_EQ(line.find("N reverse  c copies  Space reclip") != std::string::npos, offered)
            << line;
        EXPECT_EQ(line.find("N reverse  Space reclip") != std::string::npos, !offered) << line;
      }
      send(p, *t, KeyBytes{"q", "\x1b[113u\x1b[113;1:3u"});
      ASSERT_TRUE(p.wait_exit());
      expect_restored(p);
    }
  }
}

// Ctrl-C in text mode arrives as the C key with Ctrl held: in both encodings it copies
// nothing and the hint line tells how to quit; c pressed after it copies.
TEST_F(ClipboardPty, CtrlCCopiesNothingInBothEncodings) {
  const Terminal kitty_legacy = {
      "kitty without its keyboard protocol", false, "xterm-kitty", "kitty(0.26.5)", {}};
  for (const Terminal* t : {&kKitty, &kitty_legacy}) {
    SCOPED_TRACE(t->name);
    fs::remove(text_path());
    PtyProcess p(options_for(*t));
    grab(p, *t);
    EXPECT_NE(p.output().find("c copies"), std::string::npos) << "c not offered";
    std::size_t mark = p.output_size();
    send(p, *t, kCtrlC);
    ASSERT_TRUE(p.wait_for("Ctrl-C does not quit: ESC or q quits", mark));
    EXPECT_FALSE(p.wait_exit(milliseconds(300))) << "Ctrl-C ended the program";
    EXPECT_EQ(p.output().find("]52;", mark), std::string::npos) << "Ctrl-C copied";
    let_go();
    mark = p.output_size();
    send(p, *t, kC);
    ASSERT_TRUE(p.wait_for(kCopied, mark));
    const auto copied = payload_after(p.output().substr(mark), kOsc52);
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, lf_lines(write_and_end(p, *t)));
  }
}

}  // namespace
}  // namespace vorline::test
