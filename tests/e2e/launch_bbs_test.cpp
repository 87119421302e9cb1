// Each BBS's launch of the real door, with no setting of the door's own:
// Synchronet on a raw and on a cooked pseudo-terminal (as a door and as a
// QuickBBS-style editor), on pipes and with its duplicated socket;
// ENiGMA½'s node-pty with each of its drop files, and its raw bridge at
// {srvPort}; Envy's raw terminal through the README's wrapper; xinetd's
// socket on standard I/O (tests/e2e/launch_support.h). In each: a whole
// call (MSGTMP checked byte for byte), a hang-up (exit 1 within a second,
// the "Carrier Lost" entry, MSGTMP untouched), no "tvtag:" line on the
// caller's screen (each launch passes a placeholder the door notes as
// unknown), and --check under the same launch telling the connection the
// run takes and the code the whole call ends with.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/launch_support.h"
#include "tests/support/node.h"

namespace launch {
namespace {

using namespace std::string_literals;

// The door's telnet negotiation, and a client's answer to it.
const std::string kNegotiation = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"s;
const std::string kClientAgrees = "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFD\x00\xFF\xFB\x00"s;
const std::string kQuestion = "Add a TagLine to your Message?";
const std::string kMenuBottom = "\xD3" + std::string(30, '\xC4') + "\xBD";

class LaunchTest : public ::testing::TestWithParam<Style> {
 protected:
  // Up to the question, the telnet negotiation answered where there is one.
  static void ToTheQuestion(Launch& l) {
    ASSERT_TRUE(l.started());
    if (l.telnet()) {
      ASSERT_TRUE(l.WaitFor(kNegotiation)) << l.received();
      l.Send(kClientAgrees);
    }
    ASSERT_TRUE(l.WaitFor(kQuestion)) << l.received();
  }
};

TEST_P(LaunchTest, AWholeCall) {
  Launch l(GetParam());
  ToTheQuestion(l);
  l.Send("Y");
  ASSERT_TRUE(l.WaitFor("Main Menu")) << l.received();
  ASSERT_TRUE(l.WaitFor(kMenuBottom, l.received().find("Main Menu"))) << l.received();
  const auto [digit, tag] = l.LastListed();
  l.Send(std::string(1, digit));
  ASSERT_TRUE(l.WaitFor("Adding TagLine to message")) << l.received();
  EXPECT_EQ(l.Finish(), 0) << l.received();
  EXPECT_EQ(tag.rfind("Launch tagline ", 0), 0u) << tag;
  EXPECT_EQ(l.Message(), tvtest::kMessage + "... " + tag + " \r\n" + tvtest::kSignature);
  EXPECT_EQ(l.ErrorLog(), "");
  EXPECT_EQ(l.received().find("tvtag:"), std::string::npos) << l.received();
  // The BBS resumes its own session: its terminal's modes, its socket.
  const bool on_terminal = GetParam() != Style::kSynchronetPipes &&
                           GetParam() != Style::kSynchronetSocket && GetParam() != Style::kInetd;
  EXPECT_EQ(l.TerminalAsBefore(), on_terminal);
  EXPECT_TRUE(l.BbsSocketStillWorks());
  EXPECT_EQ(l.UntouchedReceived(), "");
  EXPECT_EQ(l.BbsTerminal(), "");
}

TEST_P(LaunchTest, AHangUpInTheMenu) {
  Launch l(GetParam());
  ToTheQuestion(l);
  l.Send("Y");
  ASSERT_TRUE(l.WaitFor("Main Menu")) << l.received();
  const auto hung_up = l.HangUp();
  EXPECT_EQ(l.Finish(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - hung_up, 1s);
  EXPECT_NE(l.ErrorLog().find("Program Termination\r\nNode : 0"), std::string::npos);
  EXPECT_NE(l.ErrorLog().find("\r\nCarrier Lost\r\n"), std::string::npos) << l.ErrorLog();
  EXPECT_EQ(l.Message(), tvtest::kMessage);
  EXPECT_EQ(l.received().find("tvtag:"), std::string::npos) << l.received();
  EXPECT_EQ(l.UntouchedReceived(), "");
}

// What --check says of the connection under each launch.
std::string ConnectionSays(Style s) {
  const std::string terminal =
      "Connection     standard input and output: a terminal, raw (the caller's: the door's "
      "session was started on it for the door, as a BBS starts a door, not as a job of a shell)";
  switch (s) {
    case Style::kSynchronetPipes:
      return "Connection     standard input and output: a pipe, raw (the caller's: only a "
             "program, the BBS, writes and reads pipes)";
    case Style::kSynchronetSocket:
      return "Connection     DOOR32.SYS handle 7: descriptor 7, a socket, telnet";
    case Style::kEnigmaSocket:
      return "Connection     /Cconnect:127.0.0.1:";
    case Style::kInetd:
      return "Connection     standard input and output: a socket, telnet";
    default:
      return terminal;
  }
}

TEST_P(LaunchTest, CheckTellsWhatTheRunTakesAndEndsWithItsCode) {
  Launch l(GetParam(), {"--check"});
  ASSERT_TRUE(l.started());
  const int code = l.Finish();
  const std::string& report = l.received();
  // The whole call ends with 0 (AWholeCall): so does the check.
  EXPECT_EQ(code, 0) << report;
  EXPECT_NE(report.find("Exit code      0 after the caller's answer: the door would run"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(ConnectionSays(GetParam())), std::string::npos) << report;
  EXPECT_EQ(l.ErrorLog(), "");
  EXPECT_EQ(l.Message(), tvtest::kMessage);
}

INSTANTIATE_TEST_SUITE_P(Bbs, LaunchTest, ::testing::ValuesIn(AllStyles()),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
}  // namespace launch
