// Directories, the BBS system directory and USERON.BBS in its four layouts,
// with records built byte by byte.
#include "kit/bbs/node.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/bbs/dropfile.h"
#include "kit/bbs/startup.h"
#include "kit/core/door_info.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "platform/virtual/faulty_dos.h"
#include "tests/support/bbs_support.h"
#include "tests/support/vm_fixture.h"

namespace {

using bbstest::Record;
using kit::DoorInfo;

// Exercises the location of directories, the choice of the BBS system directory and the reading of
// USERON.BBS on a virtual machine with its own files, environment and faults. The fixture first
// runs both start-up stages, then makes the directories the tests visit. A test picks a record
// layout by setting a version flag in DoorInfo, with RA or QUICK naming the directory, before it
// calls the kit. GetSysDir turns those into a path, LineInfo reads one record found there, and
// MaxNodes and GetNode build on LineInfo. Calls expected to end the program go through Run, which
// hands back the exit code.
class Node : public tvtest::VmTest {
 protected:
  Node() {
    kit::RunProgram([] {
      kit::KitBaseStartup();
      kit::KitStartup();
    });
    vm().MakeDir("BBS/SUB");
    vm().MakeDir("RA/SEM");
  }
  // Drive 0 means the current drive to DOS, and the answer comes without its leading backslash, so
  // one is put in front to match NodeDir.
  std::string Here() {
    std::string dir;
    platform::dos().CurrentDir(0, dir);
    return "\\" + dir;
  }
  std::string NodeDir() { return "\\NODE"; }
  // Runs `body`; returns the exit code.
  int Run(const std::function<void()>& body) { return kit::RunProgram(body); }
};

// The result is the given text with one closing backslash: a final slash of either kind is
// replaced, a missing one is added, and the rest keeps its case and its inner slashes. So
// "c:/bbs/sub/" becomes "c:/bbs/sub\", and an empty name becomes "\".
TEST_F(Node, LocateDirTestsAndRestoresTheCurrentDirectory) {
  struct Case {
    std::string dir, result;
  } cases[] = {
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"C:\\BBS", "C:\\BBS\\"},
      {"c:/bbs/sub/", "c:/bbs/sub\\"},
      {"..\\BBS\\SUB", "..\\BBS\\SUB\\"},
      {".\\", ".\\"},
      {"", "\\"},
      {"\\", "\\"},
      {"\\BBS", "\\BBS\\"},
      {"/BBS/", "/BBS\\"},
      {"D:\\BBS", "D:\\BBS\\"},  // D: is the disk's root too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit::LocateDir(c.dir), c.result) << c.dir;
    // The directory is tested by going there, so the way back matters as much as the result. Drive
    // 2 is C:, counted from A: as 0, and it must be current again even after the D: case.
    EXPECT_EQ(Here(), NodeDir()) << c.dir;
    EXPECT_EQ(platform::dos().CurrentDrive(), 2) << c.dir;
  }
}

TEST_F(Node, LocateDirFailureShowsTheDirectoryAndEndsWithCode6) {
  DoorInfo.DebugLog = true;
  vm().console.ResetScreen();
  EXPECT_EQ(Run([] { kit::LocateDir("D:\\NO\\SUCH\\"); }), kit::kExitDirectoryError);
  // The message names the directory without the trailing backslash it was passed with.
  EXPECT_EQ(bbstest::ScreenLines(vm()),
            (std::vector<std::string>{"A Directory Change error has occured trying to locate",
                                      "D:\\NO\\SUCH"}));
  // The low four bits of an attribute are the foreground colour; the mask leaves the background
  // and blink bits out of the comparison.
  EXPECT_EQ(vm().console.AttrAt(1, 1) & 0x0F, 15);  // white, then light green
  EXPECT_EQ(vm().console.AttrAt(1, 2) & 0x0F, 10);
  EXPECT_EQ(vm().console.total_delay_ms(), 4000u);  // 2000 more with the debug log on
  EXPECT_EQ(bbstest::LogTexts(vm()).back(), "Error Locating : D:\\NO\\SUCH");
  EXPECT_EQ(platform::dos().CurrentDrive(), 2);
  EXPECT_EQ(Here(), NodeDir());
}

