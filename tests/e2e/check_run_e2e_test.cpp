// tvtag --check against the real run in the same node, both run by a BBS
// user who is not root (dropped to nobody with setpriv when the tests run
// as root): a MSGTMP, TAGLINES.TXT or filter that user cannot open ends the
// check with the code the run then ends with, and the lines the check says
// the run would put on standard error are the run's own; a connection the
// check must not try is marked so beside the code it assumes; an installed
// door's debug log is named where the run writes it, never beside the
// program.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/fault_process.h"
#include "tests/support/socket.h"

namespace {

using namespace faulttest;

constexpr uid_t kNobody = 65534;  // nobody and nogroup on Debian
constexpr char kPick = '3';

// What runs a program as a user who is not root: nothing when the tests
// are not root; setpriv to nobody when they are. Empty, with the reason in
// `why`, when neither can be had.
std::vector<std::string> AsBbsUser(std::string& why) {
  if (!IsRoot()) return {};
  if (::access("/usr/bin/setpriv", X_OK) != 0) {
    why = "running as root without setpriv (util-linux) to drop to nobody";
    return {};
  }
  return {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
          "--regid=" + std::to_string(kNobody), "--clear-groups"};
}

// Lets the BBS user into the call's directories and gives it the node
// directory and what it holds, as a BBS's node is its own.
void OpenToBbsUser(const Call& call) {
  fs::permissions(call.door().parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                                 fs::perms::group_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
  if (!IsRoot()) return;
  (void)!::chown(call.node().c_str(), kNobody, kNobody);
  for (const auto& f : fs::directory_iterator(call.node()))
    (void)!::chown(f.path().c_str(), kNobody, kNobody);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The lines the check's report says the run would put on standard error.
std::vector<std::string> PredictedStdErr(const std::string& report) {
  std::vector<std::string> said;
  bool in = false;
  for (const std::string& l : Lines(report)) {
    if (l == "On standard error the run would say:") {
      in = true;
    } else if (in && l.starts_with("  ")) {
      said.push_back("tvtag: " + l.substr(2));
    } else {
      in = false;
    }
  }
  return said;
}

// tvtag --check in the call's node, with what the run gets from Door: a
// socket on descriptor 3 named by MX_COM (unless `env` names the port).
tvtest::Output Check(const Call& call, const std::vector<std::string>& as,
                     const std::vector<std::string>& args = {},
                     const std::vector<std::string>& env = {}, const fs::path& program = {}) {
  int sv[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return {};
  tvtest::Child c;
  c.fds = {{sv[1], 3}};
  c.argv = as;
  c.argv.push_back((program.empty() ? call.door() / "tvtag" : program).string());
  c.argv.push_back("--check");
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.unset = {"MX_*", "TERM"};
  c.env = env;
  c.env.push_back("MX_COM=fd:3,raw");
  c.dir = call.node();
  c.out = tvtest::kCapture;
  c.err = tvtest::kCapture;
  const tvtest::Output out = tvtest::RunToEnd(c, kStepTimeout);
  ::close(sv[0]);
  ::close(sv[1]);
  return out;
}

// The door run to its end in the call's node without a caller, with the
// setting `env` and no sysop's screen; its standard error captured.
tvtest::Output RunWithoutCaller(const Call& call, const std::vector<std::string>& as,
                                const fs::path& program, const std::vector<std::string>& args,
                                const std::string& env) {
  tvtest::Child run;
  run.argv = as;
  run.argv.push_back(program.string());
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.unset = {"MX_*", "TERM"};
  run.env = {env, "MX_CONSOLE=none"};
  run.dir = call.node();
  run.err = tvtest::kCapture;
  return tvtest::RunToEnd(run, kStepTimeout);
}

TEST(CheckAgainstTheRun, FilesTheBbsUserCannotOpenEndBothWithTheSameCodeAndLines) {
  std::string why;
  const std::vector<std::string> as = AsBbsUser(why);
  if (!why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    std::function<void(const Call&)> fault;
    std::string keys;  // the caller's, up to the end
    int code;
    const char* says;  // in the check's exit-code line
  } cases[] = {
      {"a MSGTMP the BBS user may not write",
       [](const Call& c) {
         const fs::path m = c.node() / "MSGTMP";
         if (IsRoot()) {
           (void)!::chown(m.c_str(), 0, 0);  // root's, and only root writes it
         } else {
           fs::permissions(m, fs::perms::owner_read | fs::perms::group_read);
         }
       },
       std::string("Y") + kPick, 32,
       "32 once the caller has chosen a tagline (Error opening MSGTMP)"},
      {"a TAGLINES.TXT only its owner reads",
       [](const Call& c) { fs::permissions(c.door() / "TAGLINES.TXT", fs::perms::none); }, "Y", 31,
       "31 once the caller answers Y (TAGLINES.TXT not found!)"},
      {"an FFILTER.TXT only its owner reads",
       [](const Call& c) {
         Write(c.door() / "FFILTER.TXT", "darn\r\n");
         fs::permissions(c.door() / "FFILTER.TXT", fs::perms::none);
       },
       std::string("Y") + kPick, 35,
       "35 once the caller has chosen a tagline (FFILTER.TXT is defective.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    OpenToBbsUser(call);
    c.fault(call);
    const tvtest::Output checked = Check(call, as);
    EXPECT_EQ(checked.code, c.code) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("Exit code      " + std::string(c.says) + "\n"), std::string::npos)
        << checked.out;

    Door door;
    door.wrapper = as;
    door.Start(call);
    for (char key : c.keys) {
      ASSERT_TRUE(door.WaitFor(key == 'Y' ? "Add a TagLine" : "Main Menu")) << door.caller_seen();
      door.Send(std::string(1, key));
    }
    EXPECT_EQ(door.WaitForExit(), c.code);
    EXPECT_EQ(Lines(call.StdErr()), PredictedStdErr(checked.out)) << checked.out;
    EXPECT_EQ(call.Message(), kMessage);
  }
}

TEST(CheckAgainstTheRun, AConnectionTheCheckMustNotTryIsMarkedBesideTheCodeItAssumes) {
  std::string why;
  const std::vector<std::string> as = AsBbsUser(why);
  if (!why.empty()) GTEST_SKIP() << why;
  // A port nobody listens on: the run's connection fails and ends it with
  // 30. Named in the environment, or on the command line, which wins.
  const std::string connect = "connect:127.0.0.1:" + std::to_string(tvtest::FreePort());
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string env;
  } cases[] = {
      {"MX_COM1", {}, "MX_COM1=" + connect},
      {"/C over MX_COM1=stdio", {"/C" + connect}, "MX_COM1=stdio"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    OpenToBbsUser(call);
    const tvtest::Output checked = Check(call, as, c.args, {c.env});
    EXPECT_EQ(checked.code, 0) << checked.out;
    EXPECT_NE(checked.out.find("Exit code      0 after the caller's answer: the door would run; "
                               "not tried: connecting to " +
                               connect.substr(8) + " (30 at once if that fails)\n"),
              std::string::npos)
        << checked.out;
    EXPECT_EQ(RunWithoutCaller(call, as, call.door() / "tvtag", c.args, c.env).code, 30);
  }
}

TEST(CheckAgainstTheRun, AnInstalledDoorsDebugLogGoesToTheNodeDirectoryTheCheckNames) {
  std::string why;
  const std::vector<std::string> as = AsBbsUser(why);
  if (!why.empty()) GTEST_SKIP() << why;
  Call call;
  OpenToBbsUser(call);
  // PREFIX/bin/tvtag with its files in PREFIX/etc/tvtag; the BBS user may
  // not write PREFIX/bin (root may, and still must not get the log there).
  const fs::path prefix = call.door().parent_path() / "prefix";
  const fs::path program = tvtest::InstallProgram(kDoor, prefix / "bin");
  fs::create_directories(prefix / "etc" / "tvtag");
  fs::copy_file(call.door() / "TAGLINES.TXT", prefix / "etc" / "tvtag" / "TAGLINES.TXT");
  // A connection that fails: the run ends with 30 once the kit's start-up
  // and the drop file have been logged; the check does not try it.
  const std::string setting = "MX_COM1=connect:127.0.0.1:" + std::to_string(tvtest::FreePort());
  const tvtest::Output checked = Check(call, as, {"/DEBUG"}, {setting}, program);
  EXPECT_EQ(checked.code, 0) << checked.out;
  const std::string log = (call.node() / "DEBUG001.MXD").string();
  EXPECT_NE(checked.out.find("               " + log + ": can be written\n"), std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find(" lines to " + log + "\n"), std::string::npos) << checked.out;

  const tvtest::Output ran = RunWithoutCaller(call, as, program, {"/DEBUG"}, setting);
  EXPECT_NE(Read(log).find("GetDorinfo completed successfully!\r\n"), std::string::npos) << ran.err;
  EXPECT_FALSE(fs::exists(prefix / "bin" / "DEBUG001.MXD"));
  EXPECT_FALSE(fs::exists(prefix / "etc" / "tvtag" / "DEBUG001.MXD"));
  EXPECT_EQ(ran.err.find("debug log"), std::string::npos) << ran.err;
}

}  // namespace
