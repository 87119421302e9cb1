// The real program's command line: --help and --version in an empty
// directory and in a node directory answer on standard output and change no
// file (no debug log, no MX_LOG, no error log) and no terminal mode; an
// unknown option gets its note on standard error and the run goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "app/cli.h"
#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

struct Result {
  int code = kNotEnded;
  std::string out, err;
};

// Runs the program of `door` in `dir` with only PATH and `env` in its
// environment, standard input from /dev/null, and both output streams read.
Result RunIn(const fs::path& door, const fs::path& dir, const std::vector<std::string>& args,
             std::vector<std::string> env) {
  const std::string exe = (door / "tvtag").string();
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  env.push_back("PATH=/usr/bin:/bin");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string cwd = dir.string();

  Result r;
  int out[2], err[2];
  pid_t pid;
  {
    std::lock_guard<std::mutex> lock(ForkLock());
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return r;
    pid = ::fork();
    if (pid == 0) {
      int devnull = ::open("/dev/null", O_RDONLY);
      ::dup2(devnull, 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      if (::chdir(cwd.c_str()) != 0) ::_exit(251);
      ::execve(exe.c_str(), argv.data(), envp.data());
      ::_exit(252);
    }
    ::close(out[1]);
    ::close(err[1]);
  }
  const auto deadline = Clock::now() + kStepTimeout;
  pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && Clock::now() < deadline) {
    if (::poll(p, 2, 50) <= 0) continue;
    for (pollfd& f : p) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = ::read(f.fd, buf, sizeof buf);
      if (n > 0) {
        (f.fd == out[0] ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(f.fd);
        f.fd = -1;
        --open;
      }
    }
  }
  for (pollfd& f : p)
    if (f.fd >= 0) ::close(f.fd);
  if (open > 0) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (open == 0) r.code = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalled + WTERMSIG(status);
  return r;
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
  const termios before = door.TerminalBefore(), now = door.TerminalNow();
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(0, std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc));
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

}  // namespace
