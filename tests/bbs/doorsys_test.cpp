// DOOR.SYS in its three layouts: how line 1 picks the layout, the port rules
// of each, the name split, and the debug trail of the branch.
#include "kit/bbs/doorsys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/bbs/dropfile.h"
#include "kit/bbs/startup.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "tests/bbs/bbs_support.h"
#include "tests/support/vm_fixture.h"

namespace {

using kit::DoorInfo;

// The end is added after the last line as well, so the file never stops in the middle of a line.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

// A GAP/PCBoard DOOR.SYS: port, speed, name, location, security, minutes, graphics.
std::vector<std::string> Gap(const std::string& port) {
  // Lines the test has no value for hold "x", so a field read from the wrong line shows up at
  // once. The colon in the port argument is what marks this layout.
  std::vector<std::string> l(21, "x");
  l[0] = port;
  l[4] = "19200";
  l[9] = "JOHN SMITH";
  l[10] = "Tulsa, OK";
  l[14] = "50";
  l[18] = "33";
  l[19] = "GR";
  return l;
}

std::vector<std::string> Ra200(const std::string& port) {
  // Similar positions to the GAP layout, but 31 lines and a port without a colon. The name is in
  // small letters to show that it is not re-cased, and the security level is written in
  // hexadecimal.
  std::vector<std::string> l(31, "x");
  l[0] = port;
  l[1] = "38400";
  l[9] = "mary jones";
  l[10] = "Leeds";
  l[14] = "$20";
  l[18] = "20";
  l[19] = "GR";
  return l;
}

std::vector<std::string> Ra111(const std::string& port) {
  return {"PETER PAN", port, "2400", "15", "G", "ignored"};
}

// Fresh puts the kit in its starting state for DOOR.SYS, Read writes the file and runs GetDorinfo
// over it, and the tests compare DoorInfo and the debug trail. The builders above supply one valid
// file per layout, which single tests then alter by line index. Debug has to follow Fresh, because
// Fresh resets the settings and removes the log.
class DoorSys : public tvtest::VmTest {
 protected:
  DoorSys() { Fresh(); }
  // The kit just started, set for DOOR.SYS, and no debug log yet.
  void Fresh() {
    tvtest::ResetEverything();
    kit::RunProgram([] {
      kit::KitBaseStartup();
      kit::KitStartup();
    });
    DoorInfo.UseDoorSys = true;
    DoorInfo.ReadExitInfo = false;
    // A value that no drop file here would produce, so ExpectFixedTexts can tell whether DOOR.SYS
    // handling touched the path.
    DoorInfo.ExitPath = "C:\\KEPT\\";
    // The startup may have logged already; removing the file lets tests count trail entries from
    // index 0.
    vm().Remove("DOOR/DEBUG001.MXD");
  }
  int Read(const std::vector<std::string>& lines, const std::string& end = "\r\n",
           const kit::Text<255>& path = "") {
    vm().WriteFile("NODE/DOOR.SYS", Join(lines, end));
    return kit::RunProgram([&] { kit::GetDorinfo("1", path); });
  }
  void Debug() {
    DoorInfo.DebugLog = true;
    vm().clock.Set(1995, 3, 14, 9, 5, 3, 42);
  }
  void ExpectFixedTexts() {
    // None of these come from the file: the three layouts all end with the same BBS and sysop
    // names.
    EXPECT_EQ(DoorInfo.BbsName, "BBS");
    EXPECT_EQ(DoorInfo.SysopName, "Sysop");
    EXPECT_EQ(DoorInfo.SysopFirstName, "Sysop");
    EXPECT_TRUE(DoorInfo.SysopLastName.empty());
    EXPECT_EQ(DoorInfo.ExitPath, "C:\\KEPT\\");  // DOOR.SYS leaves it alone
  }
};

// These steps follow the reading of the file in the same way for all three layouts, so tests spell
// out just the head of the trail and the port line.
const std::vector<std::string> kClosingTrail = {"Calling GetSysDir", "RA200 not true...",
                                                "Back from GetSysDir",
                                                "Message name = ", "RA200 not true..."};

// head is taken by value and extended: first the lines of the layout, then the common closing
// steps, then the port line and the end.
std::vector<std::string> Trail(std::vector<std::string> head, const char* port) {
  head.insert(head.end(), kClosingTrail.begin(), kClosingTrail.end());
  for (const char* t :
       {port, "GetDorinfo completed successfully!", "RA200 not true...", "RA200 not true..."})
    head.emplace_back(t);
  return head;
}

TEST_F(DoorSys, GapPcBoardLayoutInBothLineEnds) {
  for (const char* end : {"\r\n", "\n"}) {
    Fresh();
    Debug();
    ASSERT_EQ(Read(Gap("COM2:"), end), 0);
    ExpectFixedTexts();
    EXPECT_FALSE(DoorInfo.LocalMode);
    EXPECT_EQ(DoorInfo.ComPort, 1);
    EXPECT_EQ(DoorInfo.BaudString, "19200 BAUD,N,8,1");
    // This layout puts the name in proper case, so "JOHN SMITH" is stored as "John Smith" and the
    // parts are split from the changed form.
    EXPECT_EQ(DoorInfo.UserName, "John Smith");
    EXPECT_EQ(DoorInfo.UserFirstName, "John");
    EXPECT_EQ(DoorInfo.UserLastName, " Smith");
    EXPECT_EQ(DoorInfo.Location, "Tulsa, OK");
    EXPECT_EQ(DoorInfo.SecurityLevel, 50);
    EXPECT_EQ(DoorInfo.TimeLeft, 33);
    EXPECT_TRUE(DoorInfo.Ansi);
    auto raw = bbstest::CrLfLines(vm().ReadFile("DOOR/DEBUG001.MXD"));
    ASSERT_FALSE(raw.empty());
    // The stamp is checked on one raw line; the comparison of the whole trail below works on the
    // texts without it.
    EXPECT_EQ(raw[0], " % 03-14-95  09:05:03.42   Door.Sys is a GAP/PCBoard Style");
    EXPECT_EQ(
        bbstest::LogTexts(vm()),
        Trail({"Door.Sys is a GAP/PCBoard Style", "Succesfully read Door.Sys"}, "Comm Port : 2"));
  }
}

TEST_F(DoorSys, RemoteAccess200LayoutWithItsTrail) {
  for (const char* end : {"\r\n", "\n"}) {
    Fresh();
    Debug();
    ASSERT_EQ(Read(Ra200("COM1"), end), 0);
    ExpectFixedTexts();
    EXPECT_FALSE(DoorInfo.LocalMode);
    EXPECT_EQ(DoorInfo.ComPort, 0);
    EXPECT_EQ(DoorInfo.BaudString, "38400 BAUD,N,8,1");
    // Unlike in the GAP layout the name is taken over unchanged, in the full name and in both
    // parts.
    EXPECT_EQ(DoorInfo.UserName, "mary jones");  // as is
    EXPECT_EQ(DoorInfo.UserFirstName, "mary");
    EXPECT_EQ(DoorInfo.UserLastName, " jones");
    EXPECT_EQ(DoorInfo.Location, "Leeds");
    // "$20" is read as hexadecimal, 2 * 16 = 32, whereas the plain "20" of the minutes line stays
    // 20.
    EXPECT_EQ(DoorInfo.SecurityLevel, 32);
    EXPECT_EQ(DoorInfo.TimeLeft, 20);
    EXPECT_TRUE(DoorInfo.Ansi);
    EXPECT_EQ(bbstest::LogTexts(vm()),
              Trail({"Door.Sys is RemoteAccess 2.00 Style", "Port : |COM1|", "Err  : 0",
                     "Succesfully read Door.Sys"},
                    "Comm Port : 1"));
  }
}

TEST_F(DoorSys, RemoteAccess111LayoutWithItsTrail) {
  for (const char* end : {"\r\n", "\n"}) {
    Fresh();
    Debug();
    ASSERT_EQ(Read(Ra111("3"), end), 0);
    ExpectFixedTexts();
    EXPECT_FALSE(DoorInfo.LocalMode);
    // The port line is a bare number counted from one: "3" becomes port 2 and is logged as 3
    // again.
    EXPECT_EQ(DoorInfo.ComPort, 2);
    EXPECT_EQ(DoorInfo.BaudString, "2400 BAUD,N,8,1");
    EXPECT_EQ(DoorInfo.UserName, "Peter Pan");
    // This layout has no such lines, so location and security get fixed values instead of anything
    // from the file.
    EXPECT_EQ(DoorInfo.Location, "Unknown");
    EXPECT_EQ(DoorInfo.SecurityLevel, 0);
    EXPECT_EQ(DoorInfo.TimeLeft, 15);
    EXPECT_TRUE(DoorInfo.Ansi);
    EXPECT_EQ(bbstest::LogTexts(vm()), Trail({"Door.Sys is RemoteAccess 1.11 Style", "Port : |3|",
                                              "Succesfully read Door.Sys"},
                                             "Comm Port : 3"));
  }
}

TEST_F(DoorSys, FirstLinePicksTheLayoutAndItsPortRule) {
  struct Case {
    std::vector<std::string> lines;
    const char* style;  // the layout's log line
    bool local;
    std::uint8_t port;  // 9: left as it was
    std::vector<std::string> port_log;
  } cases[] = {
      {Gap("COM2:"), "Door.Sys is a GAP/PCBoard Style", false, 1, {}},
      {Gap("COM0:"), "Door.Sys is a GAP/PCBoard Style", true, 9, {}},
      {Gap("COM3:19200"), "Door.Sys is a GAP/PCBoard Style", false, 2, {}},
      {Gap("XCOM0:"),
       "Door.Sys is RemoteAccess 1.11 Style",
       true,
       0,
       {"Port : |x|", "Error Converting Port Number : 1", "Local Mode"}},
      {Ra200("COM1"),
       "Door.Sys is RemoteAccess 2.00 Style",
       false,
       0,
       {"Port : |COM1|", "Err  : 0"}},
      {Ra200("COM0"),
       "Door.Sys is RemoteAccess 2.00 Style",
       true,
       255,
       {"Port : |COM0|", "Local Mode", "Err  : 0"}},
      {Ra200("COMx"),
       "Door.Sys is RemoteAccess 2.00 Style",
       true,
       255,
       {"Port : |COMx|", "Local Mode", "Err  : 0"}},
      {Ra111("COM10:"),
       "Door.Sys is RemoteAccess 1.11 Style",
       true,
       0,
       {"Port : |COM10:|", "Error Converting Port Number : 1", "Local Mode"}},
      {Ra111("0"), "Door.Sys is RemoteAccess 1.11 Style", true, 0, {"Port : |0|", "Local Mode"}},
      {Ra111("x"),
       "Door.Sys is RemoteAccess 1.11 Style",
       true,
       0,
       {"Port : |x|", "Error Converting Port Number : 1", "Local Mode"}},
      {Ra111("2"), "Door.Sys is RemoteAccess 1.11 Style", false, 1, {"Port : |2|"}},
  };
  // 'COM10:' has no ':' in fifth place and is longer than four characters.
  cases[7].lines[0] = "COM10:";
  cases[7].lines[1] = "COM10:";
  cases[3].lines[1] = "x";
  for (const auto& c : cases) {
    Fresh();
    // Port 9 and the opposite of the expected mode are planted first, so a branch that sets
    // nothing cannot pass by luck.
    DoorInfo.ComPort = 9;
    DoorInfo.LocalMode = !c.local;
    DoorInfo.DebugLog = true;
    ASSERT_EQ(Read(c.lines), 0) << c.lines[0];
    EXPECT_EQ(DoorInfo.LocalMode, c.local) << c.lines[0];
    EXPECT_EQ(DoorInfo.ComPort, c.port) << c.lines[0];
    auto trail = bbstest::LogTexts(vm());
    // The style line, the port lines and the success line are the minimum; without this check the
    // iterators below could run past the end.
    ASSERT_GE(trail.size(), 2 + c.port_log.size());
    EXPECT_EQ(trail[0], c.style) << c.lines[0];
    EXPECT_EQ(std::vector<std::string>(trail.begin() + 1, trail.begin() + 1 + c.port_log.size()),
              c.port_log)
        << c.lines[0];
    EXPECT_EQ(trail[1 + c.port_log.size()], "Succesfully read Door.Sys") << c.lines[0];
  }
}

TEST_F(DoorSys, NameSplitAndGraphicsLine) {
  // The split is at the first space after at least one character. "ANN MARIE LEE" gives "Ann" and
  // " Marie Lee"; with no space, or only a leading one as in " ALICE", the whole name goes into
  // both first and last name.
  struct Case {
    const char* name;
    const char *user, *first, *last;
  } names[] = {{"JOHN SMITH", "John Smith", "John", " Smith"},
               {"Sysop", "Sysop", "Sysop", "Sysop"},
               {" ALICE", " Alice", " Alice", " Alice"},
               {"ANN MARIE LEE", "Ann Marie Lee", "Ann", " Marie Lee"}};
  for (const auto& c : names) {
    auto lines = Gap("COM1:");
    lines[9] = c.name;
    ASSERT_EQ(Read(lines), 0);
    EXPECT_EQ(DoorInfo.UserName, c.user) << c.name;
    EXPECT_EQ(DoorInfo.UserFirstName, c.first) << c.name;
    EXPECT_EQ(DoorInfo.UserLastName, c.last) << c.name;
  }
  // Graphics are on when the line begins with GR: "GRAPHICS" counts, " GR" with its leading blank
  // does not.
  for (auto [graphics, ansi] :
       {std::pair{"NG", false}, {"GR", true}, {" GR", false}, {"GRAPHICS", true}, {"", false}}) {
    auto lines = Gap("COM1:");
    lines[19] = graphics;
    ASSERT_EQ(Read(lines), 0);
    EXPECT_EQ(DoorInfo.Ansi, ansi) << "'" << graphics << "'";
  }
}

TEST_F(DoorSys, ShortGapFileReadsMissingLinesAsEmpty) {
  auto lines = Gap("COM1:");
  // Twelve lines still include the name at index 9, but not security, minutes and graphics at 14,
  // 18 and 19, which must read as 0, 0 and off.
  lines.resize(12);
  ASSERT_EQ(Read(lines), 0);
  EXPECT_EQ(DoorInfo.SecurityLevel, 0);
  EXPECT_EQ(DoorInfo.TimeLeft, 0);
  EXPECT_FALSE(DoorInfo.Ansi);
  EXPECT_EQ(DoorInfo.UserName, "John Smith");
}

TEST_F(DoorSys, BadTimeIsLoggedWithItsPosition) {
  auto lines = Ra200("COM2");
  lines[18] = "20m";
  Debug();
  ASSERT_EQ(Read(lines), 0);
  // A number with trailing text is rejected as a whole: "20m" gives 0 minutes, not 20.
  EXPECT_EQ(DoorInfo.TimeLeft, 0);
  auto trail = bbstest::LogTexts(vm());
  ASSERT_GE(trail.size(), 3u);
  // Third entry, after the style and port lines. The value is the position of the bad character,
  // the 'm' in third place.
  EXPECT_EQ(trail[2], "Err  : 3");
}

TEST_F(DoorSys, PathAndMissingFile) {
  vm().MakeDir("BBS/NODE1");
  // The name on disk has mixed case while the kit looks for door.sys, and the path uses slashes:
  // the file must be found all the same.
  vm().WriteFile("BBS/NODE1/Door.Sys", Join(Gap("COM4:"), "\n"));
  Debug();
  EXPECT_EQ(kit::RunProgram([] { kit::GetDorinfo("1", "C:/BBS/NODE1/"); }), 0);
  EXPECT_EQ(DoorInfo.ComPort, 3);
  auto trail = bbstest::LogTexts(vm());
  ASSERT_FALSE(trail.empty());
  // The closing slash of the path is replaced by a backslash, while the slashes inside it stay as
  // given.
  EXPECT_EQ(trail[0], "Looking for C:/BBS/NODE1\\door.sys");

  // The log of the first run is removed so that the second trail can be compared whole. Without a
  // path there is no "Looking for" line, and the message names just the file.
  vm().Remove("DOOR/DEBUG001.MXD");
  EXPECT_EQ(kit::RunProgram([] { kit::GetDorinfo("1", ""); }), kit::kExitNoDropFile);
  EXPECT_EQ(bbstest::LogTexts(vm()), std::vector<std::string>{"Could not find door.sys"});
}

}  // namespace