// A directory the machine cannot name is never taken for another: testing
// one from there, or finding a relative name missing there, ends with 6 and
// a line for the sysop. What is found there is still found, and names that
// do not depend on it still answer.
TEST_F(Node, ACurrentDirectoryThatCannotBeToldEndsWithCode6) {
  vm().WriteFile("NODE/MSGTMP", "m");
  auto& faults = vm().faults;
  // The fault is set for the very next DOS call and still holds for both runs below.
  faults.Schedule(platform::DosFault::UntoldDir(faults.calls() + 1));
  EXPECT_EQ(kit::LocateDir(""), "\\");  // changes nothing, so asks nothing
  // Case does not count and a trailing dot only means an empty extension, so this finds MSGTMP.
  EXPECT_TRUE(kit::FileExists("MsgTmp."));
  EXPECT_FALSE(kit::FileExists("C:\\NODE\\NOSUCH"));
  vm().console.ResetScreen();
  EXPECT_EQ(Run([] { kit::LocateDir("C:\\BBS"); }), kit::kExitDirectoryError);
  EXPECT_EQ(bbstest::ScreenLines(vm()),
            (std::vector<std::string>{"A Directory Change error has occured trying to locate",
                                      "C:\\BBS"}));
  EXPECT_EQ(Run([] { kit::FileExists("Dorinfo1.def"); }), kit::kExitDirectoryError);
  // One line from each of the two runs above.
  ASSERT_EQ(vm().dos.stderr_lines.size(), 2u);
  EXPECT_EQ(vm().dos.stderr_lines[0].find("cannot tell the current directory"), 0u);
}

// The file tests live below the screen (kit/core); the start-up gives them
// the directory error, so their end shows it on the caller's screen as
// LocateDir's does.
TEST_F(Node, AFileTestThatEndsAsADirectoryErrorShowsIt) {
  const std::function<void()> tests[] = {
      [] { kit::FileExists("Dorinfo1.def"); },
      [] { kit::CheckFileIo(platform::kDosAccessDenied); },
  };
  auto& faults = vm().faults;
  faults.Schedule(platform::DosFault::UntoldDir(faults.calls() + 1));
  for (const auto& test : tests) {
    vm().console.ResetScreen();
    const std::uint64_t before = vm().console.total_delay_ms();
    EXPECT_EQ(Run(test), kit::kExitDirectoryError);
    EXPECT_EQ(
        bbstest::ScreenLines(vm()),
        (std::vector<std::string>{"A Directory Change error has occured trying to locate", "."}));
    // The delay counter runs on across the cases, hence the difference. With the debug log off the
    // pause is the plain 2000 ms.
    EXPECT_EQ(vm().console.total_delay_ms() - before, 2000u);
  }
}

TEST_F(Node, SysDirWithoutBbsSwitchIsTheCurrentDirectory) {
  vm().console.ResetScreen();
  EXPECT_EQ(kit::GetSysDir(), ".\\");
  EXPECT_TRUE(bbstest::ScreenLines(vm()).empty());
  vm().dos.env["RA"] = "C:\\RA";
  DoorInfo.RA11 = true;
  // The variable counts once a RemoteAccess flag is set, and its missing closing backslash is
  // added on the way through.
  EXPECT_EQ(kit::GetSysDir(), "C:\\RA\\");
  vm().dos.env["QUICK"] = "C:\\BBS\\";
  DoorInfo.QBBS275 = true;  // QUICK wins over RA
  EXPECT_EQ(kit::GetSysDir(), "C:\\BBS\\");
}

