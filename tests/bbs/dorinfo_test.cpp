// DORINFO1.DEF and EXITINFO.BBS into DoorInfo, the closing steps of
// GetDorinfo, and the debug trail a sysop reads when a door does not start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/bbs/dropfile.h"
#include "kit/bbs/startup.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "platform/dosfs.h"
#include "tests/support/bbs_support.h"
#include "tests/support/vm_fixture.h"

namespace {

using kit::DoorInfo;

// Joins lines with the given line end.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  // The last line gets its line end too; a test that needs a file without a final one cuts it off
  // itself.
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

// Lines ending in LF and CR LF by turns.
std::string MixedLines(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) s += lines[i] + (i % 2 ? "\n" : "\r\n");
  return s;
}

// Twelve lines, with line n at index n-1. Tests copy the list and change entries by index: 2 is
// the sysop's last name, 3 the port, 6 and 7 the caller's names, 9 graphics, 10 the security level
// and 11 the time left.
const std::vector<std::string> kDorinfo = {"my bbs",           "JOHN", "SYSOP", "COM2",
                                           "2400 BAUD,N,8,1",  " 0",   "jane",  "DOE",
                                           "Springfield, USA", "1",    "100",   "45"};

// Takes flag bytes A and D and the screen lines word; B is fixed at FFh and C at 0, so a mix-up of
// neighbouring flag bytes shows. The marks 55h and AAh in the first and last byte show whether the
// whole record was read.
std::string ExitInfo(std::uint8_t a, std::uint8_t d, std::uint16_t lines) {
  bbstest::Record r(kit::kExitInfoSize);
  r.Byte(0, 0x55).Byte(677, a).Byte(678, 0xFF).Byte(679, 0).Byte(680, d).Word(723, lines);
  r.Byte(kit::kExitInfoSize - 1, 0xAA);
  return r.bytes;
}

class Dorinfo : public tvtest::VmTest {
 protected:
  Dorinfo() {
    kit::RunProgram([] {
      kit::KitBaseStartup();
      kit::KitStartup();
    });
    // Tests that want EXITINFO.BBS turn this on again themselves; left on without that file, the
    // run would end with kExitNoExitInfo.
    DoorInfo.ReadExitInfo = false;  // as the tagline door sets it
  }
  // Returns the exit code of the run. The node parameter holds two characters, so "123" comes
  // through as "12".
  int Read(const kit::Text<2>& node = "1", const kit::Text<255>& path = ".\\") {
    return kit::RunProgram([&] { kit::GetDorinfo(node, path); });
  }
  void Debug() {
    DoorInfo.DebugLog = true;
    // A fixed clock makes the stamp in the log predictable: these values come out as "03-14-95
    // 09:05:03.42".
    vm().clock.Set(1995, 3, 14, 9, 5, 3, 42);
  }
};

TEST_F(Dorinfo, FillsTheCallerAndLineFieldsWithTheWholeTrail) {
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(kDorinfo));
  Debug();
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(DoorInfo.Node, "1");
  // Three treatments of case meet here: the BBS name is upper-cased, the separate first and last
  // names stay as the file has them, and only the joined full names are proper-cased.
  EXPECT_EQ(DoorInfo.BbsName, "MY BBS");
  EXPECT_EQ(DoorInfo.SysopFirstName, "JOHN");
  EXPECT_EQ(DoorInfo.SysopLastName, "SYSOP");
  EXPECT_EQ(DoorInfo.SysopName, "John Sysop");
  EXPECT_FALSE(DoorInfo.LocalMode);
  // COM2 is stored as 1, counted from 0; the trail below shows it as 2 again.
  EXPECT_EQ(DoorInfo.ComPort, 1);
  EXPECT_EQ(DoorInfo.BaudString, "2400 BAUD,N,8,1");
  EXPECT_EQ(DoorInfo.UserFirstName, "jane");
  EXPECT_EQ(DoorInfo.UserLastName, "DOE");
  EXPECT_EQ(DoorInfo.UserName, "Jane Doe");
  EXPECT_EQ(DoorInfo.Location, "Springfield, USA");
  EXPECT_TRUE(DoorInfo.Ansi);
  EXPECT_EQ(DoorInfo.SecurityLevel, 100);
  EXPECT_EQ(DoorInfo.TimeLeft, 45);
  EXPECT_EQ(DoorInfo.ExitPath, ".\\");
  EXPECT_EQ(DoorInfo.ExitInfoFileName, ".\\exitinfo.bbs");
  EXPECT_TRUE(DoorInfo.OnlineMessageFileName.empty());
  EXPECT_EQ(DoorInfo.FlagsA, "");  // EXITINFO.BBS was not read
  EXPECT_EQ(DoorInfo.ScreenLines, 24);
  EXPECT_EQ(vm().fossil.flow_control_calls, 1u);  // hardware flow control selected

  auto raw = bbstest::CrLfLines(vm().ReadFile("DOOR/DEBUG001.MXD"));
  ASSERT_FALSE(raw.empty());
  // The stamp is checked on this one raw line. LogTexts gives the entries without it, so the trail
  // below compares the texts alone.
  EXPECT_EQ(raw[0], " % 03-14-95  09:05:03.42   Searching For .\\dorinfo1.def");
  EXPECT_EQ(bbstest::LogTexts(vm()),
            (std::vector<std::string>{"Searching For .\\dorinfo1.def", "Reading Dorinfo",
                                      "Calling GetSysDir", "RA200 not true...",
                                      "Back from GetSysDir", "Message name = ", "RA200 not true...",
                                      "Comm Port : 2", "GetDorinfo completed successfully!",
                                      "RA200 not true...", "RA200 not true..."}));
}

