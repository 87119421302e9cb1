// The debug log: where it goes, the line form, and that a trail once written
// is never lost, also when appending fails or nodes write at the same time.
#include "kit/core/debuglog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "platform/host/dos.h"
#include "tests/support/bbs_support.h"
#include "tests/support/files.h"
#include "tests/support/vm_fixture.h"

namespace {

using kit::DoorInfo;

// Every test starts with the log switched on. The tests call LogDebug or SysopNotice, then read
// the file back from the program directory, where THISNODE is part of its name: 001 gives
// DEBUG001.MXD.
class DebugLog : public tvtest::VmTest {
 protected:
  DebugLog() { bbstest::DebugLogOn(); }
};

TEST_F(DebugLog, OffTouchesNoFile) {
  DoorInfo.DebugLog = false;
  kit::LogDebug("nothing");
  EXPECT_TRUE(vm().ListDir("DOOR").empty());
}

TEST_F(DebugLog, LineIsStampedAndEndsInCrLf) {
  vm().clock.Set(1995, 3, 14, 9, 5, 3, 42);
  kit::LogDebug("GetDorinfo completed successfully!");
  EXPECT_EQ(vm().ReadFile("DOOR/DEBUG001.MXD"),
            " % 03-14-95  09:05:03.42   GetDorinfo completed successfully!\r\n");
}

// The earlier line carries no stamp and is compared whole, so a log that was truncated or
// rewritten on opening would fail here.
TEST_F(DebugLog, LinesAreAddedAcrossRunsAndNothingIsLost) {
  vm().WriteFile("DOOR/DEBUG001.MXD", " % earlier run\r\n");
  kit::LogDebug("first");
  kit::LogDebug("second");
  auto lines = bbstest::CrLfLines(vm().ReadFile("DOOR/DEBUG001.MXD"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " % earlier run");
  EXPECT_EQ(lines[1].substr(bbstest::kStampLength), "first");
  EXPECT_EQ(lines[2].substr(bbstest::kStampLength), "second");
}

// The flag governs only the log file: "second", sent after it is turned off, still reaches
// standard error but adds no line.
TEST_F(DebugLog, SysopNoticeGoesToStandardErrorAndToTheLogWhenOn) {
  kit::SysopNotice("no MSGTMP in /bbs/node1, nothing to do");
  DoorInfo.DebugLog = false;
  kit::SysopNotice("second");
  EXPECT_EQ(vm().dos.stderr_lines,
            (std::vector<std::string>{"no MSGTMP in /bbs/node1, nothing to do", "second"}));
  auto lines = bbstest::CrLfLines(vm().ReadFile("DOOR/DEBUG001.MXD"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(bbstest::kStampLength), "no MSGTMP in /bbs/node1, nothing to do");
}

// The stamp takes 27 characters, so 228 of the text fit: 27 + 228 = 255. The CR LF comes on top of
// that and is not counted.
TEST_F(DebugLog, LongTextIsCutSoTheLineHolds255Characters) {
  std::string text(228, 'a');
  text += std::string(22, 'z');  // 250 characters; the last 22 do not fit
  kit::LogDebug(text);
  auto lines = bbstest::CrLfLines(vm().ReadFile("DOOR/DEBUG001.MXD"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 255u);
  EXPECT_EQ(lines[0].substr(bbstest::kStampLength), std::string(228, 'a'));
}

// The file name is formed at each call, not once per run, so changing THISNODE sends the next line
// to another file. Leading zeros stay, and an empty value gives plain DEBUG.MXD.
TEST_F(DebugLog, NameFollowsThisNodeOfTheMoment) {
  kit::LogDebug("one");
  DoorInfo.THISNODE = "";  // "/N" alone
  kit::LogDebug("none");
  DoorInfo.THISNODE = "012";
  kit::LogDebug("twelve");
  EXPECT_EQ(bbstest::LogTexts(vm(), "DEBUG001.MXD"), std::vector<std::string>{"one"});
  EXPECT_EQ(bbstest::LogTexts(vm(), "DEBUG.MXD"), std::vector<std::string>{"none"});
  EXPECT_EQ(bbstest::LogTexts(vm(), "DEBUG012.MXD"), std::vector<std::string>{"twelve"});
}

// The log is best effort: a line that cannot be written is lost, the sysop
// is told once on standard error, and the run goes on.
TEST_F(DebugLog, LineThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
  struct Case {
    const char* name;
    const char* program_dir;
    std::uint16_t write_error;
    const char* told;  // after "cannot write the debug log " + the vm's root
  } cases[] = {
      {"a full disk", "C:\\DOOR\\", platform::kIoDiskWriteError,
       "/DOOR/DEBUG001.MXD (disk full); its lines are lost"},
      {"no such directory", "C:\\NOWHERE\\", 0,
       "/NOWHERE/DEBUG001.MXD (no such directory); its lines are lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins afresh, so the settings the fixture made have to be made again below.
    tvtest::ResetEverything();
    DoorInfo.ProgramDir = c.program_dir;
    DoorInfo.THISNODE = "001";
    DoorInfo.DebugLog = true;
    vm().dos.stderr_lines.clear();
    vm().WriteFile("DOOR/DEBUG001.MXD", " % the trail so far\r\n");
    // In the second case this is 0, meaning no fault: there the write fails only because the
    // directory does not exist.
    vm().faults.set_write_error(c.write_error);
    int code = kit::RunProgram([] {
      kit::LogDebug("lost");
      kit::SysopNotice("a notice");  // told, and lost from the log too
      // Ending with 3 shows that the failed writes did not turn into a run-time error, which would
      // give another code and set ErrorAddr.
      kit::EndRun(3);
    });
    vm().faults.set_write_error(0);
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(kit::g_run.ErrorAddr.set);
    // Two log lines fail but only the first failure is told; the notice itself still appears.
    EXPECT_EQ(vm().dos.stderr_lines,
              (std::vector<std::string>{"cannot write the debug log " + vm().root() + c.told,
                                        "a notice"}));
    EXPECT_EQ(vm().ReadFile("DOOR/DEBUG001.MXD"), " % the trail so far\r\n");
  }
}

// Processes sharing one real file: the host's DOS under the kit, in a
// temporary program directory, the rest of the machine virtual.
TEST_F(DebugLog, NodesWritingAtOnceNeverInterleaveTheirLines) {
  constexpr int kWriters = 4;
  constexpr int kLines = 300;
  std::string t = (std::filesystem::temp_directory_path() / "tvdebug.XXXXXX").string();
  // mkdtemp replaces the XXXXXX inside t, so dir may only be taken from t afterwards.
  ASSERT_NE(::mkdtemp(t.data()), nullptr);
  const std::filesystem::path dir = t;
  platform::HostDos host(platform::DosFs::ToDosForm((dir / "TVTAG").string()), {}, nullptr);
  // Installed before the forks, so that each child inherits the real file system.
  platform::Install(
      platform::Machine{&host, &vm().fossil, &vm().video, &vm().multiplex, &vm().console});
  DoorInfo.ProgramDir = platform::DosFs::ToDosForm(dir.string()) + "\\";
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it never runs the parent's remaining checks or the
    // fixture's teardown.
    if (pid == 0) {
      int failed = 0;
      for (int i = 0; i < kLines; ++i) {
        std::string text = "writer " + std::to_string(w) + " line " + std::to_string(i) + " " +
                           std::string(150, static_cast<char>('a' + w));
        // RunProgram turns an error into a non-zero code, and the OR keeps it through later
        // successful lines until the exit status.
        failed |= kit::RunProgram([&] { kit::LogDebug(text); });
      }
      ::_exit(failed);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The machine holds a pointer to the local host, so the virtual one goes back before host is
  // destroyed.
  vm().Install();
  auto texts = bbstest::LogTextsOf(tvtest::ReadFileBytes(dir / "DEBUG001.MXD"));
  std::filesystem::remove_all(dir);
  // Exactly 4 * 300 = 1200 lines, with all 1200 distinct texts found below, means that each was
  // written once and whole.
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(kWriters * kLines));
  std::set<std::string> seen(texts.begin(), texts.end());
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kLines; ++i)
      EXPECT_TRUE(seen.count("writer " + std::to_string(w) + " line " + std::to_string(i) + " " +
                             std::string(150, static_cast<char>('a' + w))))
          << w << " " << i;
}

}  // namespace
