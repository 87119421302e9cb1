// The real program's command line: --help and --version in an empty
// directory and in a node directory answer on standard output and change no
// file (no debug log, no MX_LOG, no error log) and no terminal mode; an
// unknown option gets its note on standard error and the run goes on.
// --check in an empty directory, in a node and with a DOOR32.SYS socket
// ends with the run's code and changes no file, terminal or connection; and
// an installed program finds its files where the installation put them.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <map>

#include "app/cli.h"
#include "tests/e2e/callers_support.h"
#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

using Result = tvtest::Output;

// Runs the program of `door` in `dir` with only PATH and `env` in its
// environment, standard input from /dev/null, both output streams read, and
// each (ours, theirs) of `fds` inherited as descriptor `theirs`.
Result RunIn(const fs::path& door, const fs::path& dir, const std::vector<std::string>& args,
             std::vector<std::string> env, const std::vector<std::pair<int, int>>& fds = {}) {
  tvtest::Child c;
  c.argv = {(door / "tvtag").string()};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  env.push_back("PATH=/usr/bin:/bin");
  c.env = std::move(env);
  c.only_env = true;
  c.dir = dir;
  c.out = c.err = tvtest::kCapture;
  c.fds = fds;
  return tvtest::RunToEnd(c, kStepTimeout);
}

// Every entry under `root` with its kind, size, modification time and bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> s;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string v = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                    std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (e.is_regular_file()) v += " " + Read(e.path());
    s[fs::relative(e.path(), root).string()] = v;
  }
  return s;
}

// The door's terminal has the modes it had before the door started.
void ExpectModesAsBefore(const Door& door) {
  const termios before = door.TerminalBefore(), now = door.TerminalNow();
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(0, std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc));
}

class CommandLineE2e : public ::testing::Test {
 protected:
  CommandLineE2e() : call_(1) {
    empty_ = call_.node().parent_path() / "empty";
    fs::create_directories(empty_);
    Write(call_.node() / "DOOR32.SYS", "2\r\n5\r\n38400\r\nTEST BBS\r\n1\r\nJane Caller\r\n");
  }
  fs::path root() const { return call_.node().parent_path(); }
  // Settings that would make a run write files: the debug log beside the
  // program, MX_LOG, and a caller on standard I/O.
  std::vector<std::string> BusyEnv() const {
    return {"MX_DEBUG=ON", "MX_LOG=" + (root() / "mx.log").string(), "MX_COM=stdio"};
  }

  Call call_;
  fs::path empty_;
};

TEST_F(CommandLineE2e, HelpAndVersionAnswerAndChangeNoFileInAnEmptyDirectoryOrANode) {
  const std::string help = app::UsageText();
  const std::string version = "Tessaravolin Tag v1.01\nDoor kit: Mubrix 4.1\n";
  struct Case {
    std::vector<std::string> args;
    const std::string& out;
  };
  const Case cases[] = {
      {{"--help"}, help},
      {{"-h"}, help},
      {{"-?"}, help},
      {{"/?"}, help},
      {{"--version"}, version},
      {{"/N3", "/DEBUG", "--help"}, help},
      {{"-x", "--version"}, version},
  };
  for (const fs::path& dir : {empty_, call_.node()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(dir.filename().string() + " " + ::testing::PrintToString(c.args));
      const auto before = Snapshot(root());
      Result r = RunIn(call_.door(), dir, c.args, BusyEnv());
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(Snapshot(root()), before);
    }
  }
}

TEST_F(CommandLineE2e, HelpOnTheSysopsTerminalLeavesItsModesAndScreenAlone) {
  Door door;
  door.Start(call_, {"--help"}, /*on_pty=*/true);
  ASSERT_TRUE(door.HasPty());
  EXPECT_EQ(door.WaitForExit(), 0);
  // Only the text, its line ends as the terminal's output processing makes
  // them: no screen drawing, no mode switch.
  std::string expected;
  for (char c : app::UsageText()) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(door.console_seen(), expected);
  ExpectModesAsBefore(door);
}

TEST_F(CommandLineE2e, UnknownOptionsAreNotedOnStandardErrorAndTheRunGoesOn) {
  // DORINFO1.DEF names COM1, and nothing is behind it: a run that goes on
  // ends with 30 and an error-log entry that names the node.
  fs::remove(call_.node() / "DOOR32.SYS");
  Result r = RunIn(call_.door(), call_.node(), {"--frobnicate", "/N7", "-x"}, {"MX_CONSOLE=none"});
  EXPECT_EQ(r.code, 30);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, ::testing::HasSubstr("tvtag: " + app::UnknownParamNote("--frobnicate") +
                                          "\ntvtag: " + app::UnknownParamNote("-x") + "\n"));
  EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("/N7")));
  // /N7 after them still counts.
  EXPECT_THAT(call_.ErrorLog(), ::testing::HasSubstr("Node : 007\r\nFOSSIL not found!\r\n"));
}

