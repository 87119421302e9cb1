// Benchmark (not a test): the real door, build/tvtag, as a caller meets it
// on the door's standard input and output through a socket pair, each
// figure beside a reference command timed as a whole process in the same
// run, round by round (the figure, then its reference, one right after the
// other; the ratio printed is the median of the rounds' ratios).
//
// 1. Start-up: from starting the process to the question box arriving on
//    the caller's connection; against starting /bin/true to its end.
// 2. First gathering: from the caller's Y to the end of the main menu, with
//    TAGLINES.TXT of 65,535 and 1,000,000 lines; against `wc -l` and
//    `shuf -n 10` on the same file.
// 3. Search without a match: from the search text (with its Enter) to the
//    end of the main menu again, the whole file read; against
//    `grep -F -i -c` and, when installed, `rg -F -i -c`.
// 4. Peak resident memory of a whole call with 100 and 1,000,000 lines, and
//    of `shuf -n 10` on the big file, each a fresh process under the peak
//    launcher (bench/peak.cpp), so wait4 gives its own peak.
// 5. One idle door: its CPU time over 10 seconds at the menu.
// 6. Echo: from a caller's key to its echo in the search box, median and
//    99th percentile; against a plain echo over a socket pair.
//
// Usage: door TVTAG [ROUNDS]   (from `make bench`; PEAK names the launcher)
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "tests/support/files.h"