TEST_F(Node, MissingVariableWarnsAndSwitchesMultiNodeOff) {
  struct Case {
    bool ra, qbbs;
    const char* warning;
  } cases[] = {
      {true, false, "\xFE WARNING!  Environment Variable RA is not set."},
      {false, true, "\xFE WARNING!  Environment Variable QUICK is not set."},
      {true, true, "\xFE WARNING!  Environment Variable QUICK RA is not set."},
  };
  for (const auto& c : cases) {
    vm().console.ResetScreen();
    // GetSysDir clears these flags when it warns, so they have to be set afresh for each case.
    DoorInfo.RA200 = c.ra;
    DoorInfo.QBBS280 = c.qbbs;
    DoorInfo.MultiNode = true;
    std::uint64_t before = vm().console.total_delay_ms();
    EXPECT_EQ(kit::GetSysDir(), ".\\");
    EXPECT_EQ(
        bbstest::ScreenLines(vm()),
        (std::vector<std::string>{c.warning, "\xFE Multi-Node FUNCTIONs have been disabled!"}));
    EXPECT_EQ(vm().console.AttrAt(1, 2), 0x8D);  // light magenta, blinking
    EXPECT_EQ(vm().console.total_delay_ms() - before, 2000u);
    // With the version flags gone, a later call takes the quiet path to the current directory and
    // does not warn again.
    EXPECT_FALSE(DoorInfo.RA200 || DoorInfo.QBBS280 || DoorInfo.MultiNode);
  }
}

// A variable that is set but points nowhere does not fall back to the current directory as an
// unset one does: the program ends.
TEST_F(Node, BbsVariableNamingAMissingDirectoryEndsWithCode6) {
  vm().dos.env["RA"] = "C:\\NORA";
  DoorInfo.RA200 = true;
  EXPECT_EQ(Run([] { kit::GetSysDir(); }), kit::kExitDirectoryError);
}

// USERON.BBS records of each layout for the caller list `names`, line n on record n.
std::string Ra200Useron(const std::vector<std::string>& names) {
  std::string file;
  for (std::size_t i = 0; i < names.size(); ++i)
    file += Record(214).Text(0, names[i]).Byte(72, static_cast<std::uint8_t>(i + 1)).bytes;
  return file;
}

TEST_F(Node, RemoteAccess200Record) {
  vm().dos.env["RA"] = "C:\\RA\\";
  DoorInfo.RA200 = true;
  DoorInfo.SemaphoreDir = "C:\\RA\\SEM\\";
  Record line2(214);
  line2.Text(0, "JOHN SMITH")
      .Text(36, "Johnny")
      .Byte(72, 2)
      .Word(73, 0x1234)
      .Text(75, "Upstairs")
      .Byte(101, 3)
      .Byte(102, 0x4B);  // bits 0, 1, 3, 6
  Record line3(214);
  line3.Text(0, "AWAY USER").Byte(72, 3).Byte(101, 255).Text(103, "Away");
  Record line4(214);
  line4.Byte(101, 8).Byte(102, 0x04);
  vm().WriteFile("RA/USERON.BBS", Record(214).bytes + line2.bytes + line3.bytes + line4.bytes);
  vm().WriteFile("RA/SEM/NODE2.RA", "hello");

  kit::LineRecord r;
  kit::LineInfo(r, 2);
  EXPECT_EQ(r.Name, "JOHN SMITH");
  EXPECT_EQ(r.SecondName, "Johnny");
  EXPECT_EQ(r.Line, 2);
  EXPECT_EQ(r.LineWord, 0x1234);
  EXPECT_EQ(r.LineText, "Upstairs");
  // Status code 3 gives a text padded with blanks to ten characters.
  EXPECT_EQ(r.StatusText, "Door      ");
  EXPECT_TRUE(r.Attr0);
  EXPECT_TRUE(r.Attr1);
  EXPECT_FALSE(r.Attr2);
  EXPECT_EQ(r.Attr3, 1);
  EXPECT_TRUE(r.Attr6);
  EXPECT_TRUE(r.MessageWaiting);

  kit::LineInfo(r, 3);
  // Code 255 stands for a text of the user's own, taken from byte 103 of the record rather than
  // from the fixed list.
  EXPECT_EQ(r.StatusText, "Away");
  EXPECT_FALSE(r.Attr6);
  EXPECT_FALSE(r.MessageWaiting);

  kit::LineInfo(r, 4);
  EXPECT_TRUE(r.StatusText.empty());  // code 8 has no text
  EXPECT_TRUE(r.Attr2);
  EXPECT_EQ(r.Attr3, 0);

  kit::LineInfo(r, 5);  // beyond the end: the defaults
  EXPECT_EQ(r.Line, -1);
  EXPECT_TRUE(r.Name.empty());
  EXPECT_TRUE(r.Attr6);
}