TEST_F(Dorinfo, WithExitInfoReadsFlagsAndScreenLinesWithTheWholeTrail) {
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(kDorinfo));
  // Bit 0 of a flag byte is the first character and bit 7 the last, so 01h reads "X-------" and
  // 80h "-------X". Of the word 0132h only the low byte 32h counts, which makes 50 screen lines.
  vm().WriteFile("NODE/EXITINFO.BBS", ExitInfo(0x01, 0x80, 0x0132));
  DoorInfo.ReadExitInfo = true;
  DoorInfo.ShowSysopWindow = false;
  DoorInfo.OutputBuffering = true;
  Debug();
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(DoorInfo.FlagsA, "X-------");
  EXPECT_EQ(DoorInfo.FlagsB, "XXXXXXXX");
  EXPECT_EQ(DoorInfo.FlagsC, "--------");
  EXPECT_EQ(DoorInfo.FlagsD, "-------X");
  EXPECT_EQ(DoorInfo.ScreenLines, 0x32);  // the low byte of 132h
  EXPECT_EQ(DoorInfo.ExitInfoRecord[0], 0x55);
  EXPECT_EQ(DoorInfo.ExitInfoRecord[kit::kExitInfoSize - 1], 0xAA);
  EXPECT_EQ(DoorInfo.UserName, "Jane Doe");
  EXPECT_EQ(vm().fossil.flow_control_calls, 0u);  // OUTBUFF on: no flow control
  EXPECT_EQ(vm().ReadFile("NODE/EXITINFO.BBS"), ExitInfo(0x01, 0x80, 0x0132));  // not written
  EXPECT_EQ(bbstest::LogTexts(vm()),
            (std::vector<std::string>{
                "Searching For .\\dorinfo1.def", "Reading Dorinfo", "Searching for .\\exitinfo.bbs",
                "Reading EXITINFO.BBS", "Calling GetSysDir", "RA200 not true...",
                "Back from GetSysDir", "Message name = ", "RA200 not true...", "Comm Port : 2",
                "GetDorinfo completed successfully!", "RA200 not true...", "RA200 not true..."}));
}

TEST_F(Dorinfo, ScreenLinesZeroKeeps24) {
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(kDorinfo));
  // A record with 0 screen lines does not replace the 24 that also hold when EXITINFO.BBS isn't
  // read.
  vm().WriteFile("NODE/EXITINFO.BBS", ExitInfo(0, 0, 0));
  DoorInfo.ReadExitInfo = true;
  DoorInfo.ShowSysopWindow = false;
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(DoorInfo.ScreenLines, 24);
}

