// What the real door says on standard error where a run ends without a
// word on the screens: the file it looked for and the directory it looked
// in, as the sysop finds them. And `make demo` without a terminal ends
// with a message instead of waiting for keys nobody can type.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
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

TEST(Diagnostics, DemoWithoutATerminalEndsWithAMessage) {
  tvtest::TempDir dir("tvdiag");
  const tvtest::Output r =
      RunIn(dir.path(), {std::string(TV_SOURCE_DIR) + "/demo/run-demo.sh", TV_BUILD_DIR});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("make demo: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("is not a terminal"), std::string::npos) << r.err;
}

}  // namespace
