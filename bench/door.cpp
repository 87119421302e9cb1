// Benchmark (not a test): the real door as a caller meets it on the door's
// standard input and output through a socket pair, each figure beside a
// reference measured in the same run the same way: every process, the door
// and each reference, started by one launcher (bench::Launch), one round
// first that is not counted, then rounds that alternate figure and
// reference; printed are the least, median and greatest of each and of the
// rounds' ratios, the median ratio beside its goal.
//
// 1. Start-up: from starting the process to the question box arriving on
//    the caller's connection; against starting /bin/true to its end.
// 2. First gathering: from the caller's Y to the end of the main menu, with
//    TAGLINES.TXT of 65,535 and 1,000,000 lines; against `wc -l` and
//    `shuf -n 10` on the same file.
// 3. Search without a match: from the search text (with its Enter) to the
//    end of the main menu again, the whole file read; against
//    `grep -F -i -c` and, when installed, `rg -F -i -c`.
// 4. Paging through a search's hits: from the caller's Y to "Continue
//    Searching?" to the end of the next screen of hits; against the same
//    round trip through a plain process (bench/screens.cpp) that answers
//    each key with the bytes of one of those screens.
// 5. Draw anew (T) at 10,000,000 lines against T at 1,000,000 lines: from
//    the T to the end of the main menu, two doors at their menus in turn.
// 6. Peak resident memory of a whole call with 100, 1,000,000 and
//    10,000,000 lines, and of `shuf -n 10` on the 1,000,000-line file, each
//    a fresh process under the peak launcher (bench/peak.cpp), so wait4
//    gives its own peak.
// 7. One idle door: its CPU time over 10 seconds at the menu.
// 8. Echo: from a caller's key to its echo in the search box, median and
//    99th percentile; against a plain echo over a socket pair.
//
// Usage: door TVTAG [ROUNDS]   (from `make bench`; PEAK names the peak
// launcher, SCREENS the plain screen process)
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/socket.h"

