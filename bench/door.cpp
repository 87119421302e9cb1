// Benchmark (not a test): the real door, build/tvtag, as a caller meets it
// over a loopback connection, beside references measured in the same run.
//
// 1. Gathering as the caller waits for it: from the caller's Y to the last
//    byte of the list, TAGLINES.TXT of 65,535 and 1,000,000 lines; against
//    the whole process `shuf -n 10` on the same file.
// 2. Start-up: from starting the process to the question box arriving on the
//    caller's connection; against starting /bin/true to its end.
// 3. Idle: CPU time of the door waiting 10 seconds at the menu for a key,
//    against the wall time.
// 4. Echo: from a caller's key to its echo in the search box, median and
//    99th percentile; against a plain socket echo (a thread doing read and
//    write) over the same kind of connection.
// 5. Peak resident memory of a whole call with the 1,000,000-line file,
//    against the same call with a 100-line file and against `shuf -n 10` on
//    the big file.
//
// Usage: door TVTAG [ROUNDS]   (from `make bench`; ROUNDS calls per file)
#include <arpa/inet.h>
#include <netinet/in.h>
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

namespace {

using bench::DoorCall;
using bench::Seconds;

constexpr const char* kQuestion = " Add a TagLine to your Message? ";
constexpr const char* kMenu = "Main Menu";
constexpr int kStartRuns = 20;
constexpr int kIdleSeconds = 10;
constexpr int kEchoKeys = 400;           // letters; each is erased again, untimed
constexpr double kGoalStart = 10.0;      // times /bin/true
constexpr double kGoalBeatsShuf = 1.0;   // at 1,000,000 lines
constexpr double kGoalIdleShare = 0.01;  // of the wall time
constexpr double kGoalEchoP99Ms = 5.0;
constexpr double kGoalSameMemory = 1.10;  // big file against small

// The chosen line goes into MSGTMP as "... " + the line + " ", kept to the
// 70 characters the door holds for it.
constexpr std::size_t kChosenMax = 70;

// The list's last byte: the end of the line listed under 9.
bool WaitForListEnd(DoorCall& call) {
  if (!call.WaitFor(" [9] ... ")) return false;
  const std::size_t at = call.received().rfind(" [9] ... ");
  return call.WaitFor("\r\n", 60000, at);
}

// One call up to the pick: Y, the list (timed), then 0. The door then
// pauses for the caller to read what was added; its end is collected later
// (End), so the next call need not wait for that pause.
struct Call {
  std::unique_ptr<DoorCall> door;
  std::string tag;
  Seconds to_list = -1;  // from the Y to the list's last byte; -1: failed
};

Call Begin(const std::string& program, const std::string& node) {
  Call c;
  c.door = std::make_unique<DoorCall>(program, node);
  DoorCall& d = *c.door;
  d.Start();
  if (!d.Accept() || !d.WaitFor(kQuestion)) return c;
  d.ClearReceived();
  const Seconds t0 = bench::Now();
  d.Send("Y");
  if (!WaitForListEnd(d)) return c;
  const Seconds took = bench::Now() - t0;
  if (!d.WaitFor(kMenu)) return c;
  c.tag = d.Listed('0');
  d.Send("0");
  c.to_list = took;
  return c;
}

// The call's end: its peak memory, and whether MSGTMP holds the message
// with exactly the chosen line and the signature added.
struct Ended {
  long max_rss_kib = 0;
  bool message_right = false;
};

Ended End(Call& c) {
  Ended e;
  bench::ProcessRun end = c.door->Finish();
  e.max_rss_kib = end.max_rss_kib;
  const std::string added = ("... " + c.tag + " ").substr(0, kChosenMax) + "\r\n";
  e.message_right = end.exit_code == 0 && !c.tag.empty() &&
                    c.door->Message() == std::string(bench::kMessage) + added + bench::kSignature;
  return e;
}

struct FileFigures {
  long max_rss_kib = 0;
  long shuf_rss_kib = 0;
};

FileFigures GatheringByProcess(const std::string& built, const std::string& dir, std::size_t lines,
                               int rounds, double goal) {
  const std::string taglines = dir + "/TAGLINES-" + std::to_string(lines) + ".TXT";
  bench::WriteFile(taglines, bench::MakeTaglines(lines));
  const std::string program =
      bench::InstallDoor(built, dir + "/door-" + std::to_string(lines), taglines);
  std::vector<double> door, shuf;
  std::vector<Call> calls;
  FileFigures f;
  for (int i = 0; i < rounds; ++i) {
    bench::ProcessRun s = bench::RunProcess({"shuf", "-n", "10", taglines});
    shuf.push_back(s.wall);
    f.shuf_rss_kib = std::max(f.shuf_rss_kib, s.max_rss_kib);
    calls.push_back(
        Begin(program, dir + "/node-" + std::to_string(lines) + "-" + std::to_string(i)));
    if (calls.back().to_list >= 0) door.push_back(calls.back().to_list);
  }
  int right = 0;
  for (Call& c : calls) {
    Ended e = End(c);
    f.max_rss_kib = std::max(f.max_rss_kib, e.max_rss_kib);
    right += e.message_right ? 1 : 0;
  }
  std::printf("TAGLINES.TXT of %zu lines, %d calls (%zu listed, %d with MSGTMP right):\n", lines,
              rounds, door.size(), right);
  bench::PrintFigure("Y to the list's last byte (real door)", bench::Median(door) * 1e3,
                     "shuf -n 10 (process)", bench::Median(shuf) * 1e3, "ms", goal);
  return f;
}

void StartUp(const std::string& program, const std::string& dir) {
  std::vector<double> door, truth;
  for (int i = 0; i < kStartRuns; ++i) {
    truth.push_back(bench::RunProcess({"/bin/true"}).wall);
    DoorCall call(program, dir + "/start-" + std::to_string(i));
    call.Start();
    if (!call.Accept() || !call.WaitFor(kQuestion)) {
      std::printf("  (start %d: no question)\n", i);
      continue;
    }
    door.push_back(bench::Now() - call.started_at());
    call.Send("N");
    call.Finish();
  }
  std::printf("Start-up, median of %d:\n", kStartRuns);
  bench::PrintFigure("start to the question box (real door)", bench::Median(door) * 1e3,
                     "/bin/true, start to end", bench::Median(truth) * 1e3, "ms", kGoalStart);
}

// Round trips of one key each; `erase` sends a backspace after each and
// waits for its echo too, untimed.
std::vector<double> KeyRoundTrips(int fd, bool erase, std::string* pending) {
  std::vector<double> us;
  char buf[4096];
  auto wait_for = [&](const std::string& want) {
    for (;;) {
      if (pending->find(want) != std::string::npos) {
        pending->clear();
        return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return false;
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      pending->append(buf, static_cast<std::size_t>(n));
    }
  };
  for (int i = 0; i < kEchoKeys; ++i) {
    const char key = static_cast<char>('A' + i % 26);
    pending->clear();
    const Seconds t0 = bench::Now();
    if (::write(fd, &key, 1) != 1 || !wait_for(std::string(1, key))) break;
    us.push_back((bench::Now() - t0) * 1e6);
    if (erase && (::write(fd, "\b", 1) != 1 || !wait_for("\b \b"))) break;
  }
  return us;
}

std::vector<double> PlainEcho() {
  int port = 0;
  int lfd = bench::ListenLoopback(port);
  std::thread server([lfd] {
    int fd = ::accept(lfd, nullptr, nullptr);
    bench::NoDelay(fd);
    char buf[256];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0 || ::write(fd, buf, static_cast<std::size_t>(n)) != n) break;
    }
    ::close(fd);
  });
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  std::vector<double> us;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    bench::NoDelay(fd);
    std::string pending;
    us = KeyRoundTrips(fd, false, &pending);
  }
  ::close(fd);
  server.join();
  ::close(lfd);
  return us;
}

