// Signals at random moments of a call: SIGHUP is carrier loss and ends with
// 1 through the door's own termination; SIGINT and SIGTERM end at once with
// the shell's codes 130 and 143 (the host's choice, platform/host/restore.h).
// The message is never part-written, and a sysop's terminal gets its modes
// back.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

constexpr int kRemoteRunsPerSignal = 20;
constexpr int kLocalRunsPerSignal = 3;

int ExpectedCode(int sig) {
  return sig == SIGHUP ? 1 : sig == SIGINT ? 130 : 143;
}

struct SignalRun {
  int sig = 0;
  int stage = 0;  // 1 at the question, 2 after Y, 3 in the menu, 4 after the digit
  int delay_ms = 0;
  bool local = false;
  int code = kNotEnded;
  std::string message, log, why;
  bool terminal_restored = true;
};

void OneRun(SignalRun& r) {
  Call call(r.local ? 0 : 1);
  Door door;
  door.Start(call, {}, r.local);
  const Door::Side side = r.local ? Door::Side::kConsole : Door::Side::kCaller;
  bool on = door.WaitFor("Add a TagLine to your Message?", side);
  if (on && r.stage >= 2) door.Send("Y", side);
  if (on && r.stage >= 3) on = door.WaitFor("Main Menu", side);
  if (on && r.stage >= 4) door.Send(std::string(1, static_cast<char>('0' + r.delay_ms % 10)), side);
  door.Idle(r.delay_ms);
  door.Signal(r.sig);
  r.code = door.WaitForExit();
  r.message = call.Message();
  r.log = call.ErrorLog();
  if (r.local) {
    const termios before = door.TerminalBefore(), now = door.TerminalNow();
    constexpr tcflag_t kLocalModes = ICANON | ECHO | ISIG | IEXTEN;
    r.terminal_restored = door.HasPty() &&
                          (now.c_lflag & kLocalModes) == (before.c_lflag & kLocalModes) &&
                          (now.c_iflag & ICRNL) == (before.c_iflag & ICRNL) &&
                          (now.c_oflag & OPOST) == (before.c_oflag & OPOST);
  }
}

TEST(FaultSignals, SignalsAtRandomMomentsEndWithTheirCodesAndNeverPartWriteTheMessage) {
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  std::vector<SignalRun> runs;
  for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
    for (int i = 0; i < kRemoteRunsPerSignal + kLocalRunsPerSignal; ++i) {
      SignalRun r;
      r.sig = sig;
      r.local = i >= kRemoteRunsPerSignal;
      r.stage = 1 + static_cast<int>(rng() % 4);
      r.delay_ms = r.stage == 4 ? static_cast<int>(rng() % 12) : static_cast<int>(rng() % 40);
      runs.push_back(r);
    }
  }
  std::vector<std::thread> threads;
  for (SignalRun& r : runs) threads.emplace_back([&r] { OneRun(r); });
  for (auto& t : threads) t.join();

  for (const SignalRun& r : runs) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", signal " + std::to_string(r.sig) +
                 (r.local ? ", local" : ", caller") + ", stage " + std::to_string(r.stage) +
                 ", delay " + std::to_string(r.delay_ms) + " ms");
    EXPECT_EQ(r.code, ExpectedCode(r.sig));
    std::string why;
    EXPECT_TRUE(WholeOrUntouched(r.message, &why)) << why << ": " << r.message;
    // The watch sees the hang-up and the door ends through its termination;
    // during the pause after the append the watch does not run and the host
    // ends the door with 1 itself, after its grace time.
    if (r.sig == SIGHUP && !r.local && r.message == kMessage) {
      EXPECT_NE(r.log.find("Program Termination\r\nNode : 001\r\nCarrier Lost\r\n\r\n"),
                std::string::npos)
          << r.log;
    }
    // Whatever the log holds is whole entries.
    EXPECT_TRUE(r.log.empty() || r.log.ends_with("\r\n\r\n")) << r.log;
    EXPECT_TRUE(r.terminal_restored);
  }
}

}  // namespace
