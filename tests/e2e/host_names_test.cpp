// The real door on Linux names that DOS has no words for: a current
// directory the system cannot name (deeper than its path limit, or removed
// under the door), directories whose names end in a dot, and a MSGTMP that
// is read-only for root or a symbolic link to nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <functional>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

const std::string kDorinfoLocal = tvtest::DorinfoDef(0, true);
const std::string kDirectoryEntry =
    "Program Termination\r\nNode : 001\r\nDirectory Change/Read Error\r\n\r\n";

// Writes `bytes` to `name` inside the directory open as `dir`.
void WriteAt(int dir, const char* name, const std::string& bytes) {
  int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::string ReadAt(int dir, const char* name) {
  int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    s.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return s;
}

struct Ended {
  int code = kNotEnded;
  std::string stderr_text;
};

// Runs the door as a local, headless call in the directory that `enter`
// makes current in the child (it returns false when it cannot), with
// standard error read back.
Ended RunIn(const fs::path& door_dir, const std::function<bool()>& enter) {
  const std::string exe = (door_dir / "tvtag").string();
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return {};
  pid_t pid;
  {
    std::lock_guard<std::mutex> lock(ForkLock());
    pid = ::fork();
    if (pid == 0) {
      int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(err[1], 2);
      if (!enter()) ::_exit(251);
      ::setenv("MX_CONSOLE", "none", 1);
      char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
      ::execv(exe.c_str(), argv);
      ::_exit(252);
    }
  }
  ::close(err[1]);
  Ended out;
  char buf[4096];
  for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;)
    out.stderr_text.append(buf, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  out.code = tvtest::ExitCode(status);
  return out;
}

// A temporary root with a door directory, removed at the end.
class HostNames : public ::testing::Test {
 protected:
  tvtest::TempDir tmp_{"tvnames"};
  const fs::path root_ = tmp_.path();
};

// Deeper than PATH_MAX: getcwd cannot name it, yet files in it are reached
// by relative names. The door finds MSGTMP and the drop file, then cannot
// test and restore its directory: exit 6 with its log entry, written in that
// very directory, and MSGTMP untouched.
TEST_F(HostNames, NodeDirectoryDeeperThanThePathLimitEndsAsADirectoryError) {
  MakeDoorDirectory(root_ / "door");
  const std::string part(200, 'd');
  int dir = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  for (std::size_t depth = 0; depth * (part.size() + 1) <= PATH_MAX; ++depth) {
    ASSERT_EQ(::mkdirat(dir, part.c_str(), 0755), 0);
    int next = ::openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    ASSERT_GE(next, 0);
    dir = next;
  }
  int node = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::close(dir);
  ASSERT_GE(node, 0);
  WriteAt(node, "MSGTMP", kMessage);
  WriteAt(node, "DORINFO1.DEF", kDorinfoLocal);

  Ended end = RunIn(root_ / "door", [node] { return ::fchdir(node) == 0; });
  EXPECT_EQ(end.code, 6) << end.stderr_text;
  EXPECT_NE(end.stderr_text.find("cannot tell the current directory"), std::string::npos)
      << end.stderr_text;
  const std::string log = ReadAt(node, "DYRA-ERR.LOG");
  EXPECT_NE(log.find(kDirectoryEntry), std::string::npos) << log;
  EXPECT_EQ(ReadAt(node, "MSGTMP"), kMessage);
  ::close(node);
}

// Removed before the door looks: it must not read "no MSGTMP here" as
// "nothing to do" (exit 0) about a directory it cannot name.
TEST_F(HostNames, NodeDirectoryRemovedUnderTheDoorEndsAsADirectoryError) {
  MakeDoorDirectory(root_ / "door");
  const fs::path gone = root_ / "gone";
  fs::create_directory(gone);
  Ended end = RunIn(root_ / "door",
                    [&gone] { return ::chdir(gone.c_str()) == 0 && ::rmdir(gone.c_str()) == 0; });
  EXPECT_EQ(end.code, 6) << end.stderr_text;
  EXPECT_NE(end.stderr_text.find("cannot tell the current directory"), std::string::npos)
      << end.stderr_text;
}

// Entered but not listed (mode 0333, the door running as a user who does
// not own it): the door has no answer about MSGTMP or the drop file, so
// neither the 0 of "nothing to do" nor the 1 of "no drop file", but a
// directory error with its reason on standard error.
TEST_F(HostNames, NodeDirectoryThatCannotBeListedEndsAsADirectoryError) {
  MakeDoorDirectory(root_ / "door");
  const fs::path node = root_ / "node";
  tvtest::MakeNode(node, kDorinfoLocal);
  const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                    fs::perms::others_read | fs::perms::others_exec;
  for (const fs::path& p : {root_, root_ / "door", root_ / "door" / "tvtag"})
    fs::permissions(p, open);
  fs::permissions(root_ / "door" / "TAGLINES.TXT", fs::perms::others_read, fs::perm_options::add);
  const auto enter_only = fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                          fs::perms::group_exec | fs::perms::others_write |
                          fs::perms::others_exec;  // 0333
  fs::permissions(node, enter_only);
  const bool root = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  Ended end = RunIn(root_ / "door", [&] {
    return ::chdir(node.c_str()) == 0 &&
           (!root || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0));
  });
  fs::permissions(node, fs::perms::owner_all);
  EXPECT_EQ(end.code, 6) << end.stderr_text;
  EXPECT_NE(end.stderr_text.find("cannot read the directory " + node.string() +
                                 " (access denied); ending as a directory error"),
            std::string::npos)
      << end.stderr_text;
  EXPECT_EQ(Read(node / "MSGTMP"), kMessage);
}

