// What the real door says on standard error where a run ends without a
// word on the screens: the file it looked for and the directory it looked
// in, as the sysop finds them. A local call with no terminal for the sysop
// ends at once instead of waiting for keys nobody can type, and so does
// `make demo` without a terminal, with a message.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/node.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kTimeout = std::chrono::seconds(20);  // keeps a hanging run from hanging the test

// Runs `argv` in `dir` in a process group of its own, with standard input
// and output on /dev/null and no MX_ settings, and collects its standard
// error until it ends.
tvtest::Output RunIn(const fs::path& dir, const std::vector<std::string>& argv) {
  tvtest::Child c;
  c.argv = argv;
  c.unset = {"MX_*"};
  c.dir = dir;
  c.err = tvtest::kCapture;
  c.own_group = true;
  return tvtest::RunToEnd(c, kTimeout);
}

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
    tvtest::TempDir dir("tvdiag");
    for (const auto& [name, bytes] : c.files) tvtest::WriteFileBytes(dir.path() / name, bytes);
    const tvtest::Output r = RunIn(dir.path(), {door});
    EXPECT_EQ(r.code, c.code);
    std::string told = c.told;
    told.replace(told.find('@'), 1, dir.path().string());
    EXPECT_NE(r.err.find("tvtag: " + told + "\n"), std::string::npos) << r.err;
  }
}

// A local call's caller is the one at the sysop's screen and keys. With no
// terminal for them (none wanted, or none at all: standard I/O on /dev/null
// and no controlling terminal) nobody is there, and the call ends at once
// as a hang-up: exit 1, its "Carrier Lost" entry, MSGTMP untouched, and
// one line that says why. --check says all of it first.
TEST(Diagnostics, ALocalCallWithoutATerminalEndsAtOnceAsAHangUp) {
  const std::string said =
      "a local call, but no terminal for the sysop's screen and keys; ending as a hang-up with "
      "exit code 1";
  struct Case {
    const char* name;
    bool console_none;  // MX_CONSOLE=none, wherever the door runs
    bool new_session;   // no controlling terminal to open
  } cases[] = {
      {"MX_CONSOLE=none", true, false},
      {"no terminal at all", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tvtest::TempDir root("tvdiag");
    const fs::path node = root.path() / "node";
    const fs::path door =
        tvtest::InstallProgram(std::string(TV_BUILD_DIR) + "/tvtag", root.path() / "door");
    tvtest::WriteFileBytes(root.path() / "door" / "TAGLINES.TXT", "One\r\nTwo\r\n");
    tvtest::MakeNode(node, tvtest::DorinfoDef(0, true));
    tvtest::Child run;
    run.argv = {door.string()};
    run.unset = {"MX_*"};
    if (c.console_none) run.env = {"MX_CONSOLE=none"};
    run.new_session = c.new_session;
    run.dir = node;
    run.err = tvtest::kCapture;

    tvtest::Child check = run;
    check.argv.push_back("--check");
    check.out = tvtest::kCapture;
    const tvtest::Output checked = tvtest::RunToEnd(check, kTimeout);
    EXPECT_EQ(checked.code, 1) << checked.out;
    EXPECT_NE(checked.out.find("On standard error the run would say:\n  " + said + "\n"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("the run would add: Program Termination: Carrier Lost\n"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find(
                  "Exit code      1 at once (Carrier Lost: a local call, and no terminal for the "
                  "sysop)\n"),
              std::string::npos)
        << checked.out;

    const auto started = std::chrono::steady_clock::now();
    const tvtest::Output r = tvtest::RunToEnd(run, kTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "tvtag: " + said + "\n");
    const std::string log = tvtest::ReadFileBytes(node / "DYRA-ERR.LOG");
    EXPECT_NE(log.find("Program Termination\r\nNode : 001\r\nCarrier Lost\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(tvtest::ReadFileBytes(node / "MSGTMP"), tvtest::kMessage);
  }
}

TEST(Diagnostics, DemoWithoutATerminalEndsWithAMessage) {
  tvtest::TempDir dir("tvdiag");
  const tvtest::Output r =
      RunIn(dir.path(), {std::string(TV_SOURCE_DIR) + "/demo/run-demo.sh", TV_BUILD_DIR});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("make demo: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("is not a terminal"), std::string::npos) << r.err;
}

}  // namespace