TEST_F(Dorinfo, LinuxLineEndsAndMixedCaseNamesReadTheSame) {
  struct Case {
    const char* dorinfo;
    const char* exitinfo;
    // The last case goes on after 1Ah, the DOS end-of-file mark in text files; what follows it
    // must not change the fields.
    std::string bytes;
  } cases[] = {
      {"DORINFO1.DEF", "EXITINFO.BBS", Lines(kDorinfo)},
      {"dorinfo1.def", "exitinfo.bbs", Lines(kDorinfo, "\n")},
      {"Dorinfo1.Def", "ExitInfo.Bbs", MixedLines(kDorinfo)},
      {"DORINFO1.DEF", "EXITINFO.BBS", Lines(kDorinfo, "\n") + "\x1A" + "junk\n"},
  };
  for (const auto& c : cases) {
    // The cases spell the file names differently. On a file system that tells case apart, the
    // files of the pass before would stay beside the new ones and could be read in their place.
    for (const std::string& name : vm().ListDir("NODE")) vm().Remove("NODE/" + name);
    vm().WriteFile(std::string("NODE/") + c.dorinfo, c.bytes);
    // 02h sets bit 1, the second character of FlagsA: "-X------".
    vm().WriteFile(std::string("NODE/") + c.exitinfo, ExitInfo(0x02, 0, 25));
    DoorInfo.ReadExitInfo = true;
    DoorInfo.ShowSysopWindow = false;
    ASSERT_EQ(Read(), 0) << c.dorinfo;
    EXPECT_EQ(DoorInfo.BbsName, "MY BBS") << c.dorinfo;
    EXPECT_EQ(DoorInfo.ComPort, 1) << c.dorinfo;
    EXPECT_EQ(DoorInfo.UserName, "Jane Doe") << c.dorinfo;
    EXPECT_EQ(DoorInfo.Location, "Springfield, USA") << c.dorinfo;
    EXPECT_EQ(DoorInfo.TimeLeft, 45) << c.dorinfo;
    EXPECT_EQ(DoorInfo.FlagsA, "-X------") << c.dorinfo;
    EXPECT_EQ(DoorInfo.ScreenLines, 25) << c.dorinfo;
  }
}

TEST_F(Dorinfo, FourLineFileLeavesTheRestEmpty) {
  vm().WriteFile("NODE/DORINFO1.DEF", Lines({"BBS", "A", "B", "COM1"}));
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(DoorInfo.ComPort, 0);
  EXPECT_TRUE(DoorInfo.BaudString.empty());
  EXPECT_TRUE(DoorInfo.UserName.empty());
  EXPECT_TRUE(DoorInfo.UserFirstName.empty());
  EXPECT_TRUE(DoorInfo.Location.empty());
  // Graphics are off only for a line that is exactly "0", so a missing line, read as empty, leaves
  // them on.
  EXPECT_TRUE(DoorInfo.Ansi);
  EXPECT_EQ(DoorInfo.SecurityLevel, 0);
  EXPECT_EQ(DoorInfo.TimeLeft, 0);
}