namespace {

using bench::DoorCall;
using bench::Seconds;

constexpr int kStartRuns = 21;
constexpr int kIdleSeconds = 10;
constexpr int kEchoKeys = 400;       // letters; each is erased again, untimed
constexpr int kPagingScreens = 400;  // screens of hits, each beside a plain round trip
constexpr int kPagingWarmUp = 10;
constexpr int kRedrawRounds = 21;  // T at each size
constexpr std::size_t kBigLines = 10000000;
const char* const kPagingText = "MODEM";  // in about one line of eight

// The goals, each against its reference.
constexpr double kGoalStart = 1.5;            // times /bin/true
constexpr double kGoalGatherSmallWc = 0.8;    // 65,535 lines, times wc -l
constexpr double kGoalGatherSmallShuf = 1.0;  // 65,535 lines, times shuf -n 10
constexpr double kGoalGatherBigWc = 1.0;      // 1,000,000 lines, times wc -l
constexpr double kGoalSearchSmallGrep = 1.0;  // 65,535 lines, times grep
constexpr double kGoalSearchBigGrep = 0.5;    // 1,000,000 lines, times grep
constexpr double kGoalSearchBigRg = 0.7;      // 1,000,000 lines, times rg
constexpr double kGoalPaging = 3.0;           // a screen of hits, times a plain round trip
constexpr double kGoalRedrawBig = 1.5;        // T at 10,000,000 lines, times T at 1,000,000
constexpr double kGoalIdleShare = 0.0001;     // one idle door: 0.01 % of one core
constexpr double kGoalPeakMiB = 3.0;          // a whole call
constexpr double kGoalSameMemory = 1.10;      // 10,000,000 lines against 100

// The last bytes of the "Continue Searching?" box as a caller without ANSI
// gets them: its bottom row.
const std::string kAskEnd = "\xD3" + std::string(21, '\xC4') + "\xBD";

bool Installed(const char* tool) {
  return tvtest::MissingTools({tool}).empty();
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
  for (int i = -1; i < rounds; ++i) {  // round -1 warms up and is not counted
    if (i == 0) f = FileRounds{};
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
  for (int i = -1; i < kStartRuns; ++i) {  // round -1 warms up and is not counted
    DoorCall call(program, node);
    call.Start();
    if (!call.WaitFor(bench::kQuestion)) continue;
    const Seconds took = bench::Now() - call.started_at();
    call.Send("N");
    call.Finish();
    const Seconds reference = bench::RunProcess({"/bin/true"}).wall;
    if (i < 0) continue;
    door.push_back(took);
    truth.push_back(reference);
  }
  std::printf("Start-up, %zu runs:\n", door.size());
  bench::PrintPaired("start to the question (real door)", Ms(door), "/bin/true, start to end",
                     Ms(truth), "ms", kGoalStart);
}

// One Y to "Continue Searching?" and the screen of hits after it, to its end.
bool NextScreen(DoorCall& d, Seconds* took) {
  d.ClearReceived();
  const Seconds t0 = bench::Now();
  if (!d.Send("Y") || !d.WaitFor("Continue Searching?") ||
      !d.WaitFor(kAskEnd, 60000, d.received().find("Continue Searching?")))
    return false;
  *took = bench::Now() - t0;
  return true;
}

// The same round trip through the plain process: one key, one screen.
bool PlainScreen(int sock, std::size_t bytes, std::string& got, Seconds* took) {
  got.clear();
  const Seconds t0 = bench::Now();
  if (::write(sock, "Y", 1) != 1) return false;
  while (got.size() < bytes)
    if (tvtest::ReadSome(sock, got, 10000) <= 0) return false;
  *took = bench::Now() - t0;
  return true;
}

// Paging through the hits of a search that finds about one line in eight,
// screen by screen, each beside a round trip of the plain process.
void Paging(const std::string& program, const std::string& node, const std::string& screens) {
  DoorCall d(program, node);
  d.Start();
  Seconds took = 0;
  if (!d.WaitFor(bench::kQuestion) || !d.Send("Y") || !d.WaitFor("Main Menu") ||
      !d.WaitFor(bench::kMenuEnd, 60000, d.received().find("Main Menu")) || !d.Send("S") ||
      !d.WaitFor(" Search for: ") || !d.Send(std::string(kPagingText) + "\r") ||
      !d.WaitFor(kAskEnd) || !NextScreen(d, &took)) {
    std::printf("  (the paging call did not reach its second screen of hits)\n");
    return;
  }
  const std::string screen = d.received();
  const std::string screen_file = node + "-screen";
  tvtest::WriteFileBytes(screen_file, screen);
  const bench::Launched plain = bench::Launch({screens, screen_file});
  std::vector<double> door, ref;
  std::string got;
  for (int i = -kPagingWarmUp; i < kPagingScreens; ++i) {
    Seconds a = 0, b = 0;
    if (!NextScreen(d, &a) || !PlainScreen(plain.sock, screen.size(), got, &b)) break;
    if (i < 0) continue;
    door.push_back(a * 1e6);
    ref.push_back(b * 1e6);
  }
  ::close(plain.sock);
  ::waitpid(plain.pid, nullptr, 0);
  d.HangUp();
  d.Finish();
  std::printf("Paging through a search's hits, %zu screens of %zu bytes:\n", door.size(),
              screen.size());
  bench::PrintPaired("Y to the next screen of hits", door, "same round trip, plain process", ref,
                     "us", kGoalPaging);
}

// T at the menu: from the key to the end of the main menu drawn again.
bool Redraw(DoorCall& d, Seconds* took) {
  d.Drain();
  d.ClearReceived();
  const Seconds t0 = bench::Now();
  if (!d.Send("T") || !d.WaitFor("Main Menu") ||
      !d.WaitFor(bench::kMenuEnd, 60000, d.received().find("Main Menu")))
    return false;
  *took = bench::Now() - t0;
  return true;
}

// Draw anew with 10,000,000 lines against 1,000,000: two doors at their
// menus, T on each in turn.
void RedrawBySize(const std::string& program_mid, const std::string& node_mid,
                  const std::string& program_big, const std::string& node_big) {
  DoorCall mid(program_mid, node_mid), big(program_big, node_big);
  for (DoorCall* d : {&mid, &big}) {
    d->Start();
    if (!d->WaitFor(bench::kQuestion) || !d->Send("Y") || !d->WaitFor("Main Menu") ||
        !d->WaitFor(bench::kMenuEnd, 60000, d->received().find("Main Menu"))) {
      std::printf("  (a door for T did not reach its menu)\n");
      return;
    }
  }
  std::vector<double> at_big, at_mid;
  for (int i = -1; i < kRedrawRounds; ++i) {
    Seconds a = 0, b = 0;
    if (!Redraw(big, &a) || !Redraw(mid, &b)) break;
    if (i < 0) continue;
    at_big.push_back(a * 1e3);
    at_mid.push_back(b * 1e3);
  }
  for (DoorCall* d : {&mid, &big}) {
    d->HangUp();
    d->Finish();
  }
  std::printf("Draw anew (T), %zu rounds:\n", at_big.size());
  bench::PrintPaired("T to the menu, 10,000,000 lines", at_big, "T to the menu, 1,000,000 lines",
                     at_mid, "ms", kGoalRedrawBig);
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
  const char* screens = std::getenv("SCREENS");
  const std::string dir = bench::MakeTempDir("tvbench-door");
  const bool rg = Installed("rg");

  std::printf("The real door, its caller on a socket pair (%d rounds per file, one more first):\n",
              rounds);
  struct Door {
    std::string program, node;
  };
  auto door_for = [&](std::size_t lines) {
    const std::string taglines = dir + "/TAGLINES-" + std::to_string(lines) + ".TXT";
    bench::WriteTaglines(taglines, lines);
    const std::string program =
        bench::InstallDoor(built, dir + "/door-" + std::to_string(lines), taglines);
    return std::pair<Door, std::string>{Door{program, dir + "/node-" + std::to_string(lines)},
                                        taglines};
  };
  long peak_mid = 0, peak_small = 0, peak_big = 0, shuf_peak = 0;
  Door small_door, mid_door;
  for (std::size_t lines : {std::size_t{65535}, std::size_t{1000000}}) {
    const auto [door, taglines] = door_for(lines);
    const FileRounds f = Rounds(door.program, door.node, taglines, rounds, rg);
    std::printf("TAGLINES.TXT of %zu lines (%zu gatherings, %zu searches):\n", lines,
                f.gather.size(), f.search.size());
    const bool big = lines == 1000000;
    const std::string size = big ? "1,000,000 lines" : "65,535 lines";
    bench::PrintPaired("first gathering, " + size, Ms(f.gather), "wc -l (process)", Ms(f.wc), "ms",
                       big ? kGoalGatherBigWc : kGoalGatherSmallWc);
    bench::PrintPaired("first gathering, " + size, Ms(f.gather), "shuf -n 10 (process)", Ms(f.shuf),
                       "ms", big ? 0 : kGoalGatherSmallShuf);
    bench::PrintPaired("search, no match, " + size, Ms(f.search), "grep -F -i -c (process)",
                       Ms(f.grep), "ms", big ? kGoalSearchBigGrep : kGoalSearchSmallGrep);
    if (rg)
      bench::PrintPaired("search, no match, " + size, Ms(f.search), "rg -F -i -c (process)",
                         Ms(f.rg), "ms", big ? kGoalSearchBigRg : 0);
    else
      std::printf("  (rg is not installed: no figure against it)\n");
    if (big) {
      mid_door = door;
      peak_mid = CallPeakKib(door.program, door.node);
      shuf_peak = bench::PeakKib({"shuf", "-n", "10", taglines});
    } else {
      small_door = door;
    }
  }
  if (screens)
    Paging(small_door.program, dir + "/node-paging", screens);
  else
    std::printf("  (SCREENS is not set: no figure for paging)\n");

  const Door big_door = door_for(kBigLines).first;
  RedrawBySize(mid_door.program, dir + "/node-redraw-mid", big_door.program,
               dir + "/node-redraw-big");
  peak_big = CallPeakKib(big_door.program, big_door.node);
  std::filesystem::remove(dir + "/TAGLINES-" + std::to_string(kBigLines) + ".TXT");

  const Door tiny_door = door_for(100).first;
  peak_small = CallPeakKib(tiny_door.program, tiny_door.node);
  StartUp(tiny_door.program, dir + "/node-start");
  IdleAndEcho(tiny_door.program, dir + "/node-idle");

  std::printf(
      "Peak resident memory, each a fresh process (wait4 under the launcher), a call's the median "
      "of %d:\n",
      kPeakCalls);
  if (peak_big == 0 || peak_mid == 0 || peak_small == 0)
    std::printf("  (NOT MEASURED: no launcher, or a call failed)\n");
  bench::PrintLimit("whole call, 10,000,000 lines", peak_big / 1024.0, "same call, 100 lines",
                    peak_small / 1024.0, "MiB", kGoalPeakMiB);
  bench::PrintFigure("whole call, 10,000,000 lines", peak_big / 1024.0, "same call, 100 lines",
                     peak_small / 1024.0, "MiB", kGoalSameMemory);
  bench::PrintFigure("whole call, 1,000,000 lines", peak_mid / 1024.0, "same call, 100 lines",
                     peak_small / 1024.0, "MiB", 0);
  bench::PrintFigure("whole call, 1,000,000 lines", peak_mid / 1024.0,
                     "shuf -n 10, 1,000,000 lines", shuf_peak / 1024.0, "MiB", 0);
  bench::RemoveTree(dir);
  return 0;
}