TEST_F(Node, RemoteAccess11Record) {
  vm().dos.env["RA"] = "C:\\RA";
  DoorInfo.RA11 = true;
  Record a(104), b(104), c(104);
  // In this layout byte 101 goes whole into Attr3, byte 102 is the status code and byte 103 holds
  // the attribute bits. In the 214-byte layout the code is at 101 and the bits are at 102.
  a.Text(0, "ANN").Byte(72, 1).Text(75, "Front").Byte(101, 0x42).Byte(102, 4).Byte(103, 0x01);
  b.Text(0, "BOB").Byte(72, 2).Byte(102, 6);
  c.Text(0, "CY").Byte(72, 3).Byte(102, 7);
  vm().WriteFile("RA/USERON.BBS", a.bytes + b.bytes + c.bytes);
  kit::LineRecord r;
  kit::LineInfo(r, 1);
  EXPECT_EQ(r.Name, "ANN");
  EXPECT_EQ(r.LineText, "Front");
  EXPECT_EQ(r.Attr3, 0x42);
  EXPECT_EQ(r.StatusText, "Sysop Chat");
  EXPECT_TRUE(r.Attr0);
  EXPECT_FALSE(r.Attr6);
  kit::LineInfo(r, 2);
  EXPECT_TRUE(r.StatusText.empty());
  // Attr6 comes from status code 6 here, since the attribute byte of this record is zero. Code 7
  // below sets neither the text nor the flag.
  EXPECT_TRUE(r.Attr6);
  kit::LineInfo(r, 3);  // RA 1.1x knows codes 0 to 5 only
  EXPECT_TRUE(r.StatusText.empty());
  EXPECT_FALSE(r.Attr6);
}

TEST_F(Node, QuickBbs276And275Records) {
  vm().dos.env["QUICK"] = "C:\\BBS";
  DoorInfo.QBBS276 = true;
  Record q(113);
  q.Text(0, "QUINN").Text(36, "Q").Byte(72, 1).Word(73, 7).Byte(101, 0x99).Byte(103, 12);
  vm().WriteFile("BBS/USERON.BBS", q.bytes);
  // An empty file is enough, as only its presence counts. QuickBBS names carry the line number in
  // two digits and, with no semaphore directory set, are looked for in the system directory.
  vm().WriteFile("BBS/NODE01.DAT", "");
  kit::LineRecord r;
  kit::LineInfo(r, 1);
  EXPECT_EQ(r.Name, "QUINN");
  EXPECT_EQ(r.SecondName, "Q");
  EXPECT_EQ(r.LineWord, 7);
  EXPECT_EQ(r.Attr3, 0x99);
  EXPECT_EQ(r.StatusText, "FileSearch");
  EXPECT_FALSE(r.Attr6);
  EXPECT_TRUE(r.MessageWaiting);

  // The 276 flag is dropped before the 275 one is set, so that the next file is read in records of
  // 66 bytes instead of 113.
  DoorInfo.QBBS276 = false;
  DoorInfo.QBBS275 = true;
  Record n(66), empty(66);
  n.Text(0, std::string(35, 'N')).Byte(36, 1).Word(37, 0xBEEF).Text(39, "Room").Byte(65, 5);
  n.Byte(0, 200);  // a length byte beyond the field is cut to it
  vm().WriteFile("BBS/USERON.BBS", n.bytes + empty.bytes);
  kit::LineInfo(r, 1);
  EXPECT_EQ(r.Name, std::string(35, 'N'));
  // This layout has room for a single name, so the second name repeats it.
  EXPECT_EQ(r.SecondName, std::string(35, 'N'));
  EXPECT_EQ(r.Line, 1);
  EXPECT_EQ(r.LineWord, 0xBEEF);
  EXPECT_EQ(r.LineText, "Room");
  EXPECT_EQ(r.Attr3, 5);
  EXPECT_TRUE(r.StatusText.empty());
  EXPECT_FALSE(r.Attr6);
  EXPECT_TRUE(r.MessageWaiting);
  kit::LineInfo(r, 2);
  EXPECT_TRUE(r.Attr6);  // nobody on the line
  EXPECT_FALSE(r.MessageWaiting);
}