void IdleAndEcho(const std::string& program, const std::string& dir) {
  DoorCall call(program, dir + "/idle");
  call.Start();
  if (!call.Accept() || !call.WaitFor(kQuestion) || !call.Send("Y") || !call.WaitFor(kMenu)) {
    std::printf("  (the idle call did not reach the menu)\n");
    return;
  }
  // Idle at the menu.
  call.Drain();
  const Seconds cpu0 = bench::ProcCpu(call.pid());
  const Seconds t0 = bench::Now();
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  const Seconds cpu = bench::ProcCpu(call.pid()) - cpu0;
  const Seconds wall = bench::Now() - t0;
  std::printf("Idle at the menu:\n");
  bench::PrintLimit("CPU while waiting for a key (real door)", cpu, "wall time", wall, "s",
                    kGoalIdleShare * wall);

  // Echo in the search box.
  call.ClearReceived();
  call.Send("S");
  call.WaitFor(" Search for: ");
  call.Drain();
  std::string pending;
  std::vector<double> door = KeyRoundTrips(call.caller_fd(), true, &pending);
  std::vector<double> plain = PlainEcho();
  call.Send("\r");
  call.WaitFor(kMenu);
  call.Send("0");
  call.Finish();
  std::printf("Key to echo over loopback TCP, %zu keys (search box):\n", door.size());
  bench::PrintFigure("echo delay, median (real door)", bench::Median(door) / 1e3,
                     "plain socket echo, median", bench::Median(plain) / 1e3, "ms", 0);
  bench::PrintLimit("echo delay, 99th percentile (real door)", bench::Percentile(door, 99) / 1e3,
                    "plain socket echo, 99th pct", bench::Percentile(plain, 99) / 1e3, "ms",
                    kGoalEchoP99Ms);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: door TVTAG [ROUNDS]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const std::string built = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const std::string dir = bench::MakeTempDir("tvbench-door");

  std::printf("The real door over loopback TCP (median of %d calls per file):\n", rounds);
  GatheringByProcess(built, dir, 65535, rounds, 0);
  FileFigures big = GatheringByProcess(built, dir, 1000000, rounds, kGoalBeatsShuf);
  FileFigures small = GatheringByProcess(built, dir, 100, rounds, 0);

  const std::string program = dir + "/door-100/tvtag";
  StartUp(program, dir);
  IdleAndEcho(program, dir);

  std::printf("Peak resident memory of a whole call (wait4):\n");
  bench::PrintFigure("call with 1,000,000 lines", static_cast<double>(big.max_rss_kib) / 1024,
                     "same call with 100 lines", static_cast<double>(small.max_rss_kib) / 1024,
                     "MiB", kGoalSameMemory);
  bench::PrintFigure("call with 1,000,000 lines", static_cast<double>(big.max_rss_kib) / 1024,
                     "shuf -n 10, 1,000,000 lines", static_cast<double>(big.shuf_rss_kib) / 1024,
                     "MiB", 0);
  bench::RemoveTree(dir);
  return 0;
}
