// Writing the text file: targets that used to lose data or hang, and a run without a terminal.

#include <gtest/gtest.h>

#include "program/pty_program.h"

namespace vorline::test {
namespace {

TEST_F(PtyTest, WithoutATerminalAPictureThatPassesEndsWithAMessage) {
  // A session of its own and no terminal at all: stdin, stdout and stderr are files.
  const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    std::FILE* o = std::freopen(out.c_str(), "w", stdout);
    std::FILE* e = std::freopen(err.c_str(), "w", stderr);
    std::FILE* i = std::freopen("/dev/null", "r", stdin);
    if (o == nullptr || e == nullptr || i == nullptr) {
      ::_exit(126);
    }
    ::execl(VORLINE_BINARY, "vorline", picture_path().c_str(), text_path().c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_NE(read_file(err).find("vorline: no terminal"), std::string::npos) << read_file(err);
  EXPECT_EQ(read_file(out), "");
  EXPECT_FALSE(fs::exists(text_path()));
}

// ---- Writing the text file to targets that used to lose data or hang ----

// What the user named as the text file, and what Enter to write must then do: write it, or
// keep the user in text mode with the reason.
struct WriteTarget {
  const char* name;
  // Makes the target in the test's folder; returns the output argument.
  std::function<std::string(const fs::path&)> make;
  bool size_limit;      // run under ulimit -f 1: the 1,944 bytes do not fit
  const char* failure;  // the reason after "vorline: cannot write OUT: ", or "" if written
  // Done to the target in text mode, after the checks at the start have passed.
  std::function<void(const std::string& out)> meanwhile = nullptr;
  // Run as the unprivileged user nobody (setpriv), for whom permissions count.
  bool as_nobody = false;
};

constexpr uid_t kNobody = 65534;

std::string made_old_file(const fs::path& p) {
  std::ofstream(p, std::ios::binary) << "old";
  return p.string();
}

const WriteTarget kWriteTargets[] = {
    // Was: killed by SIGXFSZ with the terminal raw and a temporary file left.
    {"size_limit", [](const fs::path& d) { return made_old_file(d / "old.txt"); }, true,
     "File too large"},
    // Was: a hang in open() with the keyboard taken.
    {"pipe_without_reader",
     [](const fs::path& d) {
       EXPECT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
       return (d / "pipe").string();
     },
     false, "no reader"},
    // Were: "File name too long", the temporary name being 16 characters longer.
    {"name_of_240", [](const fs::path& d) { return (d / std::string(240, 'a')).string(); }, false,
     ""},
    {"name_of_255_replaced",
     [](const fs::path& d) { return made_old_file(d / std::string(255, 'b')); }, false, ""},
    // Were: art thrown away with the alternate screen, or a read-only file replaced.
    {"folder_removed_meanwhile",
     [](const fs::path& d) {
       fs::create_directory(d / "art");
       return (d / "art" / "out.txt").string();
     },
     false, "No such file or directory",
     [](const std::string& out) { fs::remove(fs::path(out).parent_path()); }},
    {"made_read_only_meanwhile",
     [](const fs::path& d) {
       const std::string out = made_old_file(d / "keep.txt");
       EXPECT_EQ(::chown(out.c_str(), kNobody, kNobody), 0);
       return out;
     },
     false, "Permission denied",
     [](const std::string& out) { EXPECT_EQ(::chmod(out.c_str(), 0444), 0); }, true},
};

void PrintTo(const WriteTarget& t, std::ostream* os) { *os << t.name; }

class WriteTo : public PtyTest, public testing::WithParamInterface<WriteTarget> {};

TEST_P(WriteTo, WritesOrSaysWhyAndLosesNothing) {
  const WriteTarget& t = GetParam();
  const std::string out = t.make(dir_);
  // Not read through a pipe: that open would wait for a writer.
  const auto contents = [&] { return fs::is_fifo(out) ? std::string() : read_file(out); };
  const std::string before = contents();
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Afterwards the folder holds what it held and the text file: no temporary file.
  std::vector<std::string> entries_after = entries();
  if (!fs::exists(out)) entries_after.push_back(fs::path(out).filename());
  std::sort(entries_after.begin(), entries_after.end());

  PtyOptions o = options(false);
  o.args = {picture_path().string(), out};
  if (t.as_nobody) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
      GTEST_SKIP() << "needs root and setpriv to run the program as another user";
    }
    fs::permissions(dir_, fs::perms::all);
    o.args.insert(o.args.begin(),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", "--", o.program});
    o.program = "/usr/bin/setpriv";
  }
  if (t.size_limit) {
    o.args.insert(o.args.begin(), {"-c", "ulimit -f 1; exec \"$0\" \"$@\"", o.program});
    o.program = "/bin/sh";
  }
  PtyProcess p(o);
  wait_capture_screen(p);
  const std::size_t mark = p.output_size();
  p.send("\r");
  const std::string text = wait_text(p, mark);
  if (t.meanwhile) t.meanwhile(out);
  // What a failed write must leave: the folder as it is before Enter.
  if (*t.failure != '\0') entries_after = entries();
  let_go();
  const std::size_t written_at = p.output_size();
  p.send("\r");
  const std::string message = "cannot write " + out + ": " + t.failure;
  if (*t.failure != '\0') {
    // The art is kept: text mode goes on with the reason on the hint line, Enter tries
    // again and ESC gives up.
    const std::string hint = std::string("cannot write: ") + t.failure + "  Enter tries again";
    EXPECT_TRUE(p.wait_for(hint, written_at)) << hint;
    EXPECT_FALSE(p.wait_exit(milliseconds(300))) << "the art was thrown away";
    EXPECT_TRUE(p.modes().alternate);
    let_go();
    p.send("\x1b");
  }
  const auto status = p.wait_exit();
  ASSERT_TRUE(status) << "still running";
  expect_restored(p);
  EXPECT_EQ(entries(), entries_after) << "something was left behind, or nothing written";
  if (*t.failure == '\0') {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(read_file(out), text);
    return;
  }
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  const std::string closing = p.output().substr(p.output().rfind(kTitleLine));
  EXPECT_NE(closing.find("vorline: " + message + "\r\nvorline: nothing written\r\n"),
            std::string::npos)
      << closing;
  EXPECT_EQ(contents(), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, WriteTo, testing::ValuesIn(kWriteTargets),
                         [](const testing::TestParamInfo<WriteTarget>& p) { return p.param.name; });

// An output that is the picture itself was replaced by its own text art without a word; it
// is refused before the terminal is touched.
TEST_F(PtyTest, AnOutputThatIsThePictureIsRefusedBeforeTheTerminalIsTaken) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& picture)> other_name;
  };
  const Case cases[] = {
      {"same path", [](const fs::path& pic) { return pic.string(); }},
      {"hard link",
       [](const fs::path& pic) {
         const fs::path link = pic.parent_path() / "hard.pcx";
         fs::create_hard_link(pic, link);
         return link.string();
       }},
      {"symbolic link",
       [](const fs::path& pic) {
         const fs::path link = pic.parent_path() / "art.txt";
         fs::create_symlink(pic.filename(), link);
         return link.string();
       }},
  };
  const std::string picture = read_file(picture_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = c.other_name(picture_path());
    PtyOptions o = options(false);
    o.args = {picture_path().string(), out};
    PtyProcess p(o);
    const auto status = p.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
    EXPECT_NE(p.output().find("vorline: " + out +
                              " is the picture itself; name another file for the text"),
              std::string::npos)
        << p.output();
    EXPECT_EQ(p.modes().entered_alternate, 0);
    EXPECT_EQ(p.modes().kitty_queries, 0);
    EXPECT_TRUE(same_settings(p.settings(), p.initial_settings()));
    EXPECT_EQ(read_file(picture_path()), picture);
  }
}

// A signal while the text file's temporary is being written: the terminal's own handler
// restores the terminal and removes the temporary, then the signal ends the program. The
// device runs as the program runs it, with the temporary made by the kit at the moment the
// signal comes, which the program's write cannot be made to wait at.
TEST_F(PtyTest, ASignalWhileWritingLeavesNoTemporaryFile) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    PtyOptions o = options(false);
    const std::string picture = picture_path().string();
    const std::string folder = dir_.string();
    o.run_in_child = [picture, folder, sig]() noexcept {
      terminal::TerminalDevice device(terminal::process_environment(), {});
      kit::Kit kit(device);
      kit.install_key_handler(true);
      kit.set_video_mode(kit::kGraphicsMode);
      kit.show_pcx(picture, 0);
      kit.key_down(kit::scan::kEsc);  // a pause point: the screen is shown
      const kit::PendingTemporary temp(folder);
      if (temp.fd() >= 0 && ::write(temp.fd(), "half", 4) == 4) {
        ::raise(sig);
      }
    };
    PtyProcess p(o);
    wait_capture_screen(p);
    const auto status = p.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
    expect_restored(p);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"bands.pcx"});
  }
}

}  // namespace
}  // namespace vorline::test
