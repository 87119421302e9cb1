// How a call ends when something outside the door asks it to (the host's
// SIGINT and SIGTERM) and when the caller hangs up after the append.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/append.h"
#include "app/state.h"
#include "kit/core/run.h"
#include "platform/virtual/fossil.h"
#include "tests/app/door_fixture.h"

namespace tvtest {
namespace {

std::string EntryOf(const std::string& reason) {
  return "Program Termination\r\nNode : 001\r\n" + reason + "\r\n\r\n";
}

class EndsTest : public DoorTest {
 protected:
  EndsTest() {
    RemoteCaller(false);
    WriteDoorFile("TAGLINES.TXT", NumberedTaglines(30));
  }
};

// The end goes through the door's termination, with an entry, once the hook
// is in; the debug switch's pause comes before it, so an end asked there
// shows and logs nothing, as every end before the hook.
TEST_F(EndsTest, AnEndAskedFromOutsideEndsTheRunWithItsCodeThroughTheTermination) {
  struct Case {
    std::uint8_t code;
    const char* reason;
    bool debug;  // asked during the debug switch's pause, before the hook
  } cases[] = {
      {130, "Interrupted by SIGINT", false},
      {143, "Terminated by SIGTERM", false},
      {143, nullptr, true},
  };
  const std::string before = Message();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ResetEverything();
    vm().WriteFile("NODE/DYRA-ERR.LOG", "");
    vm().fossil.Forget();
    if (c.debug) vm().dos.params = {"/DEBUG"};
    vm().dos.AskEndAfter(0, c.code);  // at once; nobody answers the question
    EXPECT_EQ(Run(), c.code);
    EXPECT_EQ(vm().fossil.output.find('\a'), std::string::npos);  // long before the inactivity end
    EXPECT_EQ(Message(), before);
    if (c.reason) {
      EXPECT_NE(ErrorLog().find(EntryOf(c.reason)), std::string::npos) << ErrorLog();
      bool shown = false;
      for (const auto& r : Screen()) shown = shown || r == c.reason;
      EXPECT_TRUE(shown);
    } else {
      EXPECT_EQ(ErrorLog(), "");
    }
    vm().dos.params.clear();
    vm().dos.AskEndAt(0, 0);
  }
}

// A caller who hangs up during the pause after the append leaves a call
// that is done: the pause stops and the run ends with 0, as it would have
// after the pause. An end asked during the pause ends the run with its code
// and entry. Either way the message keeps its two lines.
TEST_F(EndsTest, ThePauseAfterTheAppendStopsAtAHangUpOrAnAskedEnd) {
  enum class How { kCarrier, kLocalTerminal, kAsked };
  struct Case {
    How how;
    int code;
  } cases[] = {{How::kCarrier, 0}, {How::kLocalTerminal, 0}, {How::kAsked, 143}};
  const std::string before = Message();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    ResetEverything();
    WriteMessage(before);
    if (c.how == How::kLocalTerminal) LocalCaller();
    const std::uint64_t delayed = vm().console.total_delay_ms();
    EXPECT_EQ(RunAfterSetup([&] {
                app::App.ChosenTag = "... Tag ";
                if (c.how == How::kCarrier) vm().fossil.DropCarrierAfter(1000);
                if (c.how == How::kLocalTerminal)
                  vm().dos.HangUpLocalCallAt(vm().clock.millis() + 1000);
                if (c.how == How::kAsked) vm().dos.AskEndAfter(1000, 143);
                app::AppendTag();
                kit::EndRun(0);
              }),
              c.code);
    EXPECT_EQ(Message(), before + "... Tag \r\n" + std::string(kSignatureLine));
    EXPECT_LT(vm().console.total_delay_ms() - delayed, 5000u);
    if (c.how == How::kAsked) {
      EXPECT_NE(ErrorLog().find(EntryOf("Terminated by SIGTERM")), std::string::npos);
    } else {
      EXPECT_FALSE(HasErrorLog());
    }
    vm().fossil.carrier_drop_at = platform::kFossilNever;
    vm().dos.HangUpLocalCallAt(platform::kFossilNever);
    vm().dos.AskEndAt(0, 0);
  }
}

// A local call's terminal is its caller's: when it hangs up (the host's
// SIGHUP, or the console's terminal gone) the call ends as carrier lost,
// with its entry, wherever the door waits.
TEST_F(EndsTest, ALocalCallWhoseTerminalHangsUpEndsAsCarrierLost) {
  LocalCaller();
  const std::string before = Message();
  for (const char* keys : {"", "Y"}) {  // at the question, in the menu
    SCOPED_TRACE(keys);
    ResetEverything();
    vm().Remove("NODE/DYRA-ERR.LOG");
    vm().console.PushKeys(keys);
    vm().dos.HangUpLocalCallAt(vm().clock.millis() + 20 * 1000);
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(ErrorLog().find(EntryOf("Carrier Lost")), std::string::npos) << ErrorLog();
    EXPECT_EQ(Message(), before);
    vm().dos.HangUpLocalCallAt(platform::kFossilNever);
  }
}

}  // namespace
}  // namespace tvtest
