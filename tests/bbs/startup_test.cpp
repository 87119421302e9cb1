// Kit start-up: the two stages, the command line, the environment, the
// kit's defaults with its exit procedure, file sharing and the idle release.
#include "kit/bbs/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/console/detect.h"
#include "kit/console/screen.h"
#include "kit/core/door_info.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/output.h"
#include "kit/io/status.h"
#include "tests/support/bbs_support.h"
#include "tests/support/vm_fixture.h"

namespace {

using kit::DoorInfo;

// Takes the kit's start-up apart on a virtual machine: the command line, the environment, the
// defaults and the idle release are called one by one, and StartKit runs both stages together as a
// program would. Tests set the parameters, variables and machine configuration first, then compare
// DoorInfo, the screen, the log and the recorded interrupts. The base stage has to come before the
// second one, which writes its log beside the program under the node number. State is global, so
// tests that loop over cases restore what an earlier case may have changed.
class Startup : public tvtest::VmTest {
 protected:
  // Both start-up stages inside a run; returns the exit code.
  int StartKit() {
    return kit::RunProgram([] {
      kit::KitBaseStartup();
      kit::KitStartup();
    });
  }
  // Compares the whole of AX, function and subfunction together, so other calls of function 44h
  // are not counted.
  int CountInt21(std::uint16_t ax) {
    int n = 0;
    for (const auto& r : vm().dos.int21_calls) n += r.ax == ax;
    return n;
  }
};

TEST_F(Startup, BaseStageSetsNodeAndProgramDir) {
  // Filled beforehand to show that the base stage clears what an earlier run left in DoorInfo.
  DoorInfo.RA200 = true;
  DoorInfo.BbsName = "x";
  kit::KitBaseStartup();
  EXPECT_EQ(DoorInfo.THISNODE, "001");
  EXPECT_EQ(DoorInfo.ProgramDir, "C:\\DOOR\\");
  EXPECT_FALSE(DoorInfo.RA200);
  EXPECT_TRUE(DoorInfo.BbsName.empty());

  vm().dos.program_path = "TVTAG.EXE";  // DOS gave no directory
  kit::KitBaseStartup();
  EXPECT_TRUE(DoorInfo.ProgramDir.empty());

  std::string dir = "C:\\" + std::string(63, 'D') + "\\";  // 67 characters: fits
  vm().dos.program_path = dir + "TVTAG.EXE";
  kit::KitBaseStartup();
  EXPECT_EQ(DoorInfo.ProgramDir, dir);
  vm().dos.program_path = "C:\\" + std::string(64, 'D') + "\\TVTAG.EXE";  // 68: not cut
  kit::KitBaseStartup();
  // Empty rather than the first 67 characters, which would name a different directory.
  EXPECT_TRUE(DoorInfo.ProgramDir.empty());
}

struct ParamCase {
  std::vector<std::string> params;
  const char* thisnode;
  bool debug;
};

// The switch letter may be in either case. One digit is padded with zeros, /N3 giving 003, and
// more than three are cut, /N1234 giving 123. A bare /N empties the node, and of two valid
// switches the later one wins.
TEST_F(Startup, CommandLineGivesNodeAndDebugSwitch) {
  const ParamCase cases[] = {
      {{}, "001", false},
      {{"/N3", "/DEBUG"}, "003", true},
      {{"/n7"}, "007", false},
      {{"/N12"}, "012", false},
      {{"/N1234"}, "123", false},
      {{"/N"}, "", false},
      // A sign or other characters make no node number: ignored, the node
      // stays as it was (the door notes the parameter as unknown).
      {{"/Node2"}, "001", false},
      {{"/N-7"}, "001", false},
      {{"/n+3"}, "001", false},
      {{"/N4", "/N 5"}, "004", false},
      {{"/debug"}, "001", true},
      {{"/Debug", "N4", "-N5"}, "001", false},
      {{"/N2", "/N9"}, "009", false},
  };
  for (const auto& c : cases) {
    // Parsing only ever turns the debug log on in these cases, so it is switched off by hand. The
    // node needs no such help: 001 in the case after the bare /N shows that parsing starts from
    // 001 itself.
    DoorInfo.DebugLog = false;
    vm().dos.params = c.params;
    kit::ParseCommandLine();
    EXPECT_EQ(DoorInfo.THISNODE, c.thisnode) << testing::PrintToString(c.params);
    EXPECT_EQ(DoorInfo.DebugLog, c.debug) << testing::PrintToString(c.params);
  }
}

TEST_F(Startup, NodeIsLoggedOnlyOnceTheDebugSwitchWasSeen) {
  kit::KitBaseStartup();
  // Parameters are taken from left to right, so the log is still off when /N3 is handled and the
  // node leaves no line.
  vm().dos.params = {"/N3", "/DEBUG"};
  kit::ParseCommandLine();
  EXPECT_FALSE(vm().FileExists("DOOR/DEBUG003.MXD"));
  vm().dos.params = {"/DEBUG", "/N3"};
  kit::ParseCommandLine();
  EXPECT_EQ(bbstest::LogTexts(vm(), "DEBUG003.MXD"), std::vector<std::string>{"GetThisNode = 003"});
}

TEST_F(Startup, EnvironmentSwitches) {
  struct Case {
    const char* mx_debug;  // nullptr: not set
    const char* outbuff;
    bool debug, buffering;
  } cases[] = {
      {nullptr, nullptr, false, false}, {"on", "On", true, true},  {"ON", "on", true, true},
      {"yes", " ON", false, false},     {"", "ON ", false, false}, {"On", "", true, false},
  };
  for (const auto& c : cases) {
    vm().dos.env.clear();
    if (c.mx_debug) vm().dos.env["MX_DEBUG"] = c.mx_debug;
    if (c.outbuff) vm().dos.env["OUTBUFF"] = c.outbuff;
    DoorInfo.DebugLog = false;
    // The two switches start on opposite sides because they behave differently: OUTBUFF decides
    // buffering both ways, so true must turn into false unless it says "on", while MX_DEBUG only
    // turns the log on. The whole value has to match in either case; " ON" with its blank does
    // not.
    DoorInfo.OutputBuffering = true;
    kit::GetEnvironment();
    EXPECT_EQ(DoorInfo.DebugLog, c.debug) << (c.mx_debug ? c.mx_debug : "unset");
    EXPECT_EQ(DoorInfo.OutputBuffering, c.buffering) << (c.outbuff ? c.outbuff : "unset");
    EXPECT_TRUE(DoorInfo.SemaphoreDir.empty());  // RASEM unset
  }
}

TEST_F(Startup, MxDebugOffKeepsTheCommandLineSwitch) {
  // In the full start-up the command line is read before the environment, so a value other than
  // "on" must not undo /DEBUG.
  vm().dos.env["MX_DEBUG"] = "off";
  DoorInfo.DebugLog = true;
  kit::GetEnvironment();
  EXPECT_TRUE(DoorInfo.DebugLog);
}

TEST_F(Startup, SemaphoreDirectoryIsTestedAndEndsInABackslash) {
  vm().MakeDir("RA/SEM");
  vm().dos.env["RASEM"] = "C:\\RA\\SEM\\";
  kit::GetEnvironment();
  EXPECT_EQ(DoorInfo.SemaphoreDir, "C:\\RA\\SEM\\");
  vm().dos.env["RASEM"] = "C:\\RA\\SEM";
  kit::GetEnvironment();
  EXPECT_EQ(DoorInfo.SemaphoreDir, "C:\\RA\\SEM\\");
  // An empty value counts as not set and also clears the directory found by the call before.
  vm().dos.env["RASEM"] = "";
  kit::GetEnvironment();
  EXPECT_TRUE(DoorInfo.SemaphoreDir.empty());
}

TEST_F(Startup, SemaphoreDirectoryThatCannotBeEnteredEndsTheStartupWithCode6) {
  vm().dos.env["RASEM"] = "C:\\RA\\NONE\\";
  EXPECT_EQ(StartKit(), kit::kExitDirectoryError);
  EXPECT_EQ(bbstest::ScreenLines(vm()),
            (std::vector<std::string>{"A Directory Change error has occured trying to locate",
                                      "C:\\RA\\NONE"}));
  // The sysop, who may have no screen, is told which directory and why.
  ASSERT_EQ(vm().dos.stderr_lines.size(), 1u);
  // The path in the middle belongs to the host machine, so only the beginning and the end of the
  // line are compared.
  const std::string& told = vm().dos.stderr_lines[0];
  EXPECT_TRUE(told.starts_with("cannot enter the directory /") &&
              told.ends_with("/RA/NONE (no such directory); ending as a directory error"))
      << told;
  EXPECT_TRUE(vm().fossil.calls.empty());  // nobody's port was touched
}

TEST_F(Startup, WholeStartupWithNodeAndDebugLeavesItsTrailBesideTheProgram) {
  vm().dos.params = {"/N3", "/DEBUG"};
  vm().clock.Set(2026, 12, 22, 2, 12, 0, 0);
  // A do-nothing procedure that can be recognised later. The start-up must put KitExitProc in its
  // place and keep this one in SavedExitProc, or exit procedures set earlier would be lost.
  kit::Hook before = [] {};
  kit::g_run.ExitProc = before;
  bool chained = false;
  int code = kit::RunProgram([&] {
    kit::KitBaseStartup();
    kit::KitStartup();
    // Looked at while the program is still running, as the chain of interest is the one the
    // start-up leaves behind.
    chained = kit::g_run.ExitProc == kit::KitExitProc && kit::g_fossil.SavedExitProc == before;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(chained);
  EXPECT_EQ(DoorInfo.THISNODE, "003");
  EXPECT_TRUE(DoorInfo.DebugLog);
  std::string log = vm().ReadFile("DOOR/DEBUG003.MXD");
  EXPECT_EQ(log.substr(0, bbstest::kStampLength), " % 12-22-26  02:12:00.00   ");
  EXPECT_EQ(
      bbstest::LogTexts(vm(), "DEBUG003.MXD"),
      (std::vector<std::string>{
          "GetEnvironment Begin", "GetEnvironment End", "InitVideo Begin", "Get_Video_Mode Begin",
          "Get_Video_Mode End - 3", "EGAVGASystem Begin", "VGA Detected", "Color Video Detected",
          "InitVideo End", "Detected DOS V6.22", "Checking For DesqView", "InitMubrix Begin",
          "InitMubrix End", "Mubrix Unit Initialization Complete"}));
  // The last lines come after the notice's pause of two seconds.
  auto lines = bbstest::CrLfLines(log);
  EXPECT_EQ(lines.back().substr(0, bbstest::kStampLength), " % 12-22-26  02:12:02.00   ");
  EXPECT_EQ(bbstest::ScreenLines(vm()),
            std::vector<std::string>{"Debugging Log enabled - DEBUG003.MXD"});
  EXPECT_EQ(vm().console.total_delay_ms(), 2000u);
  EXPECT_FALSE(vm().FileExists("NODE/DEBUG003.MXD"));
}

TEST_F(Startup, WithoutDebugNothingIsWrittenOrShown) {
  EXPECT_EQ(StartKit(), 0);
  EXPECT_TRUE(vm().ListDir("DOOR").empty());
  EXPECT_TRUE(bbstest::ScreenLines(vm()).empty());
  EXPECT_EQ(vm().console.total_delay_ms(), 0u);
}

TEST_F(Startup, InitMubrixSetsTheKitDefaults) {
  // Node, SemaphoreDir and OutputBuffering belong to the earlier stages and must survive. The
  // fields after them are moved off their defaults, so that the checks below prove InitMubrix
  // writes them.
  DoorInfo.Node = "7";
  DoorInfo.SemaphoreDir = "C:\\SEM\\";
  DoorInfo.OutputBuffering = true;
  kit::g_status.StatusTop[3] = "old";
  kit::g_status.StatusBottom[9] = "old";
  kit::g_screen.ExplodeDelay = 0;
  kit::g_fossil.KeepPortActive = false;
  kit::g_fossil.IgnoreCarrier = true;
  kit::g_output.CurrentFore = 3;
  vm().clock.Set(1995, 3, 14, 9, 5, 3);
  kit::InitMubrix();
  EXPECT_TRUE(DoorInfo.LocalMode);
  EXPECT_TRUE(DoorInfo.ReadExitInfo);
  EXPECT_TRUE(DoorInfo.UseDorinfo1);
  EXPECT_TRUE(DoorInfo.ShowSysopWindow);
  EXPECT_TRUE(DoorInfo.Snoop);
  EXPECT_FALSE(DoorInfo.Ansi);
  EXPECT_EQ(DoorInfo.TimeLeft, 5);
  EXPECT_EQ(DoorInfo.InactivityMinutes, 5);
  EXPECT_EQ(DoorInfo.InactivityLeft, 5);
  EXPECT_EQ(DoorInfo.ScreenLines, 24);
  EXPECT_EQ(DoorInfo.StatusPage, 1);
  EXPECT_EQ(DoorInfo.StartDate, "03-14-95");
  EXPECT_EQ(DoorInfo.StartTime, "09:05:03");
  // Idle time goes to the time slice release from the start, while the exit and tick hooks get a
  // procedure that does nothing.
  EXPECT_EQ(DoorInfo.IdleHook, &kit::ReleaseTimeSlice);
  EXPECT_EQ(DoorInfo.OnExitHook, &kit::EmptyProcedure);
  EXPECT_EQ(DoorInfo.OnTickHook, &kit::EmptyProcedure);
  EXPECT_EQ(kit::g_screen.ExplodeDelay, 100);
  EXPECT_TRUE(kit::g_fossil.KeepPortActive);
  EXPECT_FALSE(kit::g_fossil.IgnoreCarrier);
  EXPECT_EQ(kit::g_output.CurrentFore, 15);
  EXPECT_TRUE(kit::g_status.StatusTop[3].empty());
  EXPECT_TRUE(kit::g_status.StatusBottom[9].empty());
  // Left as the earlier stages gave them.
  EXPECT_EQ(DoorInfo.Node, "7");
  EXPECT_EQ(DoorInfo.SemaphoreDir, "C:\\SEM\\");
  EXPECT_TRUE(DoorInfo.OutputBuffering);
  // No RunProgram surrounds this call, so the exit procedure is dropped by hand and cannot run in
  // a later test.
  kit::g_run.ExitProc = nullptr;
}

TEST_F(Startup, FileSharingIsSetWhenShareOrNetwareAnswers) {
  struct Case {
    std::uint8_t dos_major;
    bool share, netware, loaded;
  } cases[] = {{6, true, false, true},
               {6, false, false, false},
               {6, false, true, true},
               {2, true, false, false}};
  for (const auto& c : cases) {
    // The start-up runs once per case on the same machine, so kit state and recorded calls are
    // cleared first; otherwise the count of 440Bh calls would add up over the cases.
    tvtest::ResetEverything();
    vm().dos.int21_calls.clear();
    vm().dos.config.dos_major = c.dos_major;
    vm().dos.config.netware = c.netware;
    vm().multiplex.config.share = c.share;
    EXPECT_EQ(StartKit(), 0);
    // SHARE or NetWare alone is enough, but under DOS 2 the answer of SHARE does not count.
    EXPECT_EQ(DoorInfo.ShareLoaded, c.loaded) << int(c.dos_major) << c.share << c.netware;
    // Function 440Bh sets how DOS retries a locked file. It must be called exactly once when
    // sharing was found and not at all otherwise.
    ASSERT_EQ(CountInt21(0x440B), c.loaded ? 1 : 0);
    for (const auto& r : vm().dos.int21_calls) {
      if (r.ax != 0x440B) continue;
      EXPECT_EQ(r.cx, 10);  // pause count
      EXPECT_EQ(r.dx, 8);   // retry count
    }
    // The shared file mode is expected in all four cases, also where no sharing was found.
    EXPECT_EQ(kit::g_startup.FileMode, kit::kSharedFileMode);
  }
}

TEST_F(Startup, TimeSliceGoesToDesqviewOrWindowsAndOs2OrNowhere) {
  // The last two numbers are the calls expected of each interrupt. DESQview gets INT 15h and no
  // INT 2Fh; without it, majors 6 and 20 get INT 2Fh, 20 being what OS/2 2.x reports, and major 4
  // gets neither.
  struct Case {
    std::uint8_t dos_major;
    bool desqview;
    int int15, int2f;
  } cases[] = {{6, false, 0, 1}, {5, true, 1, 0}, {4, false, 0, 0}, {20, false, 0, 1}};
  for (const auto& c : cases) {
    tvtest::ResetEverything();
    vm().dos.config.dos_major = c.dos_major;
    // The start-up does not run here, so the detection result is written straight into the record.
    kit::g_detect.DesqviewPresent = c.desqview;
    vm().multiplex.int15_calls.clear();
    vm().multiplex.int2f_calls.clear();
    std::int64_t before = vm().clock.millis();
    kit::ReleaseTimeSlice();
    ASSERT_EQ(static_cast<int>(vm().multiplex.int15_calls.size()), c.int15);
    ASSERT_EQ(static_cast<int>(vm().multiplex.int2f_calls.size()), c.int2f);
    if (c.int15) {
      // 1000h is the call by which a program gives up its time slice to DESQview.
      EXPECT_EQ(vm().multiplex.int15_calls[0].ax, 0x1000);
    }
    if (c.int2f) {
      // 1680h is the matching call for Windows and OS/2.
      EXPECT_EQ(vm().multiplex.int2f_calls[0].ax, 0x1680);
    }
    // Nothing comes: INT 15h waits one timer tick, INT 2Fh until the kit's
    // watch has something to do (CX), the next minute here.
    std::int64_t waited = c.int15 ? platform::kTimerTickMs : 0;
    if (c.int2f) {
      waited = vm().multiplex.int2f_calls[0].cx;
      EXPECT_GT(waited, 0);
    }
    // In the case with no multitasker waited stays 0, so the release must return without moving
    // the clock.
    EXPECT_EQ(vm().clock.millis() - before, waited);
  }
}

TEST_F(Startup, FileExistsFindsDirectoriesHiddenFilesAndWildcards) {
  vm().WriteFile("NODE/TAGLINES.TXT", "x");
  vm().WriteFile("NODE/.hidden", "x");
  vm().MakeDir("NODE/SUB");
  EXPECT_TRUE(kit::FileExists("taglines.txt"));
  // The star stands for LINES and the question mark for the X of TAGLINES.TXT.
  EXPECT_TRUE(kit::FileExists("TAG*.T?T"));
  // A directory counts as existing, so a true answer does not promise something that can be opened
  // as a file.
  EXPECT_TRUE(kit::FileExists("SUB"));
  EXPECT_TRUE(kit::FileExists("C:\\NODE"));
  EXPECT_TRUE(kit::FileExists(".hidden"));
  EXPECT_FALSE(kit::FileExists("TAG*.DAT"));
  EXPECT_FALSE(kit::FileExists("MSGTMP"));
  // A missing directory within a full path is a plain false, not a directory error that ends the
  // program.
  EXPECT_FALSE(kit::FileExists("C:\\NONE\\TAGLINES.TXT"));
}

}  // namespace