TEST_F(Node, MaxNodesCountsWholeRecords) {
  vm().dos.env["RA"] = "C:\\RA";
  DoorInfo.RA200 = true;
  DoorInfo.DebugLog = true;
  EXPECT_EQ(kit::MaxNodes(), -1);  // no USERON.BBS
  // The file is 4 * 214 + 100 = 956 bytes long; the 100 left over make no whole record and are not
  // counted.
  vm().WriteFile("RA/USERON.BBS", Ra200Useron({"A", "B", "C", "D"}) + std::string(100, 'x'));
  EXPECT_EQ(kit::MaxNodes(), 4);
  // The log also holds the lines of the first, failed call, so only the last four are compared.
  // They show that MaxNodes calls LineInfo once on its way.
  auto trail = bbstest::LogTexts(vm());
  EXPECT_EQ(std::vector<std::string>(trail.end() - 4, trail.end()),
            (std::vector<std::string>{"MaxNodes Begin", "LineInfo Begin", "MaxNodes = 4",
                                      "MaxNodes End"}));
}

TEST_F(Node, GetNodeShortcutAndDefaults) {
  struct Case {
    const char* thisnode;
    bool ra200, multinode;
    std::int16_t node;
  } cases[] = {{"003", false, false, 3}, {"001", false, false, 1}, {"001", true, false, 1},
               {"ab", false, false, 1},  {"", false, false, 1},    {"ab", true, true, -1}};
  vm().dos.env["RA"] = "C:\\RA";
  // Without multi-node the number comes straight from THISNODE, and text that is no number gives
  // 1. Only the last case turns to USERON.BBS, which does not exist here, hence -1.
  for (const auto& c : cases) {
    DoorInfo.THISNODE = c.thisnode;
    DoorInfo.RA200 = c.ra200;
    DoorInfo.MultiNode = c.multinode;
    EXPECT_EQ(kit::GetNode(), c.node) << c.thisnode;
  }
}

TEST_F(Node, GetNodeFindsTheCallerInUseronWithAccentsFolded) {
  vm().dos.env["RA"] = "C:\\RA";
  DoorInfo.RA200 = true;
  DoorInfo.MultiNode = true;
  DoorInfo.DebugLog = true;
  DoorInfo.UserName =
      "Jos\x82 Garc\xA1"
      "a";  // José García
  vm().WriteFile("RA/USERON.BBS", Ra200Useron({"ANN", "BOB", "JOS\x90 GARCIA", "DEE"}));
  EXPECT_EQ(kit::GetNode(), 3);
  EXPECT_EQ(
      bbstest::LogTexts(vm()),
      (std::vector<std::string>{"GetNode - THISNODE = 001", "Checking UserOn.BBS", "MaxNodes Begin",
                                "LineInfo Begin", "MaxNodes = 4", "MaxNodes End", "LineInfo Begin",
                                "LineInfo Begin", "LineInfo Begin"}));
  DoorInfo.UserName = "Nobody";
  EXPECT_EQ(kit::GetNode(), -1);
}

TEST_F(Node, UnknownCallerGivesNodeMinusOneInTheMessageName) {
  vm().dos.env["RA"] = "C:\\RA";
  DoorInfo.RA11 = true;
  DoorInfo.MultiNode = true;
  // One record of zeros is a line with nobody on it, so the search has something to read but finds
  // no match.
  vm().WriteFile("RA/USERON.BBS", std::string(104, '\0'));
  // The seventh line gives the caller's name. No record holds it, so the -1 goes into the message
  // file name as it is, minus sign included.
  vm().WriteFile("NODE/DORINFO1.DEF", "B\r\nS\r\nO\r\nCOM0\r\n\r\n\r\nStranger\r\n");
  DoorInfo.ReadExitInfo = false;
  EXPECT_EQ(Run([] { kit::GetDorinfo("1", ""); }), 0);
  EXPECT_EQ(DoorInfo.OnlineMessageFileName, "C:\\RA\\node-1.ra");
}

}  // namespace