// A drop file that ends before its twelfth line is read all the same; the
// sysop learns of it on standard error.
TEST_F(Dorinfo, ShortOrEmptyFileIsToldOnStandardError) {
  const std::vector<std::string> four(kDorinfo.begin(), kDorinfo.begin() + 4);
  struct Case {
    // The second case lacks only the final line end: its twelfth line still counts and nothing is
    // told. In the cases with 1Ah the count stops at that mark, although twelve good lines follow
    // it.
    std::string bytes;
    const char* told;  // after the file's path; nullptr: nothing told
  } cases[] = {
      {Lines(kDorinfo), nullptr},
      {Lines(kDorinfo, "\n").substr(0, Lines(kDorinfo, "\n").size() - 1), nullptr},
      {Lines(four), " has 4 lines, not 12; the missing ones are taken as empty"},
      {Lines(four) + "\x1A" + Lines(kDorinfo),
       " has 4 lines, not 12; the missing ones are taken as empty"},
      {"", " is empty; every line of it is taken as empty"},
      {"\x1A" + Lines(kDorinfo), " is empty; every line of it is taken as empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // The whole list is compared below, so a notice left from an earlier case would fail the next
    // one.
    vm().dos.stderr_lines.clear();
    vm().WriteFile("NODE/DORINFO1.DEF", c.bytes);
    EXPECT_EQ(Read(), 0);
    std::vector<std::string> told;
    if (c.told) told.push_back(vm().node_dir() + "/DORINFO1.DEF" + c.told);
    EXPECT_EQ(vm().dos.stderr_lines, told);
  }
}

TEST_F(Dorinfo, PortLine) {
  struct Case {
    // The port is the number after COM less 1, kept in a byte: "COM10" gives 9, and a blank before
    // the digit does no harm. Where no number can be read, as in "COM2:" or "COMx", it is 0 less
    // 1, which wraps to 255. COM0 anywhere in the line means a local call and leaves the port
    // alone.
    const char* line;
    bool local;
    std::uint8_t port;  // 7: left as it was
  } cases[] = {{"COM2", false, 1},     {"COM0", true, 7},    {"COM2:", false, 255},
               {"  COM1  ", false, 0}, {"COM10", false, 9},  {"COM 3", false, 2},
               {"xCOM0y", true, 7},    {"COMx", false, 255}, {"", false, 255}};
  for (const auto& c : cases) {
    auto lines = kDorinfo;
    lines[3] = c.line;
    vm().WriteFile("NODE/DORINFO1.DEF", Lines(lines));
    // Both fields start with values the read has to change: no remote case expects port 7, and
    // LocalMode begins as the opposite of what is expected.
    DoorInfo.ComPort = 7;
    DoorInfo.LocalMode = !c.local;
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(DoorInfo.LocalMode, c.local) << "'" << c.line << "'";
    EXPECT_EQ(DoorInfo.ComPort, c.port) << "'" << c.line << "'";
  }
}

TEST_F(Dorinfo, NamesNumbersAndGraphicsLines) {
  auto lines = kDorinfo;
  lines[2] = "";          // no sysop last name
  lines[6] = "  mARY  ";  // trimmed on both sides
  lines[7] = "";          // no caller last name
  lines[9] = "0";
  // A dollar sign marks a hexadecimal number, as in Pascal: 1Fh is 31.
  lines[10] = "$1F";
  lines[11] = "70000";  // taken modulo 16 bits
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(lines));
  EXPECT_EQ(Read(), 0);
  // With no last name the full name ends after the first, without a trailing blank.
  EXPECT_EQ(DoorInfo.SysopName, "John");
  EXPECT_EQ(DoorInfo.UserFirstName, "mARY");
  EXPECT_EQ(DoorInfo.UserName, "Mary");
  EXPECT_FALSE(DoorInfo.Ansi);
  EXPECT_EQ(DoorInfo.SecurityLevel, 31);
  // 70000 less 65536 leaves 4464.
  EXPECT_EQ(DoorInfo.TimeLeft, static_cast<std::int16_t>(70000 & 0xFFFF));

  lines[9] = "00";  // only exactly "0" means no graphics
  // Text after the digits spoils the whole number, so the level becomes 0 and not 12.
  lines[10] = "12 levels";
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(lines));
  EXPECT_EQ(Read(), 0);
  EXPECT_TRUE(DoorInfo.Ansi);
  EXPECT_EQ(DoorInfo.SecurityLevel, 0);
}

TEST_F(Dorinfo, LongLinesAreCutAndFieldsKeepTheirMaximum) {
  auto lines = kDorinfo;
  lines[0] = std::string(300, 'b');
  lines[6] = std::string(40, 'q');
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(lines));
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(DoorInfo.BbsName, std::string(255, 'B'));
  EXPECT_EQ(DoorInfo.UserFirstName, std::string(35, 'q'));
  EXPECT_EQ(DoorInfo.SysopFirstName, "JOHN");  // the next line is line 2
  EXPECT_EQ(DoorInfo.TimeLeft, 45);
}