// --- --check ----------------------------------------------------------------

// The bytes waiting on `fd` now (it must not block), -1 for end of file.
std::string Pending(int fd, bool* eof) {
  std::string got;
  *eof = false;
  for (;;) {
    char buf[256];
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    *eof = n == 0;
    return got;
  }
}

TEST_F(CommandLineE2e, CheckEndsWithTheRunsCodeAndChangesNoFileNorConnection) {
  // A socket the BBS would hand over, and one the door could connect to.
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  int lsn = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(lsn, reinterpret_cast<sockaddr*>(&a), len), 0);
  ASSERT_EQ(::listen(lsn, 4), 0);
  ::getsockname(lsn, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string connect = "MX_COM1=connect:127.0.0.1:" + std::to_string(ntohs(a.sin_port));

  const fs::path door32 = root() / "door32";
  fs::create_directories(door32);
  Write(door32 / "MSGTMP", kMessage);
  Write(door32 / "DOOR32.SYS",
        "2\r\n5\r\n38400\r\nTEST BBS\r\n1\r\nJane Caller\r\nJC\r\n20\r\n45\r\n1\r\n3\r\n");

  struct Case {
    const char* name;
    fs::path dir;
    std::vector<std::string> env;
    bool socket;  // the BBS's socket as descriptor 5
    int code;
    std::vector<std::string> says;
  };
  const std::vector<std::string> none;
  const Case cases[] = {
      {"an empty directory",
       empty_,
       BusyEnv(),
       false,
       0,
       {"MSGTMP         none", "Exit code      0 at once: no MSGTMP, nothing to do\n"}},
      // DORINFO1.DEF names COM1; the DOOR32.SYS beside it names a handle
      // the door did not inherit.
      {"a node with nothing behind COM1",
       call_.node(),
       {"MX_DEBUG=ON"},
       false,
       30,
       {"  line         COM1, 38400 BAUD,N,8,1\n",
        "Connection     nothing (no /C, MX_COM1 or MX_COM, no DOOR32.SYS handle; standard input "
        "and output: not one terminal, pipes or a socket)\n",
        "  DOOR32.SYS gives the caller's handle 5, which is not an open socket\n",
        "the run would add: Program Termination: FOSSIL not found!\n",
        "Exit code      30 at once (FOSSIL not found!)\n"}},
      {"a node with the DOOR32.SYS socket beside DORINFO1.DEF",
       call_.node(),
       none,
       true,
       0,
       {"Connection     DOOR32.SYS handle 5: descriptor 5, a socket, telnet\n",
        "Exit code      0 after the caller's answer"}},
      {"DOOR32.SYS alone with its socket",
       door32,
       none,
       true,
       0,
       {"/door32/DOOR32.SYS\n", "  caller       Jane Caller, Unknown\n", "  node         003\n",
        "Connection     DOOR32.SYS handle 5: descriptor 5, a socket, telnet\n"}},
      {"a connect: setting, not tried",
       call_.node(),
       {connect},
       false,
       0,
       {"Connection     " + connect +
        ": connects to 127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + ", raw (not tried)\n"}},
      {"a listen: setting, not opened",
       call_.node(),
       {"MX_COM1=listen:127.0.0.1:1"},
       false,
       0,
       {"waits for a caller on 127.0.0.1:1, telnet (not opened)\n"}},
      // ,auto: a run would ask the caller's terminal; the check says so and asks nothing.
      {"a character set alone on the DOOR32.SYS socket, not asked",
       call_.node(),
       {"MX_COM1=auto"},
       true,
       0,
       {"Connection     MX_COM1=auto on DOOR32.SYS handle 5: descriptor 5, a socket, telnet; "
        "UTF-8 or CP437, as the caller's terminal answers the UTF-8 probe (not tried)\n"}},
      {",auto through standard I/O that is no socket: never asked",
       call_.node(),
       {"MX_COM1=stdio,auto"},
       false,
       0,
       {", raw; CP437: not probed, the caller is not on a socket the door speaks telnet on\n"}},
      {"a serial line that is not there",
       call_.node(),
       {"MX_COM1=serial:/nonexistent/tty"},
       false,
       30,
       {"MX_COM1=serial:/nonexistent/tty: /nonexistent/tty: No such file or directory\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = Snapshot(root());
    std::vector<std::pair<int, int>> fds;
    if (c.socket) fds.emplace_back(sv[1], 5);
    Result r = RunIn(call_.door(), c.dir, {"--check"}, c.env, fds);
    EXPECT_EQ(r.code, c.code) << r.out;
    for (const std::string& s : c.says) EXPECT_THAT(r.out, ::testing::HasSubstr(s));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Snapshot(root()), before);
    // Nothing went to the BBS's socket (not even telnet's negotiation), and
    // nobody connected.
    bool eof = false;
    EXPECT_EQ(Pending(sv[0], &eof), "");
    EXPECT_FALSE(eof);
    EXPECT_LT(::accept(lsn, nullptr, nullptr), 0);
  }
  ::close(sv[0]);
  ::close(sv[1]);
  ::close(lsn);
}

TEST_F(CommandLineE2e, CheckOnTheSysopsTerminalOnlyPrintsItsReport) {
  Door door;
  door.Start(call_, {"--check"}, /*on_pty=*/true);
  ASSERT_TRUE(door.HasPty());
  EXPECT_EQ(door.WaitForExit(), 30);
  EXPECT_THAT(door.console_seen(), ::testing::HasSubstr("Exit code      30 at once"));
  EXPECT_EQ(door.console_seen().find('\x1B'), std::string::npos) << "a screen was drawn";
  ExpectModesAsBefore(door);
}

// --- the installed program ----------------------------------------------------

// An installation under a temporary root: ROOT/usr/local/bin/tvtag without
// a TAGLINES.TXT beside it, the samples in ROOT/usr/local/etc/tvtag, and a
// node with a caller on COM1 (no ANSI) and a message.
class InstalledDoorE2e : public ::testing::Test {
 protected:
  InstalledDoorE2e() {
    std::string t = (fs::temp_directory_path() / "tvinst.XXXXXX").string();
    root_ = ::mkdtemp(t.data());
    fs::create_directories(bin());
    fs::create_directories(conf());
    fs::create_directories(node());
    {
      std::lock_guard<std::mutex> lock(ForkLock());
      fs::copy_file(kDoor, bin() / "tvtag");
    }
    fs::permissions(bin() / "tvtag", fs::perms::owner_all);
    std::string tags;
    for (int i = 1; i <= 12; ++i) tags += "Installed tagline " + std::to_string(i) + "\r\n";
    Write(conf() / "TAGLINES.TXT", tags);
    Write(node() / "DORINFO1.DEF",
          "TEST BBS\r\nSYSOP\r\nPERSON\r\nCOM1\r\n38400 BAUD,N,8,1\r\n 0\r\nJANE\r\n"
          "CALLER\r\nTestville\r\n0\r\n100\r\n60\r\n");
    Write(node() / "MSGTMP", kMessage);
  }
  ~InstalledDoorE2e() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path bin() const { return root_ / "usr/local/bin"; }
  fs::path conf() const { return root_ / "usr/local/etc/tvtag"; }
  fs::path node() const { return root_ / "node"; }

  fs::path root_;
};

TEST_F(InstalledDoorE2e, AWholeCallTakesItsTaglineFromTheConfigurationDirectory) {
  Result r = RunIn(bin(), node(), {"--check"}, {"MX_COM1=stdio"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Door directory " + conf().string() +
                                          " (installed: no TAGLINES.TXT beside the program)"));
  EXPECT_THAT(r.out, ::testing::HasSubstr(conf().string() + "/TAGLINES.TXT: 12 taglines"));

  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  callers::Child c;
  c.argv = {(bin() / "tvtag").string()};
  c.env = {"MX_COM1=fd:3,raw", "MX_CONSOLE=none"};
  c.unset = {"MX_COM", "MX_DOOR_DIR", "MX_DEBUG", "MX_LOG"};
  c.dir = node();
  c.fds = {{sv[1], 3}};
  const pid_t pid = callers::Spawn(c);
  ::close(sv[1]);
  ASSERT_GT(pid, 0);
  callers::Peer caller(sv[0], pid);
  ASSERT_TRUE(caller.WaitFor("Add a TagLine to your Message?")) << caller.received();
  caller.Send("Y");
  ASSERT_TRUE(caller.WaitFor("Main Menu")) << caller.received();
  const auto [digit, text] = caller.LastListed();
  ASSERT_NE(digit, '?') << caller.received();
  caller.Send(std::string(1, digit));
  EXPECT_EQ(caller.Finish(), 0) << caller.received();
  EXPECT_EQ(Read(node() / "MSGTMP"), kMessage + "... " + text + " \r\n" + kSignature);
  EXPECT_THAT(text, ::testing::StartsWith("Installed tagline "));
}

TEST_F(InstalledDoorE2e, MxDoorDirNamesTheDoorDirectoryWhenNoneIsBesideTheProgram) {
  const fs::path mine = root_ / "mine";
  fs::create_directories(mine);
  Write(mine / "TAGLINES.TXT", "Mine\r\n");
  Result r = RunIn(bin(), node(), {"--check"}, {"MX_COM1=stdio", "MX_DOOR_DIR=" + mine.string()});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr(mine.string() + "/TAGLINES.TXT: 1 tagline, 1 different"));
  // A TAGLINES.TXT beside the program wins.
  Write(bin() / "TAGLINES.TXT", "Beside\r\n");
  r = RunIn(bin(), node(), {"--check"}, {"MX_COM1=stdio", "MX_DOOR_DIR=" + mine.string()});
  EXPECT_THAT(r.out, ::testing::HasSubstr(bin().string() + " (beside the program)"));
}

}  // namespace
