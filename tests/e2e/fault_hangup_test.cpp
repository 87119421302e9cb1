// Callers hanging up at random moments of their calls, many calls at once:
// every run ends with carrier lost (1) or, once the tagline is appended, a
// normal end (0), and MSGTMP is never part-written.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

constexpr int kCalls = 120;  // all at once: each door mostly waits

// Where a call hangs up: after which step, and how many milliseconds later.
struct HangUpPlan {
  int stage;  // 0 at once, 1 at the question, 2 after Y, 3 in the menu, 4 after the digit
  int delay_ms;
};

struct Outcome {
  int code = kNotEnded;
  std::string message, log, why;
  HangUpPlan plan{};
};

Outcome OneCall(HangUpPlan plan) {
  Outcome out;
  out.plan = plan;
  Call call;
  Door door;
  door.Start(call);
  const std::string digit(1, static_cast<char>('0' + plan.delay_ms % 10));
  bool on = true;
  if (plan.stage >= 1) on = door.WaitFor("Add a TagLine to your Message?");
  if (on && plan.stage >= 2) door.Send("Y");
  if (on && plan.stage >= 3) on = door.WaitFor("Main Menu");
  if (on && plan.stage >= 4) door.Send(digit);
  door.Idle(plan.delay_ms);
  door.HangUp();
  out.code = door.WaitForExit();
  out.message = call.Message();
  out.log = call.ErrorLog();
  return out;
}

TEST(FaultHangUp, CallerHangingUpAnywhereLeavesTheMessageWholeOrUntouched) {
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  std::vector<HangUpPlan> plans;
  for (int i = 0; i < kCalls; ++i) {
    int stage = static_cast<int>(rng() % 5);
    // Around the append the moments that matter are a few milliseconds
    // apart; some calls hang up later, in the pause after it.
    int delay = static_cast<int>(rng() % 40);
    if (stage == 4)
      delay = rng() % 4 ? static_cast<int>(rng() % 12) : 100 + static_cast<int>(rng() % 200);
    plans.push_back({stage, delay});
  }
  std::vector<Outcome> outcomes(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i)
    threads.emplace_back([&, i] {
      outcomes[static_cast<std::size_t>(i)] = OneCall(plans[static_cast<std::size_t>(i)]);
    });
  for (auto& t : threads) t.join();

  int appended = 0;
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", stage " + std::to_string(o.plan.stage) +
                 ", delay " + std::to_string(o.plan.delay_ms) + " ms");
    std::string why;
    EXPECT_TRUE(WholeOrUntouched(o.message, &why)) << why << ": " << o.message;
    EXPECT_TRUE(o.code == 0 || o.code == 1) << o.code;
    if (o.code == 0) {
      EXPECT_NE(o.message, kMessage);  // a normal end only after the append
      EXPECT_EQ(o.log, "");
    }
    if (o.code == 1) {
      EXPECT_NE(o.log.find("Program Termination\r\nNode : 001\r\nCarrier Lost\r\n\r\n"),
                std::string::npos)
          << o.log;
    }
    if (o.message != kMessage) ++appended;
  }
  // The plans reach the append often; a run where none did tested little.
  EXPECT_GT(appended, 0);
}

}  // namespace
