// The real door's quiet habits: its first screen leaves in one write; at the
// menu it sleeps until its next duty (a key, the next minute of the caller's
// time and inactivity) instead of waking on a fixed beat; and a caller who
// hangs up meanwhile ends the call at once, not at that next duty.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

// How often the scheduler has run the process so far (/proc/PID/schedstat).
long Runs(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  long long on_cpu = 0, waiting = 0, runs = -1;
  f >> on_cpu >> waiting >> runs;
  return static_cast<long>(runs);
}

int SecondOfMinute() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return tm.tm_sec;
}

// Waits, if need be, until the wall clock is early enough in its minute that
// `seconds` more stay within it.
void RoomInThisMinute(int seconds) {
  while (SecondOfMinute() > 59 - seconds) std::this_thread::sleep_for(200ms);
}

// The caller on a packet socket, so each write the door makes arrives as a
// packet of its own.
TEST(QuietDoor, TheScreenUpToTheQuestionLeavesInOneWrite) {
  Call call;
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
  tvtest::Child c;
  c.argv = {(call.door() / "tvtag").string()};
  c.env = {"MX_COM1=fd:3,raw", "MX_CONSOLE=none"};
  c.only_env = true;
  c.dir = call.node();
  c.fds = {{sv[1], 3}};
  const pid_t pid = tvtest::Spawn(c);
  ::close(sv[1]);
  std::vector<std::string> packets;
  std::string seen;
  const auto deadline = Clock::now() + kStepTimeout;
  while (seen.find("Add a TagLine to your Message?") == std::string::npos &&
         Clock::now() < deadline) {
    pollfd p{sv[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    const ssize_t n = ::recv(sv[0], buf, sizeof buf, 0);
    if (n <= 0) break;
    packets.emplace_back(buf, static_cast<std::size_t>(n));
    seen += packets.back();
  }
  EXPECT_NE(seen.find("Add a TagLine to your Message?"), std::string::npos);
  EXPECT_EQ(packets.size(), 1u) << ::testing::PrintToString(packets);
  ::close(sv[0]);  // hangs up
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << status;
}

// Starts the door of `call` and takes it to the main menu.
bool AtTheMenu(const Call& call, Door& door) {
  door.Start(call);
  if (!door.WaitFor("Add a TagLine to your Message?")) return false;
  door.Send("Y");
  return door.WaitFor("Main Menu");
}

TEST(IdleDoor, WaitingAtTheMenuSleepsUntilItsNextDuty) {
  Call call;
  Door door;
  ASSERT_TRUE(AtTheMenu(call, door));
  door.Idle(300);  // the last output leaves
  RoomInThisMinute(3);
  const long before = Runs(door.pid());
  ASSERT_GE(before, 0) << "no /proc/PID/schedstat";
  door.Idle(2000);
  // Two seconds with nothing to do: no wake-ups on a beat (a waiting door
  // used to wake 20 times a second), only the odd one the system gives.
  EXPECT_LE(Runs(door.pid()) - before, 3);
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(), 1);
}

TEST(IdleDoor, HangUpWhileTheDoorSleepsEndsTheCallAtOnce) {
  for (bool by_signal : {false, true}) {
    Call call;
    Door door;
    ASSERT_TRUE(AtTheMenu(call, door));
    // The door now sleeps to the next minute; the hang-up must not wait
    // for it.
    RoomInThisMinute(8);
    const int minute_before = static_cast<int>(std::time(nullptr) / 60);
    door.Idle(200);
    if (by_signal)
      door.Signal(SIGHUP);
    else
      door.HangUp();
    EXPECT_EQ(door.WaitForExit(), 1) << (by_signal ? "SIGHUP" : "connection closed");
    EXPECT_EQ(static_cast<int>(std::time(nullptr) / 60), minute_before)
        << (by_signal ? "SIGHUP" : "connection closed") << ": ended only at the next minute";
    EXPECT_NE(call.ErrorLog().find("Carrier Lost"), std::string::npos);
  }
}

}  // namespace
