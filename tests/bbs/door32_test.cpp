// DOOR32.SYS: its eleven lines into DoorInfo, the comm types and handles,
// what a short or wrong file tells the sysop, the node number, and the
// caller's handle handed to the FOSSIL (also from a DOOR32.SYS beside
// another drop file).
#include "kit/bbs/door32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/bbs/dropfile.h"
#include "kit/bbs/startup.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "tests/support/bbs_support.h"
#include "tests/support/vm_fixture.h"

namespace {

using kit::DoorInfo;
using Handed = platform::VirtualFossil::Handed;

// The line end follows every line, the last one too, so an empty list gives an empty file and not
// one blank line. The empty-file test counts on that to get 0 lines read.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

// A telnet caller on handle 7 with ANSI, on node 3.
std::vector<std::string> Door32Lines(const std::string& comm = "2",
                                     const std::string& handle = "7") {
  return {comm, handle, "38400", "Mystic BBS v1.12", "17", "Jane van Dyke", "jvd", "100",
          "45", "1",    "3"};
}

// Tests call Start again for each case, so that DoorInfo, the notices and the recorded handles of
// one case don't reach the next. Files in the node directory are not part of that reset.
class Door32 : public tvtest::VmTest {
 protected:
  Door32() { Start(); }
  // The kit just started with these parameters, set for DOOR32.SYS.
  void Start(std::vector<std::string> params = {}) {
    tvtest::ResetEverything();
    // The parameters have to be in place before the kit starts below; the test with /N7 passes its
    // node number this way.
    vm().dos.params = std::move(params);
    vm().dos.stderr_lines.clear();
    vm().fossil.handed.clear();
    vm().fossil.Forget();
    kit::RunProgram([] {
      kit::KitBaseStartup();
      kit::KitStartup();
    });
    // Set after the startup run has ended, so nothing in that run can overwrite the choice. A test
    // that wants DORINFO1.DEF instead turns the switch off after Start.
    DoorInfo.UseDoor32 = true;
    DoorInfo.ReadExitInfo = false;
  }
  // Returns the exit code of the run: 0 when GetDorinfo came to its end, 4 when there is no drop
  // file.
  int Read(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    vm().WriteFile("NODE/DOOR32.SYS", Join(lines, end));
    return kit::RunProgram([] { kit::GetDorinfo("1", ""); });
  }
  // The drop file read, then its handle handed over as the door does it.
  int ReadAndHandOver(const std::vector<std::string>& lines) {
    // A failed read returns its own code and skips the hand-over, so a result of 0 means that both
    // runs went through.
    int rc = Read(lines);
    if (rc != 0) return rc;
    return kit::RunProgram([] { kit::HandOverDoor32Handle(""); });
  }
  const std::vector<std::string>& Notices() { return vm().dos.stderr_lines; }
};

TEST_F(Door32, ElevenLinesFillTheCallerAndLineFieldsInBothLineEnds) {
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    Start();
    DoorInfo.DebugLog = true;
    // Both logs start each pass empty. Otherwise the second pass would find the first one's lines
    // in them, and after.front() below would not be this pass's entry.
    vm().WriteFile("DOOR/DEBUG001.MXD", "");
    vm().WriteFile("DOOR/DEBUG003.MXD", "");
    ASSERT_EQ(Read(Door32Lines(), end), 0);
    EXPECT_FALSE(DoorInfo.LocalMode);
    // Ports count from 0 in DoorInfo and from 1 in the log, which is why the same port is "Comm
    // Port : 1" further down.
    EXPECT_EQ(DoorInfo.ComPort, 0);
    EXPECT_EQ(DoorInfo.BaudString, "38400 BAUD,N,8,1");
    EXPECT_EQ(DoorInfo.BbsName, "Mystic BBS v1.12");
    EXPECT_EQ(DoorInfo.SysopName, "Sysop");
    EXPECT_EQ(DoorInfo.UserName, "Jane van Dyke");  // as written, not proper-cased
    EXPECT_EQ(DoorInfo.UserFirstName, "Jane");
    // The name is split at its first space and the space stays with the second part: "Jane" and "
    // van Dyke" put together give the full name again.
    EXPECT_EQ(DoorInfo.UserLastName, " van Dyke");
    EXPECT_EQ(DoorInfo.Location, "Unknown");
    EXPECT_EQ(DoorInfo.SecurityLevel, 100);
    EXPECT_EQ(DoorInfo.TimeLeft, 45);
    EXPECT_TRUE(DoorInfo.Ansi);
    EXPECT_EQ(DoorInfo.THISNODE, "003");
    EXPECT_TRUE(Notices().empty());
    // The trail up to the node switch stays in the log so far; the closing
    // steps go on in the node's own.
    const auto before = bbstest::LogTexts(vm(), "DEBUG001.MXD");
    ASSERT_GE(before.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(before.end() - 5, before.end()),
              (std::vector<std::string>{"Reading Door32.Sys", "Comm Type : |2|", "Handle : |7|",
                                        "Node : |3|",
                                        "THISNODE = 003 from Door32.Sys: DEBUG003.MXD goes on"}));
    const auto after = bbstest::LogTexts(vm(), "DEBUG003.MXD");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "Successfully read Door32.Sys");
    EXPECT_NE(std::find(after.begin(), after.end(), "Comm Port : 1"), after.end());
  }
}