// DYRA-ERR.LOG and the debug log as symbolic links to nothing: no file is
// made behind the link, nor anywhere else (beside the program or in the
// door directory); standard error says why each is lost, and the run ends
// as it would. The door's files are elsewhere (MX_DOOR_DIR), so its debug
// log is the node directory's.
TEST_F(HostNames, LogsThatAreLinksToNothingAreToldAndMadeNowhere) {
  Call call;
  const fs::path conf = call.door().parent_path() / "conf";
  fs::create_directories(conf);
  fs::rename(call.door() / "TAGLINES.TXT", conf / "TAGLINES.TXT");
  Write(conf / "TAGLINES.TXT", "");  // no tagline: 31 once the caller says Y
  const fs::path nowhere = call.door().parent_path() / "gone";
  fs::create_symlink(nowhere / "error.log", call.node() / "DYRA-ERR.LOG");
  fs::create_symlink(nowhere / "debug.log", call.node() / "DEBUG001.MXD");
  fs::create_directories(nowhere);
  Door door;
  door.env = {"MX_DOOR_DIR=" + conf.string()};
  door.Start(call, {"/DEBUG"});
  ASSERT_TRUE(door.WaitFor("Add a TagLine to your Message?")) << door.caller_seen();
  door.Send("Y");
  EXPECT_EQ(door.WaitForExit(), 31);
  EXPECT_FALSE(fs::exists(nowhere / "error.log"));
  EXPECT_FALSE(fs::exists(nowhere / "debug.log"));
  EXPECT_FALSE(fs::exists(conf / "DEBUG001.MXD"));
  EXPECT_FALSE(fs::exists(call.door() / "DEBUG001.MXD"));
  const std::string err = call.StdErr();
  EXPECT_NE(err.find("cannot write the debug log " + (call.node() / "DEBUG001.MXD").string() +
                     " (a symbolic link to nothing); its lines are lost"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("cannot write the error log " + (call.node() / "DYRA-ERR.LOG").string() +
                     " (a symbolic link to nothing); lost entry: Program Termination: "),
            std::string::npos)
      << err;
}

// A name ending in a dot is a Linux name like any other: found as written,
// and a directory left for RASEM's test is the one come back to.
TEST_F(HostNames, DirectoriesNamedWithATrailingDotAreFoundAsNamed) {
  struct Case {
    const char* node;
    const char* door;
    bool rasem;
  } cases[] = {
      {"node1.", "door", true},   // RASEM's test leaves the node directory and comes back
      {"node1", "door.", false},  // TAGLINES.TXT lies in the door directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " " + c.door);
    fs::create_directories(root_ / "sem");
    Call call(1, root_ / c.node, root_ / c.door);
    if (!fs::exists(root_ / c.door / "tvtag")) MakeDoorDirectory(root_ / c.door);
    if (c.rasem) ::setenv("RASEM", (root_ / "sem").c_str(), 1);
    Door door;
    door.Start(call);
    ::unsetenv("RASEM");
    ASSERT_TRUE(door.WaitFor("Add a TagLine to your Message?")) << door.caller_seen();
    door.Send("Y");
    ASSERT_TRUE(door.WaitFor("Main Menu")) << door.caller_seen();
    door.Send(std::string(1, ListedDigit(door.caller_seen(), '3')));
    ASSERT_TRUE(door.WaitFor("Adding TagLine to message"));
    // The lines are written before the 5-second reading pause: no need to
    // sit it out.
    const auto deadline = Clock::now() + kStepTimeout;
    while (call.Message() == kMessage && Clock::now() < deadline) door.Idle(10);
    door.Signal(SIGTERM);
    EXPECT_EQ(door.WaitForExit(), 143);
    std::string why;
    const std::string msg = call.Message();
    EXPECT_NE(msg, kMessage);
    EXPECT_TRUE(WholeOrUntouched(msg, &why)) << why << ": " << msg;
  }
}

// DOS refuses to write a read-only file, whoever asks; and an entry that is
// there but cannot be opened is "cannot be opened", not "no message".
TEST_F(HostNames, ReadOnlyOrDanglingMessageFileEndsWith32ForRootToo) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"no write bit", [](const fs::path& m) { ::chmod(m.c_str(), 0444); }},
      {"a link to nothing",
       [](const fs::path& m) {
         fs::remove(m);
         fs::create_symlink("nowhere/MSGTMP", m);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    const fs::path msg = call.node() / "MSGTMP";
    c.make(msg);
    Door door;
    door.Start(call);
    ASSERT_TRUE(door.WaitFor("Add a TagLine to your Message?")) << door.caller_seen();
    door.Send("Y");
    ASSERT_TRUE(door.WaitFor("Main Menu"));
    door.Send("3");
    EXPECT_EQ(door.WaitForExit(), 32);
    EXPECT_NE(call.ErrorLog().find("Error opening MSGTMP\r\n\r\n"), std::string::npos)
        << call.ErrorLog();
    if (fs::is_symlink(msg)) {
      EXPECT_FALSE(fs::exists(msg));
    } else {
      EXPECT_EQ(call.Message(), kMessage);
    }
  }
}

}  // namespace
