// How a call ends when something outside the door asks it to (the host's
// SIGINT and SIGTERM) and when the caller hangs up after the append.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace tvtest
