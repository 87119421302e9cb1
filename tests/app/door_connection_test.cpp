// Where the door finds its caller on the virtual machine: which drop file it
// reads, how a short DOOR32.SYS ends, the sysop's line for a port with no
// connection, and the wait for the caller of a port that listens for one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "platform/fossil_charset.h"
#include "platform/virtual/fossil.h"
#include "tests/app/door_fixture.h"

namespace tvtest {
namespace {

const std::string kMessage = "Hello there.\r\n";
constexpr std::int64_t kMinuteMs = 60 * 1000;

// Each drop file names a caller of its own.
std::vector<std::string> Door32(int lines = 11) {
  std::vector<std::string> l = {"2",  "7",  "38400", "Some BBS", "1", "Dora Thirtytwo",
                                "dt", "10", "60",    "1",        "1"};
  l.resize(lines);
  return l;
}
std::vector<std::string> DoorSys() {
  std::vector<std::string> l(21, "");
  l[0] = "COM1:";
  l[9] = "DOOR SYS";
  l[18] = "60";
  l[19] = "GR";
  return l;
}

class ConnectionTest : public DoorTest {
 protected:
  void Write(const char* name, const std::vector<std::string>& lines) {
    vm().WriteFile(std::string("NODE/") + name, Lines(lines));
  }
  // The caller's name after the kit's set-up, or the exit code set-up ended with.
  std::string CallerAfterSetup() {
    std::string name;
    int rc = RunAfterSetup([&] {
      name = kit::DoorInfo.UserName.str();
      kit::EndRun(0);
    });
    return rc == 0 ? name : "exit " + std::to_string(rc);
  }
  bool Shown(const std::string& text) const {
    for (const auto& r : Screen())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ConnectionTest, DorinfoThenDoor32ThenDoorSysAndExitOneWithoutAny) {
  EXPECT_EQ(CallerAfterSetup(), "exit 1");
  ResetEverything();
  Write("DOOR.SYS", DoorSys());
  EXPECT_EQ(CallerAfterSetup(), "Door Sys");
  ResetEverything();
  Write("DOOR32.SYS", Door32());
  EXPECT_EQ(CallerAfterSetup(), "Dora Thirtytwo");
  ResetEverything();
  WriteDorinfo(1, true);
  EXPECT_EQ(CallerAfterSetup(), "Jane Caller");
  // The caller of DORINFO1.DEF, the connection of DOOR32.SYS beside it.
  ASSERT_EQ(vm().fossil.handed.size(), 2u);
  EXPECT_EQ(vm().fossil.handed.back().handle, 7u);
}

// DORINFO<x>.DEF as RBBS-style BBSes name it for the node (/N, or 001):
// 1-9, 0 for node 10, letters from A for 11 on, in either letter case;
// only when DORINFO1.DEF is not there, and before DOOR32.SYS and DOOR.SYS.
TEST_F(ConnectionTest, DorinfoNamedByTheNodeWhenDorinfo1IsNotThere) {
  auto dorinfo = [](const std::string& caller) {
    return std::vector<std::string>{"BBS", "SYS",    "OP",   "COM1", "38400 BAUD,N,8,1",
                                    "",    "CALLER", caller, "Here", "1",
                                    "10",  "60"};
  };
  const struct {
    std::vector<std::string> params;
    std::vector<const char*> files;  // each names its caller after itself
    const char* read;                // the caller read, or "exit 1"
  } cases[] = {
      {{"/N2"}, {"DORINFO2.DEF"}, "Caller Dorinfo2.def"},
      {{"/N9"}, {"dorinfo9.def"}, "Caller Dorinfo9.def"},
      {{"/N10"}, {"DORINFO0.DEF"}, "Caller Dorinfo0.def"},
      {{"/N11"}, {"DORINFOA.DEF"}, "Caller Dorinfoa.def"},
      {{"/N12"}, {"dorinfob.def"}, "Caller Dorinfob.def"},
      {{"/N036"}, {"DORINFOZ.DEF"}, "Caller Dorinfoz.def"},
      {{"/N37"}, {"DORINFO[.DEF"}, "exit 1"},  // no letter for it
      {{"/N2"}, {"DORINFO3.DEF"}, "exit 1"},
      {{}, {"DORINFO2.DEF"}, "exit 1"},  // the default node is 1
      {{"/N2"}, {"DORINFO2.DEF", "DORINFO1.DEF"}, "Caller Dorinfo1.def"},
      {{"/N2"}, {"DOOR32.SYS", "DORINFO2.DEF"}, "Caller Dorinfo2.def"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.params) + " " + c.files.front());
    ResetEverything();
    for (const std::string& f : vm().ListDir("NODE")) vm().Remove("NODE/" + f);
    WriteMessage(kMessage);
    vm().dos.params = c.params;
    for (const char* f : c.files) Write(f, std::string(f) == "DOOR32.SYS" ? Door32() : dorinfo(f));
    EXPECT_EQ(CallerAfterSetup(), c.read);
  }
  // With none of them, the sysop hears which names were looked for.
  ResetEverything();
  for (const std::string& f : vm().ListDir("NODE")) vm().Remove("NODE/" + f);
  WriteMessage(kMessage);
  vm().dos.params = {"/N2"};
  vm().dos.stderr_lines.clear();
  EXPECT_EQ(CallerAfterSetup(), "exit 1");
  EXPECT_EQ(vm().dos.stderr_lines,
            (std::vector<std::string>{"no DORINFO1.DEF, DORINFO2.DEF, DOOR32.SYS or DOOR.SYS in "
                                      "/NODE, ending with exit code 1"}));
}

// "/P" names the node directory, or the drop file in it (ENiGMA's
// {dropFilePath}): the door runs there as if started there, and reads the
// named file first.
TEST_F(ConnectionTest, TheCommandLineNamesTheNodeDirectoryOrItsDropFile) {
  auto dorinfo = [](const std::string& caller) {
    return std::vector<std::string>{"BBS", "SYS",    "OP",   "COM1", "38400 BAUD,N,8,1",
                                    "",    "CALLER", caller, "Here", "1",
                                    "10",  "60"};
  };
  vm().WriteFile("DROP/NODE2/MSGTMP", kMessage);
  vm().WriteFile("DROP/NODE2/DORINFO2.DEF", Lines(dorinfo("Two")));
  vm().WriteFile("DROP/NODE2/door32.sys", Lines(Door32()));
  vm().WriteFile("DROP/NODE2/CHAIN.TXT", "");
  vm().WriteFile("DROP/NODE3/DORINFO1.DEF", Lines(dorinfo("One")));
  vm().WriteFile("DROP/NODE3/MSGTMP", kMessage);
  const struct {
    std::vector<std::string> params;
    std::string read;  // the caller, or the exit code
    std::string notice;
  } cases[] = {
      {{"/P/DROP/NODE2/DORINFO2.DEF"}, "Caller Two", ""},
      {{"/p\\drop\\node2\\dorinfo2.def"}, "Caller Two", ""},  // a DOS name, any case
      {{"/P/DROP/NODE2/door32.sys"}, "Dora Thirtytwo", ""},
      {{"/N2", "/P/DROP/NODE2"}, "Caller Two", ""},  // the directory: the node's file
      {{"/P/DROP/NODE2/"}, "Dora Thirtytwo", ""},    // node 1 has none there
      {{"/P/DROP/NODE3"}, "Caller One", ""},
      {{"/P/DROP/NODE2/CHAIN.TXT"},
       "Dora Thirtytwo",
       "/P names /DROP/NODE2/CHAIN.TXT, which is no drop file the door reads (DORINFO1.DEF, "
       "DORINFO<x>.DEF, DOOR32.SYS, DOOR.SYS); looking for one beside it"},
      {{"/P/DROP/NODE9"},
       "exit 6",
       "/P/DROP/NODE9 names no node directory the door can enter; ending as a directory error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params.back());
    ResetEverything();
    vm().dos.ChangeDir("\\NODE");
    vm().dos.stderr_lines.clear();
    vm().dos.params = c.params;
    EXPECT_EQ(CallerAfterSetup(), c.read);
    if (c.notice.empty()) {
      EXPECT_TRUE(vm().dos.stderr_lines.empty()) << vm().dos.stderr_lines.front();
    } else {
      EXPECT_EQ(vm().dos.stderr_lines, std::vector<std::string>{c.notice});
    }
  }
  // A whole run there: the message and the error log are the node's.
  ResetEverything();
  vm().dos.ChangeDir("\\NODE");
  vm().dos.params = {"/P/DROP/NODE2/DORINFO2.DEF"};
  vm().fossil.signature = platform::VirtualFossil::Signature::kNone;
  EXPECT_EQ(Run(), 30);
  EXPECT_TRUE(vm().FileExists("DROP/NODE2/DYRA-ERR.LOG"));
  EXPECT_FALSE(vm().FileExists("NODE/DYRA-ERR.LOG"));
}

// A local drop file (COM0, comm type 0, COM0:) with a connection for COM1
// all the same (a setting, or the BBS's caller on standard I/O): the call
// runs on COM1, with the carrier and inactivity watches of a call on a port.
TEST_F(ConnectionTest, ALocalDropFileWithAConnectionForCom1IsACallThere) {
  const struct {
    const char* file;
    std::vector<std::string> lines;
  } local[] = {
      {"DORINFO1.DEF",
       {"BBS", "SYS", "OP", "COM0", "38400 BAUD,N,8,1", "", "JANE", "CALLER", "Here", "0", "10",
        "60"}},
      {"DOOR32.SYS", {"0", "-1", "38400", "Some BBS", "1", "Jane Caller", "jc", "10", "60", "0"}},
      {"DOOR.SYS", {"COM0", "38400", "", "", "",   "", "", "", "",   "JANE CALLER",
                    "Here", "",      "", "", "10", "", "", "", "60", "NG"}},
  };
  const struct {
    const char* keys;
    bool hang_up;
    int code;
  } ends[] = {{"N", false, 0}, {"Y", true, 1}, {"", false, 3}};
  for (const auto& f : local) {
    for (const auto& e : ends) {
      SCOPED_TRACE(std::string(f.file) + " keys \"" + e.keys + "\"");
      ResetEverything();
      for (const std::string& n : vm().ListDir("NODE")) vm().Remove("NODE/" + n);
      WriteMessage(kMessage);
      WriteDoorFile("TAGLINES.TXT", NumberedTaglines(20));
      Write(f.file, f.lines);
      vm().fossil.Forget();
      vm().fossil.port_connection = true;
      vm().fossil.Type(e.keys);
      vm().fossil.carrier_drop_at =
          e.hang_up ? vm().clock.millis() + 30 * 1000 : platform::kFossilNever;
      EXPECT_EQ(Run(), e.code);
      EXPECT_NE(vm().fossil.output.find("Add a TagLine to your Message?"), std::string::npos);
      EXPECT_EQ(Message(), kMessage);
      const char* logged = e.code == 1 ? "Carrier Lost" : e.code == 3 ? "User Inactivity" : "";
      if (*logged) {
        EXPECT_THAT(ErrorLog(), ::testing::HasSubstr(logged));
      }
      EXPECT_THAT(vm().fossil.TraceOf({0x1C}).back(), ::testing::HasSubstr("DX=0000 "));  // COM1
      vm().Remove("NODE/DYRA-ERR.LOG");
    }
  }
  // Without one, the local call stays local: nothing goes to a port.
  ResetEverything();
  vm().fossil.Forget();
  vm().fossil.port_connection = false;
  vm().console.PushKeys("N");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(vm().fossil.output, "");
}

// A short drop file reads on with empty lines: no minutes left, so the
// first watch ends the call with the time limit, as a DORINFO1.DEF of four
// lines does; DOOR32.SYS also says on standard error what is missing.
class ShortDropFileTest : public ConnectionTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(ShortDropFileTest, EndsWithTheTimeLimitAsTheOtherReadersDo) {
  const std::string name = GetParam();
  if (name == "DORINFO1.DEF") {
    Write("DORINFO1.DEF", {"TEST BBS", "SYSOP", "PERSON", "COM1"});
  } else {
    Write("DOOR32.SYS", Door32(5));
  }
  EXPECT_EQ(Run(), 2);
  EXPECT_NE(ErrorLog().find("Time Limit Exceeded"), std::string::npos) << ErrorLog();
  EXPECT_EQ(Message(), kMessage);
  if (name == "DOOR32.SYS") {
    EXPECT_EQ(vm().dos.stderr_lines,
              (std::vector<std::string>{
                  "DOOR32.SYS has 5 of its 11 lines; the missing ones read as empty"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, ShortDropFileTest,
                         ::testing::Values("DORINFO1.DEF", "DOOR32.SYS"),
                         [](const auto& info) { return std::string(info.param).substr(0, 6); });

TEST_F(ConnectionTest, APortWithNoConnectionTellsTheSysopWhatToSet) {
  WriteDorinfo(2, true);
  vm().fossil.signature = platform::VirtualFossil::Signature::kNone;
  EXPECT_EQ(Run(), 30);
  EXPECT_EQ(vm().dos.stderr_lines,
            (std::vector<std::string>{"COM2 has no connection; set MX_COM2 (see tvtag(1))"}));
  EXPECT_EQ(Message(), kMessage);
}

// The clock starts 5 seconds into a minute: minutes turn 55, 115 and 175
// seconds after the start.
class WaitTest : public ConnectionTest {
 protected:
  WaitTest() {
    RemoteCaller();
    WriteDoorFile("TAGLINES.TXT", NumberedTaglines(20));
    vm().clock.Set(2026, 12, 22, 10, 30, 5);
    start_ = vm().clock.millis();
  }
  std::int64_t Elapsed() const { return vm().clock.millis() - start_; }
  std::int64_t start_ = 0;
};

TEST_F(WaitTest, NobodyComingEndsWithTheInactivityLimitAndNoDoorScreen) {
  vm().fossil.caller_at = platform::kFossilNever;
  EXPECT_EQ(Run(), 3);
  // Two minutes turned (the limit is 2), then the bells and their pause.
  EXPECT_GE(Elapsed(), 115 * 1000);
  EXPECT_LE(Elapsed(), 120 * 1000);
  EXPECT_NE(ErrorLog().find("User Inactivity Timeout"), std::string::npos) << ErrorLog();
  EXPECT_FALSE(Shown("Add a TagLine"));
  EXPECT_EQ(Message(), kMessage);
}

TEST_F(WaitTest, ACallerWhoComesLateGetsTheQuestionAndAWholeLimit) {
  // There after the first minute of waiting; answering at 2:30 is within the
  // question's own two minutes (it would be past the wait's).
  vm().fossil.caller_at = start_ + 60 * 1000;
  vm().fossil.TypeAt(start_ + 150 * 1000, "N");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Shown("Add a TagLine"));
  EXPECT_FALSE(HasErrorLog());
  const auto there = vm().fossil.TraceOf({0xE1});
  ASSERT_GE(there.size(), 2u);
  EXPECT_NE(there.front().find("BX=0000"), std::string::npos) << there.front();
  EXPECT_NE(there.back().find("BX=0001"), std::string::npos) << there.back();
  EXPECT_EQ(Message(), kMessage);
}

// The caller's character set comes with the driver's yes to "is the caller
// there"; where asking the caller's terminal came into it, the debug log says
// what the driver chose and why, and the driver was told whether the caller
// has ANSI (a terminal without it is never asked).
TEST_F(ConnectionTest, TheCallersCharacterSetGoesToTheDebugLogWhereItWasAsked) {
  struct Case {
    const char* name;
    bool ansi;
    platform::CharsetAnswer answer;
    bool logged;
  };
  platform::CharsetAnswer utf8{true, platform::CharsetHow::kProbed, 12, 13, 80};
  platform::CharsetAnswer silent{false, platform::CharsetHow::kNoAnswer, 0, 0, 0};
  platform::CharsetAnswer no_ansi{false, platform::CharsetHow::kNoAnsi, 0, 0, 0};
  platform::CharsetAnswer by_setting{true, platform::CharsetHow::kBySetting, 0, 0, 0};
  const Case cases[] = {
      {"a terminal that answered UTF-8", true, utf8, true},
      {"one that did not answer", true, silent, true},
      {"a caller without ANSI", false, no_ansi, true},
      {"the setting's own, nothing asked", true, by_setting, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEverything();
    vm().Remove("DOOR/DEBUG001.MXD");
    vm().fossil.Forget();
    WriteMessage(kMessage);
    RemoteCaller(c.ansi);
    vm().dos.params = {"/DEBUG"};
    vm().fossil.charset = c.answer;
    vm().fossil.Type("N");
    EXPECT_EQ(Run(), 0);
    const auto there = vm().fossil.TraceOf({0xE1});
    ASSERT_FALSE(there.empty());
    for (const platform::Regs& r : vm().fossil.calls) {
      if (r.ah() == 0xE1) {
        EXPECT_EQ(r.al(), c.ansi ? 1 : 0);
      }
    }
    const std::string log = vm().ReadFile("DOOR/DEBUG001.MXD");
    const std::string line = "COM1: " + platform::CharsetWords(c.answer) + "\r\n";
    EXPECT_EQ(log.find(line) != std::string::npos, c.logged) << log;
    EXPECT_EQ(log.find("COM1: ") != std::string::npos, c.logged) << log;
  }
}

}  // namespace
}  // namespace tvtest
