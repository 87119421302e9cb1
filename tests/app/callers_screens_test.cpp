// The caller's screens as a real terminal emulator shows them. A whole call
// runs on the virtual machine (fixed clock, so the random list is always
// the same); the bytes the caller had received whenever the door read a key
// are cut out of the FOSSIL's record, rendered at 80 x 25 by pyte
// (tests/e2e/render_screen.py: characters, then a colour map) and compared
// with the fixtures in tests/e2e/screens/, for an ANSI caller and for one
// without ANSI, whose rows simply follow each other.
//
// After a deliberate change to a screen, TV_UPDATE_SCREENS=1 rewrites the
// fixtures; read them before committing them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/door_fixture.h"
#include "tests/support/files.h"

namespace tvtest {
namespace {

namespace fs = std::filesystem;

const fs::path kScreens = fs::path(TV_SOURCE_DIR) / "tests/e2e/screens";
const fs::path kRenderer = fs::path(TV_SOURCE_DIR) / "tests/e2e/render_screen.py";
constexpr std::size_t kPopenChunk = 4096;

// Debian's python3 has pyte; a python of one's own on PATH may not.
std::string Python() {
  return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

std::string Shell(const std::string& command, int* rc) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[kPopenChunk];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = ::pclose(p);
  *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string ReadAll(const fs::path& p) {
  return tvtest::ReadFileBytes(p);
}

// The keys of the call: yes; search for "tagline" (every line matches, so
// the question to go on comes); no; a personal tagline that the whole-word
// filter masks; use it; take the filtered line.
const std::string kKeys = "YStagline\rNWmy personal line\rYY";
enum KeyAt : std::size_t {
  kAtQuestion = 0,
  kAtMenu = 1,
  kAtSearchBox = 2,
  kAtContinue = 10,
  kAtUseThis = 29,
  kAtComparison = 30,
};

class CallerScreens : public DoorTest {
 protected:
  void SetUp() override {
    int rc = -1;
    Shell(Python() + " -c 'import pyte' 2>&1", &rc);
    if (rc != 0) {
      if (std::getenv("CI")) FAIL() << Python() << " cannot import pyte (python3-pyte)";
      GTEST_SKIP() << "no pyte for " << Python();
    }
  }

  // Runs the call and returns what the caller had received at each key read.
  std::vector<std::string> Call(bool ansi) {
    RemoteCaller(ansi);
    WriteDoorFile("TAGLINES.TXT", NumberedTaglines(30));
    WriteDoorFile("FFILTER.TXT", "personal\r\n");
    vm().fossil.Type(kKeys);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Message(), "Hello there.\r\n... my ******** line \r\n" + std::string(kSignatureLine));
    // The record of calls tells how much had been sent when each key was read.
    std::vector<std::string> at_key;
    std::size_t sent = 0;
    const std::string& out = vm().fossil.output;
    for (const std::string& line : vm().fossil.trace) {
      std::size_t ax = line.rfind("-> AX=");
      if (ax == std::string::npos) continue;
      unsigned long value = std::stoul(line.substr(ax + 6, 4), nullptr, 16);
      if (line.rfind("INT14 AH=19", 0) == 0) sent += value;
      if (line.rfind("INT14 AH=0B", 0) == 0) sent += value;
      if (line.rfind("INT14 AH=02", 0) == 0) at_key.push_back(out.substr(0, sent));
    }
    EXPECT_EQ(sent, out.size());
    EXPECT_EQ(at_key.size(), kKeys.size());
    at_key.resize(kKeys.size());
    return at_key;
  }

  // Renders `bytes` and compares with the fixture `name`.
  void Check(const std::string& name, const std::string& bytes) {
    SCOPED_TRACE(name);
    // The renderer reads a real file: one of this test's own, beside no other.
    std::string t = (fs::temp_directory_path() / "tvscreen.XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    const fs::path dir = t;
    const fs::path input = dir / (name + ".bin");
    std::ofstream(input, std::ios::binary) << bytes;
    int rc = -1;
    const std::string shown =
        Shell(Python() + " '" + kRenderer.string() + "' '" + input.string() + "'", &rc);
    fs::remove_all(dir);
    ASSERT_EQ(rc, 0) << shown;
    const fs::path fixture = kScreens / (name + ".txt");
    if (std::getenv("TV_UPDATE_SCREENS")) {
      std::ofstream(fixture, std::ios::binary) << shown;
      return;
    }
    EXPECT_EQ(shown, ReadAll(fixture)) << "rendered:\n" << shown;
  }

  void CheckAll(const std::string& prefix, bool ansi) {
    const std::vector<std::string> at = Call(ansi);
    const std::string& all = vm().fossil.output;
    // The gathering box stands until the list screen clears it.
    const std::string clear = ansi ? "\x1B[2J" : "\x0C";
    const std::size_t list_clear = all.find(clear, at[kAtQuestion].size());
    Check(prefix + "question", at[kAtQuestion]);
    Check(prefix + "gathering", all.substr(0, list_clear));
    Check(prefix + "list_menu", at[kAtMenu]);
    Check(prefix + "search_box", at[kAtSearchBox]);
    Check(prefix + "continue_searching", at[kAtContinue]);
    Check(prefix + "personal_tagline", at[kAtUseThis]);
    Check(prefix + "filter_comparison", at[kAtComparison]);
    Check(prefix + "append_notice", all);
  }
};

TEST_F(CallerScreens, AnsiCaller) {
  CheckAll("ansi_", true);
}

TEST_F(CallerScreens, CallerWithoutAnsi) {
  CheckAll("plain_", false);
}

}  // namespace
}  // namespace tvtest