TEST_F(Door32, CommTypesAndHandlesDecideTheCallAndWhatIsHandedOver) {
  struct Case {
    const char* comm;
    const char* handle;
    // Only comm type 0 makes the call local. An unknown type such as "3" or "telnet" still counts
    // as a remote caller, but no handle is handed over and the sysop gets a notice.
    bool local;
    // Kind is the comm type and port is DoorInfo.ComPort, so {0, 2, 7} is telnet handle 7 on the
    // first port. 70000 is 65536 + 4464: without its high word it would arrive as 4464.
    std::vector<Handed> handed;  // to the FOSSIL: port, kind, handle
    const char* notice;          // "" for none
  } cases[] = {
      {"0", "0", true, {}, ""},
      {"1", "4", false, {{0, 1, 4}}, ""},
      {"2", "7", false, {{0, 2, 7}}, ""},
      {"2", "70000", false, {{0, 2, 70000}}, ""},  // CX takes the high word
      {"3", "7", false, {}, "DOOR32.SYS line 1 is \"3\", not a comm type"},
      {"telnet", "7", false, {}, "DOOR32.SYS line 1 is \"telnet\", not a comm type"},
      {"2", "", false, {}, "DOOR32.SYS line 2 is \"\", not the caller's handle"},
      {"2", "-1", false, {}, ""},  // none: the BBS relays the caller to standard I/O
      {"2", "-2", false, {}, "DOOR32.SYS line 2 is \"-2\", not the caller's handle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.comm) + " / " + c.handle);
    Start();
    ASSERT_EQ(ReadAndHandOver(Door32Lines(c.comm, c.handle)), 0);
    EXPECT_EQ(DoorInfo.LocalMode, c.local);
    // Stops the case on a wrong count, since the loop below indexes both lists up to
    // c.handed.size().
    ASSERT_EQ(vm().fossil.handed.size(), c.handed.size());
    for (std::size_t i = 0; i < c.handed.size(); ++i) {
      EXPECT_EQ(vm().fossil.handed[i].port, c.handed[i].port);
      EXPECT_EQ(vm().fossil.handed[i].kind, c.handed[i].kind);
      EXPECT_EQ(vm().fossil.handed[i].handle, c.handed[i].handle);
    }
    if (*c.notice) {
      ASSERT_EQ(Notices().size(), 1u);
      // Compares only the start of the notice: rfind from position 0 returns 0 just when the text
      // begins with c.notice. The comm type notice goes on with a list of the valid types.
      EXPECT_EQ(Notices()[0].rfind(c.notice, 0), 0u) << Notices()[0];
    } else {
      EXPECT_TRUE(Notices().empty());
    }
  }
}

TEST_F(Door32, EmulationAndNameFallback) {
  const std::pair<const char*, bool> emulations[] = {
      {"0", false}, {"1", true}, {"2", true}, {"3", true}, {"4", true}, {"5", false}, {"", false}};
  for (auto [emulation, ansi] : emulations) {
    Start();
    auto lines = Door32Lines();
    lines[9] = emulation;
    ASSERT_EQ(Read(lines), 0);
    EXPECT_EQ(DoorInfo.Ansi, ansi) << emulation;
  }
  // No real name: the handle stands in; no BBS name: "BBS".
  Start();
  auto lines = Door32Lines();
  lines[5] = "  ";
  lines[3] = "";
  ASSERT_EQ(Read(lines), 0);
  EXPECT_EQ(DoorInfo.UserName, "jvd");
  EXPECT_EQ(DoorInfo.UserFirstName, "jvd");
  EXPECT_EQ(DoorInfo.BbsName, "BBS");
}

TEST_F(Door32, AShortOrEmptyFileReadsOnAndTellsTheSysop) {
  auto lines = Door32Lines();
  lines.resize(5);
  ASSERT_EQ(Read(lines, "\n"), 0);
  EXPECT_FALSE(DoorInfo.LocalMode);
  EXPECT_TRUE(DoorInfo.UserName.empty());
  EXPECT_EQ(DoorInfo.TimeLeft, 0);
  EXPECT_FALSE(DoorInfo.Ansi);
  EXPECT_EQ(DoorInfo.THISNODE, "001");
  EXPECT_EQ(Notices(), (std::vector<std::string>{
                           "DOOR32.SYS has 5 of its 11 lines; the missing ones read as empty"}));

  Start();
  // Reading alone gives both notices, first the line count and then the comm type. The empty
  // second line brings no notice of its own here.
  ASSERT_EQ(Read({}), 0);
  EXPECT_EQ(Notices(),
            (std::vector<std::string>{
                "DOOR32.SYS has 0 of its 11 lines; the missing ones read as empty",
                "DOOR32.SYS line 1 is \"\", not a comm type (0 local, 1 serial, 2 telnet)"}));
}

TEST_F(Door32, AMissingFileEndsWithFourAndTheCommandLineNodeWins) {
  DoorInfo.DebugLog = true;
  EXPECT_EQ(kit::RunProgram([] { kit::GetDorinfo("1", ""); }), 4);
  const auto log = bbstest::LogTexts(vm());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Could not find door32.sys");

  Start({"/N7"});
  ASSERT_EQ(Read(Door32Lines()), 0);
  EXPECT_EQ(DoorInfo.THISNODE, "007");
}

TEST_F(Door32, AHandleBesideAnotherDropFileIsHandedOverForItsPort) {
  // DORINFO1.DEF is the drop file (COM2); DOOR32.SYS beside it says where
  // the caller is.
  auto dorinfo = [](const std::string& port) {
    return Join({"BBS", "SYS", "OP", port, "38400 BAUD,N,8,1", "", "JANE", "CALLER", "Here", "1",
                 "10", "60"},
                "\r\n");
  };
  vm().WriteFile("NODE/DORINFO1.DEF", dorinfo("COM2"));
  vm().WriteFile("NODE/DOOR32.SYS", Join(Door32Lines("2", "9"), "\r\n"));
  auto run = [] {
    return kit::RunProgram([] {
      kit::GetDorinfo("1", "");
      kit::HandOverDoor32Handle("");
    });
  };
  // Makes GetDorinfo read DORINFO1.DEF, while HandOverDoor32Handle still looks into DOOR32.SYS.
  // The port handed over is then DORINFO's COM2, counted from 0 as 1, and the handle is
  // DOOR32.SYS's 9; its node 3 is not taken over.
  DoorInfo.UseDoor32 = false;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(DoorInfo.UserName, "Jane Caller");  // DORINFO1.DEF's caller
  EXPECT_EQ(DoorInfo.THISNODE, "001");
  ASSERT_EQ(vm().fossil.handed.size(), 1u);
  EXPECT_EQ(vm().fossil.handed[0].port, 1);
  EXPECT_EQ(vm().fossil.handed[0].handle, 9u);

  // A local call takes no handle; a refused one is told to the sysop.
  Start();
  DoorInfo.UseDoor32 = false;
  // Only DORINFO1.DEF is written again. The DOOR32.SYS from the top of the test is still in place
  // after Start, as the notice about handle 9 at the end shows.
  vm().WriteFile("NODE/DORINFO1.DEF", dorinfo("COM0"));
  ASSERT_EQ(run(), 0);
  EXPECT_TRUE(vm().fossil.handed.empty());
  EXPECT_TRUE(vm().fossil.TraceOf({0xE0}).empty());

  Start();
  DoorInfo.UseDoor32 = false;
  vm().WriteFile("NODE/DORINFO1.DEF", dorinfo("COM1"));
  // Has to follow Start, which resets the machine. A refused handle does not end the run: the code
  // stays 0 and only the notice tells of it.
  vm().fossil.refuse_handles = true;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(Notices(), (std::vector<std::string>{"DOOR32.SYS gives the caller's handle 9, which "
                                                 "is not an open socket"}));
}

TEST_F(Door32, AHandleTheDriverRefusesIsToldAsWhatItShouldHaveBeen) {
  const struct {
    const char* comm;
    const char* notice;
  } cases[] = {
      {"1", "DOOR32.SYS gives the caller's handle 9, which is not an open serial line or terminal"},
      {"2", "DOOR32.SYS gives the caller's handle 9, which is not an open socket"},
  };
  // The comm type picks the wording, a serial line or terminal for 1 and a socket for 2, so the
  // same refused handle 9 is told in two ways.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comm);
    Start();
    vm().fossil.refuse_handles = true;
    ASSERT_EQ(ReadAndHandOver(Door32Lines(c.comm, "9")), 0);
    EXPECT_EQ(Notices(), (std::vector<std::string>{c.notice}));
  }
}

}  // namespace