TEST_F(Dorinfo, NodeArgumentAndPath) {
  vm().MakeDir("BBS");
  vm().WriteFile("BBS/DORINFO12.DEF", Lines(kDorinfo));
  // With this off the node number goes into the file name, dorinfo12.def; with it on, further
  // down, the name is dorinfo1.def even for node 12.
  DoorInfo.UseDorinfo1 = false;
  Debug();
  EXPECT_EQ(Read("123", "C:\\BBS\\"), 0);
  EXPECT_EQ(DoorInfo.Node, "12");
  EXPECT_EQ(DoorInfo.ExitPath, "C:\\BBS\\");
  EXPECT_EQ(DoorInfo.ExitInfoFileName, "C:\\BBS\\exitinfo.bbs");
  // A path without its closing backslash gets one, so ExitPath comes out the same as for the call
  // above.
  EXPECT_EQ(Read("12", "C:\\BBS"), 0);
  EXPECT_EQ(DoorInfo.ExitPath, "C:\\BBS\\");
  auto trail = bbstest::LogTexts(vm());
  ASSERT_FALSE(trail.empty());
  EXPECT_EQ(trail[0], "Searching For C:\\BBS\\dorinfo12.def");
  std::string here;
  platform::dos().CurrentDir(0, here);
  // CurrentDir gives the path without a leading backslash, so one is put in front for the
  // comparison.
  EXPECT_EQ("\\" + here, "\\NODE");  // back where it was

  vm().WriteFile("NODE/DORINFO1.DEF", Lines(kDorinfo));
  DoorInfo.UseDorinfo1 = true;
  EXPECT_EQ(Read("12", ""), 0);  // no path: the current directory
  EXPECT_TRUE(DoorInfo.ExitPath.empty());
  EXPECT_EQ(DoorInfo.ExitInfoFileName, "exitinfo.bbs");
}

TEST_F(Dorinfo, MissingFilesEndTheRunWithTheirCodes) {
  Debug();
  EXPECT_EQ(Read(), kit::kExitNoDropFile);
  EXPECT_EQ(bbstest::LogTexts(vm()).back(), "Could not find .\\dorinfo1.def");

  // The drop file is looked for first, so it must exist before a missing EXITINFO.BBS can be what
  // ends the run.
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(kDorinfo));
  DoorInfo.ReadExitInfo = true;
  EXPECT_EQ(Read(), kit::kExitNoExitInfo);
  EXPECT_EQ(bbstest::LogTexts(vm()).back(), "Could not find .\\exitinfo.bbs");
  // These endings are planned exits with a code of their own. A run-time error, as in the next
  // test, would have set ErrorAddr.
  EXPECT_FALSE(kit::g_run.ErrorAddr.set);

  DoorInfo.LocalMode = true;
  EXPECT_EQ(Read("1", "C:\\NOWHERE\\"), kit::kExitDirectoryError);
}

TEST_F(Dorinfo, ShortOrRefusedExitInfoIsARunTimeError) {
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(kDorinfo));
  // One byte short of a full record is enough to fail the read; a partly filled record is not
  // accepted.
  vm().WriteFile("NODE/EXITINFO.BBS", ExitInfo(0, 0, 0).substr(0, kit::kExitInfoSize - 1));
  DoorInfo.ReadExitInfo = true;
  EXPECT_EQ(Read(), platform::kIoReadPastEof);
  EXPECT_TRUE(kit::g_run.ErrorAddr.set);
  EXPECT_EQ(kit::g_run.ExitCode, platform::kIoReadPastEof);

  vm().Remove("NODE/EXITINFO.BBS");
  vm().MakeDir("NODE/EXITINFO.BBS");  // found, cannot be opened
  // The run returns the DOS error as converted by RunTimeExitCode, while g_run.ExitCode keeps the
  // plain error number.
  EXPECT_EQ(Read(), kit::RunTimeExitCode(platform::kDosAccessDenied));
  EXPECT_EQ(kit::g_run.ExitCode, platform::kDosAccessDenied);
  EXPECT_TRUE(kit::g_run.ErrorAddr.set);
}

