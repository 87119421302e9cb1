// Signals at random moments of a call: SIGHUP is carrier loss and ends with
// 1 through the door's own termination (a local call's too), or with 0 once
// the tagline is in;
// SIGINT and SIGTERM end through the door's termination too, with the
// shell's codes 130 and 143 (the host's choice, platform/host/restore.h) and
// an error log entry. The message is never part-written, and a sysop's
// terminal gets its modes back.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

constexpr int kRemoteRunsPerSignal = 20;
constexpr int kLocalRunsPerSignal = 3;

// A hang-up after the append ends as the call did, with 0: the message has
// its tagline. A local call's terminal is its caller's: its SIGHUP is
// carrier loss as a caller's is.
int ExpectedCode(int sig, bool appended) {
  if (sig == SIGHUP) return appended ? 0 : 1;
  return sig == SIGINT ? 130 : 143;
}

std::string EntryOf(const std::string& reason) {
  return "Program Termination\r\nNode : 001\r\n" + reason + "\r\n\r\n";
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
    const bool appended = r.message != kMessage;
    EXPECT_EQ(r.code, ExpectedCode(r.sig, appended));
    std::string why;
    EXPECT_TRUE(WholeOrUntouched(r.message, &why)) << why << ": " << r.message;
    // The watch sees the hang-up and the door ends through its termination,
    // in a local call too.
    if (r.sig == SIGHUP) {
      if (appended) {
        EXPECT_TRUE(r.log.empty()) << r.log;
      } else {
        EXPECT_NE(r.log.find(EntryOf("Carrier Lost")), std::string::npos) << r.log;
      }
    }
    if (r.sig != SIGHUP) {
      const char* reason = r.sig == SIGINT ? "Interrupted by SIGINT" : "Terminated by SIGTERM";
      EXPECT_NE(r.log.find(EntryOf(reason)), std::string::npos) << r.log;
    }
    // Whatever the log holds is whole entries.
    EXPECT_TRUE(r.log.empty() || r.log.ends_with("\r\n\r\n")) << r.log;
    EXPECT_TRUE(r.terminal_restored);
  }
}

// After the append the call is done: a hang-up in the pause that follows
// ends the door with 0 however the door learns of it, and nothing is
// logged; SIGTERM there ends with 143 and its entry. The message keeps its
// lines.
TEST(FaultSignals, HangUpInThePauseAfterTheAppendEndsWithZeroEitherWay) {
  struct Case {
    const char* name;
    int sig;  // 0: the caller closes the connection
    int code;
    const char* reason;  // the error log's, or nullptr for none
  } cases[] = {
      {"SIGHUP", SIGHUP, 0, nullptr},
      {"connection closed", 0, 0, nullptr},
      {"SIGTERM", SIGTERM, 143, "Terminated by SIGTERM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    Door door;
    door.Start(call);
    ASSERT_TRUE(door.WaitFor("Add a TagLine to your Message?"));
    door.Send("Y");
    ASSERT_TRUE(door.WaitFor("Main Menu"));
    door.Send("4");
    const auto until = Clock::now() + kStepTimeout;
    while (call.Message() == kMessage && Clock::now() < until) door.Idle(5);
    if (c.sig) {
      door.Signal(c.sig);
    } else {
      door.HangUp();
    }
    EXPECT_EQ(door.WaitForExit(), c.code);
    std::string why;
    EXPECT_TRUE(call.Message() != kMessage && WholeOrUntouched(call.Message(), &why)) << why;
    if (c.reason) {
      EXPECT_NE(call.ErrorLog().find(EntryOf(c.reason)), std::string::npos) << call.ErrorLog();
    } else {
      EXPECT_EQ(call.ErrorLog(), "");
    }
  }
}

// The host's fallback: a door that never looks whether an end was asked is
// ended after the grace time with the signal's code, its surroundings
// restored first.
TEST(FaultSignals, DoorThatNeverNoticesAnAskedEndIsEndedWithItsCodeAfterRestoring) {
  const std::string prog = std::string(TV_BUILD_DIR) + "/deaf_prog";
  struct Run {
    int sig, code;
    std::string marker;
    pid_t pid = -1;
    int out = -1;
  } runs[] = {{SIGINT, 130, {}}, {SIGTERM, 143, {}}};
  std::string t = (fs::temp_directory_path() / "tvdeaf.XXXXXX").string();
  const fs::path dir = ::mkdtemp(t.data());
  for (Run& r : runs) {
    r.marker = (dir / ("marker" + std::to_string(r.sig))).string();
    int p[2];
    std::lock_guard<std::mutex> lock(ForkLock());
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    r.pid = ::fork();
    if (r.pid == 0) {
      ::dup2(p[1], STDOUT_FILENO);
      ::execl(prog.c_str(), prog.c_str(), r.marker.c_str(), static_cast<char*>(nullptr));
      ::_exit(252);
    }
    ::close(p[1]);
    r.out = p[0];
  }
  for (Run& r : runs) {
    char ready[6] = {};
    EXPECT_EQ(::read(r.out, ready, sizeof ready), 6);
    ::close(r.out);
    ::kill(r.pid, r.sig);
  }
  for (Run& r : runs) {
    SCOPED_TRACE("signal " + std::to_string(r.sig));
    int status = 0;
    const auto deadline = Clock::now() + kStepTimeout;
    while (::waitpid(r.pid, &status, WNOHANG) != r.pid) {
      if (Clock::now() >= deadline) {
        ::kill(r.pid, SIGKILL);
        ::waitpid(r.pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), r.code);
    EXPECT_EQ(Read(r.marker), "restored\n");
  }
  fs::remove_all(dir);
}

}  // namespace