namespace {

using bench::DoorCall;
using bench::Seconds;

constexpr int kStartRuns = 21;
constexpr int kIdleSeconds = 10;
constexpr int kEchoKeys = 400;  // letters; each is erased again, untimed

// The goals, each against its reference.
constexpr double kGoalStart = 2.0;            // times /bin/true
constexpr double kGoalGatherSmallWc = 3.0;    // 65,535 lines, times wc -l
constexpr double kGoalGatherSmallShuf = 1.0;  // 65,535 lines, times shuf -n 10
constexpr double kGoalGatherBigWc = 1.5;      // 1,000,000 lines, times wc -l
constexpr double kGoalSearchSmallGrep = 1.0;  // 65,535 lines, times grep
constexpr double kGoalSearchBigGrep = 0.5;    // 1,000,000 lines, times grep
constexpr double kGoalSearchBigRg = 1.5;      // 1,000,000 lines, times rg
constexpr double kGoalIdleShare = 0.0001;     // one idle door: 0.01 % of one core
constexpr double kGoalPeakMiB = 4.0;          // a whole call
constexpr double kGoalSameMemory = 1.10;      // 1,000,000 lines against 100

bool Installed(const char* tool) {
  return bench::RunProcess({"sh", "-c", std::string("command -v ") + tool}).exit_code == 0;
}

// The search box's text and the main menu's end after it.
bool SearchOnce(DoorCall& d, Seconds* took) {
  d.ClearReceived();
  if (!d.Send("S") || !d.WaitFor(" Search for: ")) return false;
  d.Drain();
  d.ClearReceived();
  const Seconds t0 = bench::Now();
  if (!d.Send(std::string(bench::kNoMatch) + "\r") || !d.WaitFor("Main Menu") ||
      !d.WaitFor(bench::kMenuEnd, 60000, d.received().find("Main Menu")))
    return false;
  *took = bench::Now() - t0;
  return true;
}

struct FileRounds {
  std::vector<double> gather, wc, shuf, search, grep, rg;
};

// Rounds of: wc -l, a door's gathering, shuf -n 10, the same door's search,
// grep, rg. A fresh door each round; the caller hangs up at its end.
FileRounds Rounds(const std::string& program, const std::string& node, const std::string& taglines,
                  int rounds, bool rg) {
  FileRounds f;
  for (int i = 0; i < rounds; ++i) {
    f.wc.push_back(bench::RunProcess({"wc", "-l", taglines}).wall);
    DoorCall d(program, node);
    d.Start();
    if (!d.WaitFor(bench::kQuestion)) continue;
    d.Drain();
    d.ClearReceived();
    const Seconds t0 = bench::Now();
    d.Send("Y");
    if (!d.WaitFor("Main Menu") ||
        !d.WaitFor(bench::kMenuEnd, 60000, d.received().find("Main Menu")))
      continue;
    f.gather.push_back(bench::Now() - t0);
    f.shuf.push_back(bench::RunProcess({"shuf", "-n", "10", taglines}).wall);
    Seconds took = 0;
    if (SearchOnce(d, &took)) {
      f.search.push_back(took);
      f.grep.push_back(
          bench::RunProcess({"grep", "-F", "-i", "-c", bench::kNoMatch, taglines}).wall);
      if (rg)
        f.rg.push_back(bench::RunProcess({"rg", "-F", "-i", "-c", bench::kNoMatch, taglines}).wall);
    }
    d.HangUp();
    d.Finish();
  }
  return f;
}

std::vector<double> Ms(const std::vector<double>& s) {
  std::vector<double> ms;
  for (double v : s) ms.push_back(v * 1e3);
  return ms;
}

void StartUp(const std::string& program, const std::string& node) {
  std::vector<double> door, truth;
  for (int i = 0; i < kStartRuns; ++i) {
    DoorCall call(program, node);
    call.Start();
    if (!call.WaitFor(bench::kQuestion)) continue;
    door.push_back(bench::Now() - call.started_at());
    truth.push_back(bench::RunProcess({"/bin/true"}).wall);
    call.Send("N");
    call.Finish();
  }
  std::printf("Start-up, %zu runs:\n", door.size());
  bench::PrintPaired("start to the question (real door)", Ms(door), "/bin/true, start to end",
                     Ms(truth), "ms", kGoalStart);
}

// A whole call under the peak launcher: Y, a search through the file (which
// finds nothing and so empties the list), ten more, the line under 0, and
// the door's end after its pause.
long OneCallPeakKib(const std::string& program, const std::string& node) {
  DoorCall d(program, node);
  d.Start(true);
  Seconds took = 0;
  if (!d.WaitFor(bench::kQuestion) || !d.Send("Y") || !d.WaitFor("Main Menu") ||
      !d.WaitFor(bench::kMenuEnd, 60000, d.received().find("Main Menu")) || !SearchOnce(d, &took) ||
      !d.Send("T") || !d.WaitFor(bench::kMenuEnd, 60000, d.received().find("Main Menu") + 1) ||
      !d.Send("0")) {
    std::printf("  (the call under the launcher did not reach its end)\n");
    return 0;
  }
  const bench::ProcessRun end = d.Finish();
  if (end.exit_code != 0) std::printf("  (the call ended with %d)\n", end.exit_code);
  return end.max_rss_kib;
}

// The median of a few such calls: a process's peak moves by a tenth or so
// from one run to the next, whatever it reads.
constexpr int kPeakCalls = 5;

long CallPeakKib(const std::string& program, const std::string& node) {
  std::vector<double> kib;
  for (int i = 0; i < kPeakCalls; ++i)
    kib.push_back(static_cast<double>(OneCallPeakKib(program, node)));
  return static_cast<long>(bench::Median(kib));
}

// Round trips of one key each; `erase` sends a backspace after each and
// waits for its echo too, untimed.
std::vector<double> KeyRoundTrips(int fd, bool erase) {
  std::vector<double> us;
  std::string pending;
  char buf[4096];
  auto wait_for = [&](const std::string& want) {
    for (;;) {
      if (pending.find(want) != std::string::npos) {
        pending.clear();
        return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return false;
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      pending.append(buf, static_cast<std::size_t>(n));
    }
  };
  for (int i = 0; i < kEchoKeys; ++i) {
    const char key = static_cast<char>('A' + i % 26);
    pending.clear();
    const Seconds t0 = bench::Now();
    if (::write(fd, &key, 1) != 1 || !wait_for(std::string(1, key))) break;
    us.push_back((bench::Now() - t0) * 1e6);
    if (erase && (::write(fd, "\b", 1) != 1 || !wait_for("\b \b"))) break;
  }
  return us;
}

std::vector<double> PlainEcho() {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return {};
  std::thread server([fd = sv[1]] {
    char buf[256];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0 || ::write(fd, buf, static_cast<std::size_t>(n)) != n) break;
    }
    ::close(fd);
  });
  std::vector<double> us = KeyRoundTrips(sv[0], false);
  ::close(sv[0]);
  server.join();
  return us;
}

