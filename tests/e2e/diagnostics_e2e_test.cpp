// What the real door says on standard error where a run ends without a
// word on the screens: the file it looked for and the directory it looked
// in, as the sysop finds them. And `make demo` without a terminal ends
// with a message instead of waiting for keys nobody can type.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeout = std::chrono::seconds(20);  // keeps a hanging run from hanging the test

struct Ended {
  int code = -1;  // -1: did not end in time (killed)
  std::string err;
};

// Runs `argv` in `dir` with standard input and output on /dev/null and no
// MX_ settings, and collects its standard error until it ends.
Ended RunIn(const fs::path& dir, const std::vector<std::string>& argv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("MX_", 0) != 0) env.emplace_back(*e);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(p[1], 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(251);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(252);
  }
  ::close(p[1]);
  Ended r;
  const auto deadline = Clock::now() + kTimeout;
  for (;;) {
    pollfd f{p[0], POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      ::kill(-pid, SIGKILL);
      break;
    }
    if (::poll(&f, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(p[0], buf, sizeof buf);
    if (n <= 0) break;
    r.err.append(buf, static_cast<std::size_t>(n));
  }
  ::close(p[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) && Clock::now() < deadline ? WEXITSTATUS(status) : -1;
  return r;
}

class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "tvdiag.XXXXXX").string();
    path_ = ::mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Diagnostics, SilentEndsSayWhatWasMissingAndWhere) {
  const std::string door = std::string(TV_BUILD_DIR) + "/tvtag";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    int code;
    std::string told;  // after "tvtag: ", with @ for the directory
  } cases[] = {
      {"nothing there", {}, 0, "no MSGTMP in @, nothing to do"},
      {"no drop file",
       {{"MSGTMP", "A message.\r\n"}},
       1,
       "no DORINFO1.DEF, DOOR32.SYS or DOOR.SYS in @, ending with exit code 1"},
      {"a four-line drop file",
       {{"MSGTMP", "A message.\r\n"}, {"dorinfo1.def", "BBS\r\nSYSOP\r\nNAME\r\nCOM1\r\n"}},
       30,
       "@/dorinfo1.def has 4 lines, not 12; the missing ones are taken as empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) tvtest::WriteFileBytes(dir.path() / name, bytes);
    Ended r = RunIn(dir.path(), {door});
    EXPECT_EQ(r.code, c.code);
    std::string told = c.told;
    told.replace(told.find('@'), 1, dir.path().string());
    EXPECT_NE(r.err.find("tvtag: " + told + "\n"), std::string::npos) << r.err;
  }
}

TEST(Diagnostics, DemoWithoutATerminalEndsWithAMessage) {
  TempDir dir;
  Ended r = RunIn(dir.path(), {std::string(TV_SOURCE_DIR) + "/demo/run-demo.sh", TV_BUILD_DIR});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("make demo: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("is not a terminal"), std::string::npos) << r.err;
}

}  // namespace
