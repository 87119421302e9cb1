// Benchmark (not a test): many callers at once. 1,000 real doors, one door
// directory as a BBS installs it and a node directory of its own for each,
// every caller on a socket pair of its own on its door's standard input and
// output.
//
// 1. All reach the menu and wait there: the CPU all of them use together
//    over 10 seconds, against one core's 10 seconds; their memory per
//    process (resident, proportional and private). The 10 seconds hold a
//    change of the clock's minute, when every waiting door looks at its
//    time limit: the busiest 10 seconds of an idle door.
// 2. Then every caller picks a line, every door ends, and every MSGTMP must
//    hold the message with exactly the line that caller picked and the
//    signature added: the result is printed, with the exit codes.
//
// Usage: crowd TVTAG [CALLS]   (from `make bench`)
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "tests/support/files.h"
#include "tests/support/node.h"

namespace {

using bench::DoorCall;
using bench::Seconds;

constexpr int kIdleSeconds = 10;
constexpr int kStepTimeoutS = 120;        // for all calls to reach one step
constexpr double kGoalCoreShare = 0.005;  // of one core, all idle doors together
constexpr int kBeforeMinute = 5;          // seconds of the window before the minute changes
constexpr int kStartSecond = 1;           // the doors start this second into a minute
constexpr std::size_t kTaglines = 65535;
constexpr std::size_t kChosenMax = 70;  // "... " + line + " ", as MSGTMP gets it
constexpr int kSweepMs = 2;

// Reads from every call until `done` holds for each; false on time-out.
bool Until(std::vector<std::unique_ptr<DoorCall>>& calls,
           const std::function<bool(DoorCall&)>& done) {
  const Seconds deadline = bench::Now() + kStepTimeoutS;
  for (;;) {
    bool all = true;
    for (auto& c : calls) {
      c->Drain();
      all = all && done(*c);
    }
    if (all) return true;
    if (bench::Now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kSweepMs));
  }
}

// Sleeps until the clock's seconds in the minute are `second` (0-59).
void SleepUntilSecond(int second) {
  const auto into = std::chrono::system_clock::now().time_since_epoch() % std::chrono::minutes(1);
  auto wait = std::chrono::seconds(second) - into;
  if (wait < std::chrono::seconds(0)) wait += std::chrono::minutes(1);
  std::this_thread::sleep_for(wait);
}

bool Has(const DoorCall& c, const char* text) {
  return c.received().find(text) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: crowd TVTAG [CALLS]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
  // Two descriptors a call at most here: raise the soft limit to the hard one.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  const std::string dir = bench::MakeTempDir("tvbench-crowd");
  const std::string taglines = dir + "/TAGLINES.TXT";
  tvtest::WriteFileBytes(taglines, bench::MakeTaglines(kTaglines));
  const std::string program = bench::InstallDoor(argv[1], dir + "/door", taglines);

  // The doors start right after a minute of the clock has begun, so that
  // the minute change in the window below is the first their menu's wait
  // sees (the second would end them for inactivity).
  SleepUntilSecond(kStartSecond);
  std::vector<std::unique_ptr<DoorCall>> calls;
  for (int i = 0; i < count; ++i) {
    calls.push_back(std::make_unique<DoorCall>(program, dir + "/node" + std::to_string(i)));
    calls.back()->Start();
  }
  const bool asked = Until(calls, [](DoorCall& c) { return Has(c, "Add a TagLine"); });
  for (auto& c : calls) c->Send("Y");
  const bool at_menu = Until(calls, [](DoorCall& c) { return Has(c, "Main Menu"); });
  std::printf("%d calls at once, each caller on a socket pair (%s asked, %s at the menu):\n", count,
              asked ? "all" : "NOT ALL", at_menu ? "all" : "NOT ALL");

  // All waiting at the menu; the window starts kBeforeMinute seconds before
  // the next minute of the clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last output leaves
  for (auto& c : calls) c->Drain();
  SleepUntilSecond(60 - kBeforeMinute);
  double cpu0 = 0;
  for (auto& c : calls) cpu0 += bench::ProcCpu(c->pid());
  const Seconds t0 = bench::Now();
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  double cpu = -cpu0;
  for (auto& c : calls) cpu += bench::ProcCpu(c->pid());
  const Seconds wall = bench::Now() - t0;
  bench::Memory sum;
  for (auto& c : calls) {
    bench::Memory m = bench::ProcMemory(c->pid());
    sum.rss_kib += m.rss_kib;
    sum.pss_kib += m.pss_kib;
    sum.private_kib += m.private_kib;
  }
  bench::PrintLimit("CPU of all doors idle at the menu", cpu, "one core, same wall time", wall, "s",
                    kGoalCoreShare * wall);
  std::printf("  memory per door: resident %.2f MiB, proportional %.2f MiB, private %.2f MiB\n",
              sum.rss_kib / 1024.0 / count, sum.pss_kib / 1024.0 / count,
              sum.private_kib / 1024.0 / count);

  // Every caller picks the line under 0; every door ends; every MSGTMP checked.
  std::vector<std::string> tags;
  for (auto& c : calls) {
    tags.push_back(c->Listed('0'));
    c->Send("0");
  }
  int ended = 0, right = 0, wrong = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    bench::ProcessRun end = calls[i]->Finish(kStepTimeoutS * 1000);
    ended += end.exit_code == 0 ? 1 : 0;
    const std::string added = ("... " + tags[i] + " ").substr(0, kChosenMax) + "\r\n";
    const bool ok =
        !tags[i].empty() && calls[i]->Message() == tvtest::kMessage + added + tvtest::kSignature;
    right += ok ? 1 : 0;
    if (!ok && wrong++ < 3)
      std::printf("  node %zu: MSGTMP is not what the caller chose:\n%s\n", i,
                  calls[i]->Message().c_str());
  }
  std::printf(
      "  all picked a line: %d of %d ended with exit code 0; MSGTMP right in %d of %d: %s\n", ended,
      count, right, count, right == count && ended == count ? "ALL RIGHT" : "WRONG");
  calls.clear();
  bench::RemoveTree(dir);
  return 0;  // a benchmark: the result is printed, not asserted
}