void IdleAndEcho(const std::string& program, const std::string& node) {
  DoorCall call(program, node);
  call.Start();
  if (!call.WaitFor(bench::kQuestion) || !call.Send("Y") || !call.WaitFor(bench::kMenuEnd)) {
    std::printf("  (the idle call did not reach the menu)\n");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last output leaves
  call.Drain();
  const Seconds cpu0 = bench::ProcCpu(call.pid());
  const Seconds t0 = bench::Now();
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  const Seconds cpu = bench::ProcCpu(call.pid()) - cpu0;
  const Seconds wall = bench::Now() - t0;
  std::printf("One door idle at the menu:\n");
  bench::PrintLimit("CPU while waiting for a key (real door)", cpu * 1e3, "wall time", wall * 1e3,
                    "ms", kGoalIdleShare * wall * 1e3);

  call.ClearReceived();
  call.Send("S");
  call.WaitFor(" Search for: ");
  call.Drain();
  std::vector<double> door = KeyRoundTrips(call.caller_fd(), true);
  std::vector<double> plain = PlainEcho();
  call.HangUp();
  call.Finish();
  std::printf("Key to echo over a socket pair, %zu keys (search box):\n", door.size());
  bench::PrintFigure("echo delay, median (real door)", bench::Median(door) / 1e3,
                     "plain socket echo, median", bench::Median(plain) / 1e3, "ms", 0);
  bench::PrintFigure("echo delay, 99th percentile (real door)", bench::Percentile(door, 99) / 1e3,
                     "plain socket echo, 99th pct", bench::Percentile(plain, 99) / 1e3, "ms", 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: door TVTAG [ROUNDS]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const std::string built = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
  if (const char* peak = std::getenv("PEAK")) bench::SetPeakLauncher(peak);
  const std::string dir = bench::MakeTempDir("tvbench-door");
  const bool rg = Installed("rg");

  std::printf("The real door, its caller on a socket pair (%d rounds per file):\n", rounds);
  std::string program_small;
  long peak_big = 0, peak_small = 0, shuf_peak = 0;
  for (std::size_t lines : {std::size_t{65535}, std::size_t{1000000}, std::size_t{100}}) {
    const std::string taglines = dir + "/TAGLINES-" + std::to_string(lines) + ".TXT";
    tvtest::WriteFileBytes(taglines, bench::MakeTaglines(lines));
    const std::string program =
        bench::InstallDoor(built, dir + "/door-" + std::to_string(lines), taglines);
    const std::string node = dir + "/node-" + std::to_string(lines);
    if (lines == 100) {
      program_small = program;
      peak_small = CallPeakKib(program, node);
      break;
    }
    const FileRounds f = Rounds(program, node, taglines, rounds, rg);
    std::printf("TAGLINES.TXT of %zu lines (%zu gatherings, %zu searches):\n", lines,
                f.gather.size(), f.search.size());
    const bool big = lines == 1000000;
    bench::PrintPaired("Y to the menu, first gathering", Ms(f.gather), "wc -l (process)", Ms(f.wc),
                       "ms", big ? kGoalGatherBigWc : kGoalGatherSmallWc);
    bench::PrintPaired("Y to the menu, first gathering", Ms(f.gather), "shuf -n 10 (process)",
                       Ms(f.shuf), "ms", big ? 0 : kGoalGatherSmallShuf);
    bench::PrintPaired("search text to the menu, no match", Ms(f.search), "grep -F -i -c (process)",
                       Ms(f.grep), "ms", big ? kGoalSearchBigGrep : kGoalSearchSmallGrep);
    if (rg)
      bench::PrintPaired("search text to the menu, no match", Ms(f.search), "rg -F -i -c (process)",
                         Ms(f.rg), "ms", big ? kGoalSearchBigRg : 0);
    else
      std::printf("  (rg is not installed: no figure against it)\n");
    if (big) {
      peak_big = CallPeakKib(program, node);
      shuf_peak = bench::PeakKib({"shuf", "-n", "10", taglines});
    }
  }

  StartUp(program_small, dir + "/node-start");
  IdleAndEcho(program_small, dir + "/node-idle");

  std::printf(
      "Peak resident memory, each a fresh process (wait4 under the launcher), a call's the median "
      "of %d:\n",
      kPeakCalls);
  if (peak_big == 0 || peak_small == 0)
    std::printf("  (NOT MEASURED: no launcher, or a call failed)\n");
  bench::PrintLimit("whole call, 1,000,000 lines", peak_big / 1024.0, "same call, 100 lines",
                    peak_small / 1024.0, "MiB", kGoalPeakMiB);
  bench::PrintFigure("whole call, 1,000,000 lines", peak_big / 1024.0, "same call, 100 lines",
                     peak_small / 1024.0, "MiB", kGoalSameMemory);
  bench::PrintFigure("whole call, 1,000,000 lines", peak_big / 1024.0,
                     "shuf -n 10, 1,000,000 lines", shuf_peak / 1024.0, "MiB", 0);
  bench::RemoveTree(dir);
  return 0;
}
