// The sysop's screen on the terminals sysops have: build/tvtag in a tmux
// window of 80 x 24 (most emulators' default) and 100 x 40, resized during
// the call and made too small; a locale without UTF-8 and TERM=vt100; a
// caller on standard I/O with the sysop's screen on the controlling
// terminal; the sysop's window closed while a caller is on a socket,
// with the door the window's own program or a job of its shell; and --check
// of a local call at the sysop's prompt.
// The exit code comes back through a file the window's shell writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/e2e/callers_support.h"

namespace callers {
namespace {

std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

std::string Taglines() {
  std::string s;
  for (int i = 1; i <= 20; ++i) s += "Terminal tagline " + std::to_string(i) + "\r\n";
  return s;
}

// The shell line that runs the door in the node with `env` (NAME=value ...)
// and leaves its exit code in `rc`.
std::string DoorLine(const Site& site, const std::string& env, const fs::path& rc) {
  return "cd " + Quoted(site.node) + " && env -u MX_CONSOLE -u MX_COM -u MX_COM1 " + env + " " +
         Quoted(site.Door()) + "; echo $? > " + Quoted(rc);
}

bool QuestionBox(const Screen& s) {
  return At(s, 11, 23, BoxTop(34)) && At(s, 12, 23, BoxText(" Add a TagLine to your Message? ")) &&
         At(s, 13, 23, BoxBottom(34));
}

bool Title(const Screen& s) {
  return At(s, 1, 1, std::string(28, ' ') + kTitle);
}

bool Blank(const Row& r) {
  return r.find_first_not_of(U' ') == Row::npos;
}

// Layout 1 of the status bar for the Site's caller on rows `top` and top + 1.
bool BarAt(const Screen& s, int top) {
  return At(s, top, 1, " Jane Caller of Testville at 38400 Bps") &&
         At(s, top + 1, 1, " Security: 100");
}

// The row (from 1) in black on light grey as tmux reports the cells' colours.
bool Grey(const std::vector<std::string>& rows, int row) {
  return rows[static_cast<std::size_t>(row - 1)].rfind("\x1B[30m\x1B[47m", 0) == 0;
}

TEST(ConsoleTerminal, TheBarOnTheLastRowsAtAnySizeAndAResizeRedraws) {
  CALLERS_REQUIRE_TOOLS("tmux");
  Site site(Taglines(), 0);
  const fs::path rc = site.root / "rc";
  Tmux t(DoorLine(site, "", rc), {}, 80, 24);
  ASSERT_TRUE(t.ok());
  Screen s;
  ASSERT_TRUE(t.WaitFor([](const Screen& s) { return Title(s) && QuestionBox(s); }, &s)) << Dump(s);

  // 80 x 24, F1: the bar on rows 23 and 24, the door's rows 1-22 above it.
  t.Keys({"F1"});
  auto at_80x24 = [](const Screen& s) { return Title(s) && QuestionBox(s) && BarAt(s, 23); };
  ASSERT_TRUE(t.WaitFor(at_80x24, &s)) << Dump(s);
  std::vector<std::string> colours = t.CaptureColours();
  EXPECT_TRUE(Grey(colours, 23) && !Grey(colours, 22)) << colours[22];

  // 100 x 40: the screen stays at the top left, the bar goes to the bottom
  // and across the whole width.
  t.Resize(100, 40);
  auto at_100x40 = [](const Screen& s) {
    if (!Title(s) || !QuestionBox(s) || !BarAt(s, 39)) return false;
    for (int row = 24; row <= 38; ++row)
      if (!Blank(s[static_cast<std::size_t>(row - 1)])) return false;
    return true;
  };
  ASSERT_TRUE(t.WaitFor(at_100x40, &s)) << Dump(s);
  colours = t.CaptureColours(/*trailing=*/true);
  EXPECT_TRUE(Grey(colours, 39) && !Grey(colours, 24)) << colours[38];
  // Grey to column 100 (one more blank than the bar's own), and row 40 on in the same colours.
  const std::string& top = colours[38];
  EXPECT_EQ(top.substr(top.find("[Line 001]")), "[Line 001]" + std::string(21, ' ')) << top;
  EXPECT_EQ(colours[39].find('\x1B'), std::string::npos) << colours[39];
  EXPECT_EQ(colours[39].size(), 100u) << colours[39];

  // Too small for the screen and the bar: one line says so.
  t.Resize(70, 20);
  ASSERT_TRUE(t.WaitFor(
      [](const Screen& s) {
        return At(s, 1, 1, "Terminal too small: 70x20, the door's screen needs 80x24") &&
               Blank(s[1]) && Blank(s[19]);
      },
      &s))
      << Dump(s);

  // Back to 80 x 24: all of it again; the door went on waiting throughout.
  t.Resize(80, 24);
  ASSERT_TRUE(t.WaitFor(at_80x24, &s)) << Dump(s);
  EXPECT_FALSE(fs::exists(rc));
  t.Keys({"N"});
  ASSERT_TRUE(t.WaitFor([&](const Screen&) { return ReadFile(rc) == "0\n"; }, &s))
      << ReadFile(rc) << Dump(s);
  EXPECT_EQ(site.Message(), kMessage);
}

TEST(ConsoleTerminal, APlainLocaleGetsAsciiBoxesAndVt100NoDelays) {
  CALLERS_REQUIRE_TOOLS("tmux");
  Site site(Taglines(), 0);
  const fs::path rc = site.root / "rc";
  Tmux t(DoorLine(site, "LC_ALL=C TERM=vt100", rc));
  ASSERT_TRUE(t.ok());
  auto ascii_box = [](const Screen& s) {
    return Title(s) && At(s, 11, 23, "+" + std::string(32, '-') + "+") &&
           At(s, 12, 23, "| Add a TagLine to your Message? |") &&
           At(s, 13, 23, "+" + std::string(32, '-') + "+");
  };
  Screen s;
  ASSERT_TRUE(t.WaitFor(ascii_box, &s)) << Dump(s);
  t.Keys({"F1"});  // vt100's function keys work the bar too
  ASSERT_TRUE(t.WaitFor([&](const Screen& s) { return ascii_box(s) && BarAt(s, 24); }, &s))
      << Dump(s);
  EXPECT_EQ(t.Seen("$<"), 0u);        // no terminfo delay reached the window
  EXPECT_EQ(t.Seen("\u2500"), 0u);    // nor a line drawing character in UTF-8
  EXPECT_EQ(t.Seen("\xE2\x95"), 0u);  // double lines neither
  t.Keys({"N"});
  ASSERT_TRUE(t.WaitFor([&](const Screen&) { return ReadFile(rc) == "0\n"; }, &s))
      << ReadFile(rc) << Dump(s);
}

// The test's end of a caller's connection: a loopback socket the door (or
// its shell) connects to.
class SocketCaller {
 public:
  SocketCaller() : listen_(tvtest::ListenLoopback(port_)) {}
  ~SocketCaller() {
    if (fd_ >= 0) ::close(fd_);
    if (listen_ >= 0) ::close(listen_);
  }
  int port() const { return port_; }
  bool Accept() {
    fd_ = tvtest::AcceptWithin(listen_, kStepTimeout);
    return fd_ >= 0;
  }
  // Reads until `text` has arrived after byte `from`, or (text empty) the door closes.
  bool WaitFor(const std::string& text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
    while (text.empty() || got_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (tvtest::ReadSome(fd_, got_, 20) < 0) return text.empty();
    }
    return true;
  }
  void Send(const std::string& keys) {
    ASSERT_EQ(::write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  const std::string& received() const { return got_; }

 private:
  int port_ = 0, listen_ = -1, fd_ = -1;  // port_ first: listen_ is made with it
  std::string got_;
};

TEST(ConsoleTerminal, ACallerOnStandardIoLeavesTheSysopsScreenOnTheTerminal) {
  CALLERS_REQUIRE_TOOLS("tmux", "bash");
  Site site(Taglines(), 1, /*ansi=*/false);
  const fs::path rc = site.root / "rc";
  SocketCaller caller;
  // The BBS's way: the caller's socket on the door's standard input and
  // output; standard error and the controlling terminal are the window's.
  Tmux t("cd " + Quoted(site.node) + " && env -u MX_CONSOLE -u MX_COM MX_COM1=stdio,raw bash -c " +
         "'exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(caller.port()) + " && exec " +
         site.Door() + " <&3 >&3 3<&-'; echo $? > " + Quoted(rc));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(caller.Accept());
  ASSERT_TRUE(caller.WaitFor("Add a TagLine to your Message?")) << caller.received();
  Screen s;
  ASSERT_TRUE(t.WaitFor(
      [](const Screen& s) {
        return Title(s) && At(s, 4, 1, BoxText(" Add a TagLine to your Message? "));
      },
      &s))
      << Dump(s);
  caller.Send("N");
  ASSERT_TRUE(t.WaitFor([&](const Screen&) { return ReadFile(rc) == "0\n"; }, &s))
      << ReadFile(rc) << Dump(s);
  EXPECT_EQ(caller.received().find("\x1b["), std::string::npos);  // nothing of the sysop's screen
  EXPECT_EQ(site.Message(), kMessage);
}

// The ways a sysop starts the door in a window: as the window's own
// program (the session leader, as with "xterm -e tvtag"), which the
// hang-up's SIGHUP reaches itself; and as a job of the shell at its prompt,
// which the shell's SIGHUP reaches as the shell goes, after the door has
// found its terminal gone; that with the sysop's screen off too.
struct WindowCase {
  const char* name;
  bool job;
  bool screen;
};
void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}
class ClosingTheWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ClosingTheWindow, LeavesTheCallGoing) {
  CALLERS_REQUIRE_TOOLS("tmux");
  const bool job = GetParam().job;
  Site site(Taglines(), 1, /*ansi=*/false);
  SocketCaller caller;
  const fs::path pid_file = site.root / "pid";
  const std::string door = std::string("env -u MX_CONSOLE -u MX_COM LC_ALL=C ") +
                           (GetParam().screen ? "" : "MX_CONSOLE=none ") +
                           "MX_COM1=connect:127.0.0.1:" + std::to_string(caller.port()) + " " +
                           Quoted(site.Door());
  Tmux t("cd " + Quoted(site.node) + " && " +
         (job ? "sh -c 'echo $$ > " + pid_file.string() + "; exec " + door + "'" : "exec " + door));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(caller.Accept());
  ASSERT_TRUE(caller.WaitFor("Add a TagLine to your Message?")) << caller.received();
  Screen s;
  if (GetParam().screen) {
    ASSERT_TRUE(t.WaitFor(
        [](const Screen& s) { return At(s, 4, 3, "Add a TagLine to your Message?"); }, &s))
        << Dump(s);
  }
  t.KillWindow();
  if (job) {
    // What an interactive shell sends its jobs on its way out.
    const pid_t pid = std::stoi(ReadFile(pid_file));
    std::this_thread::sleep_for(200ms);
    ::kill(pid, SIGHUP);
    std::this_thread::sleep_for(50ms);
    ::kill(pid, SIGHUP);
  }