TEST_F(Dorinfo, OnlineMessageNameForRemoteAccessAndQuickBbs) {
  vm().MakeDir("RA/SEM");
  vm().MakeDir("QBBS");
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(kDorinfo));
  vm().dos.env["RA"] = "C:\\RA";
  // The value doesn't matter for the name of the software: that the variable is set is enough for
  // "ProBoard", even with RA set and RA200 on.
  vm().dos.env["PROBOARD"] = "x";
  DoorInfo.RA200 = true;
  DoorInfo.MultiNode = true;
  DoorInfo.SemaphoreDir = "C:\\RA\\SEM\\";
  DoorInfo.THISNODE = "003";
  Debug();
  EXPECT_EQ(Read(), 0);
  // THISNODE "003" becomes a plain 3 in the RemoteAccess name, while the QuickBBS name below pads
  // it to two digits, node03.dat.
  EXPECT_EQ(DoorInfo.OnlineMessageFileName, "C:\\RA\\SEM\\node3.ra");
  EXPECT_EQ(DoorInfo.BbsSoftware, "ProBoard");  // the last one set wins
  EXPECT_EQ(
      bbstest::LogTexts(vm(), "DEBUG003.MXD"),
      (std::vector<std::string>{"Searching For .\\dorinfo1.def", "Reading Dorinfo",
                                "Assigning Online Message Name for RA 2.00", "Calling GetSysDir",
                                "RA200 still true...", "Back from GetSysDir", "Calling GetNode",
                                "GetNode - THISNODE = 003", "Shortcut - Leaving GetNode",
                                "Message name = C:\\RA\\SEM\\node3.ra", "RA200 still true...",
                                "Comm Port : 2", "GetDorinfo completed successfully!",
                                "RA200 still true...", "RA200 still true..."}));

  // Without a semaphore directory the file goes into the directory the RA variable names, with the
  // missing backslash added.
  DoorInfo.SemaphoreDir.clear();
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(DoorInfo.OnlineMessageFileName, "C:\\RA\\node3.ra");

  DoorInfo.RA200 = false;
  DoorInfo.QBBS276 = true;
  vm().dos.env["QUICK"] = "C:\\QBBS\\";
  // PROBOARD would win over QUICK and has to go first. RA stays set, so this also shows that QUICK
  // wins over RA.
  vm().dos.env.erase("PROBOARD");
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(DoorInfo.OnlineMessageFileName, "C:\\QBBS\\node03.dat");
  EXPECT_EQ(DoorInfo.BbsSoftware, "QuickBBS");
}

TEST_F(Dorinfo, MissingBbsVariableSwitchesMultiNodeOffWithAWarning) {
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(kDorinfo));
  DoorInfo.RA11 = true;
  DoorInfo.MultiNode = true;
  // Clears the screen so that the two warning lines are the only text ScreenLines can find
  // afterwards.
  vm().console.ResetScreen();
  EXPECT_EQ(Read(), 0);
  // The missing variable doesn't end the run. Both switches are turned off instead, and the online
  // message name stays empty.
  EXPECT_FALSE(DoorInfo.RA11);
  EXPECT_FALSE(DoorInfo.MultiNode);
  EXPECT_TRUE(DoorInfo.OnlineMessageFileName.empty());
  EXPECT_EQ(bbstest::ScreenLines(vm()),
            (std::vector<std::string>{"\xFE WARNING!  Environment Variable RA is not set.",
                                      "\xFE Multi-Node FUNCTIONs have been disabled!"}));
  EXPECT_TRUE(DoorInfo.BbsSoftware.empty());
}

}  // namespace

namespace {

// Adds nothing to the fixture; the tests under this name get the started kit and Read from
// Dorinfo.
class DorinfoClosing : public Dorinfo {};

TEST_F(DorinfoClosing, SysopWindowNeedsExitInfoAndStatusLineItsSwitch) {
  vm().WriteFile("NODE/DORINFO1.DEF", Lines(kDorinfo));
  // Written for every case, because those with exitinfo on would otherwise end with
  // kExitNoExitInfo before the closing steps.
  vm().WriteFile("NODE/EXITINFO.BBS", ExitInfo(0, 0, 0));
  struct Case {
    bool show, exitinfo, status;
  } cases[] = {
      {true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}};
  for (const auto& c : cases) {
    vm().console.ResetScreen();
    DoorInfo.ShowSysopWindow = c.show;
    DoorInfo.ReadExitInfo = c.exitinfo;
    DoorInfo.StatusLine = c.status;
    // The window is recognised by the time it takes and not by its text: if the console's total
    // delay grows during Read, it was shown. This works only while nothing else in the run waits.
    std::uint64_t before = vm().console.total_delay_ms();
    ASSERT_EQ(Read(), 0);
    bool window = vm().console.total_delay_ms() > before;  // the window stays for a moment
    // The status line counts as shown when either of the two bottom rows holds anything but 80
    // blanks.
    bool status = vm().console.RowText(24) != std::string(80, ' ') ||
                  vm().console.RowText(25) != std::string(80, ' ');
    EXPECT_EQ(window, c.show && c.exitinfo) << c.show << c.exitinfo;
    EXPECT_EQ(status, c.status) << c.status;
  }
}

}  // namespace