  caller.Send("y");
  ASSERT_TRUE(caller.WaitFor("Main Menu")) << caller.received();
  ASSERT_TRUE(caller.WaitFor(BoxBottom(32), caller.received().find("Main Menu")))
      << caller.received();
  // A digit the list shows: a draw of 0 may leave a slot of the first list empty.
  const std::string& got = caller.received();
  char digit = '0';
  std::size_t line = std::string::npos;
  for (; digit <= '9' && line == std::string::npos; ++digit)
    line = got.find(std::string(" [") + digit + "] ... ");
  ASSERT_NE(line, std::string::npos) << got;
  --digit;
  const std::size_t text = line + 9;
  const std::string tag = got.substr(text, got.find("\r\n", text) - text);
  caller.Send(std::string(1, digit));
  ASSERT_TRUE(caller.WaitFor("Adding TagLine to message")) << caller.received();
  // The door ends the call itself, normally: the message has its line, and
  // there is no entry in the error log, which every other end writes.
  EXPECT_TRUE(caller.WaitFor(""));
  EXPECT_EQ(site.Message(), kMessage + "... " + tag + " \r\n" + kSignature);
  EXPECT_FALSE(fs::exists(site.node / "DYRA-ERR.LOG")) << ReadFile(site.node / "DYRA-ERR.LOG");
  // The caller's bytes are code page 437 whatever the sysop's locale.
  EXPECT_NE(caller.received().find(BoxTop(34)), std::string::npos);
}

// A local call's terminal is its caller's: closing the window ends the call
// as carrier lost, within a second, also when no SIGHUP comes (the shell of
// the window passes none on).
TEST(ConsoleTerminal, ClosingTheWindowOfALocalCallEndsItAsCarrierLost) {
  CALLERS_REQUIRE_TOOLS("tmux");
  Site site(Taglines(), 0);
  const fs::path pid_file = site.root / "pid";
  Tmux t("cd " + Quoted(site.node) + " && sh -c 'echo $$ > " + pid_file.string() +
         "; exec env -u MX_CONSOLE -u MX_COM -u MX_COM1 " + Quoted(site.Door()) + "'");
  ASSERT_TRUE(t.ok());
  Screen s;
  ASSERT_TRUE(t.WaitFor([](const Screen& s) { return QuestionBox(s); }, &s)) << Dump(s);
  const pid_t pid = std::stoi(ReadFile(pid_file));
  // Ended: gone, or a zombie that whoever took it over has not reaped yet.
  auto running = [pid] {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
  };
  t.KillWindow();
  const auto closed = std::chrono::steady_clock::now();
  while (running() && std::chrono::steady_clock::now() - closed < kStepTimeout)
    std::this_thread::sleep_for(10ms);
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 1s);
  const std::string log = ReadFile(site.node / "DYRA-ERR.LOG");
  EXPECT_NE(log.find("Program Termination\r\nNode : 001\r\nCarrier Lost\r\n"), std::string::npos)
      << log;
  EXPECT_EQ(site.Message(), kMessage);
}

// --check of a local call at the sysop's prompt counts the terminal the run
// would draw on (here the controlling one: the report goes to a file): the
// door would run. With MX_CONSOLE=none there is no screen for the sysop,
// and the call would end at once with 1.
TEST(ConsoleTerminal, CheckOfALocalCallAtThePromptCountsTheSysopsTerminal) {
  CALLERS_REQUIRE_TOOLS("tmux");
  Site site(Taglines(), 0);
  const fs::path with = site.root / "with", without = site.root / "without";
  const fs::path done = site.root / "done";
  auto check = [&](const std::string& env, const fs::path& out) {
    return "env -u MX_CONSOLE -u MX_COM -u MX_COM1 " + env + " " + Quoted(site.Door()) +
           " --check > " + Quoted(out) + "; echo $? >> " + Quoted(out);
  };
  Tmux t("cd " + Quoted(site.node) + " && " + check("", with) + "; " +
         check("MX_CONSOLE=none", without) + "; touch " + Quoted(done));
  ASSERT_TRUE(t.ok());
  Screen s;
  ASSERT_TRUE(t.WaitFor([&](const Screen&) { return fs::exists(done); }, &s)) << Dump(s);
  const std::string report = ReadFile(with);
  EXPECT_NE(report.find("Connection     none needed: a local call ("), std::string::npos) << report;
  EXPECT_TRUE(
      report.ends_with("Exit code      0 after the caller's answer: the door would run\n0\n"))
      << report;
  const std::string headless = ReadFile(without);
  EXPECT_TRUE(headless.ends_with(
      "Exit code      1 at once (Carrier Lost: a local call, and no terminal for the sysop)\n1\n"))
      << headless;
}

// make demo started where no shell gives it a job of its own (tmux's or an
// xterm's command, a script): the door still takes the terminal as the
// sysop's for its local call, not as a BBS's caller in code page 437.
TEST(ConsoleTerminal, TheDemoIsALocalCallWhoeverStartsIt) {
  CALLERS_REQUIRE_TOOLS("tmux");
  Tmux t(std::string("set +m; ") + TV_SOURCE_DIR + "/demo/run-demo.sh " + TV_BUILD_DIR);
  ASSERT_TRUE(t.ok());
  Screen s;
  ASSERT_TRUE(t.WaitFor([](const Screen& s) { return Title(s) && QuestionBox(s); }, &s)) << Dump(s);
  t.Type("n");
  EXPECT_TRUE(t.WaitFor([&t](const Screen&) {
    return t.Seen("The door ended with exit code 0.") > 0;
  })) << Dump(t.Capture());
}

INSTANTIATE_TEST_SUITE_P(ConsoleTerminal, ClosingTheWindow,
                         ::testing::Values(WindowCase{"TheWindowsProgram", false, true},
                                           WindowCase{"AJobOfTheShell", true, true},
                                           WindowCase{"AJobOfTheShellWithoutAScreen", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace callers
